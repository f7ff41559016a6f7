// The open files of a journal and the open operation: reads see its writes,
// key files change in memory, and an undone operation is put back.
#include "journal/journal.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "journal/journal_set.h"
#include "journal/journal_state.h"
#include "platform/drives.h"

namespace clientdb {

Journal::Journal(JournalSet& set, std::string location, std::string journal_path)
    : set_(set), location_(std::move(location)), journal_path_(std::move(journal_path)) {}

// The journal file is removed only when this object owns it, has not failed and Checkpoint
// succeeds; in every other case it stays on the disk.
Journal::~Journal() {
  if (owned_ && !failed_ && Checkpoint()) io().Remove(journal_path_);
  journal_.Close();
}

JournalEnv& Journal::env() const { return set_.env(); }

FileIo& Journal::io() { return env().file_io(); }

// Handles on the same host path share one state. The host file is opened only for a path not yet
// in files_, or when a writer arrives at a state opened for reading; that state then keeps its
// image and steps and takes the new descriptor. On an error the handle stays closed.
int Journal::OpenFile(std::string_view name, JournalHold hold, HostFile::Mode mode,
                      JournalHandle& handle) {
  handle.Close();
  const bool for_writing = mode != HostFile::Mode::kRead;
  if (!Start(for_writing)) return start_error_ != kDosOk ? start_error_ : kDosAccessDenied;
  const std::string dos_name = location_ + UpperAscii(name);
  std::string host_path;
  if (int error = env().ResolveName(dos_name, host_path)) return error;
  auto found = files_.find(host_path);
  JournalFileState* file = found == files_.end() ? nullptr : found->second.get();
  if (file == nullptr || (for_writing && !file->writable)) {
    HostFile host;
    // Asked before the open, because the open may create the file.
    const bool existed = !for_writing || IsRegularFile(host_path);
    if (int error = env().OpenHostFile(dos_name, mode, host)) return error;
    const uint64_t size = host.Size().value_or(0);
    // A new file (or an empty one another opener just created, as the
    // storage lock does) has its name made durable with the first sync.
    if (!existed || (for_writing && size == 0)) directory_unsynced_ = true;
    if (file == nullptr) {
      auto created = std::make_unique<JournalFileState>();
      created->name = UpperAscii(name);
      created->host_path = host_path;
      created->hold = hold;
      created->disk_size = size;
      if (hold == JournalHold::kInMemory) {
        // A key file holds at most 32,768 records: a larger one (damaged, or
        // grown by a hostile journal) is never read into memory whole.
        if (size > kJournalMapBytes) return kDosNotEnoughMemory;
        created->image.assign(size, '\0');
        IoResult got = host.ReadAt(0, created->image.data(), size);
        if (got.error != kDosOk) return got.error;
        // If fewer bytes arrive than the size promised, the image keeps only those read.
        created->image.resize(got.count);
        // The file on disk may lack the steps recorded in foreign_bytes_, so those that name this
        // file are applied over the bytes just read, in record order.
        if (foreign_) {
          uint64_t end = 0;
          ForEachRecord(foreign_bytes_, DecodeJournalHeader(foreign_bytes_), end,
                        [&](const std::vector<ParsedStep>& steps) {
                          for (const ParsedStep& step : steps) {
                            if (step.name == created->name) ApplyToImage(step, created->image);
                          }
                        });
        }
      }
      // The state enters files_ only once its image is complete, so an error above leaves no
      // half-built entry behind.
      file = created.get();
      files_.emplace(host_path, std::move(created));
    }
    HostFile::Unmap(file->mapping, kJournalMapBytes);
    file->mapping = nullptr;
    file->host = std::move(host);
    file->writable = for_writing;
    // A key file is written from memory through a mapping: no system call
    // and no page-by-page write for the entries an insertion moves.
    if (hold == JournalHold::kInMemory && for_writing && owned_) {
      file->mapping = file->host.MapShared(kJournalMapBytes);
    }
  }
  ++file->handles;
  // The shared pointer keeps the journal alive while the handle is open. The plain file pointer
  // stays valid because CloseIdleFiles erases only states whose handle count is zero.
  handle.journal_ = shared_from_this();
  handle.file_ = file;
  return kDosOk;
}

// During an operation the state must outlive its last handle, since steps_ and undo_ point to it.
void Journal::ReleaseFile(JournalFileState* file) {
  if (--file->handles > 0 || in_transaction()) return;  // closed once the operation ends
  CloseIdleFiles();
}

void Journal::CloseIdleFiles() {
  for (auto it = files_.begin(); it != files_.end();) {
    JournalFileState& file = *it->second;
    if (file.handles > 0) {
      ++it;
      continue;
    }
    // Committed writes of a group not yet synced stay with their file until
    // the group is applied.
    if (file.pending_steps > 0 || file.dirty_end > file.dirty_begin) {
      if (!sync_each_commit_ && !failed_) {
        ++it;
        continue;
      }
      // Steps in pending_ refer to this state by address, so they are applied before the erase
      // below.
      if (!failed_) MarkFailed(ApplyCommitted());
    }
    if (!failed_) MarkFailed(Failed(FlushImage(file)));
    // Written but not synced: kept open until the next checkpoint syncs it.
    if (file.unsynced) closed_unsynced_.push_back(std::move(file.host));
    it = files_.erase(it);
  }
}

// An in-memory image already contains the open operation's changes. For other files the furthest
// end counts: 100 bytes on disk and an open step of 64 bytes at 128 give 192.
uint64_t Journal::SizeOf(const JournalFileState& file) const {
  if (file.hold == JournalHold::kInMemory) return file.image.size();
  uint64_t size = std::max(file.disk_size, file.pending_end);
  for (const Step& step : steps_) {
    if (step.file == &file) size = std::max(size, step.offset + step.length);
  }
  return size;
}

// The size of buffer on entry is the number of bytes wanted. It is cut to what the file holds, and
// the result is false when that is less.
bool Journal::ReadFile(const JournalFileState& file, uint64_t offset, std::string& buffer) const {
  const uint64_t size = SizeOf(file);
  const uint64_t wanted = buffer.size();
  const uint64_t there = offset >= size ? 0 : std::min<uint64_t>(wanted, size - offset);
  buffer.resize(there);
  if (there == 0) return wanted == 0;
  if (file.hold == JournalHold::kInMemory) {
    std::memcpy(buffer.data(), file.image.data() + offset, there);
    return there == wanted;
  }
  // A write past the end of the disk file can leave a gap that neither the disk nor a step fills;
  // those bytes must read as NUL, not as the caller's old contents.
  std::fill(buffer.begin(), buffer.end(), '\0');
  if (offset < file.disk_size) {
    const size_t on_disk = static_cast<size_t>(std::min<uint64_t>(there, file.disk_size - offset));
    IoResult got = file.host.ReadAt(offset, buffer.data(), on_disk);
    if (got.error != kDosOk) return false;
  }
  // Committed writes not yet applied, then the open operation's, in order.
  auto overlay = [&](const Step& step) {
    if (step.file != &file) return;
    // Only the common part is copied: for a read of 50 bytes at 100, a step of 10 bytes at 120
    // lands at 20 to 29 of buffer. Later steps overwrite earlier ones, so the order of the two
    // loops matters.
    const uint64_t begin = std::max(offset, step.offset);
    const uint64_t end = std::min(offset + there, step.offset + step.length);
    if (begin < end) {
      std::memcpy(buffer.data() + (begin - offset), step.data.data() + (begin - step.offset),
                  end - begin);
    }
  };
  if (file.pending_steps > 0) {
    for (const Step& step : pending_) overlay(step);
  }
  for (const Step& step : steps_) overlay(step);
  return there == wanted;
}

// Operations nest; only the outermost Begin clears the statuses.
void Journal::Begin() {
  if (depth_ == 0) {
    doomed_ = Status::Ok();
    last_status_ = Status::Ok();
  }
  ++depth_;
}

// An inner End just adds its status to doomed_. The choice between Commit and Rollback is made
// once, at depth 0, on what all levels gathered, so an inner Ok does not mean that anything has
// been committed.
Status Journal::End(Status status) {
  if (--depth_ > 0) {
    doomed_.Update(status);
    return status;
  }
  doomed_.Update(std::move(status));
  Status result = std::move(doomed_);
  doomed_ = Status::Ok();
  if (!result.ok()) {
    Rollback();
  } else {
    result = Commit();
  }
  // Comes after the commit or rollback, when the states that ReleaseFile had to keep can go.
  CloseIdleFiles();
  return result;
}

Status Journal::Failed(Status status) {
  last_status_.Update(status);
  return status;
}

// The first failure stays as the cause; later ones do not replace it.
void Journal::MarkFailed(const Status& cause) {
  if (cause.ok() || failed_) return;
  failed_ = true;
  failure_ = cause;
}

// The general text stands in when no cause was stored, so the result is an error either way.
Status Journal::RefusedAfterFailure() const {
  Status refused = failure_;
  if (refused.ok()) {
    refused =
        Status::IoError(NameOf(kJournalFileName) + ": an earlier change could not be completed");
  }
  return refused;
}

// Must run before the image changes, as the step stores a copy of the whole image for the changes
// after it to build on. imaged_now_ lets Rollback clear the flag when it drops the step.
void Journal::NoteImage(JournalFileState& file) {
  if (file.hold != JournalHold::kInMemory || file.imaged) return;
  Step step;
  step.kind = kStepImage;
  step.file = &file;
  step.length = file.image.size();
  step.data = file.image;
  steps_.push_back(std::move(step));
  file.imaged = true;
  imaged_now_.push_back(&file);
}

// An in-memory file changes at once, with its old bytes kept in undo_. Any other file only gains a
// step, which ReadFile lays over the disk contents.
Status Journal::AddWrite(JournalFileState& file, uint64_t offset, std::string_view data) {
  if (data.empty()) return Status::Ok();
  NoteImage(file);
  if (file.hold == JournalHold::kInMemory) {
    Undo undo;
    undo.file = &file;
    undo.old_size = file.image.size();
    undo.saved_at = offset;
    // Writing 20 bytes at 90 into an image of 100 saves the 10 bytes from 90; the other 10 are
    // new, and Rollback removes them by restoring the old size.
    if (offset < file.image.size()) {
      undo.saved =
          file.image.substr(offset, std::min<uint64_t>(data.size(), file.image.size() - offset));
    }
    undo_.push_back(std::move(undo));
    if (file.image.size() < offset + data.size()) file.image.resize(offset + data.size(), '\0');
    std::memcpy(file.image.data() + offset, data.data(), data.size());
    // Equal ends mean an empty range, which is replaced, because widening it would take in its
    // meaningless old start. Otherwise one range spans all changes, with the untouched bytes
    // between them.
    if (file.dirty_end == file.dirty_begin) {
      file.dirty_begin = offset;
      file.dirty_end = offset + data.size();
    } else {
      file.dirty_begin = std::min(file.dirty_begin, offset);
      file.dirty_end = std::max<uint64_t>(file.dirty_end, offset + data.size());
    }
  }
  Step step;
  step.kind = kStepWrite;
  step.file = &file;
  step.offset = offset;
  step.length = data.size();
  step.data = std::string(data);
  steps_.push_back(std::move(step));
  return Status::Ok();
}

Status Journal::AddMove(JournalFileState& file, uint64_t offset, uint64_t length, uint64_t target) {
  if (length == 0 || offset == target) return Status::Ok();
  if (offset + length > file.image.size()) {
    return Status::Corruption(NameOf(file.name) + ": a move past the end of the file");
  }
  NoteImage(file);
  Undo undo;
  undo.file = &file;
  undo.old_size = file.image.size();
  undo.moved = true;
  undo.offset = offset;
  undo.length = length;
  undo.target = target;
  // The part of the target range that copying back does not restore.
  uint64_t keep_begin = target;
  uint64_t keep_end = target + length;
  // Moving 50 bytes from 100 to 120 saves 150 to 169, and moving them from 120 to 100 saves 100 to
  // 119. Copying back restores the overlap. Without overlap the whole target range is saved.
  if (target > offset && target < offset + length) keep_begin = offset + length;
  if (target < offset && target + length > offset) keep_end = offset;
  undo.saved_at = keep_begin;
  if (keep_begin < file.image.size()) {
    undo.saved =
        file.image.substr(keep_begin, std::min<uint64_t>(keep_end, file.image.size()) - keep_begin);
  }
  undo_.push_back(std::move(undo));
  if (file.image.size() < target + length) file.image.resize(target + length, '\0');
  std::memmove(file.image.data() + target, file.image.data() + offset, length);
  const uint64_t begin = std::min(offset, target);
  const uint64_t end = std::max(offset, target) + length;
  if (file.dirty_end == file.dirty_begin) {
    file.dirty_begin = begin;
    file.dirty_end = end;
  } else {
    file.dirty_begin = std::min(file.dirty_begin, begin);
    file.dirty_end = std::max(file.dirty_end, end);
  }
  // The step carries no data: whoever replays it must find the source bytes as the steps before it
  // left them.
  Step step;
  step.kind = kStepMove;
  step.file = &file;
  step.offset = offset;
  step.length = length;
  step.target = target;
  steps_.push_back(std::move(step));
  return Status::Ok();
}

// Runs backwards because each entry describes the image as it was just before its own change.
void Journal::Rollback() {
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
    std::string& image = undo->file->image;
    // The copy back comes before the saved bytes, which would otherwise overwrite moved data still
    // to be read. The resize comes last, since the target may lie past the old end.
    if (undo->moved) {
      std::memmove(image.data() + undo->offset, image.data() + undo->target, undo->length);
    }
    if (!undo->saved.empty()) {
      std::memcpy(image.data() + undo->saved_at, undo->saved.data(), undo->saved.size());
    }
    image.resize(undo->old_size);
  }
  // Their image steps are dropped with steps_, so the next change to these files has to record a
  // new one.
  for (JournalFileState* file : imaged_now_) file->imaged = false;
  undo_.clear();
  steps_.clear();
  imaged_now_.clear();
}

}  // namespace clientdb
