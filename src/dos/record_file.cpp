/*
 * Maps record numbers to byte offsets over a HostFile, which does the actual input and output. Get
 * and Put work on one record at a time, while ReadAt and WriteAt take plain offsets and ignore the
 * record length. Failures of reads and writes come back as false, whereas Open and
 * TryLockExclusive return an error code.
 */
#include "dos/record_file.h"

#include <utility>

#include "dos/dos.h"

namespace clientdb {

RecordFile::RecordFile(RecordFile&& other) noexcept
    : file_(std::move(other.file_)), record_length_(other.record_length_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    file_ = std::move(other.file_);
    record_length_ = other.record_length_;
  }
  return *this;
}

RecordFile::~RecordFile() = default;

int RecordFile::Open(Dos& dos, std::string_view dos_name, int record_length, Mode mode) {
  // The earlier file is closed first, so it is gone even when this call fails. The new record
  // length is stored only after a successful open.
  Close();
  if (record_length <= 0) return kDosInvalidParameter;
  HostFile::Mode host_mode = HostFile::Mode::kRead;
  if (mode == Mode::kReadWrite) host_mode = HostFile::Mode::kReadWrite;
  if (mode == Mode::kOpenOrCreate) host_mode = HostFile::Mode::kOpenOrCreate;
  if (int error = dos.OpenHostFile(dos_name, host_mode, file_)) return error;
  record_length_ = record_length;
  return kDosOk;
}

void RecordFile::Close() { file_.Close(); }

bool RecordFile::is_open() const { return file_.is_open(); }

uint64_t RecordFile::RecordOffset(uint32_t record_number) const {
  // Record 3 of length 128 starts at 256. Record 0 would wrap round in the 32-bit subtraction, so
  // Get and Put refuse it beforehand; the product is formed in 64 bits to reach past 4 GB.
  return static_cast<uint64_t>(record_number - 1) * static_cast<uint64_t>(record_length_);
}

bool RecordFile::Get(uint32_t record_number, std::string& buffer) const {
  // Filling with NULs before the read is what pads a record cut by the end of the file. The buffer
  // is reset even when the result is false.
  buffer.assign(static_cast<size_t>(record_length_), '\0');
  if (record_number == 0 || !file_.is_open()) return false;
  IoResult result = file_.ReadAt(RecordOffset(record_number), buffer.data(), buffer.size());
  return result.error == kDosOk && result.count > 0;
}

bool RecordFile::Put(uint32_t record_number, std::string_view data) {
  if (record_number == 0 || !file_.is_open()) return false;
  std::string record(data.substr(0, static_cast<size_t>(record_length_)));
  // Data shorter than the record overwrites the rest of the old record with NULs.
  record.resize(static_cast<size_t>(record_length_), '\0');
  IoResult result = file_.WriteAt(RecordOffset(record_number), record);
  return result.error == kDosOk && result.count == record.size();
}

uint32_t RecordFile::RecordCount() const {
  uint64_t size = SizeBytes();
  uint64_t length = static_cast<uint64_t>(record_length_);
  // Rounds up: 300 bytes at length 128 give 427 / 128 = 3 records, and an empty file gives 0. The
  // length must not be 0 here.
  uint64_t count = (size + length - 1) / length;
  return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(count);
}

uint64_t RecordFile::SizeBytes() const { return file_.Size().value_or(0); }

bool RecordFile::ReadAt(uint64_t offset, std::string& buffer) const {
  IoResult result = file_.ReadAt(offset, buffer.data(), buffer.size());
  bool whole = result.error == kDosOk && result.count == buffer.size();
  if (!whole) buffer.resize(result.count);
  return whole;
}

bool RecordFile::WriteAt(uint64_t offset, std::string_view data) {
  IoResult result = file_.WriteAt(offset, data);
  return result.error == kDosOk && result.count == data.size();
}

bool RecordFile::Truncate(uint64_t size) { return file_.Truncate(size) == kDosOk; }

bool RecordFile::Sync() { return file_.DataSync() == kDosOk; }

int RecordFile::TryLockExclusive() { return file_.TryLockExclusive(); }

}  // namespace clientdb
