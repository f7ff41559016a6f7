// Building the sort work file of a print run from the marked clients (and,
// with a screen system, their marked records), reading only the fields that
// the priorities name, each straight from its record file.
#ifndef CLIENTDB_PRINTING_SORT_BUILD_H_
#define CLIENTDB_PRINTING_SORT_BUILD_H_

#include <string>
#include <vector>

#include "dos/dos.h"
#include "printing/sort_file.h"
#include "printing/sort_keys.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "ui/message_file.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// What the work file is built from. master (and system, in a screen-system
// data mode) are open; their record files are read one field at a time.
struct SortSource {
  Dos& dos;
  const DataFile& master;
  const DataFile* system = nullptr;   // nullptr: the master data alone
  int system_first_screen = 0;        // the screens of the system's record
  std::vector<int> master_screens{};  // 4 and 5, or 3 on the one-screen layout
  std::vector<int> system_screens{};
  DateKeyRule date_rule;  // given by every caller: it holds the clock's year
  // The keys of a file of at least twice records_per_thread records are made
  // on up to spare_threads threads beside the caller's (-1: as many as the
  // processors allow, at most three; 0: none).
  int spare_threads = -1;
  size_t records_per_thread = 4096;
};

enum class SortBuildResult {
  kBuilt,   // at least one sort record, sorted
  kEmpty,   // no marked item: the file holds no header
  kFailed,  // the work file could not be created or written
};

// Writes the work file name (a DOS name, normally the storage place +
// SORT.$$$): one sort record per marked MASTER entry, or per marked record
// of a marked client in the screen system, in key order, then the header
// with the count. count receives N. The values read go through tables'
// field values. Records are built and written memory_bytes at a time; each
// record file is read in ascending record order, neighbouring records in
// one read. When all records fit in memory_bytes they are written sorted
// (sorted set), else SortWorkFile must sort them.
SortBuildResult WriteSortFile(const SortSource& source, const SortKeys& keys, ScreenTables& tables,
                              const std::string& name, int& count, bool& sorted,
                              size_t memory_bytes = kSortMemoryBytes);

// The print run's step: message 37 as a window while the work file is
// written, then the sort ("Sorting") unless the records were written sorted.
// The work file name is the master's storage place + SORT.$$$.
SortBuildResult BuildSortFile(Ui& ui, const ColorTable& colors, const MessageFile& messages,
                              const SortSource& source, const SortKeys& keys, ScreenTables& tables,
                              int& count);

// SORT.$$$ on the storage place of master.
std::string SortFileName(const DataFile& master);

}  // namespace clientdb

#endif  // CLIENTDB_PRINTING_SORT_BUILD_H_
