// The names of the client files of a storage place, as the files that the
// program acts on (its journal, a restore plan) may name them: a plain name
// of the place's own directory, never a path.
#ifndef CLIENTDB_JOURNAL_CLIENT_FILE_NAMES_H_
#define CLIENTDB_JOURNAL_CLIENT_FILE_NAMES_H_

#include <string_view>

namespace clientdb {

// A name of one directory entry: not empty, not "." or "..", and no "/",
// "\", ":", wildcard or control byte.
bool IsPlainFileName(std::string_view name);
// A data file of a storage place: a plain name of one to eight characters,
// a dot and KEY or DTA, without regard to case ("MASTER.KEY", "notes.dta").
bool IsClientFileName(std::string_view name);

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_CLIENT_FILE_NAMES_H_
