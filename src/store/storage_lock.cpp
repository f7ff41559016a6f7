#include "store/storage_lock.h"

#include "store/data_file_storage.h"
#include "store/store_messages.h"

namespace clientdb {

StorageLock::Result StorageLock::Acquire(Dos& dos, std::string_view drive) {
  const std::string name = std::string(drive) + "MASTER.KEY";
  if (file_.is_open() && name == name_) return Result::kHeld;
  Release();
  // The lock is taken through a descriptor of its own, opened for reading
  // only, so that the files' own opening and closing never lets it go.
  if (file_.Open(dos, name, 1, RecordFile::Mode::kRead) != kDosOk) return Result::kNoFiles;
  if (file_.TryLockExclusive() != kDosOk) {
    file_.Close();
    return Result::kInUse;
  }
  name_ = name;
  return Result::kHeld;
}

StorageLock::Result StorageLock::AcquireCreating(Dos& dos, std::string_view drive) {
  RecordFile created;
  created.Open(dos, std::string(drive) + "MASTER.KEY", 1, RecordFile::Mode::kOpenOrCreate);
  created.Close();
  return Acquire(dos, drive);
}

void StorageLock::Release() {
  file_.Close();
  name_.clear();
}

bool LockStorageDrive(StoreEnv& env, std::string_view drive, StorageLock& lock) {
  // Several agents share a database drive: the server keeps their writes
  // apart, so the one-writer lock does not apply.
  if (StorageDrives* drives = env.dos.storage_drives();
      drives != nullptr && drives->Holds(StorageDriveOf(env.dos, drive))) {
    return true;
  }
  if (lock.Acquire(env.dos, drive) != StorageLock::Result::kInUse) return true;
  ShowFilesInUse(env.ui, env.colors, env.dos, drive);
  return false;
}

}  // namespace clientdb
