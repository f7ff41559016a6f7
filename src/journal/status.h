// The result of an operation on the client files: ok, or why not, carried
// from the failing write up to the box that tells the user. A cause and a
// message that names the file ("MASTER.KEY: the disk is full"); the DOS error
// code of a file operation is kept beside it, since the program's boxes and
// message numbers are chosen by it (39: the disk is full).
//
//   Status status = master.WriteRecord(number, record);
//   if (status.IsNoSpace()) ShowDiskFull(...);
//
// A failure says what it is, not where it was caught: the first failure of
// an operation is the one returned.
#ifndef CLIENTDB_JOURNAL_STATUS_H_
#define CLIENTDB_JOURNAL_STATUS_H_

#include <string>
#include <string_view>
#include <utility>

#include "platform/host_files.h"

namespace clientdb {

class [[nodiscard]] Status {
 public:
  enum class Code {
    kOk,
    kNotFound,    // a file or an entry that is not there
    kCorruption,  // stored bytes that are not what they should be
    kIoError,     // the host refused a read, write or sync, or a connection was lost
    kNoSpace,     // the disk is full
    kReadOnly,    // the files cannot be written (drive, opened for reading, another holder)
    kFull,        // the file holds all the records its format can count
    kUnfinished,  // changes an earlier program left could not be completed
    kConflict,    // the record was changed by someone else since it was read
    kAborted,     // the operation was given up before it was committed
    kExists,      // another entry already holds the key
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string message) {
    return {Code::kNotFound, kDosFileNotFound, std::move(message)};
  }
  static Status Corruption(std::string message) {
    return {Code::kCorruption, kDosGeneralFailure, std::move(message)};
  }
  static Status IoError(std::string message, int dos_error = kDosGeneralFailure) {
    return {Code::kIoError, dos_error, std::move(message)};
  }
  static Status NoSpace(std::string message) {
    return {Code::kNoSpace, kDosDiskFull, std::move(message)};
  }
  static Status ReadOnly(std::string message) {
    return {Code::kReadOnly, kDosAccessDenied, std::move(message)};
  }
  static Status Full(std::string message) {
    return {Code::kFull, kDosGeneralFailure, std::move(message)};
  }
  static Status Unfinished(std::string message, int dos_error) {
    return {Code::kUnfinished, dos_error, std::move(message)};
  }
  static Status Aborted(std::string message) {
    return {Code::kAborted, kDosGeneralFailure, std::move(message)};
  }
  static Status Exists(std::string message) {
    return {Code::kExists, kDosFileExists, std::move(message)};
  }
  static Status Conflict(std::string message) {
    return {Code::kConflict, kDosLockViolation, std::move(message)};
  }
  // The status of a DOS error code of an operation on file (0: ok): 39 the
  // disk is full, 5 it cannot be written, 2 and 3 not found, else an I/O error.
  static Status FromDosError(int dos_error, std::string_view file);
  // The status of a write of wanted bytes to file: its error, or a short
  // write, which only a full disk makes.
  static Status OfWrite(const IoResult& result, size_t wanted, std::string_view file) {
    if (result.error != kDosOk) return FromDosError(result.error, file);
    return result.count == wanted ? Ok() : NoSpace(std::string(file));
  }

  bool ok() const { return code_ == Code::kOk; }
  // Conditions and test assertions read a status as ok().
  explicit operator bool() const { return ok(); }
  Code code() const { return code_; }
  bool IsNoSpace() const { return code_ == Code::kNoSpace; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsReadOnly() const { return code_ == Code::kReadOnly; }
  bool IsFull() const { return code_ == Code::kFull; }
  bool IsUnfinished() const { return code_ == Code::kUnfinished; }
  bool IsExists() const { return code_ == Code::kExists; }
  // The DOS error code the cause stands for (0 when ok).
  int dos_error() const { return dos_error_; }
  const std::string& message() const { return message_; }
  // "OK", or the cause and the message: "disk full: MASTER.DTA".
  std::string ToString() const;

  // Keeps the first failure: status.Update(next) takes next only while ok.
  void Update(Status next) {
    if (ok() && !next.ok()) *this = std::move(next);
  }

 private:
  Status(Code code, int dos_error, std::string message)
      : code_(code), dos_error_(dos_error), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  int dos_error_ = 0;
  std::string message_;
};

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_STATUS_H_
