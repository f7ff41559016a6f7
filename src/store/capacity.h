// The most records the stored formats can number: a data file's key file
// holds at most 32,767 entries, NOTES.DTA at most 32,767 chain records (the
// counts and record numbers are 16-bit). A writer that reaches one names it
// with FileFullText and stops, keeping what it stored before.
#ifndef CLIENTDB_STORE_CAPACITY_H_
#define CLIENTDB_STORE_CAPACITY_H_

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace clientdb {

// "POLICY is full: 32,767 records", "NOTES.DTA is full: 32,767 records".
std::string FileFullText(std::string_view file_name);

// The first file of the storage place location (a DataFile::location such as
// "C:.\") that stands at its limit: a data file with 32,767 entries (MASTER
// first, then the others in name order), or NOTES.DTA with fewer records left
// than one client's notes may take (30). Empty when none does.
std::string FullFileOn(Dos& dos, std::string_view location);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_CAPACITY_H_
