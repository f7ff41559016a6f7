// Files and directories of the host: an owning descriptor with positioned
// reads and writes, directory listings, stamps, the read-only bit, free space,
// and the DOS error code of every failure.
//
// Every failure is reported as a DOS error code (0 = success):
//   2 file not found        ENOENT
//   3 path not found        ENOTDIR, ENAMETOOLONG, ELOOP; also a bad DOS name
//   4 too many open files   EMFILE, ENFILE
//   5 access denied         EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EBUSY
//   6 invalid handle        EBADF
//   8 not enough memory     ENOMEM
//  21 drive not ready       ENXIO, ENODEV, ENOMEDIUM; a drive whose directory is missing
//  31 general failure       EIO and anything not listed here
//  33 lock violation        EWOULDBLOCK (the file is locked by another program)
//  39 disk full             ENOSPC, EDQUOT, EFBIG
//  80 file exists           EEXIST
//  87 invalid parameter     EINVAL
#ifndef CLIENTDB_PLATFORM_HOST_FILES_H_
#define CLIENTDB_PLATFORM_HOST_FILES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace clientdb {

inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosNotEnoughMemory = 8;
inline constexpr int kDosNoMoreFiles = 18;
inline constexpr int kDosDriveNotReady = 21;
inline constexpr int kDosGeneralFailure = 31;
inline constexpr int kDosLockViolation = 33;
inline constexpr int kDosDiskFull = 39;
inline constexpr int kDosFileExists = 80;
inline constexpr int kDosInvalidParameter = 87;

// The DOS error code of an errno value (see the table above).
int DosErrorFromErrno(int error_number);
// A short English text for a DOS error code ("file not found").
std::string DosErrorMessage(int code);

// The outcome of a read or write: bytes moved, and 0 or the DOS error code.
struct IoResult {
  size_t count = 0;
  int error = 0;
};

// A read-only mapping of a file's first bytes, unmapped when the object
// goes. It stays valid after the file is closed; the file must not be cut
// shorter while it is mapped (the storage lock keeps other writers out).
class ReadMapping {
 public:
  ReadMapping() = default;
  ReadMapping(const char* address, size_t length) : address_(address), length_(length) {}
  ReadMapping(const ReadMapping&) = delete;
  ReadMapping& operator=(const ReadMapping&) = delete;
  ReadMapping(ReadMapping&& other) noexcept;
  ReadMapping& operator=(ReadMapping&& other) noexcept;
  ~ReadMapping();

  bool mapped() const { return address_ != nullptr; }
  std::string_view bytes() const { return {address_, length_}; }
  // Maps every page of the file now, in one call, for a pass over all of
  // it (else each page is mapped at its first touch). Best effort.
  void Populate() const;

 private:
  const char* address_ = nullptr;
  size_t length_ = 0;
};

// An open file descriptor, closed when the object goes. Opened with
// close-on-exec, so a started command never inherits it.
class HostFile {
 public:
  enum class Mode {
    kRead,            // an existing file, read only
    kReadWrite,       // an existing file, read and write
    kCreateTruncate,  // created when missing, emptied when present
    kOpenOrCreate,    // read and write, created when missing
    kCreateNew,       // read and write, fails with 80 when the file exists
    kAppend,          // write only at the end, created when missing
  };

  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  ~HostFile();

  // Opens path; a file already open is closed first. A directory is refused
  // with 5. Returns 0 or the DOS error code.
  int Open(const std::string& path, Mode mode);
  bool is_open() const { return fd_ >= 0; }
  // The path it was opened with.
  const std::string& path() const { return path_; }

  // Reads up to size bytes at offset; fewer only at the end of the file.
  IoResult ReadAt(uint64_t offset, char* data, size_t size) const;
  // Writes all of data at offset (in kAppend mode: at the end).
  IoResult WriteAt(uint64_t offset, std::string_view data);
  // Writes all of data at the end of the file (any mode that writes).
  IoResult Append(std::string_view data);
  std::optional<uint64_t> Size() const;
  int Truncate(uint64_t size);
  // Makes what was written durable (fsync).
  int Sync();
  // Makes the data written durable, with the metadata needed to read it
  // back (fdatasync).
  int DataSync();
  // Starts writing length bytes from offset to the disk without waiting
  // (sync_file_range): a later sync then waits for less. Promises nothing
  // about durability; a file system that cannot do it ignores it.
  void StartWriteBack(uint64_t offset, uint64_t length);
  // Maps the first length bytes of the file for shared reading and writing:
  // what is copied into the mapping is in the file as if written. Only the
  // bytes within the file's size may be touched. nullptr when it cannot be
  // mapped.
  char* MapShared(size_t length);
  // Maps the first length bytes of the file for reading only: nothing is
  // copied, and the file is read ahead from its start while the caller
  // visits the pages in any order. Unmapped (empty) when it cannot be mapped.
  class ReadMapping MapForReading(size_t length) const;
  static void Unmap(const char* address, size_t length);
  // Takes an exclusive advisory lock without waiting: 33 when another open
  // file description holds it. The lock goes with Close.
  int TryLockExclusive();
  // Returns 0 or the error of the close; the object is closed either way.
  int Close();

 private:
  int fd_ = -1;
  std::string path_;
};

// One directory entry or the result of a stat.
struct HostEntry {
  std::string name;  // the name in the directory (no path)
  uint64_t size = 0;
  DateTime modified;  // local time
  bool is_regular = false;
  bool is_directory = false;
  bool read_only = false;  // the owner may not write it
};

// The entries of a directory, without "." and "..", in no particular order.
// Entries that vanish while listed are left out. Returns 0 or the error.
int ListDirectory(const std::string& directory, std::vector<HostEntry>& entries);
// The names alone, without a stat of each (a look-up that compares names).
int ListDirectoryNames(const std::string& directory, std::vector<std::string>& names);
// Stat of one path (following symbolic links); entry.name is left empty.
int StatPath(const std::string& path, HostEntry& entry);
bool IsDirectory(const std::string& path);
// True when this process may open path for reading.
bool IsReadableFile(const std::string& path);
// True when path itself (not what it leads to) is a symbolic link.
bool IsSymbolicLink(const std::string& path);
// The absolute path with every symbolic link, "." and ".." resolved; 0 or
// the error (2 for a link that leads nowhere, 3 for a loop of links).
int CanonicalPath(const std::string& path, std::string& canonical);
// True when canonical is root or lies below it (both canonical paths).
bool PathIsInside(std::string_view canonical, std::string_view root);
bool IsRegularFile(const std::string& path);
// True when path is a directory that this process may list, read and write.
bool IsUsableDirectory(const std::string& path);
// True when path is a directory that this process may list and read.
bool IsReadableDirectory(const std::string& path);

// Sets the modification (and access) time to a local time.
int SetModifiedTime(const std::string& path, const DateTime& local_time);
// The DOS read-only bit is the owner's write permission: read_only clears it,
// otherwise it is set again. Other permission bits stay.
int SetReadOnly(const std::string& path, bool read_only);

struct FreeSpaceInfo {
  uint64_t free_bytes = 0;   // available to this process
  uint64_t total_bytes = 0;  // size of the file system
  uint64_t block_size = 0;   // the file system's fragment size
};
int FreeSpace(const std::string& path, FreeSpaceInfo& info);

// Creates one directory (mode 0700 before the umask).
int MakeDirectory(const std::string& path);
// Creates a directory and the missing directories above it (mode 0700).
int MakeDirectories(const std::string& path);
int RemoveFile(const std::string& path);
int RenameFile(const std::string& from, const std::string& to);
// Renames and makes the new name durable (syncs the target's directory): a
// file written, synced and renamed into place is there after a power cut.
int RenameFileDurably(const std::string& from, const std::string& to);
// Copies the bytes and the modification time of a regular file. Without
// overwrite an existing target is left alone and 80 is returned. A failed
// copy removes the partial target.
int CopyHostFile(const std::string& from, const std::string& to, bool overwrite);

// Makes a file's bytes, or a directory's entries, durable (fsync).
int SyncPath(const std::string& path);

// Reads a whole file into text. Returns 0 or the error.
int ReadWholeFile(const std::string& path, std::string& text);
// Joins a directory and a name with one "/".
std::string JoinPath(std::string_view directory, std::string_view name);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_HOST_FILES_H_
