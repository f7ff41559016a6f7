// Finding and storing one record of a name-keyed data file by its key text
// (the agents of AGENT): the client record's agent lines and the import.
#ifndef CLIENTDB_STORE_RECORD_STORE_H_
#define CLIENTDB_STORE_RECORD_STORE_H_

#include <string_view>

#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/store_env.h"

namespace clientdb {

// location is the storage place the data file is named from ("B:", "C:.\").
enum class LookupResult { kFound = 0, kNoEntry = 1, kNoKeyFile = -1 };

// Finds the entry whose key text equals key_text (name comparison), returns
// its stamp and unpacks its record into screens first to last.
LookupResult LookupRecord(Dos& dos, std::string_view location, std::string_view name,
                          std::string_view key_text, Stamp& stamp, int first_screen,
                          int last_screen, ScreenTables& tables);

// Write-over modes of an existing entry.
enum class WriteMode { kAlways = 1, kNever = 2, kNewerOnly = 3 };

enum class StoreResult {
  kStored,    // added or replaced
  kKept,      // an existing entry stays (kNever, or a stamp that is not newer)
  kDiskFull,  // a new entry that does not fit: nothing written
  kFailed,    // the files cannot be opened or written, or are of another version
};

// Adds or replaces the entry of key_text in data file name (its files are
// created when missing or empty) and writes the packed record of screens
// first to last. stamp becomes the entry's stamp; a replacement keeps the
// key text and record number, and kNewerOnly replaces only when stamp is
// later than the stored one (two-digit years through the century window).
// A new entry is not marked. The free-space check is made on the drive of
// the data file.
StoreResult StoreRecord(StoreEnv& env, std::string_view location, std::string_view name,
                        std::string_view key_text, WriteMode mode, const Stamp& stamp,
                        double expected_version, int first_screen, int last_screen,
                        ScreenTables& tables);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_RECORD_STORE_H_
