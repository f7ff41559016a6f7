/*
 * Holds back syncing while many operations are written and makes them durable together, through
 * the drive's storage when it has one and otherwise through its journal.
 */
#include "store/store_transaction.h"

#include <algorithm>

namespace clientdb {

BulkWrites::BulkWrites(const DataFile& file) {
  if (file.storage() != nullptr) {
    storage_ = file.storage();
    storage_->BeginBulk();
  }
  if (file.journal() == nullptr) return;
  journal_ = file.journal()->shared_from_this();
  was_synced_ = journal_->sync_each_commit();
  journal_->set_sync_each_commit(false);
  first_operation_ = journal_->committed_operations();
}

uint64_t BulkWrites::committed() const {
  return journal_ == nullptr ? durable_ : journal_->committed_operations() - first_operation_;
}

Status BulkWrites::Sync() {
  if (storage_ != nullptr) return storage_->SyncBulk();
  if (journal_ == nullptr) return Status::Ok();
  Status status = journal_->Sync();
  // The journal's counts run on from before the scope: with 40 at its start and 45 durable now, 5
  // are this scope's.
  durable_ = std::max(durable_, journal_->durable_operations() - first_operation_);
  return status;
}

Status BulkWrites::Finish() {
  if (storage_ != nullptr) {
    Status status = storage_->EndBulk();
    storage_ = nullptr;
    return status;
  }
  if (journal_ == nullptr) return Status::Ok();
  Status status = Sync();
  journal_->set_sync_each_commit(was_synced_);
  // With the journal let go, the Finish that the destructor calls finds nothing left to do.
  journal_.reset();
  return status;
}

Status SyncStore(const DataFile& file) {
  Journal* journal = file.journal();
  return journal == nullptr ? Status::Ok() : journal->Sync();
}

}  // namespace clientdb
