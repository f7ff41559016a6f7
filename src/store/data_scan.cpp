/*
 * Gives a pass over a data file its records, key entries and notes with few reads. The record and
 * notes images each set up one view, bytes_, over a mapping, a private copy or bytes shared with
 * the storage, and lookups then work on that view alone. A record file too large to copy is the
 * exception and is read record by record. Key entries come in blocks that follow the index asked
 * for. Load must succeed before records are asked for, while the notes are read on construction.
 */
#include "store/data_scan.h"

#include <algorithm>

#include "store/notes_file.h"

namespace clientdb {
namespace {

constexpr int kEntryBlock = 512;  // key entries read at a time

}  // namespace

bool RecordFileImage::Load(const JournalHandle& file, int record_length, uint64_t max_bytes) {
  record_length_ = record_length;
  file_ = nullptr;
  mapping_ = {};
  copy_.clear();
  stored_.reset();
  bytes_ = {};
  if (record_length <= 0) return false;
  mapping_ = file.MapForReading();
  // A mapping whose length differs from the file's present size is dropped, as it would miss
  // records or show too many.
  if (mapping_.mapped() && mapping_.bytes().size() == file.SizeBytes()) {
    bytes_ = mapping_.bytes();
    return true;
  }
  mapping_ = {};
  if (file.SizeBytes() > max_bytes) {
    // Only the pointer is kept, so the handle must stay open and in place for as long as records
    // are read from this image.
    file_ = &file;
    return true;
  }
  copy_.assign(static_cast<size_t>(file.SizeBytes()), '\0');
  if (!file.ReadAt(0, copy_)) {
    copy_.clear();
    return false;
  }
  bytes_ = copy_;
  return true;
}

bool RecordFileImage::Load(const DataFile& file, uint64_t max_bytes) {
  DataFileStorage* storage = file.storage();
  // The max_bytes limit concerns files only; records from a storage are held whole whatever their
  // size.
  if (storage == nullptr) return Load(file.record_file(), file.record_length(), max_bytes);
  record_length_ = file.record_length();
  file_ = nullptr;
  mapping_ = {};
  copy_.clear();
  bytes_ = {};
  if (record_length_ <= 0 || !storage->ReadAllRecords(stored_) || stored_ == nullptr) {
    stored_.reset();
    return false;
  }
  // stored_ shares ownership of these bytes, so the view stays good even if the storage lets go of
  // them.
  bytes_ = *stored_;
  return true;
}

std::string_view RecordFileImage::Record(uint32_t record_number) {
  if (record_number == 0 || record_length_ <= 0) return {};
  if (file_ != nullptr) {
    cut_.assign(static_cast<size_t>(record_length_), '\0');
    file_->ReadAt(static_cast<uint64_t>(record_number - 1) * record_length_, cut_);
    if (cut_.empty()) return {};
    cut_.resize(static_cast<size_t>(record_length_), '\0');
    return cut_;
  }
  // Widened to 64 bits before multiplying, since a large record number times the length can pass
  // 32 bits.
  const uint64_t offset = static_cast<uint64_t>(record_number - 1) * record_length_;
  if (offset >= bytes_.size()) return {};
  const size_t length = static_cast<size_t>(record_length_);
  if (offset + length <= bytes_.size()) return bytes_.substr(offset, length);
  // With records of 100 bytes in a file of 250, record 3 starts at 200: its 50 bytes are copied
  // and 50 NULs follow.
  cut_.assign(bytes_.substr(offset));
  cut_.resize(length, '\0');
  return cut_;
}

// Leaves cut_ alone and fills the caller's room instead, so threads must each bring their own
// room.
std::string_view RecordFileImage::HeldRecord(uint32_t record_number, std::string& room) const {
  if (record_number == 0 || record_length_ <= 0 || file_ != nullptr) return {};
  const uint64_t offset = static_cast<uint64_t>(record_number - 1) * record_length_;
  if (offset >= bytes_.size()) return {};
  const size_t length = static_cast<size_t>(record_length_);
  if (offset + length <= bytes_.size()) return bytes_.substr(offset, length);
  room.assign(bytes_.substr(offset));
  room.resize(length, '\0');
  return room;
}

void RecordFileImage::Prefetch(uint32_t record_number, size_t from, size_t to) const {
  constexpr size_t kCacheLine = 64;
  if (record_number == 0 || record_length_ <= 0 || file_ != nullptr) return;
  const uint64_t offset = static_cast<uint64_t>(record_number - 1) * record_length_;
  to = std::min(to, static_cast<size_t>(record_length_));
  if (from >= to || offset + to > bytes_.size()) return;
  // The bound runs past the end and the address is clamped, so the last byte's cache line is
  // reached even from an unaligned start: 10 to 80 fetches at 10, 74 and 79.
  for (size_t at = from; at < to + kCacheLine - 1; at += kCacheLine) {
    __builtin_prefetch(bytes_.data() + offset + std::min(at, to - 1));
  }
}

KeyEntry* KeyEntryScan::Read(int index) {
  if (index < 1 || index > file_.entry_count()) return nullptr;
  const int at = index - block_first_;
  // A new block starts at the index asked for: after a block from 1 to 512, index 513 loads the
  // next. Going backwards would load a block at every step.
  if (block_first_ == 0 || at < 0 || at >= static_cast<int>(block_.size())) {
    block_first_ = index;
    file_.ReadEntries(index, kEntryBlock, block_);
    if (block_.empty()) {
      // Zero marks that no block is held, so the next call reads again.
      block_first_ = 0;
      return nullptr;
    }
  }
  return &block_[static_cast<size_t>(index - block_first_)];
}

NotesImage::NotesImage(Dos& dos, std::string_view location) {
  if (NotesStorage* stored = StoredNotes(dos, location); stored != nullptr) {
    if (!stored->ReadWhole(stored_) || stored_ == nullptr) return;
    // Rounds down to whole records, dropping a partial one at the end.
    bytes_ = std::string_view(*stored_).substr(
        0, stored_->size() / kNotesRecordLength * kNotesRecordLength);
    return;
  }
  RecordFile file;
  if (file.Open(dos, std::string(location) + kNotesFileName, kNotesRecordLength,
                RecordFile::Mode::kRead) != 0) {
    return;
  }
  mapping_ = file.MapForReading();
  if (mapping_.mapped()) {
    // The view outlives the local file, so the mapping is kept as a member.
    bytes_ = mapping_.bytes();
    return;
  }
  copy_.assign(static_cast<size_t>(file.SizeBytes()), '\0');
  if (!file.ReadAt(0, copy_)) copy_.resize(copy_.size() / kNotesRecordLength * kNotesRecordLength);
  bytes_ = copy_;
}

void NotesImage::ReadChain(int first_record, int max_lines,
                           std::vector<std::string_view>& lines) const {
  lines.clear();
  const size_t records = bytes_.size() / kNotesRecordLength;
  // A cyclic chain ends when it has visited as many records as the file holds.
  for (int r = first_record;
       r > 0 && static_cast<int>(lines.size()) < max_lines && lines.size() < records;) {
    const size_t at = static_cast<size_t>(r) * kNotesRecordLength;  // file record r + 1
    // A link beyond the end stops the chain and keeps the lines found so far.
    if (at + kNotesRecordLength > bytes_.size()) break;
    const std::string_view record = bytes_.substr(at, kNotesRecordLength);
    std::string_view text = record.substr(2);
    // Without a zero byte find gives npos, and min then keeps the whole text.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    lines.push_back(text);
    // The record's first two bytes link to the next one; zero ends the loop.
    r = GetWord(record, 0);
  }
}

}  // namespace clientdb
