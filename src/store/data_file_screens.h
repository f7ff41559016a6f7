// The screens that the records of a storage drive's data files are packed
// by, loaded from a home as the program loads them: the client screens of
// CLIENT (MASTER), its agent screen (AGENT) and each system of CLIENT.SUB.
// The data file checker reads fields through them (the record lengths, and
// each entry's key text against the name its record holds).
#ifndef CLIENTDB_STORE_DATA_FILE_SCREENS_H_
#define CLIENTDB_STORE_DATA_FILE_SCREENS_H_

#include <map>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "screens/screen_tables.h"

namespace clientdb {

struct DataFileScreens {
  struct Range {
    int first = 0;  // the screens of the data file's record
    int last = 0;
  };
  std::shared_ptr<const ScreenTables> tables;  // CLIENT with the CLIENT.SUB systems appended
  std::map<std::string, Range> ranges;         // by data file base name ("MASTER", "POLICY")

  bool empty() const { return tables == nullptr; }
  // The recordLength each data file must have.
  std::map<std::string, int> RecordLengths() const;
};

// The screens of the home that is drive C: of dos; empty when the home has
// no CLIENT.SCN or its screens cannot be loaded. A CLIENT.SUB system that
// cannot be loaded ends the list there.
DataFileScreens LoadDataFileScreens(Dos& dos);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_DATA_FILE_SCREENS_H_
