#include <utility>

#include "journal/journal.h"
#include "journal/journal_state.h"

namespace clientdb {

JournalHandle::JournalHandle(JournalHandle&& other) noexcept
    : journal_(std::move(other.journal_)), file_(std::exchange(other.file_, nullptr)) {}

JournalHandle& JournalHandle::operator=(JournalHandle&& other) noexcept {
  if (this != &other) {
    Close();
    journal_ = std::move(other.journal_);
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

JournalHandle::~JournalHandle() { Close(); }

void JournalHandle::Close() {
  if (file_ != nullptr) journal_->ReleaseFile(file_);
  file_ = nullptr;
  journal_.reset();
}

bool JournalHandle::writable() const {
  return file_ != nullptr && file_->writable && journal_->owned_ && !journal_->failed_;
}

uint64_t JournalHandle::Size() const { return file_ == nullptr ? 0 : journal_->SizeOf(*file_); }

bool JournalHandle::ReadAt(uint64_t offset, std::string& buffer) const {
  if (file_ == nullptr) {
    buffer.clear();
    return false;
  }
  return journal_->ReadFile(*file_, offset, buffer);
}

std::string_view JournalHandle::Image() const {
  if (file_ == nullptr) return {};
  return file_->image;
}

ReadMapping JournalHandle::MapForReading() const {
  if (file_ == nullptr || file_->hold != JournalHold::kOnDisk) return {};
  // Committed writes of a group not yet applied are not on the disk either.
  if (file_->pending_steps > 0) return {};
  for (const Journal::Step& step : journal_->steps_) {
    if (step.file == file_) return {};
  }
  // Only what the file on disk holds can be mapped: a page past its end
  // cannot be read.
  if (file_->host.Size() != file_->disk_size) return {};
  return file_->host.MapForReading(static_cast<size_t>(file_->disk_size));
}

// Why a write is refused: the file is not open or open for reading, another
// program holds the journal, or an earlier failure left changes that only
// the next open completes.
Status JournalHandle::RefusedWrite() const {
  if (file_ == nullptr) return Status::IoError("the file is not open");
  if (journal_->failed_) return journal_->RefusedAfterFailure();
  return Status::ReadOnly(journal_->NameOf(file_->name));
}

Status JournalHandle::WriteAt(uint64_t offset, std::string_view data) {
  if (!writable()) return RefusedWrite();
  Journal& journal = *journal_;
  journal.Begin();
  return journal.End(journal.AddWrite(*file_, offset, data));
}

Status JournalHandle::Move(uint64_t offset, uint64_t length, uint64_t target) {
  if (!writable()) return RefusedWrite();
  if (file_->hold != JournalHold::kInMemory) {
    return Status::IoError(journal_->NameOf(file_->name) + ": moves need the file in memory");
  }
  Journal& journal = *journal_;
  journal.Begin();
  return journal.End(journal.AddMove(*file_, offset, length, target));
}

}  // namespace clientdb
