// CONTROL.FIL, the installation settings read once at start-up.
//
// A "line" item is one whole text line; a "numbers" item is a group of numeric
// items separated by commas or line ends, and each group ends with a line end.
// Items in order:
//   1 line        free text (not used)
//   2 line        Client Storage drive: "Default" or a drive such as "B:"
//   3-6 lines     device names of output ports 1 to 4
//   7 numbers(2)  CGA logo background, CGA logo palette
//   8 line        logo inversion: "Yes" or "No"
//   9 numbers(1)  data file version (a real number)
//   10 numbers(1) a list-printing working value (read and not used)
//   11-13         auto-help, upper-case entry, age at nearest birthday (1 number each)
//   14 numbers(15) monochrome colour set, slots 1-15
//   15 numbers(15) colour set, slots 1-15
//   16 4 x 15 lines: per port a free text line, then its 14 printer code lines
//   17 line       free text (not used)
//   18 numbers(1) show the insurer's name
// A printer code line is a comma-separated list: an item starting with "_" is
// the rest of the item as literal text, any other item is a number whose whole
// value modulo 256 gives one byte (not a number: byte 0).
#ifndef CLIENTDB_SHELL_CONTROL_FILE_H_
#define CLIENTDB_SHELL_CONTROL_FILE_H_

#include <string>
#include <string_view>

#include "ui/shared_state.h"

namespace clientdb {

struct ControlFileResult {
  bool complete = true;      // every item was read
  int failed_line = 0;       // 1-based line that could not be read, when not complete
  std::string storage_text;  // item 2 as read ("Default", "B:"); empty when not read
};

// Reads the settings from the file's text into state. Items read before a
// malformed line or an early end stay; the rest keep what state held.
ControlFileResult ReadControlFile(std::string_view text, SharedState& state);

// The bytes of one printer code line.
std::string DecodeCodeLine(std::string_view line);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_CONTROL_FILE_H_
