/*
 * Turns DOS error codes into a Status and a Status into the line shown to a user. FromDosError
 * picks the cause that callers branch on and keeps the code beside it. ToString later words that
 * cause, adding the code's own text for I/O errors alone.
 */
#include "journal/status.h"

#include "platform/host_files.h"

namespace clientdb {

Status Status::FromDosError(int dos_error, std::string_view file) {
  std::string message(file);
  switch (dos_error) {
    case kDosOk:
      return Ok();
    case kDosDiskFull:
      return NoSpace(std::move(message));
    case kDosAccessDenied:
      return ReadOnly(std::move(message));
    case kDosFileNotFound:
    case kDosPathNotFound:
      // Built directly because NotFound() would store code 2 even when the error was 3.
      return {Code::kNotFound, dos_error, std::move(message)};
    default:
      return IoError(std::move(message), dos_error);
  }
}

std::string Status::ToString() const {
  const char* cause = "OK";
  switch (code_) {
    case Code::kOk:
      return cause;
    case Code::kNotFound:
      cause = "not found";
      break;
    case Code::kCorruption:
      cause = "damaged";
      break;
    case Code::kIoError:
      cause = "I/O error";
      break;
    case Code::kNoSpace:
      cause = "disk full";
      break;
    case Code::kReadOnly:
      cause = "cannot be written";
      break;
    case Code::kFull:
      cause = "file full";
      break;
    case Code::kUnfinished:
      cause = "unfinished changes";
      break;
    case Code::kConflict:
      cause = "changed by another agent";
      break;
    case Code::kAborted:
      cause = "not committed";
      break;
    case Code::kExists:
      cause = "key taken";
      break;
  }
  std::string text(cause);
  // Other causes can carry a code too, such as Corruption's general failure, but their wording
  // already says enough.
  if (dos_error_ != kDosOk && code_ == Code::kIoError) {
    text += " (" + DosErrorMessage(dos_error_) + ")";
  }
  return message_.empty() ? text : text + ": " + message_;
}

}  // namespace clientdb
