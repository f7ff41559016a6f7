// A read-only check of the data files of a storage place: every rule that
// the key files, record files and NOTES.DTA keep. Used after every write in
// the tests, and by the installation tool's check-data command.
#ifndef CLIENTDB_STORE_DATA_FILE_CHECK_H_
#define CLIENTDB_STORE_DATA_FILE_CHECK_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "store/data_file_screens.h"

namespace clientdb {

struct DataCheckReport {
  std::vector<std::string> checked;   // the files looked at ("MASTER.KEY")
  std::vector<std::string> problems;  // one line each, naming the file
  bool ok() const { return problems.empty(); }
};

// Checks every *.KEY data file of location ("B:", "C:.\") with its record
// file, and NOTES.DTA:
// - the header: counts in range, a record length, the key file long enough;
// - entries in key order with no two equal keys, flags 0 or 1;
// - every recordNumber in 1 .. entryCount + freeCount and used once;
// - the free chain: freeCount records from nextRecord, none in use, none
//   twice, ending at the lowest record never used, all inside the file;
// - the version in every file: expected_version, or MASTER's when it is 0;
// - NOTES.DTA: its free chain likewise; every MASTER notes link heads a
//   chain of records in use, no record in two chains or twice in one, and
//   the chains together hold usedCount records;
// - every entry of a screen-system data file belongs to a MASTER client;
// - a record file that holds records has a key file that can be read and is
//   not empty; a record file is whole records of its recordLength, and the
//   recordLength is the one record_lengths gives for the file ("AGENT"),
//   when given;
// - no MASTER entry's record is cleared as a freed one is, and no notes
//   chain begins with cleared records (a deletion cut short);
// - every stamp (the key file's creation, each entry's last save) is a real
//   date and time;
// - with the screens given: every entry's key text is the one a save makes
//   of the name its record holds (MASTER and AGENT: the name as a key text,
//   a screen system: the client number and field 1 of its first screen),
//   compared as the key order compares;
// - a file that cannot be used is named for what it is (a symbolic link
//   that leads out of the drive, a directory...), not as missing.
// Nothing is written.
DataCheckReport CheckDataFiles(Dos& dos, std::string_view location, double expected_version = 0,
                               const std::map<std::string, int>* record_lengths = nullptr,
                               const DataFileScreens* screens = nullptr);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_DATA_FILE_CHECK_H_
