// Test doubles of the file layer that the journals of the client files write
// through (platform/file_io.h): one that counts, one that fails the n-th
// write or sync, and one that "crashes" by keeping only the first n writes.
// Writes, copies into mapped files, truncations and removals all count as
// writes.
#ifndef CLIENTDB_TESTS_SUPPORT_FAULT_FILE_IO_H_
#define CLIENTDB_TESTS_SUPPORT_FAULT_FILE_IO_H_

#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace clientdb {

class CountingFileIo : public FileIo {
 public:
  IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) override {
    ++writes_;
    return FileIo::WriteAt(file, offset, data);
  }
  int Sync(HostFile& file) override {
    ++syncs_;
    return FileIo::Sync(file);
  }
  int Truncate(HostFile& file, uint64_t size) override {
    ++writes_;
    return FileIo::Truncate(file, size);
  }
  int Remove(const std::string& path) override {
    ++writes_;
    return FileIo::Remove(path);
  }
  IoResult WriteMapped(char* mapping, uint64_t offset, std::string_view data) override {
    ++writes_;
    return FileIo::WriteMapped(mapping, offset, data);
  }
  int writes() const { return writes_; }
  int syncs() const { return syncs_; }

 private:
  int writes_ = 0;
  int syncs_ = 0;
};

// Fails one call, the at-th (from 1) of its kind; every other call goes
// through.
class FaultyFileIo : public FileIo {
 public:
  enum class Fault {
    kIoError,     // the write fails with a general failure (EIO)
    kDiskFull,    // the write fails with disk full, nothing written
    kShortWrite,  // half the bytes are written, then disk full
    kSyncError,   // the sync fails
  };
  FaultyFileIo(Fault fault, int at) : fault_(fault), at_(at) {}

  IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) override {
    if (fault_ == Fault::kSyncError || ++writes_ != at_) return FileIo::WriteAt(file, offset, data);
    fired_ = true;
    if (fault_ == Fault::kShortWrite) {
      IoResult half = FileIo::WriteAt(file, offset, data.substr(0, data.size() / 2));
      half.error = kDosDiskFull;
      return half;
    }
    return IoResult{0, fault_ == Fault::kDiskFull ? kDosDiskFull : kDosGeneralFailure};
  }
  int Sync(HostFile& file) override {
    if (fault_ != Fault::kSyncError || ++syncs_ != at_) return FileIo::Sync(file);
    fired_ = true;
    return kDosGeneralFailure;
  }
  int Truncate(HostFile& file, uint64_t size) override {
    if (fault_ == Fault::kSyncError || ++writes_ != at_) return FileIo::Truncate(file, size);
    fired_ = true;
    return fault_ == Fault::kIoError ? kDosGeneralFailure : kDosDiskFull;
  }
  IoResult WriteMapped(char* mapping, uint64_t offset, std::string_view data) override {
    if (fault_ == Fault::kSyncError || ++writes_ != at_) {
      return FileIo::WriteMapped(mapping, offset, data);
    }
    fired_ = true;
    if (fault_ == Fault::kShortWrite) {
      IoResult half = FileIo::WriteMapped(mapping, offset, data.substr(0, data.size() / 2));
      half.error = kDosGeneralFailure;
      return half;
    }
    return IoResult{0, kDosGeneralFailure};
  }
  bool fired() const { return fired_; }

 private:
  Fault fault_;
  int at_;
  int writes_ = 0;
  int syncs_ = 0;
  bool fired_ = false;
};

// The process dies after its first keep writes: later writes, truncations
// and removals report success and change nothing, as if never made.
class CrashFileIo : public FileIo {
 public:
  explicit CrashFileIo(int keep) : keep_(keep) {}
  IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) override {
    if (++writes_ > keep_) return IoResult{data.size(), kDosOk};
    return FileIo::WriteAt(file, offset, data);
  }
  int Sync(HostFile& file) override { return writes_ > keep_ ? kDosOk : FileIo::Sync(file); }
  int Truncate(HostFile& file, uint64_t size) override {
    if (++writes_ > keep_) return kDosOk;
    return FileIo::Truncate(file, size);
  }
  int Remove(const std::string& path) override {
    if (++writes_ > keep_) return kDosOk;
    return FileIo::Remove(path);
  }
  IoResult WriteMapped(char* mapping, uint64_t offset, std::string_view data) override {
    if (++writes_ > keep_) return IoResult{data.size(), kDosOk};
    return FileIo::WriteMapped(mapping, offset, data);
  }
  bool crashed() const { return writes_ > keep_; }

 private:
  int keep_;
  int writes_ = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SUPPORT_FAULT_FILE_IO_H_
