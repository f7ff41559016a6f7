// One writer per storage drive: while the program runs it holds an exclusive
// lock on the MASTER key file of its storage drive, so that a second program
// on the same files stops before it writes anything.
#ifndef CLIENTDB_STORE_STORAGE_LOCK_H_
#define CLIENTDB_STORE_STORAGE_LOCK_H_

#include <string>
#include <string_view>

#include "dos/record_file.h"
#include "store/store_env.h"

namespace clientdb {

class StorageLock {
 public:
  enum class Result {
    kHeld,     // this program holds the lock now
    kInUse,    // another program holds it
    kNoFiles,  // the drive has no MASTER key file yet (nothing to guard)
  };

  // Takes the lock on drive + "MASTER.KEY" (drive "B:", or empty for the
  // current drive). A lock already held is kept when it is for the same file.
  Result Acquire(Dos& dos, std::string_view drive);
  // The same for a program about to write client files where there may be
  // none yet (the sample data, a restore): a missing MASTER key file is
  // created empty first, so that there is a file to lock (an empty key file
  // gets its header when it is opened). kNoFiles only when it cannot be made.
  Result AcquireCreating(Dos& dos, std::string_view drive);
  void Release();
  bool held() const { return file_.is_open(); }

 private:
  RecordFile file_;
  std::string name_;
};

// Takes the lock for the shell at start-up. When another program holds it,
// shows a message box that the client files are in use and returns false:
// the program then ends without writing anything.
bool LockStorageDrive(StoreEnv& env, std::string_view drive, StorageLock& lock);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_STORAGE_LOCK_H_
