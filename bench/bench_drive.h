// A storage drive in a fresh temporary directory with a headless terminal,
// the default tables and the DOS services over it, for the benchmarks.
// The directory is removed with everything in it at the end.
#ifndef CLIENTDB_BENCH_BENCH_DRIVE_H_
#define CLIENTDB_BENCH_BENCH_DRIVE_H_

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/ui.h"
#include "ui/video.h"

namespace clientdb {

struct BenchDrive {
  BenchDrive()
      : path(MakeDirectory()),
        drives(path, HostSettings{}),
        terminal(clock, 16),
        video(terminal, false),
        sb(video),
        keyboard(video),
        ui{video, sb, keyboard},
        colors(DefaultColorSet(false)),
        keys(DefaultKeyTable()),
        dos(drives, clock) {}
  ~BenchDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  BenchDrive(const BenchDrive&) = delete;
  BenchDrive& operator=(const BenchDrive&) = delete;

  static std::string MakeDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/clientdb-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }

  std::string path;
  DriveMap drives;
  VirtualClock clock;
  HeadlessTerminal terminal;
  Video video;
  ScreenBuffer sb;
  Keyboard keyboard;
  Ui ui;
  ColorTable colors;
  KeyTable keys;
  Dos dos;
};

}  // namespace clientdb

#endif  // CLIENTDB_BENCH_BENCH_DRIVE_H_
