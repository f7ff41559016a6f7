// The work files of the proposal modules (.INT, .TMP) on the storage drive,
// removed whenever another client is made current.
#ifndef CLIENTDB_STORE_TEMPORARY_FILES_H_
#define CLIENTDB_STORE_TEMPORARY_FILES_H_

#include <string_view>

#include "dos/dos.h"

namespace clientdb {

// Deletes every *.INT and then every *.TMP file of location ("B:", "C:.\").
// Returns the number of files deleted.
int DeleteTemporaryFiles(Dos& dos, std::string_view location);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_TEMPORARY_FILES_H_
