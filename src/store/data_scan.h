// Read-only passes over every entry of a data file and the notes of its
// clients, for the operations that look at all clients at once (the search).
// The files are read in large blocks and kept in memory for the pass, so a
// pass costs about one read of the data; nothing is written.
#ifndef CLIENTDB_STORE_DATA_SCAN_H_
#define CLIENTDB_STORE_DATA_SCAN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/record_file.h"
#include "store/key_file.h"

namespace clientdb {

// The whole of a record file for one pass: mapped for reading (nothing is
// copied), or where it cannot be mapped read once. A record past the end of
// the file reads as empty; one cut by the end is filled up with NUL bytes. A
// file larger than kMaxImageBytes that cannot be mapped is not held: its
// records are read one by one.
class RecordFileImage {
 public:
  static constexpr uint64_t kMaxImageBytes = uint64_t{256} << 20;

  RecordFileImage() = default;
  RecordFileImage(const RecordFileImage&) = delete;
  RecordFileImage& operator=(const RecordFileImage&) = delete;
  // Reads the file (or, when it is larger than max_bytes, keeps it for
  // reads of single records); false when it cannot be read.
  bool Load(const JournalHandle& file, int record_length, uint64_t max_bytes = kMaxImageBytes);
  // The record file of a data file, on files or in a database.
  bool Load(const DataFile& file, uint64_t max_bytes = kMaxImageBytes);
  // Record n (from 1), record_length bytes, or empty when n is not in the
  // file. The view is valid until the next call.
  std::string_view Record(uint32_t record_number);
  // True when the whole file is held (mapped or copied), not read record by
  // record; then HeldRecord may be called from several threads at once.
  bool held() const { return file_ == nullptr; }
  // Record n of a held image as Record gives it, a record cut by the end of
  // the file filled up in room.
  std::string_view HeldRecord(uint32_t record_number, std::string& room) const;
  // True when a view Record gave stays valid as long as the image (it is not
  // the room of a record cut by the end of the file or read alone).
  bool Lasting(std::string_view record) const { return record.data() != cut_.data(); }
  // Asks the processor to fetch bytes [from, to) of record n into its cache
  // ahead of a Record call, when the file is held in memory; a pass that
  // visits records out of file order waits less on memory this way.
  void Prefetch(uint32_t record_number, size_t from, size_t to) const;
  // Maps the whole file now, for a pass over all of it (ReadMapping::Populate).
  void Populate() const { mapping_.Populate(); }

 private:
  ReadMapping mapping_;
  std::string copy_;       // the file, when it could not be mapped
  std::shared_ptr<const std::string> stored_;  // the records of a database drive
  std::string_view bytes_;  // the mapping, the copy or the stored records
  std::string cut_;  // a record cut by the end of the file, filled up, or read alone
  int record_length_ = 0;
  const JournalHandle* file_ = nullptr;  // a file read record by record
};

// The entries of a key file, read in blocks as the pass moves on.
class KeyEntryScan {
 public:
  explicit KeyEntryScan(const DataFile& file) : file_(file) {}
  // Entry index (1 to entry_count), valid until the next call; nullptr
  // when it cannot be read.
  KeyEntry* Read(int index);

 private:
  const DataFile& file_;
  std::vector<KeyEntry> block_;
  int block_first_ = 0;
};

// NOTES.DTA of a storage place, read once; chains are then followed in
// memory. A missing file has no notes.
class NotesImage {
 public:
  NotesImage(Dos& dos, std::string_view location);
  NotesImage(const NotesImage&) = delete;
  NotesImage& operator=(const NotesImage&) = delete;
  // The text bytes of the chain that starts at first_record, at most
  // max_lines lines, each up to its first zero byte, in lines (cleared
  // first). A broken link ends the chain early.
  void ReadChain(int first_record, int max_lines, std::vector<std::string_view>& lines) const;

 private:
  ReadMapping mapping_;
  std::string copy_;
  std::shared_ptr<const std::string> stored_;  // the notes of a database drive
  std::string_view bytes_;
};

}  // namespace clientdb

#endif  // CLIENTDB_STORE_DATA_SCAN_H_
