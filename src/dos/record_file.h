// A file of fixed-length records numbered from 1: every record file of the
// program (key and record files, the message file, definition and option
// files, defaults files) is read and written through this one class, with
// positioned reads and writes on a descriptor. A write is in the file when
// Put returns (no buffering past the call).
#ifndef CLIENTDB_DOS_RECORD_FILE_H_
#define CLIENTDB_DOS_RECORD_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_files.h"

namespace clientdb {

class Dos;

class RecordFile {
 public:
  enum class Mode {
    kRead,          // open an existing file for reading
    kReadWrite,     // open an existing file for reading and writing
    kOpenOrCreate,  // open for reading and writing, creating it when missing
  };

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();

  // Opens a DOS name ("B:MASTER.KEY", "CLIENT.MSG") through the drive map.
  // Returns 0 or a DOS error code (2 not found, 3 path not found, 5 denied).
  int Open(Dos& dos, std::string_view dos_name, int record_length, Mode mode);
  void Close();
  bool is_open() const;
  int record_length() const { return record_length_; }
  // Changes the record length of the open file (the message file reads its
  // header with 2-byte records, then its records with the stored length).
  void SetRecordLength(int record_length) { record_length_ = record_length; }

  // Reads record n (from 1) into buffer, resized to the record length.
  // Returns false when the record lies wholly past the end of the file; a
  // record cut by the end is filled up with NUL bytes and still returns true.
  bool Get(uint32_t record_number, std::string& buffer) const;
  // Writes data as record n, padded with NUL bytes or cut to the record
  // length. Returns false when the write failed or was short.
  bool Put(uint32_t record_number, std::string_view data);
  // Whole records in the file (a partial last record counts).
  uint32_t RecordCount() const;
  uint64_t SizeBytes() const;
  // Positioned byte access for callers that need more than whole records.
  // ReadAt reads buffer.size() bytes; when the file ends first (or the read
  // fails) buffer is cut to the bytes read and the result is false.
  bool ReadAt(uint64_t offset, std::string& buffer) const;
  // The whole file mapped for reading (empty when it cannot be mapped).
  ReadMapping MapForReading() const { return file_.MapForReading(SizeBytes()); }
  bool WriteAt(uint64_t offset, std::string_view data);
  bool Truncate(uint64_t size);
  // Makes what was written durable (fdatasync).
  bool Sync();
  // Takes an exclusive lock on the open file for as long as it stays open;
  // 33 when another program holds it (one writer per storage drive).
  int TryLockExclusive();

 private:
  uint64_t RecordOffset(uint32_t record_number) const;

  HostFile file_;
  int record_length_ = 1;
};

}  // namespace clientdb

#endif  // CLIENTDB_DOS_RECORD_FILE_H_
