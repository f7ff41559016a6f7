/*
 * Collects all matching names of an extension before deleting the first, so that the search is not
 * disturbed by vanishing entries; a failed deletion is passed over and not counted.
 */
#include "store/temporary_files.h"

#include <string>
#include <vector>

namespace clientdb {

int DeleteTemporaryFiles(Dos& dos, std::string_view location) {
  int deleted = 0;
  for (const char* extension : {".INT", ".TMP"}) {
    std::vector<FoundFile> found;
    dos.FindAll(std::string(location) + "*" + extension, kAttrArchive, found);
    for (const FoundFile& file : found) {
      if (dos.DosDelete(std::string(location) + file.name) == kDosOk) ++deleted;
    }
  }
  return deleted;
}

}  // namespace clientdb
