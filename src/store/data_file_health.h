// The checks made when a data file is opened: its header against its entries
// and the sizes of its two files. They read the key file in one block and a
// few bytes of the record file, so they stay cheap at 30,000 entries. A file
// that fails them is used for reading only (see OpenDataFile), and the
// entries whose records cannot be trusted are never shown as a client.
#ifndef CLIENTDB_STORE_DATA_FILE_HEALTH_H_
#define CLIENTDB_STORE_DATA_FILE_HEALTH_H_

#include <string>
#include <vector>

#include "dos/dos.h"
#include "store/key_file.h"

namespace clientdb {

struct DataFileHealth {
  // One line per fault, naming the file: "MASTER.KEY: nextRecord 1 is the
  // record of entry 1 "Adams, Sarah"". Empty when the file is sound.
  std::vector<std::string> faults;
  // The entries the key file holds (fewer than entryCount in a cut file).
  int entries_held = 0;
  // entryCount + freeCount: the records a sound file numbers.
  int record_total = 0;
  // Record numbers that more than one entry uses, in ascending order.
  std::vector<int> shared_records;
  bool checked = false;  // set by CheckOpenedDataFile
  bool ok() const { return faults.empty(); }
};

// Checks an open data file:
// - the key file holds whole 36-byte records and at least entryCount entries;
//   entryCount + freeCount within the format's 32,767 records;
// - every entry's recordNumber lies in 1 .. entryCount + freeCount and inside
//   the record file, and no two entries share one;
// - without freed records nextRecord lies past every record in use; with
//   them the free chain from nextRecord (freeCount links of two bytes) holds
//   only records that no entry uses, inside the record file.
DataFileHealth CheckOpenedDataFile(const DataFile& file);

// The checks that a deletion of entries first to first + count - 1 needs,
// at the cost of those entries only: the header's counts against the key
// file, and each entry's record inside 1 .. entryCount + freeCount and the
// record file, not the head of the free chain. Empty when sound.
std::string RunFault(const DataFile& file, int first, int count);

// Why entry index of a checked file cannot be shown as a client: its record
// number is 0, past the record file's end or shared with another entry, or
// the entry lies past the end of the key file. Empty when it can. A health
// that CheckOpenedDataFile did not make, or that of a file open for writing
// (which changes with every save), is taken here afresh.
std::string EntryFault(const DataFile& file, const DataFileHealth& health, int index);

// What stands where the two files of a data file should be, looked at
// before they are opened, so that nothing is created over files that exist.
struct DataFilePresence {
  bool key_file_there = false;  // something stands under the key file's name
  // A file that exists but cannot be used ("MASTER.KEY is a directory, not a
  // file"), or records without the other file of the pair. Empty when the
  // files can be opened (or created, when neither exists).
  std::string fault;
  std::string directory;  // the host directory of the files (for the checker)
};
DataFilePresence InspectDataFiles(Dos& dos, std::string_view base);

// What a host name state means for a file, as the messages say it: "is a
// directory, not a file"; empty for a usable or missing file.
std::string UnusableFileText(HostNameState state);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_DATA_FILE_HEALTH_H_
