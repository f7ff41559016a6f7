// What the fuzz targets share: one input split into the parts of several
// files, a temporary home per run that holds those files (and, where a target
// needs it, the shipped installation around them), and the program's screen
// and key wait on a headless terminal.
//
// Input container: the parts in the target's order, each a 4-byte
// little-endian length and that many bytes. Length FFFFFFFFh means the file
// is absent (so is every part after the end of the input); a length past the
// end of the input takes the rest. tools/fuzz_seeds.sh writes seeds in this
// form.
#ifndef CLIENTDB_FUZZ_FUZZ_SUPPORT_H_
#define CLIENTDB_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/tables.h"
#include "ui/ui.h"
#include "ui/video.h"

namespace clientdb::fuzz {

inline constexpr uint32_t kAbsentPart = 0xFFFFFFFFu;

// The first count parts of an input; nullopt for an absent file.
inline std::vector<std::optional<std::string_view>> SplitParts(const uint8_t* data, size_t size,
                                                               size_t count) {
  std::vector<std::optional<std::string_view>> parts(count);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i < count && rest.size() >= 4; ++i) {
    const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(rest[0])) |
                            static_cast<uint32_t>(static_cast<uint8_t>(rest[1])) << 8 |
                            static_cast<uint32_t>(static_cast<uint8_t>(rest[2])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(rest[3])) << 24;
    rest.remove_prefix(4);
    if (length == kAbsentPart) continue;
    const size_t taken = std::min<size_t>(length, rest.size());
    parts[i] = rest.substr(0, taken);
    rest.remove_prefix(taken);
  }
  return parts;
}

inline void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of the shipped installation without its logos (start-up then
// shows none and waits for nothing), read once: from $CLIENTDB_SHARE, else
// from the normal build's share/clientdb beside the sources.
inline const std::vector<std::pair<std::string, std::string>>& Installation() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    const char* env = std::getenv("CLIENTDB_SHARE");
    const std::filesystem::path share = env != nullptr ? env : CLIENTDB_FUZZ_SHARE_DIR;
    std::vector<std::pair<std::string, std::string>> read;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(share, error)) {
      const std::string name = entry.path().filename().string();
      if (name.find("LOGO") != std::string::npos || !entry.is_regular_file()) continue;
      read.emplace_back(name, ReadHostFile(entry.path()));
    }
    if (read.empty()) {
      std::fprintf(stderr,
                   "fuzz: no installation in %s: build it (cmake --build build) or set "
                   "CLIENTDB_SHARE\n",
                   share.c_str());
      std::abort();
    }
    return read;
  }();
  return files;
}

// A fresh directory for one run (in /dev/shm where it exists, so that the
// many small writes stay in memory), removed with everything in it.
class TempHome {
 public:
  TempHome() {
    const char* base = std::getenv("TMPDIR");
    std::string root = base != nullptr && base[0] == '/' ? base : "/tmp";
    if (base == nullptr && std::filesystem::is_directory("/dev/shm")) root = "/dev/shm";
    std::string pattern = root + "/clientdb-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  void Write(std::string_view name, std::string_view bytes) const {
    WriteHostFile(std::filesystem::path(path_) / name, bytes);
  }
  // The file when given; an absent part removes a file of that name.
  void Put(std::string_view name, const std::optional<std::string_view>& bytes) const {
    if (bytes) {
      Write(name, *bytes);
    } else {
      std::error_code ignored;
      std::filesystem::remove(std::filesystem::path(path_) / name, ignored);
    }
  }
  void PutInstallation() const {
    for (const auto& [name, bytes] : Installation()) Write(name, bytes);
  }

 private:
  std::string path_;
};

// Printers go to files in the home, so that no run starts a print command.
inline HostSettings FuzzHostSettings(const std::string& home) {
  HostSettings settings;
  settings.printers[0] = home + "/LPT1.PRN";
  settings.printers[1] = home + "/LPT2.PRN";
  return settings;
}

// The program's drawing and key context over a headless terminal, the drive
// map of a home (drive C:) and the DOS services on it. Keys come from a
// script (platform/headless_terminal.h); when it runs out, the next key wait
// gets Alt-F10, which ends the program with EmergencyExit.
struct Rig {
  explicit Rig(const std::string& home)
      : terminal(clock, 16),
        video(terminal, false),
        sb(video),
        keyboard(video),
        ui{video, sb, keyboard},
        colors(DefaultColorSet(false)),
        keys(DefaultKeyTable()),
        drives(home, FuzzHostSettings(home)),
        dos(drives, clock) {}
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  VirtualClock clock;
  HeadlessTerminal terminal;
  Video video;
  ScreenBuffer sb;
  Keyboard keyboard;
  Ui ui;
  ColorTable colors;
  KeyTable keys;
  DriveMap drives;
  Dos dos;
};

}  // namespace clientdb::fuzz

#endif  // CLIENTDB_FUZZ_FUZZ_SUPPORT_H_
