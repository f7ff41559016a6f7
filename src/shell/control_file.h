// CONTROL.FIL, the installation settings read once at start-up, and the one
// description of its layout (the installation tool checks the shipped file
// against the same constants).
//
// A "line" item is one whole text line; a "numbers" item is a group of numeric
// items separated by commas or line ends, and each group ends with a line end.
// As shipped, every item is one line, so the file has kControlFileLines lines:
//   line   item
//   1      free text (not used)
//   2      Client Storage drive: "Default" or a drive such as "B:"
//   3-6    device names of output ports 1 to 4
//   7      numbers(2): CGA logo background, CGA logo palette (-1,-1: two colours)
//   8      logo inversion: "Yes" or "No"
//   9      numbers(1): data file version (a real number)
//   10     numbers(1): a list-printing working value (read and not used)
//   11-13  numbers(1) each: auto-help, upper-case entry, age at nearest birthday
//   14     numbers(15): monochrome colour set, slots 1-15
//   15     numbers(15): colour set, slots 1-15
//   16-75  for each port 1 to 4: a free text line, then its 14 printer code
//          lines (initialisation, 10 pitch, 17 pitch, page eject, expanded
//          on/off, letter quality off/on, bold on/off, underline on/off,
//          italic on/off)
//   76     free text (not used)
//   77     numbers(1): show the insurer's name
// A printer code line is a comma-separated list: an item starting with "_" is
// the rest of the item as literal text, any other item is a number whose whole
// value modulo 256 gives one byte (not a number: byte 0).
#ifndef CLIENTDB_SHELL_CONTROL_FILE_H_
#define CLIENTDB_SHELL_CONTROL_FILE_H_

#include <string>
#include <string_view>

#include "ui/shared_state.h"

namespace clientdb {

inline constexpr int kControlFileLines = 77;
inline constexpr int kControlFirstPortLine = 16;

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
