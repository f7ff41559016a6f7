// One user-level operation on the client files of a storage place, whole or
// not at all, and bulk writers that sync once at the end.
//
// Every write method of DataFile and every notes function is already one
// operation of its own. A store function that makes several writes wraps
// them in one scope, built on any open DataFile of the place:
//
//   Status ClearMarks(DataFile& master) {
//     StoreTransaction transaction(master);
//     Status status;
//     for (...) if (status.ok()) status = master.WriteBatchFlag(i, 0);
//     return transaction.Commit(status);  // not ok: nothing of it is in the files
//   }
//
// Without Commit (an early return) everything since the scope began is
// undone. Scopes nest: an inner one joins the outermost, which alone writes.
#ifndef CLIENTDB_STORE_STORE_TRANSACTION_H_
#define CLIENTDB_STORE_STORE_TRANSACTION_H_

#include <memory>
#include <utility>

#include "journal/journal.h"
#include "store/key_file.h"

namespace clientdb {

class StoreTransaction {
 public:
  // On a drive whose client files are in a database the operation is one
  // transaction of the database instead.
  explicit StoreTransaction(const DataFile& file)
      : transaction_(file.journal()),
        operation_(file.storage() != nullptr ? file.storage()->BeginOperation() : nullptr) {}
  // Commits when status is ok, else undoes and returns status. Ok when the
  // operation is in the files (and, unless a BulkWrites scope is open, on
  // stable storage); else why not, from the write that failed.
  Status Commit(Status status = Status::Ok()) {
    std::unique_ptr<StorageOperation> operation = std::move(operation_);
    if (operation != nullptr) status = operation->Commit(std::move(status));
    return transaction_.Commit(std::move(status));
  }

 private:
  JournalTransaction transaction_;
  std::unique_ptr<StorageOperation> operation_;  // undone when it ends uncommitted
};

// A bulk writer (an import, the sample data, a batch deletion) groups its
// operations under one sync (group commit). While the scope is open each
// operation (each StoreTransaction, or each single write) is still committed
// whole, but its journal record is not synced on its own: the journal
// appends records and, every kJournalGroupBytes or kJournalGroupOperations,
// syncs them once and only then writes them into the data files
// (write-ahead: a power cut leaves every operation whole or absent). Sync
// ends the open group: everything committed so far is durable. A writer
// reports work done only after Sync or Finish returned ok, and durable()
// tells how many of its operations were made durable when one failed:
//
//   BulkWrites bulk(master);
//   for (const Row& row : rows) {
//     if (SaveClient(...) fails) break;           // stops whole; a full disk
//   }                                             // refuses before any byte
//   if (!bulk.Finish().ok()) lost = bulk.committed() - bulk.durable();
//
// One transaction may hold many writes of one operation; a batch that
// should be whole (all or nothing) is one StoreTransaction inside the scope.
class BulkWrites {
 public:
  explicit BulkWrites(const DataFile& file);
  BulkWrites(const BulkWrites&) = delete;
  BulkWrites& operator=(const BulkWrites&) = delete;
  // A scope left without Finish still syncs; a writer that reports its work
  // calls Finish and looks at its status.
  ~BulkWrites() { (void)Finish(); }

  Status Sync();
  // Syncs and ends the scope; ok when everything committed is durable.
  Status Finish();
  // Operations committed in the scope so far, and how many of them are
  // known durable (after a failed Sync or Finish: those before the group
  // that failed).
  uint64_t committed() const;
  uint64_t durable() const { return durable_; }

 private:
  std::shared_ptr<Journal> journal_;
  DataFileStorage* storage_ = nullptr;  // a database drive's, in its bulk scope
  uint64_t first_operation_ = 0;
  uint64_t durable_ = 0;
  bool was_synced_ = true;
};

// Makes every committed operation of the file's storage place durable and
// writes the key files held in memory to the disk.
Status SyncStore(const DataFile& file);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_STORE_TRANSACTION_H_
