// The definition and option files of a screen system, built from the model
// of screen_system.h and read back into it.
//
//   NAME.SCN  80-byte records. Record 1 plain: N, then the N template line
//             counts (2-byte words), zero bytes after. Then every template
//             line, screen 1's first, blank-padded to 80 bytes, scrambled.
//   NAME.FLD  30-byte records, plain. Record 1: N. Per screen: a record with
//             its field count, then its field definitions (screens/field_def.h).
//   NAME.TOG  one toggle list per line, "a,b,c" in double quotes, CR LF;
//             written only when the system has toggle lists.
//   NAME.HLP  74-byte records, one help line each, blank-padded, scrambled;
//             a field's help is records helpFirst to helpLast.
//   NAME.SRC, NAME.SRT  32-byte records; NAME.DFT 14-byte records; every
//             record scrambled. Record 1: the entry count n (a word), zero
//             bytes after. Records 2 to n + 1: screen byte, field byte, the
//             label NUL-padded.
#ifndef CLIENTDB_TOOLS_SCREEN_FILES_H_
#define CLIENTDB_TOOLS_SCREEN_FILES_H_

#include <optional>
#include <string>
#include <string_view>

#include "screen_system.h"

namespace clientdb {

struct ScreenFiles {
  std::string scn;
  std::string fld;
  std::optional<std::string> tog;  // none: the system has no toggle lists
  std::string hlp;
  std::optional<std::string> src;  // none when read: the file is missing
  std::optional<std::string> dft;
  std::optional<std::string> srt;
};

// The file images of a checked system (as ParseScreenSource returns it).
ScreenFiles BuildScreenFiles(const ScreenSystem& system);

// The system the files hold, its toggle lists named list1, list2 ... and
// its help texts after the first field that uses them (help-S-F; unused-N
// for lines no field uses). name is used in error messages, which name the
// file: "POLICY.FLD: screen 1, field 3: type 14 is unknown".
std::optional<ScreenSystem> ReadScreenFiles(const ScreenFiles& files, std::string_view name,
                                            std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_SCREEN_FILES_H_
