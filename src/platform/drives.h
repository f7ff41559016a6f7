// The drive letters of the program and the host directories behind them.
// C: is the home directory (a fixed disk); the host settings map further
// letters to directories, A: and B: as removable drives unless marked fixed.
// DOS names ("B:MASTER.KEY", "C:.\SUB\X.DTA", "CLIENT.MSG") resolve to host
// paths inside the drive's directory and never outside it.
#ifndef CLIENTDB_PLATFORM_DRIVES_H_
#define CLIENTDB_PLATFORM_DRIVES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_settings.h"

namespace clientdb {

inline constexpr int kDriveA = 0;
inline constexpr int kDriveC = 2;
inline constexpr int kDriveCount = 26;

// What a drive is: kind -1 = no such drive, 0 = removable, 1 = fixed disk;
// ready when its directory can be listed, read and written.
struct DriveStatus {
  int kind = -1;
  bool ready = false;
};

// The machine as the program sees it.
struct Equipment {
  int printers = 0;         // LPT ports set in the host settings
  int serial_ports = 0;     // COM ports set in the host settings
  int diskette_drives = 0;  // A: and B: mapped
  bool color = true;        // false when display = mono
  int memory_kb = 640;
};

// A DOS name taken apart and found on the host.
struct ResolvedName {
  int drive = kDriveC;    // 0 = A:
  std::string directory;  // host directory that holds (or will hold) the file
  std::string leaf;       // the file's name there (see Resolve)
  std::string path;       // directory + "/" + leaf
  bool exists = false;    // a directory entry of that name exists
};

// What a DOS name finds on the host, for the messages that say why a file
// cannot be used.
enum class HostNameState {
  kRegular,       // a regular file this process may read
  kMissing,       // no entry of that name
  kBadName,       // not a name of a file inside a mapped drive
  kDirectory,     // a directory stands where the file should be
  kNotRegular,    // a device, pipe or socket
  kNoPermission,  // the file (or a directory on the way) may not be read
  kLinkLoop,      // symbolic links that lead to each other
  kLinkNowhere,   // a symbolic link to nothing
  kLinkOutside,   // a symbolic link that leads outside the drive's directory
};
struct HostNameInfo {
  HostNameState state = HostNameState::kMissing;
  uint64_t size = 0;  // of a regular file
  std::string path;   // the host path, when the name resolved
};

class DriveMap {
 public:
  // home is an absolute path; the settings give the other drives.
  DriveMap(std::string home, HostSettings settings);

  const std::string& home() const { return home_; }
  const HostSettings& settings() const { return settings_; }

  // 0 = A:.
  int current_drive() const { return current_; }
  // Makes a mapped drive current; false (and no change) for another letter.
  bool SelectDrive(int drive);

  bool IsMapped(int drive) const;
  // The host directory of a drive; empty when unmapped.
  std::string DriveDirectory(int drive) const;
  DriveStatus Status(int drive) const;
  Equipment equipment() const;

  // Takes the drive and the directories of a DOS name apart and finds the
  // directories (without regard to case); the last part is put in out.leaf in
  // capitals and is not looked up. Returns 0, 3 for an unmapped drive or a
  // name that is not a plain name inside the drive (a "..", a "/", a control
  // byte, a missing directory), or 21 when the drive's directory is missing.
  int ResolveParent(std::string_view dos_name, ResolvedName& out) const;
  // Resolves the name of a file: the directory entry that matches the last
  // part without regard to case (out.exists), else the last part in capitals
  // for a new file. Wildcards and an empty last part give 3.
  // A symbolic link (a directory on the way or the file itself) is followed
  // only when it leads to a place inside the drive's directory; a link that
  // leads outside, to nothing, or into a loop gives 3.
  int Resolve(std::string_view dos_name, ResolvedName& out) const;
  // What the file of a DOS name is (see HostNameState).
  HostNameInfo Inspect(std::string_view dos_name) const;

 private:
  int ResolveChecked(std::string_view dos_name, bool leaf_is_file, ResolvedName& out,
                     HostNameState& why) const;

  std::string home_;
  HostSettings settings_;
  int current_ = kDriveC;
};

// ASCII a-z to A-Z.
std::string UpperAscii(std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_DRIVES_H_
