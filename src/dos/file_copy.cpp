/*
 * Copies one whole file through Dos handles: the source is looked up for its stamp and attributes,
 * the bytes go across in blocks, and only a complete target then gets the date, time and
 * attributes, while an incomplete one is deleted.
 */
#include "dos/file_copy.h"

#include <string>

namespace clientdb {
namespace {

// Normal, hidden and archive files.
constexpr uint8_t kCopySearchAttributes = kAttrHidden | kAttrArchive;
constexpr size_t kCopyBufferBytes = 32 * 1024;

// Copies every byte of the open source to the open target.
int CopyBytes(Dos& dos, int source, int target) {
  std::string buffer(kCopyBufferBytes, '\0');
  for (;;) {
    size_t read = 0;
    if (dos.DosRead(source, buffer, read) != kDosOk) return kCopySourceNotOpened;
    if (read == 0) return kCopyDone;
    size_t written = 0;
    // Only the first read bytes belong to this block; the rest of the buffer may still hold an
    // earlier one.
    const int error = dos.DosWrite(target, std::string_view(buffer).substr(0, read), written);
    if (error != kDosOk || written < read) return kCopyWriteShort;
  }
}

}  // namespace

int CopyFile(Dos& dos, std::string_view source, std::string_view target) {
  std::string area;
  if (dos.DosFindFirst(kCopySearchAttributes, source, area) != kDosOk) return kCopySourceNotFound;
  const FoundFile found = ReadFindArea(area);

  std::string source_path;
  std::string target_path;
  if (dos.ResolveName(source, source_path) != kDosOk) return kCopySourceNotFound;
  if (dos.ResolveName(target, target_path) != kDosOk) return kCopyTargetNotCreated;

  int source_handle = 0;
  if (dos.DosOpenOrCreate(source, source_handle) != kDosOk) return kCopySourceNotOpened;
  int target_handle = 0;
  // The paths are compared first because DosCreate would empty the source if both names led to the
  // same host file.
  if (source_path == target_path || dos.DosCreate(target, target_handle) != kDosOk) {
    dos.DosClose(source_handle);
    return kCopyTargetNotCreated;
  }
  const int status = CopyBytes(dos, source_handle, target_handle);
  // Both handles are closed before the target is deleted or stamped by name.
  dos.DosClose(source_handle);
  dos.DosClose(target_handle);
  if (status != kCopyDone) {
    dos.DosDelete(target);
    return status;
  }
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;
  UnpackDosDateTime(found.date, found.time, month, day, year, hour, minute);
  dos.DosSetFileTime(target, month, day, year, hour, minute);
  dos.DosSetAttr(target, found.attributes | kAttrArchive);
  return kCopyDone;
}

}  // namespace clientdb
