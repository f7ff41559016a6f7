// The writes, syncs and removals of the crash-safe client files pass through
// this interface, so that tests can fail them or cut them off as a crash
// would (tests/support/fault_file_io.h). The default passes them straight to
// the host.
#ifndef CLIENTDB_PLATFORM_FILE_IO_H_
#define CLIENTDB_PLATFORM_FILE_IO_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/host_files.h"

namespace clientdb {

class FileIo {
 public:
  virtual ~FileIo() = default;
  // Opens a file of the client files' drives (HostFile::Open).
  virtual int Open(HostFile& file, const std::string& path, HostFile::Mode mode) {
    return file.Open(path, mode);
  }
  virtual IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) {
    return file.WriteAt(offset, data);
  }
  // Makes the file's data durable (fdatasync).
  virtual int Sync(HostFile& file) { return file.DataSync(); }
  // Starts the write-back of a written range (HostFile::StartWriteBack): a
  // hint, which a test's file layer may ignore.
  virtual void StartWriteBack(HostFile& file, uint64_t offset, uint64_t length) {
    file.StartWriteBack(offset, length);
  }
  virtual int Truncate(HostFile& file, uint64_t size) { return file.Truncate(size); }
  virtual int Remove(const std::string& path) { return RemoveFile(path); }
  // The free space of the disk that holds path.
  virtual int FreeSpace(const std::string& path, FreeSpaceInfo& info) {
    return clientdb::FreeSpace(path, info);
  }
  // Makes a directory's entries durable: a file created or renamed in it is
  // found after a power cut.
  virtual int SyncDirectory(const std::string& path) { return SyncPath(path); }
  // Copies data into a shared mapping of a file (HostFile::MapShared) at
  // offset, within the file's size: a write without a system call.
  virtual IoResult WriteMapped(HostFile& file, char* mapping, uint64_t offset,
                               std::string_view data) {
    (void)file;
    std::memcpy(mapping + offset, data.data(), data.size());
    return IoResult{data.size(), kDosOk};
  }
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_FILE_IO_H_
