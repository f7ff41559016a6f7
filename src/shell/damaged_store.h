// The shell's side of damaged client files: a store that failed its opening
// checks (or showed damage later) is used for reading only; every change is
// refused with a box, and an entry whose record cannot be trusted is never
// opened as a client.
#ifndef CLIENTDB_SHELL_DAMAGED_STORE_H_
#define CLIENTDB_SHELL_DAMAGED_STORE_H_

#include <string>

#include "shell/shell.h"
#include "store/data_file_health.h"

namespace clientdb {

// True, after the box that says the files are opened for reading only, when
// MASTER or file (the data file to be changed) is read-only.
bool RefuseChange(Shell& shell, const DataFile& file);

// Damage found in file while the program runs: the box names the fault, and
// the file is used for reading only from then on (with the entries health
// says it holds). A failed read of a database drive whose server cannot be
// reached is named as that instead, and changes nothing.
void ReportDamage(Shell& shell, DataFile& file, DataFileHealth& health, const std::string& fault);

// Why entry index of file cannot be opened (see EntryFault); shown through
// ReportDamage. True when the entry can be opened.
bool EntryUsable(Shell& shell, DataFile& file, DataFileHealth& health, int index);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_DAMAGED_STORE_H_
