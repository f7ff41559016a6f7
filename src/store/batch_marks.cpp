/*
 * Walks key files entry by entry or in blocks to set, clear, invert, count and act on the batch
 * flags stored in them. The mass change runs over MASTER and then the screen-system files inside
 * one transaction. Deletion first collects the marked MASTER indexes, then passes them in
 * ascending groups to DeleteClients. Entry indexes start at 1, positions inside a block at 0.
 */
#include "store/batch_marks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "store/client_delete.h"
#include "store/data_file_health.h"
#include "store/data_file_storage.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

constexpr int kEntryBlock = 512;

}  // namespace

Status MarkEntry(DataFile& file, int index, KeyEntry& entry) {
  if (entry.batch_flag == 1) return Status::Ok();
  if (Status written = file.WriteBatchFlag(index, 1); !written.ok()) return written;
  entry.batch_flag = 1;
  return Status::Ok();
}

Status ChangeFileMarks(DataFile& file, MarkChange change) {
  std::vector<KeyEntry> block;
  Status status;
  for (int first = 1; first <= file.entry_count(); first += kEntryBlock) {
    // With 1,000 entries the blocks are 1 to 512 and then 513 to 1,000, where take is 1,000 - 513
    // + 1 = 488.
    const int take = std::min(kEntryBlock, file.entry_count() - first + 1);
    if (!file.ReadEntries(first, take, block)) {
      // Earlier blocks may already be written here; ChangeAllMarks passes this status to Commit so
      // that they do not stay changed alone.
      return Status::Corruption(file.base() + ".KEY: entries from " + std::to_string(first) +
                                " cannot be read");
    }
    for (size_t k = 0; k < block.size(); ++k) {
      const int flag = block[k].batch_flag;
      if (change == MarkChange::kClear && flag == 0) continue;
      const int new_flag = change == MarkChange::kClear ? 0 : flag ^ 1;
      // A failed write does not end the loop; status carries it to the caller after the last
      // block.
      status.Update(file.WriteBatchFlag(first + static_cast<int>(k), new_flag));
    }
  }
  return status;
}

Status ChangeAllMarks(Dos& dos, DataFile& master, MarkChange change) {
  // Every mark of every file changes, or none: one operation, one sync.
  StoreTransaction transaction(master);
  Status status = ChangeFileMarks(master, change);
  // Kept apart from status, because a failure handed to Commit would also cancel the changes to
  // the sound files.
  Status damaged;  // the first damaged file, left as it was
  for (const std::string& base_name : DataFileBaseNames(dos, master.location())) {
    // This also passes over MASTER, changed above: inverting it a second time would restore its
    // old marks.
    if (!IsScreenSystemDataFile(base_name)) continue;
    DataFile file;
    if (file.Open(dos, master.location() + base_name, DataFile::Access::kExisting, 0, 0) !=
        kDosOk) {
      continue;
    }
    // A damaged file is never written into: its marks stay, and the result says so.
    if (!CheckOpenedDataFile(file).ok()) {
      damaged.Update(Status::Corruption(file.base() + ": damaged, its marks stay"));
      continue;
    }
    status.Update(ChangeFileMarks(file, change));
  }
  Status committed = transaction.Commit(std::move(status));
  if (!committed.ok()) return committed;
  return damaged;
}

bool AnyClientMarked(const DataFile& master) {
  std::vector<KeyEntry> block;
  for (int first = 1; first <= master.entry_count(); first += kEntryBlock) {
    const int take = std::min(kEntryBlock, master.entry_count() - first + 1);
    // False therefore also covers a key file that could not be read through.
    if (!master.ReadEntries(first, take, block)) return false;
    for (const KeyEntry& entry : block) {
      if (entry.batch_flag != 0) return true;
    }
  }
  return false;
}

int MarkedClientCount(const DataFile& master) {
  int count = 0;
  std::vector<KeyEntry> block;
  for (int first = 1; first <= master.entry_count(); first += kEntryBlock) {
    const int take = std::min(kEntryBlock, master.entry_count() - first + 1);
    if (!master.ReadEntries(first, take, block)) break;
    for (const KeyEntry& entry : block) count += entry.batch_flag != 0 ? 1 : 0;
  }
  return count;
}

Status DeleteMarkedClients(StoreEnv& env, DataFile& master, double expected_version, int& deleted,
                           size_t group_clients) {
  deleted = 0;
  // All indexes are gathered before the first deletion, since deleting shifts the entries behind.
  std::vector<int> marked;
  KeyEntry entry;
  for (int i = 1; i <= master.entry_count(); ++i) {
    if (!master.ReadEntry(i, entry)) {
      return Status::Corruption(master.base() + ".KEY: entry " + std::to_string(i) +
                                " cannot be read");
    }
    if (entry.batch_flag != 0) marked.push_back(i);
  }
  // A group of clients goes whole, in one operation with one compaction of
  // each key file; the groups are synced together at the end.
  BulkWrites bulk(master);
  // A group size of 0 would never advance begin.
  group_clients = std::max<size_t>(group_clients, 1);
  for (size_t begin = 0; begin < marked.size(); begin += group_clients) {
    const size_t end = std::min(marked.size(), begin + group_clients);
    // The clients deleted before have all moved the later entries up.
    std::vector<int> group;
    // With marked entries 3, 5, 9 and groups of 2, the second group has begin 2, so entry 9 is now
    // found at 7.
    for (size_t i = begin; i < end; ++i) group.push_back(marked[i] - static_cast<int>(begin));
    if (Status status = DeleteClients(env, master, group, expected_version); !status.ok()) {
      return status;
    }
    // Counted only after the group succeeded, so an early return reports whole groups.
    deleted += static_cast<int>(group.size());
  }
  return bulk.Finish();
}

}  // namespace clientdb
