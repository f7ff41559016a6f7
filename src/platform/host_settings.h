// The host settings file clientdb.conf in the home directory: which host
// directories are the drives A: to Z: (C: is always the home), where the
// printers LPT1: and LPT2: go, which devices are the serial ports COM1: and
// COM2:, and the display mode.
//
//   # a comment line
//   A: = /media/usb               a removable drive (behaves as a diskette)
//   D: = /srv/agency files fixed  a further fixed disk ("fixed" is the last word)
//   E: = postgresql:///agency     a storage drive in PostgreSQL: a libpq URI or
//   E: = service=agency           connection string (anything with "://" or "=")
//   agent = Emma Brooks           the agent's name on such a drive (default:
//                                 the login name)
//   LPT1: = |lp -d office         a command that takes each whole print job
//   LPT2: = /dev/usb/lp1          a device or file that printing writes to
//   LPT1: = pdf|lp                each job as a PDF, to a command
//   LPT2: = pdf:letters.pdf       each job as a PDF file
//   COM1: = /dev/ttyUSB0
//   display = auto                auto, color or mono
//   paper = letter                the PDF printers' paper: letter or a4
//
// Names are not case-sensitive; blanks around the name and the value are
// dropped; a value runs to the end of the line (a "#" inside it is kept).
// Relative directories and printer files are taken from the home directory.
// A line that cannot be used is reported as a warning and ignored.
#ifndef CLIENTDB_PLATFORM_HOST_SETTINGS_H_
#define CLIENTDB_PLATFORM_HOST_SETTINGS_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print_job_reader.h"

namespace clientdb {

inline constexpr char kHostSettingsFileName[] = "clientdb.conf";

struct DriveSetting {
  std::string directory;  // absolute host path
  bool fixed = false;     // a fixed disk; otherwise removable
};

// A drive value that names a database rather than a directory: a libpq URI
// ("postgresql://...") or a keyword=value connection string ("service=agency").
bool NamesDatabase(std::string_view value);
// The directory of a database drive's other files.
std::string DatabaseDriveDirectory(const std::string& home, int drive);

enum class DisplayMode { kAuto, kColor, kMono };

struct HostSettings {
  std::array<std::optional<DriveSetting>, 26> drives;      // [0] = A:; [2] (C:) stays empty
  // LPT1:, LPT2: "|command", a path, "pdf|command" or "pdf:path"
  std::array<std::optional<std::string>, 2> printers;
  std::array<std::optional<std::string>, 2> serial_ports;  // COM1:, COM2: device paths
  DisplayMode display = DisplayMode::kAuto;
  Paper paper = Paper::kLetter;
  // A drive whose client files live in a PostgreSQL database: the libpq
  // connection string or URI ([0] = A:; empty for a directory). Its other
  // files (work files, the lock) go to its directory, which is then home +
  // "/" + the letter + "-DRIVE" ("E-DRIVE"), a fixed disk.
  std::array<std::string, 26> databases;
  std::string agent;  // the agent's name on a database drive; empty: the login name
};

// Parses the text of a settings file. Warnings ("line 4: ...") are appended.
HostSettings ParseHostSettings(std::string_view text, const std::string& home,
                               std::vector<std::string>& warnings);

// Reads home/clientdb.conf; a missing file gives the defaults without a
// warning. Warnings name the file and the line.
HostSettings LoadHostSettings(const std::string& home, std::vector<std::string>& warnings);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_HOST_SETTINGS_H_
