// Test doubles of the file layer that the journals of the client files write
// through (platform/file_io.h): one that counts, one that fails the n-th
// write or sync, one that "crashes" by keeping only the first n writes, one
// whose disk has a given free space, and one that records everything to
// build what a power cut at any point leaves on the disk. Writes, copies
// into mapped files, truncations and removals all count as writes.
#ifndef CLIENTDB_TESTS_SUPPORT_FAULT_FILE_IO_H_
#define CLIENTDB_TESTS_SUPPORT_FAULT_FILE_IO_H_

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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
  IoResult WriteMapped(HostFile& file, char* mapping, uint64_t offset,
                       std::string_view data) override {
    ++writes_;
    return FileIo::WriteMapped(file, mapping, offset, data);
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
  IoResult WriteMapped(HostFile& file, char* mapping, uint64_t offset,
                       std::string_view data) override {
    if (fault_ == Fault::kSyncError || ++writes_ != at_) {
      return FileIo::WriteMapped(file, mapping, offset, data);
    }
    fired_ = true;
    if (fault_ == Fault::kShortWrite) {
      IoResult half = FileIo::WriteMapped(file, mapping, offset, data.substr(0, data.size() / 2));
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
  IoResult WriteMapped(HostFile& file, char* mapping, uint64_t offset,
                       std::string_view data) override {
    if (++writes_ > keep_) return IoResult{data.size(), kDosOk};
    return FileIo::WriteMapped(file, mapping, offset, data);
  }
  bool crashed() const { return writes_ > keep_; }

 private:
  int keep_;
  int writes_ = 0;
};

// A drive that cannot be written (a read-only mount; tests may run as
// root, who may write wherever permissions alone forbid it): every open
// that would write or create is refused with access denied.
class ReadOnlyDriveFileIo : public FileIo {
 public:
  int Open(HostFile& file, const std::string& path, HostFile::Mode mode) override {
    if (mode != HostFile::Mode::kRead) return kDosAccessDenied;
    return FileIo::Open(file, path, mode);
  }
};

// A disk with free_bytes of room: writes that make files longer take from
// it and fail with disk full, nothing written, once it is used up.
class SmallDiskFileIo : public FileIo {
 public:
  explicit SmallDiskFileIo(uint64_t free_bytes) : free_(free_bytes) {}
  IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) override {
    const uint64_t size = file.Size().value_or(0);
    const uint64_t end = offset + data.size();
    const uint64_t growth = end > size ? end - size : 0;
    if (growth > free_) return IoResult{0, kDosDiskFull};
    free_ -= growth;
    return FileIo::WriteAt(file, offset, data);
  }
  int FreeSpace(const std::string&, FreeSpaceInfo& info) override {
    info.free_bytes = free_;
    info.total_bytes = free_ + (1u << 20);
    info.block_size = 4096;
    return kDosOk;
  }
  uint64_t free_bytes() const { return free_; }

 private:
  uint64_t free_;
};

// Passes everything to the disk and records each write, truncation, removal
// and sync by file name. DiskAt builds the files a power cut after the first
// cut events leaves: a write is durable once a later sync of its file (of
// the directory, for a removal) came before the cut; the others may each
// be lost, in any combination.
class PowerLossFileIo : public FileIo {
 public:
  enum class Loss {
    kNone,            // every write reached the disk (a plain crash)
    kAllUnsynced,     // every unsynced write is lost
    kUnsyncedJournal, // the journal's unsynced writes lost, the data files' kept
    kRandom,          // each unsynced write lost or kept at random
  };
  using Files = std::map<std::string, std::string>;  // by file name

  IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) override {
    IoResult result = FileIo::WriteAt(file, offset, data);
    Record(Event::kWrite, file.path(), offset, data.substr(0, result.count));
    return result;
  }
  IoResult WriteMapped(HostFile& file, char* mapping, uint64_t offset,
                       std::string_view data) override {
    IoResult result = FileIo::WriteMapped(file, mapping, offset, data);
    Record(Event::kWrite, file.path(), offset, data.substr(0, result.count));
    return result;
  }
  int Truncate(HostFile& file, uint64_t size) override {
    const int error = FileIo::Truncate(file, size);
    if (error == kDosOk) Record(Event::kTruncate, file.path(), size, {});
    return error;
  }
  int Remove(const std::string& path) override {
    const int error = FileIo::Remove(path);
    if (error == kDosOk) Record(Event::kRemove, path, 0, {});
    return error;
  }
  int Sync(HostFile& file) override {
    const int error = FileIo::Sync(file);
    if (error == kDosOk) Record(Event::kSync, file.path(), 0, {});
    return error;
  }
  int SyncDirectory(const std::string& path) override {
    const int error = FileIo::SyncDirectory(path);
    if (error == kDosOk) Record(Event::kSyncDirectory, path, 0, {});
    return error;
  }

  size_t events() const { return events_.size(); }

  // The files after a power cut following the first cut events, from base
  // (the files before the first event).
  Files DiskAt(size_t cut, const Files& base, Loss loss, uint64_t seed = 0) const {
    std::mt19937_64 random(seed);
    Files files = base;
    for (size_t i = 0; i < cut && i < events_.size(); ++i) {
      const Event& event = events_[i];
      if (event.kind == Event::kSync || event.kind == Event::kSyncDirectory) continue;
      if (!Durable(i, cut)) {
        const bool journal = event.name == "CLIENTDB.JNL";
        const bool lost = loss == Loss::kAllUnsynced ||
                          (loss == Loss::kUnsyncedJournal && journal) ||
                          (loss == Loss::kRandom && (random() & 1) != 0);
        if (lost) continue;
      }
      std::string& bytes = files[event.name];
      switch (event.kind) {
        case Event::kWrite:
          if (bytes.size() < event.offset + event.data.size()) {
            bytes.resize(event.offset + event.data.size(), '\0');
          }
          bytes.replace(event.offset, event.data.size(), event.data);
          break;
        case Event::kTruncate:
          bytes.resize(event.offset, '\0');
          break;
        case Event::kRemove:
          files.erase(event.name);
          break;
        default:
          break;
      }
    }
    return files;
  }

 private:
  struct Event {
    enum Kind { kWrite, kTruncate, kRemove, kSync, kSyncDirectory } kind;
    std::string name;  // the file's name; a directory's path for kSyncDirectory
    uint64_t offset = 0;  // kTruncate: the size
    std::string data;
  };

  void Record(Event::Kind kind, const std::string& path, uint64_t offset, std::string_view data) {
    const std::string name =
        kind == Event::kSyncDirectory ? std::string() : path.substr(path.rfind('/') + 1);
    events_.push_back(Event{kind, name, offset, std::string(data)});
  }
  // A write is durable when its file was synced after it and before the cut;
  // a removal when a directory was.
  bool Durable(size_t at, size_t cut) const {
    const Event& event = events_[at];
    for (size_t i = at + 1; i < cut && i < events_.size(); ++i) {
      const Event& later = events_[i];
      if (event.kind == Event::kRemove ? later.kind == Event::kSyncDirectory
                                       : later.kind == Event::kSync && later.name == event.name) {
        return true;
      }
    }
    return false;
  }

  std::vector<Event> events_;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SUPPORT_FAULT_FILE_IO_H_
