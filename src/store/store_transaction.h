// One user-level operation on the client files of a storage place, whole or
// not at all, and bulk writers that sync once at the end.
//
// Every write method of DataFile and every notes function is already one
// operation of its own. A store function that makes several writes wraps
// them in one scope, built on any open DataFile of the place:
//
//   bool ClearMarks(DataFile& master) {
//     StoreTransaction transaction(master);
//     bool ok = true;
//     for (...) ok = ok && master.WriteBatchFlag(i, 0);
//     return transaction.Commit(ok);  // false: nothing of it is in the files
//   }
//
// Without Commit (an early return) everything since the scope began is
// undone. Scopes nest: an inner one joins the outermost, which alone writes.
#ifndef CLIENTDB_STORE_STORE_TRANSACTION_H_
#define CLIENTDB_STORE_STORE_TRANSACTION_H_

#include <memory>

#include "dos/journal.h"
#include "store/key_file.h"

namespace clientdb {

class StoreTransaction {
 public:
  explicit StoreTransaction(const DataFile& file) : transaction_(file.journal()) {}
  // Commits when ok, else undoes. True when the operation is in the files
  // (and, unless a BulkWrites scope is open, on stable storage).
  bool Commit(bool ok = true) { return transaction_.Commit(ok); }

 private:
  JournalTransaction transaction_;
};

// A bulk writer (an import, the sample data, a batch deletion): while the
// scope is open, operations are committed whole but not synced one by one;
// Sync makes everything committed so far durable (per client, if the writer
// wants), and so does the end of the scope. A writer reports its work done
// only after Finish returned true.
class BulkWrites {
 public:
  explicit BulkWrites(const DataFile& file);
  BulkWrites(const BulkWrites&) = delete;
  BulkWrites& operator=(const BulkWrites&) = delete;
  ~BulkWrites() { Finish(); }

  bool Sync();
  // Syncs and ends the scope; true when everything committed is durable.
  bool Finish();

 private:
  std::shared_ptr<Journal> journal_;
  bool was_synced_ = true;
};

// Makes every committed operation of the file's storage place durable and
// writes the key files held in memory to the disk.
bool SyncStore(const DataFile& file);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_STORE_TRANSACTION_H_
