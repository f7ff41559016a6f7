// The option files of a screen system and the tables loaded from them: the
// fields that may be searched (.SRC), that have saved defaults (.DFT) and
// that may be sorted on (.SRT), each with its menu label.
//
// File format: fixed records, 32 bytes (.SRC, .SRT) or 14 bytes (.DFT), every
// record scrambled (dos/text.h Scramble).
//   record 1         bytes 0-1  n, the entry count (little-endian signed);
//                               the rest is not read
//   records 2..n+1   byte 0     screen number within the screen system
//                    byte 1     field number on that screen
//                    byte 2..   label, up to the first NUL or the record end
//
// In the tables a screen number is absolute: counted over all loaded screens.
#ifndef CLIENTDB_SCREENS_OPTION_FILES_H_
#define CLIENTDB_SCREENS_OPTION_FILES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "screens/option_entry.h"

namespace clientdb {

inline constexpr int kSearchOptionsCapacity = 64;
inline constexpr int kDefaultsDirectoryCapacity = 48;
inline constexpr int kSortOptionsCapacity = 48;
inline constexpr int kSearchOptionRecordBytes = 32;
inline constexpr int kDefaultsOptionRecordBytes = 14;
inline constexpr int kSortOptionRecordBytes = 32;

struct OptionTable {
  explicit OptionTable(int table_capacity) : capacity(table_capacity) {}

  int capacity;
  std::vector<OptionEntry> entries;

  int count() const { return static_cast<int>(entries.size()); }
  // Element i of the table as texts: 0 = the count as a 2-byte little-endian
  // integer, 1..count = the entries' Text(); any other index is empty.
  std::string Element(int index) const;
};

struct OptionTables {
  OptionTable search{kSearchOptionsCapacity};        // SearchOptions
  OptionTable defaults{kDefaultsDirectoryCapacity};  // DefaultsDirectory
  OptionTable sort{kSortOptionsCapacity};            // SortOptions
};

// Reads base_name + ".SRC", ".DFT" and ".SRT" (a DOS name such as "CLIENT").
// screen_offset 0: the first system, all three tables are emptied first;
// s > 0: a system loaded after s screens, whose entries are appended with s
// added to their screen numbers. A missing file leaves its table unchanged.
//
// Entries beyond a table's capacity are refused: the table keeps those that
// fit, and the message names the file. A file that cannot be opened, or that
// ends before its count of entries, keeps what it holds and is reported too.
// Returns false when anything was reported; *error (when given) then holds
// the first message, e.g. "CLIENT.SRC holds more search fields than fit (64)."
bool LoadOptionFiles(Dos& dos, std::string_view base_name, OptionTables& tables, int screen_offset,
                     std::string* error);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_OPTION_FILES_H_
