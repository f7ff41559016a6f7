// Loading a screen system: the definition files of one base name into the
// screen tables and the template lines into the screen buffer's line store.
//
//   .SCN  80-byte records. Record 1 (plain): bytes 1-2 N, the number of
//         screens; bytes 2i+1..2i+2 the template line count of screen i.
//         Records 2 on: the template lines, screen 1's first, every byte
//         scrambled (dos/text.h Scramble).
//   .FLD  30-byte records, plain. Record 1: N (must equal the .SCN count).
//         Then per screen: a record whose bytes 1-2 are its field count F,
//         followed by F field definition records (screens/field_def.h).
//   .TOG  optional text file, one toggle list per line (see ParseToggleText).
//   .HLP  74-byte records, each one help line, scrambled.
//
// A load either succeeds whole or leaves the tables and the line store as
// they were: everything is read and checked first and committed at the end.
#ifndef CLIENTDB_SCREENS_SCREEN_LOADER_H_
#define CLIENTDB_SCREENS_SCREEN_LOADER_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/record_file.h"
#include "screens/screen_tables.h"
#include "ui/screen_buffer.h"

namespace clientdb {

class Dos;

// Load modes.
inline constexpr int kLoadFresh = 0;    // every table cleared, field values too
inline constexpr int kLoadAppend = -1;  // new screens after those loaded
// Any other mode reloads: every table cleared except the field values.

// Load statuses.
inline constexpr int kLoadOk = 0;
inline constexpr int kLoadNoService = 1;       // the screen buffer service is missing
inline constexpr int kLoadBufferTooSmall = 2;  // the line store cannot hold the lines
inline constexpr int kLoadBadDefinition = 3;   // a file is missing, cut short or out of limits

inline constexpr int kScreenRecordBytes = 80;
inline constexpr int kHelpRecordBytes = 74;

// The open help file of a screen system: field help lines by record number.
class HelpFile {
 public:
  // Opens base_name + ".HLP". Returns 0 or the DOS error of the open; a
  // failed open leaves the file closed.
  int Open(Dos& dos, std::string_view base_name);
  void Close();
  bool is_open() const { return file_.is_open(); }
  // The DOS name opened last ("CLIENT.HLP").
  const std::string& file_name() const { return file_name_; }

  // Record n (from 1) unscrambled, trailing blanks and NULs dropped; false
  // when the file is not open or the record lies past its end.
  bool ReadLine(int record_number, std::string& line) const;
  // Records first to last; stops at the end of the file. Empty when first is
  // below 1 (no help) or last is below first.
  std::vector<std::string> ReadLines(int first, int last) const;

 private:
  RecordFile file_;
  std::string file_name_;
};

// Opens the help file of another screen system in place of the one open.
int OpenHelpFile(Dos& dos, std::string_view base_name, HelpFile& help);

// Loads the screen system base_name (a DOS name without extension, e.g.
// "CLIENT" or "C:.\POLICY") in mode, and when open_help is set opens its
// help file into *help. Returns a load status; with status 3 *error (when
// given) names the file and the problem, for example
// "POLICY.FLD: screen 2, field 5: row 25 is outside 1 to 24".
int LoadScreenSystem(Dos& dos, ScreenBuffer& sb, int mode, std::string_view base_name,
                     ScreenTables& tables, bool open_help, HelpFile* help, std::string* error);

// The toggle lists of a .TOG file's text, in file order. One list per line
// (CR LF or LF; a byte 26 ends the text). A line starting with a double
// quote holds the list up to the closing quote, commas included; after it,
// anything up to a comma is dropped and the rest of the line is read as the
// next list. An unquoted line is read up to its first comma, blanks around
// it dropped, and the rest is read as the next list. Blank lines and empty
// remainders give no list.
std::vector<std::string> ParseToggleText(std::string_view text);

// Empties every field of screens 1 to screen_count, then gives every toggle
// field the first option of its list.
void InitFieldValues(ScreenTables& tables);
// The same for screens first to last only (a new record of one system).
void InitFieldValues(ScreenTables& tables, int first, int last);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_SCREEN_LOADER_H_
