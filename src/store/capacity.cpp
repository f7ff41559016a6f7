/*
 * Finds the first file of a storage place that has reached its record limit, trying MASTER, the
 * other data files and finally the notes file, and words the message naming it.
 */
#include "store/capacity.h"

#include <vector>

#include "store/data_file_storage.h"
#include "store/key_file.h"
#include "store/notes_file.h"

namespace clientdb {
namespace {

bool AtEntryLimit(Dos& dos, const std::string& base) {
  DataFile file;
  // A file that cannot be opened counts as not full, so the search goes on.
  if (file.Open(dos, base, DataFile::Access::kExisting, 0, 0) != kDosOk) return false;
  return file.entry_count() >= kMaxRecordNumber;
}

}  // namespace

std::string FileFullText(std::string_view file_name) {
  return std::string(file_name) + " is full: 32,767 records";
}

std::string FullFileOn(Dos& dos, std::string_view location) {
  const std::string place(location);
  if (AtEntryLimit(dos, place + "MASTER")) return FileFullText("MASTER");
  for (const std::string& base : DataFileBaseNames(dos, place)) {
    if (base == "MASTER") continue;
    if (AtEntryLimit(dos, place + base)) return FileFullText(base);
  }
  if (NotesRecordsLeft(dos, location) < kMaxNoteLines) return FileFullText(kNotesFileName);
  return {};
}

}  // namespace clientdb
