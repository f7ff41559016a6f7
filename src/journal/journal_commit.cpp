// Commit: an operation's steps become one record of the journal, synced
// (one by one, or a bulk writer's group at once) before the data files take
// them; checkpoints start new epochs.
#include <algorithm>
#include <utility>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_state.h"

namespace clientdb {

// New names (the journal, a new data file) reach the disk with the first
// sync that relies on them.
Status Journal::SyncDirectory() {
  if (!directory_unsynced_) return Status::Ok();
  const size_t slash = journal_path_.rfind('/');
  const int error =
      io().SyncDirectory(slash == std::string::npos ? "." : journal_path_.substr(0, slash + 1));
  if (error != kDosOk) return Status::IoError(location_ + ": its directory could not be synced");
  directory_unsynced_ = false;
  return Status::Ok();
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

Status Journal::WriteHeader() {
  const std::string header = EncodeJournalHeader(epoch_);
  Status status =
      Status::OfWrite(io().WriteAt(journal_, 0, header), header.size(), NameOf(kJournalFileName));
  if (status.ok()) header_pending_ = false;
  return status;
}

// The journal's record of an operation is durable: the journal file synced,
// and its directory when the journal or a data file is new.
Status Journal::SyncRecords() {
  if (io().Sync(journal_) != kDosOk) {
    return Status::IoError(NameOf(kJournalFileName) + ": it could not be synced");
  }
  return SyncDirectory();
}

Status Journal::Commit() {
  if (steps_.empty()) return Status::Ok();
  if (!owned_ || failed_) {
    Rollback();
    return Failed(failed_ ? RefusedAfterFailure() : Status::ReadOnly(NameOf(kJournalFileName)));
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
  Status written = HaveRoom(growth);
  if (written.ok()) written = Reserve(append_at_ + record.size());
  if (written.ok() && header_pending_) written = WriteHeader();
  if (written.ok() && !sync_each_commit_) {
    // A bulk writer's records wait in memory and reach the journal file in
    // large writes, all of them before the group's sync.
    if (unwritten_.size() + record.size() > kJournalWriteBytes) written = WriteUnwritten();
    if (written.ok()) {
      if (unwritten_.empty()) {
        unwritten_at_ = append_at_;
        unwritten_.reserve(kJournalWriteBytes);
      }
      unwritten_ += record;
    }
  } else if (written.ok()) {
    written = WriteUnwritten();
    if (written.ok()) {
      written = Status::OfWrite(io().WriteAt(journal_, append_at_, record), record.size(),
                                NameOf(kJournalFileName));
    }
  }
  if (written.ok() && sync_each_commit_) {
    written = SyncRecords();
    // Not known to be durable: spoil the record so that no replay takes it.
    if (!written.ok()) io().WriteAt(journal_, append_at_, std::string(4, '\0'));
  }
  if (!written.ok()) {
    Rollback();
    return Failed(std::move(written));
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
    if (Status applied = ApplyCommitted(); !applied.ok()) return applied;
  }
  // A checkpoint that fails leaves the journal as it was: the next one tries
  // again, and the operation is durable already.
  if (append_at_ > checkpoint_bytes_) (void)Checkpoint();
  return Status::Ok();
}

// Writes the records a bulk writer left in memory to the journal file. A
// failure loses records of operations not yet durable: no further write is
// taken, and the writer learns it from its sync.
Status Journal::WriteUnwritten() {
  if (unwritten_.empty()) return Status::Ok();
  Status written = Status::OfWrite(io().WriteAt(journal_, unwritten_at_, unwritten_),
                                   unwritten_.size(), NameOf(kJournalFileName));
  if (!written.ok()) {
    MarkFailed(written);
    return Failed(std::move(written));
  }
  // The disk takes the records while the next ones are made: the group's
  // sync then waits for little more than its last piece.
  io().StartWriteBack(journal_, unwritten_at_, unwritten_.size());
  unwritten_.clear();
  return written;
}

// Syncs the records appended since the last sync, then applies their writes
// to the data files and writes the key files from memory.
Status Journal::ApplyCommitted() {
  if (Status written = WriteUnwritten(); !written.ok()) return written;
  if (records_unsynced_) {
    if (Status synced = SyncRecords(); !synced.ok()) {
      // Whether the group's records are on the disk is not known: none of
      // them is applied and no further write is taken; the next open
      // replays what is there.
      MarkFailed(synced);
      return Failed(std::move(synced));
    }
    records_unsynced_ = false;
  }
  durable_ = committed_;
  group_bytes_ = 0;
  group_operations_ = 0;
  Status status;
  // Writes that continue one another in a file (an import's new records)
  // go to it as one.
  std::string run;
  if (pending_.size() > 1) run.reserve(kJournalWriteBytes);
  JournalFileState* run_file = nullptr;
  uint64_t run_offset = 0;
  auto write_run = [&] {
    if (run_file == nullptr) return;
    Status written = Status::OfWrite(io().WriteAt(run_file->host, run_offset, run), run.size(),
                                     NameOf(run_file->name));
    // A bulk writer's group is written back now, so that the checkpoint's
    // sync finds little to do (a durable save's few bytes wait for it).
    if (written.ok() && !sync_each_commit_) {
      io().StartWriteBack(run_file->host, run_offset, run.size());
    }
    status.Update(std::move(written));
    run.clear();
    run_file = nullptr;
  };
  for (const Step& step : pending_) {
    JournalFileState& file = *step.file;
    if (run_file != &file || run_offset + run.size() != step.offset ||
        run.size() + step.data.size() > kJournalWriteBytes) {
      write_run();
      run_file = &file;
      run_offset = step.offset;
    }
    run += step.data;
    file.disk_size = std::max(file.disk_size, step.offset + step.length);
    file.unsynced = true;
    file.pending_steps = 0;
    file.pending_end = 0;
  }
  write_run();
  pending_.clear();
  unapplied_growth_ = 0;
  for (auto& [path, file] : files_) {
    // A key file written from memory (through its mapping) is named as a
    // full disk when it fails, the one cause a mapped write cannot report.
    if (Status flushed = FlushImage(*file); !flushed.ok()) {
      status.Update(Status::NoSpace(flushed.message()));
    }
  }
  if (!status.ok()) {
    // In the journal but not in the files: the next open completes it.
    MarkFailed(status);
    return Failed(std::move(status));
  }
  return status;
}

// How many bytes the steps make the data files longer than what earlier
// operations were given room for.
uint64_t Journal::GrowthOf(const std::vector<Step>& steps) const {
  // An operation touches a few files: a list is quicker than a map.
  std::vector<std::pair<const JournalFileState*, uint64_t>> ends;
  for (const Step& step : steps) {
    const JournalFileState& file = *step.file;
    auto it = std::find_if(ends.begin(), ends.end(),
                           [&file](const auto& known) { return known.first == &file; });
    if (it == ends.end()) {
      ends.emplace_back(&file, std::max(file.disk_size, file.counted_end));
      it = ends.end() - 1;
    }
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

// Ok when bytes more fit on the journal's disk with kJournalSpareBytes left
// over. The free space is asked again only when the last answer runs low.
Status Journal::HaveRoom(uint64_t bytes) {
  if (bytes == 0) return Status::Ok();
  if (room_ < bytes + kJournalSpareBytes + kJournalRoomRecheckBytes) {
    FreeSpaceInfo info;
    const std::string directory = journal_path_.substr(0, journal_path_.rfind('/') + 1);
    if (io().FreeSpace(directory.empty() ? "." : directory, info) != kDosOk) return Status::Ok();
    // What committed operations will still add to the files is not free.
    room_ = info.free_bytes - std::min(info.free_bytes, unapplied_growth_);
  }
  if (room_ < bytes + kJournalSpareBytes) return Status::NoSpace(location_);
  room_ -= bytes;
  return Status::Ok();
}

// The journal grows in steps of zero bytes, and its space is used again
// after each checkpoint, so that most syncs find the file's size unchanged
// and write only its data.
Status Journal::Reserve(uint64_t end) {
  if (end <= allocated_) return Status::Ok();
  const uint64_t full_step =
      (end + kJournalGrowthBytes - 1) / kJournalGrowthBytes * kJournalGrowthBytes;
  uint64_t target = full_step;
  if (!HaveRoom(target - allocated_).ok()) {
    // Short of room for a whole step: only what the record needs, in 4 KB
    // blocks, still with the spare room left over.
    target = (end + 4095) / 4096 * 4096;
    if (Status room = HaveRoom(target - allocated_); !room.ok()) return room;
  }
  // The zeros go in page-sized writes: the page cache holds a file in
  // pieces as large as the writes that made them, and a sync writes out a
  // dirty piece whole. A durable commit then syncs the page it wrote, not
  // a megabyte around it.
  const std::string zeros(kJournalPageBytes, '\0');
  for (uint64_t at = allocated_; at < target;) {
    const uint64_t piece =
        std::min<uint64_t>(kJournalPageBytes - at % kJournalPageBytes, target - at);
    Status status =
        Status::OfWrite(io().WriteAt(journal_, at, std::string_view(zeros).substr(0, piece)),
                        piece, NameOf(kJournalFileName));
    if (!status.ok()) {
      // What the step did write is given back: the file keeps its old size.
      io().Truncate(journal_, allocated_);
      return status;
    }
    at += piece;
  }
  allocated_ = target;
  return Status::Ok();
}

Status Journal::FlushImage(JournalFileState& file) {
  if (file.hold != JournalHold::kInMemory) return Status::Ok();
  const uint64_t end = std::min<uint64_t>(file.dirty_end, file.image.size());
  if (file.dirty_begin >= end) {
    file.dirty_begin = file.dirty_end = 0;
    return Status::Ok();
  }
  const std::string_view image(file.image);
  uint64_t begin = file.dirty_begin;
  // Within the file's size through the mapping, beyond it by a write that
  // makes the file longer.
  if (file.mapping != nullptr && begin < file.disk_size) {
    const uint64_t mapped_end = std::min({end, file.disk_size, kJournalMapBytes});
    if (begin < mapped_end) {
      const std::string_view bytes = image.substr(begin, mapped_end - begin);
      Status status = Status::OfWrite(io().WriteMapped(file.host, file.mapping, begin, bytes),
                                      bytes.size(), NameOf(file.name));
      if (!status.ok()) return status;
      begin = mapped_end;
    }
  }
  if (begin < end) {
    const std::string_view bytes = image.substr(begin, end - begin);
    Status status =
        Status::OfWrite(io().WriteAt(file.host, begin, bytes), bytes.size(), NameOf(file.name));
    if (!status.ok()) return status;
  }
  file.disk_size = std::max(file.disk_size, end);
  file.dirty_begin = file.dirty_end = 0;
  file.unsynced = true;
  return Status::Ok();
}

Status Journal::Flush() {
  if (!owned_) return Status::Ok();
  if (failed_) return RefusedAfterFailure();
  return ApplyCommitted();
}

Status Journal::Sync() { return Flush(); }

Status Journal::Checkpoint() {
  if (!owned_ || failed_ || in_transaction()) {
    return Status::Aborted(NameOf(kJournalFileName) + ": no checkpoint now");
  }
  if (Status applied = ApplyCommitted(); !applied.ok()) return applied;
  for (auto& [path, file] : files_) {
    if (file->unsynced && io().Sync(file->host) != kDosOk) {
      return Status::IoError(NameOf(file->name) + ": it could not be synced");
    }
    file->unsynced = false;
  }
  for (HostFile& host : closed_unsynced_) {
    if (io().Sync(host) != kDosOk)
      return Status::IoError(location_ + ": a file could not be synced");
  }
  closed_unsynced_.clear();
  ++epoch_;
  StartEpoch();
  for (auto& [path, file] : files_) {
    file->imaged = false;
  }
  return Status::Ok();
}

}  // namespace clientdb
