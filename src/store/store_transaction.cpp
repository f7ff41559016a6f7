/*
 * Holds back the journal's sync after each commit while a BulkWrites scope is open; for a file
 * without a journal these calls do nothing and report success.
 */
#include "store/store_transaction.h"

namespace clientdb {

BulkWrites::BulkWrites(const DataFile& file) {
  if (file.journal() == nullptr) return;
  journal_ = file.journal()->shared_from_this();
  was_synced_ = journal_->sync_each_commit();
  journal_->set_sync_each_commit(false);
}

bool BulkWrites::Sync() { return journal_ == nullptr || journal_->Sync(); }

bool BulkWrites::Finish() {
  if (journal_ == nullptr) return true;
  const bool ok = journal_->Sync();
  journal_->set_sync_each_commit(was_synced_);
  // Letting go of the journal turns the destructor's later Finish into a no-op.
  journal_.reset();
  return ok;
}

bool SyncStore(const DataFile& file) {
  Journal* journal = file.journal();
  return journal == nullptr || journal->Sync();
}

}  // namespace clientdb
