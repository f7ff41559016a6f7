// Commit: an operation's steps become one record of the journal, synced
// (one by one, or a bulk writer's group at once) before the data files take
// them; checkpoints start new epochs.
#include <algorithm>
#include <map>
#include <utility>

#include "journal/journal.h"
#include "journal/journal_state.h"

namespace clientdb {

// New names (the journal, a new data file) reach the disk with the first
// sync that relies on them.
bool Journal::SyncDirectory() {
  if (!directory_unsynced_) return true;
  const size_t slash = journal_path_.rfind('/');
  if (io().SyncDirectory(slash == std::string::npos ? "." : journal_path_.substr(0, slash + 1)) !=
      kDosOk) {
    return false;
  }
  directory_unsynced_ = false;
  return true;
}

// A new epoch: its header is written with its first record (a journal
// with nothing to hold writes nothing, even on a full disk). Until that
// record's sync an older header may come back after a power cut, and its
// records replay onto files that already hold them.
void Journal::StartEpoch() {
  header_pending_ = true;
  append_at_ = kJournalHeaderSize;
  sequence_ = 1;
}

bool Journal::WriteHeader() {
  const std::string header = EncodeJournalHeader(epoch_);
  IoResult result = io().WriteAt(journal_, 0, header);
  if (result.error != kDosOk || result.count != header.size()) {
    last_error_ = result.error != kDosOk ? result.error : kDosDiskFull;
    return false;
  }
  header_pending_ = false;
  return true;
}

bool Journal::Commit() {
  if (steps_.empty()) return true;
  if (!owned_ || failed_) {
    Rollback();
    return false;
  }
  std::string payload;
  for (const Step& step : steps_) {
    AppendStep(payload, step.kind, step.file->name, step.offset, step.length, step.target,
               step.data);
  }
  const std::string record = EncodeJournalRecord(epoch_, sequence_, payload);
  // Room for the journal's growth and for what the data files grow by is
  // checked before any byte is written: a full disk refuses the operation
  // whole instead of cutting the files short.
  const uint64_t growth = GrowthOf(steps_);
  bool written = HaveRoom(growth) && Reserve(append_at_ + record.size()) &&
                 (!header_pending_ || WriteHeader());
  if (written) {
    IoResult result = io().WriteAt(journal_, append_at_, record);
    written = result.error == kDosOk && result.count == record.size();
    if (!written) last_error_ = result.error != kDosOk ? result.error : kDosDiskFull;
  }
  if (written && sync_each_commit_ && (io().Sync(journal_) != kDosOk || !SyncDirectory())) {
    // Not known to be durable: spoil the record so that no replay takes it.
    io().WriteAt(journal_, append_at_, std::string(4, '\0'));
    last_error_ = kDosGeneralFailure;
    written = false;
  }
  if (!written) {
    Rollback();
    return false;
  }
  records_unsynced_ = !sync_each_commit_;
  unapplied_growth_ += growth;
  for (const Step& step : steps_) {
    const uint64_t end =
        step.kind == kStepMove ? step.target + step.length : step.offset + step.length;
    step.file->counted_end = std::max(step.file->counted_end, end);
  }
  append_at_ += record.size();
  ++sequence_;
  ++committed_;
  if (sync_each_commit_) durable_ = committed_;
  group_bytes_ += record.size();
  ++group_operations_;

  // The data files take the writes only once their record is durable: now
  // for a durable commit, when the group is synced for a bulk writer.
  for (Step& step : steps_) {
    JournalFileState& file = *step.file;
    if (file.hold == JournalHold::kInMemory) continue;
    ++file.pending_steps;
    file.pending_end = std::max({file.pending_end, file.disk_size, step.offset + step.length});
    pending_.push_back(std::move(step));
  }
  undo_.clear();
  steps_.clear();
  imaged_now_.clear();
  if (sync_each_commit_ || group_bytes_ >= group_limit_bytes_ ||
      group_operations_ >= group_limit_operations_) {
    if (!ApplyCommitted()) return false;
  }
  if (append_at_ > checkpoint_bytes_) Checkpoint();
  return true;
}

// Syncs the records appended since the last sync, then applies their writes
// to the data files and writes the key files from memory.
bool Journal::ApplyCommitted() {
  if (records_unsynced_) {
    if (io().Sync(journal_) != kDosOk || !SyncDirectory()) {
      // Whether the group's records are on the disk is not known: none of
      // them is applied and no further write is taken; the next open
      // replays what is there.
      last_error_ = kDosGeneralFailure;
      failed_ = true;
      return false;
    }
    records_unsynced_ = false;
  }
  durable_ = committed_;
  group_bytes_ = 0;
  group_operations_ = 0;
  bool ok = true;
  for (const Step& step : pending_) {
    JournalFileState& file = *step.file;
    IoResult applied = io().WriteAt(file.host, step.offset, step.data);
    if (applied.error != kDosOk || applied.count != step.data.size()) {
      if (ok) last_error_ = applied.error != kDosOk ? applied.error : kDosDiskFull;
      ok = false;
    }
    file.disk_size = std::max(file.disk_size, step.offset + step.length);
    file.unsynced = true;
    file.pending_steps = 0;
    file.pending_end = 0;
  }
  pending_.clear();
  unapplied_growth_ = 0;
  for (auto& [path, file] : files_) {
    if (!FlushImage(*file)) {
      if (ok) last_error_ = kDosDiskFull;
      ok = false;
    }
  }
  if (!ok) {
    // In the journal but not in the files: the next open completes it.
    failed_ = true;
  }
  return ok;
}

// How many bytes the steps make the data files longer than what earlier
// operations were given room for.
uint64_t Journal::GrowthOf(const std::vector<Step>& steps) const {
  std::map<const JournalFileState*, uint64_t> ends;
  for (const Step& step : steps) {
    const JournalFileState& file = *step.file;
    auto [it, fresh] = ends.try_emplace(&file, 0);
    if (fresh) it->second = std::max(file.disk_size, file.counted_end);
    const uint64_t end =
        step.kind == kStepMove ? step.target + step.length : step.offset + step.length;
    it->second = std::max(it->second, end);
  }
  uint64_t growth = 0;
  for (const auto& [file, end] : ends) {
    const uint64_t before = std::max(file->disk_size, file->counted_end);
    growth += end > before ? end - before : 0;
  }
  return growth;
}

// True when bytes more fit on the journal's disk with kJournalSpareBytes left
// over. The free space is asked again only when the last answer runs low.
bool Journal::HaveRoom(uint64_t bytes) {
  if (bytes == 0) return true;
  if (room_ < bytes + kJournalSpareBytes + kJournalRoomRecheckBytes) {
    FreeSpaceInfo info;
    const std::string directory = journal_path_.substr(0, journal_path_.rfind('/') + 1);
    if (io().FreeSpace(directory.empty() ? "." : directory, info) != kDosOk) return true;
    // What committed operations will still add to the files is not free.
    room_ = info.free_bytes - std::min(info.free_bytes, unapplied_growth_);
  }
  if (room_ < bytes + kJournalSpareBytes) {
    last_error_ = kDosDiskFull;
    return false;
  }
  room_ -= bytes;
  return true;
}

// The journal grows in steps of zero bytes, and its space is used again
// after each checkpoint, so that most syncs find the file's size unchanged
// and write only its data.
bool Journal::Reserve(uint64_t end) {
  if (end <= allocated_) return true;
  const uint64_t full_step =
      (end + kJournalGrowthBytes - 1) / kJournalGrowthBytes * kJournalGrowthBytes;
  uint64_t target = full_step;
  if (!HaveRoom(target - allocated_)) {
    // Short of room for a whole step: only what the record needs, in 4 KB
    // blocks, still with the spare room left over.
    target = (end + 4095) / 4096 * 4096;
    if (!HaveRoom(target - allocated_)) return false;
  }
  const std::string zeros(static_cast<size_t>(target - allocated_), '\0');
  IoResult result = io().WriteAt(journal_, allocated_, zeros);
  if (result.error != kDosOk || result.count != zeros.size()) {
    last_error_ = result.error != kDosOk ? result.error : kDosDiskFull;
    // What the step did write is given back: the file keeps its old size.
    io().Truncate(journal_, allocated_);
    return false;
  }
  allocated_ = target;
  return true;
}

bool Journal::FlushImage(JournalFileState& file) {
  if (file.hold != JournalHold::kInMemory) return true;
  const uint64_t end = std::min<uint64_t>(file.dirty_end, file.image.size());
  if (file.dirty_begin >= end) {
    file.dirty_begin = file.dirty_end = 0;
    return true;
  }
  const std::string_view image(file.image);
  uint64_t begin = file.dirty_begin;
  // Within the file's size through the mapping, beyond it by a write that
  // makes the file longer.
  if (file.mapping != nullptr && begin < file.disk_size) {
    const uint64_t mapped_end = std::min({end, file.disk_size, kJournalMapBytes});
    if (begin < mapped_end) {
      const std::string_view bytes = image.substr(begin, mapped_end - begin);
      IoResult result = io().WriteMapped(file.host, file.mapping, begin, bytes);
      if (result.error != kDosOk || result.count != bytes.size()) return false;
      begin = mapped_end;
    }
  }
  if (begin < end) {
    const std::string_view bytes = image.substr(begin, end - begin);
    IoResult result = io().WriteAt(file.host, begin, bytes);
    if (result.error != kDosOk || result.count != bytes.size()) return false;
  }
  file.disk_size = std::max(file.disk_size, end);
  file.dirty_begin = file.dirty_end = 0;
  file.unsynced = true;
  return true;
}

bool Journal::Flush() {
  if (!owned_) return true;
  return !failed_ && ApplyCommitted();
}

bool Journal::Sync() { return Flush(); }

bool Journal::Checkpoint() {
  if (!owned_ || failed_ || in_transaction()) return false;
  if (!ApplyCommitted()) return false;
  for (auto& [path, file] : files_) {
    if (file->unsynced && io().Sync(file->host) != kDosOk) return false;
    file->unsynced = false;
  }
  for (HostFile& host : closed_unsynced_) {
    if (io().Sync(host) != kDosOk) return false;
  }
  closed_unsynced_.clear();
  ++epoch_;
  StartEpoch();
  for (auto& [path, file] : files_) {
    file->imaged = false;
  }
  return true;
}

}  // namespace clientdb
