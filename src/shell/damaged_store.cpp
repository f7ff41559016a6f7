#include "shell/damaged_store.h"

#include "store/data_file_storage.h"
#include "store/store_messages.h"

namespace clientdb {

bool RefuseChange(Shell& shell, const DataFile& file) {
  if (!shell.master.read_only() && !file.read_only()) return false;
  if (shell.master.read_only_drive() || file.read_only_drive()) {
    ShowReadOnlyDrive(shell.store_env, shell.shared.storage_drive);
  } else {
    ShowReadOnlyFiles(shell.store_env, shell.shared.storage_drive);
  }
  return true;
}

void ReportDamage(Shell& shell, DataFile& file, DataFileHealth& health, const std::string& fault) {
  // On a drive in a database, a read that failed because the server is gone
  // is no damage: the box names the server, and the files stay writable for
  // when it is back.
  if (StorageDrives* storage = shell.dos.storage_drives();
      storage != nullptr && file.storage() != nullptr) {
    const std::string problem = storage->Unreachable(StorageDriveOf(shell.dos, file.location()));
    if (!problem.empty()) {
      ShowDatabaseUnreachable(shell.ui, shell.colors(), shell.shared.storage_drive, problem);
      return;
    }
  }
  if (file.is_open() && !file.read_only()) {
    // The file may have grown since it was opened: its entries as they are now.
    health = CheckOpenedDataFile(file);
    const std::string base = file.base();
    const double version = file.header().version();
    file.Close();
    file.Open(shell.dos, base, DataFile::Access::kReadOnly, version, 0);
    file.LimitEntries(health.entries_held);
  }
  if (health.faults.empty()) health.faults.push_back(fault);
  ShowDamagedFiles(shell.store_env, shell.shared.storage_drive, fault,
                   InspectDataFiles(shell.dos, file.base()).directory);
}

bool EntryUsable(Shell& shell, DataFile& file, DataFileHealth& health, int index) {
  const std::string fault = EntryFault(file, health, index);
  if (fault.empty()) return true;
  ReportDamage(shell, file, health, fault);
  return false;
}

}  // namespace clientdb
