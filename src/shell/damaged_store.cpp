#include "shell/damaged_store.h"

#include "store/store_messages.h"

namespace clientdb {

bool RefuseChange(Shell& shell, const DataFile& file) {
  if (!shell.master.read_only() && !file.read_only()) return false;
  ShowReadOnlyFiles(shell.store_env, shell.shared.storage_drive);
  return true;
}

void ReportDamage(Shell& shell, const std::string& fault) {
  DataFile& master = shell.master;
  if (master.is_open() && !master.read_only()) {
    const std::string base = master.base();
    const double version = master.header().version();
    master.Close();
    master.Open(shell.dos, base, DataFile::Access::kReadOnly, version, 0);
    master.LimitEntries(shell.master_health.entries_held);
  }
  if (shell.master_health.faults.empty()) shell.master_health.faults.push_back(fault);
  ShowDamagedFiles(shell.store_env, shell.shared.storage_drive, fault,
                   InspectDataFiles(shell.dos, master.base()).directory);
}

bool EntryUsable(Shell& shell, const DataFile& file, const DataFileHealth& health, int index) {
  const std::string fault = EntryFault(file, health, index);
  if (fault.empty()) return true;
  ReportDamage(shell, fault);
  return false;
}

}  // namespace clientdb
