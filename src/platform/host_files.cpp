/*
 * Wraps Linux file calls so that callers see plain values and DOS error codes instead of errno.
 * Calls that fail pass errno through one translation function, which the copy, read-whole and
 * durable-rename helpers inherit by building on the smaller operations. An open file owns one
 * descriptor, with -1 meaning closed, and its operations check for that before touching the
 * system. Mappings are independent of the descriptor they came from and are released separately.
 * The path functions at the end keep no state, so what they report can change before the caller
 * acts on it.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <utility>

namespace clientdb {
namespace {

// The fields of struct tm are offset: tm_year 124 and tm_mon 0 become year 2024, month 1. When the
// conversion fails, the caller gets a default DateTime rather than an error.
DateTime LocalDateTime(time_t seconds) {
  struct tm parts {};
  DateTime result;
  if (localtime_r(&seconds, &parts) == nullptr) return result;
  result.year = parts.tm_year + 1900;
  result.month = parts.tm_mon + 1;
  result.day = parts.tm_mday;
  result.hour = parts.tm_hour;
  result.minute = parts.tm_min;
  result.second = parts.tm_sec;
  return result;
}

// Writes all of data with write_once(bytes, size, done), which writes part of
// it (done bytes are written before): an interrupted call is repeated, a write
// that takes nothing is a full disk.
template <typename WriteOnce>
IoResult WriteWhole(std::string_view data, WriteOnce write_once) {
  // The count doubles as the progress marker, so after a failure it tells how many bytes did get
  // written. Empty data makes no call and succeeds.
  IoResult result;
  while (result.count < data.size()) {
    // With 10 bytes of which the first call takes 4, the next call gets the bytes from index 4,
    // size 6 and done 4. Positioned writers add done to their offset; appending writers can ignore
    // it.
    const ssize_t put =
        write_once(data.data() + result.count, data.size() - result.count, result.count);
    if (put < 0) {
      if (errno == EINTR) continue;
      result.error = DosErrorFromErrno(errno);
      break;
    }
    if (put == 0) {
      result.error = kDosDiskFull;
      break;
    }
    result.count += static_cast<size_t>(put);
  }
  return result;
}

// Leaves the name empty, because a stat does not know it; ListDirectory fills it in afterwards.
HostEntry EntryFromStat(const struct stat& info) {
  HostEntry entry;
  entry.size = static_cast<uint64_t>(info.st_size);
  entry.modified = LocalDateTime(info.st_mtim.tv_sec);
  entry.is_regular = S_ISREG(info.st_mode);
  entry.is_directory = S_ISDIR(info.st_mode);
  // Looks only at the owner's write bit, the same bit SetReadOnly changes, so the two agree even
  // when this process could or could not write for other reasons.
  entry.read_only = (info.st_mode & S_IWUSR) == 0;
  return entry;
}

int OpenFlags(HostFile::Mode mode) {
  // Close-on-exec is set in the open itself, leaving no moment in which a started program could
  // inherit the descriptor. O_NOCTTY keeps a terminal device opened by path from becoming the
  // controlling terminal.
  const int common = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case HostFile::Mode::kRead:
      return common | O_RDONLY;
    case HostFile::Mode::kReadWrite:
      return common | O_RDWR;
    case HostFile::Mode::kCreateTruncate:
      return common | O_RDWR | O_CREAT | O_TRUNC;
    case HostFile::Mode::kOpenOrCreate:
      return common | O_RDWR | O_CREAT;
    case HostFile::Mode::kCreateNew:
      return common | O_RDWR | O_CREAT | O_EXCL;
    case HostFile::Mode::kAppend:
      return common | O_WRONLY | O_CREAT | O_APPEND;
  }
  return common | O_RDONLY;
}

}  // namespace

// Callers must pass errno before another call can overwrite it; where a close comes in between,
// they save it first. Values without a case of their own become the general failure, 31.
int DosErrorFromErrno(int error_number) {
  switch (error_number) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDosDriveNotReady;
    // This is what a non-blocking flock reports when the lock is held elsewhere, so
    // TryLockExclusive gives 33.
    case EWOULDBLOCK:
      return kDosLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EEXIST:
      return kDosFileExists;
    case EINVAL:
      return kDosInvalidParameter;
    default:
      return kDosGeneralFailure;
  }
}

std::string DosErrorMessage(int code) {
  switch (code) {
    case kDosOk:
      return "no error";
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kDosInvalidHandle:
      return "invalid handle";
    case kDosNotEnoughMemory:
      return "not enough memory";
    case kDosNoMoreFiles:
      return "no more files";
    case kDosDriveNotReady:
      return "drive not ready";
    case kDosLockViolation:
      return "file locked by another program";
    case kDosDiskFull:
      return "disk full";
    case kDosFileExists:
      return "file exists";
    case kDosInvalidParameter:
      return "invalid parameter";
    default:
      return "general failure";
  }
}

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  // Without this both objects would own the descriptor, and the first destructor to run would
  // close it under the other.
  other.fd_ = -1;
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  // On self-assignment, Close would throw away the very descriptor that is about to be taken over.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

HostFile::~HostFile() { Close(); }

// The object ends up closed on every failure, and path_ changes only on success, so path() may
// still give the name of an earlier file.
int HostFile::Open(const std::string& path, Mode mode) {
  Close();
  // c_str() ends at the first NUL for the system, so a name with one inside would open a
  // different, shorter path.
  if (path.find('\0') != std::string::npos) return kDosPathNotFound;
  int fd;
  do {
    fd = ::open(path.c_str(), OpenFlags(mode), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct stat info {};
  // Linux opens a directory read-only without complaint, so it has to be detected afterwards. The
  // writing modes fail in open with EISDIR, which maps to the same code 5.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  fd_ = fd;
  path_ = path;
  return kDosOk;
}

// Uses pread, which leaves the descriptor's file position alone. On an error the count still
// covers the bytes read before it.
IoResult HostFile::ReadAt(uint64_t offset, char* data, size_t size) const {
  IoResult result;
  if (fd_ < 0) {
    result.error = kDosInvalidHandle;
    return result;
  }
  // A single pread may return less than asked, so the loop goes on until the buffer is full or a
  // read gives 0, the end of the file. A short count with error 0 therefore means the end was
  // reached.
  while (result.count < size) {
    ssize_t got = ::pread(fd_, data + result.count, size - result.count,
                          static_cast<off_t>(offset + result.count));
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = DosErrorFromErrno(errno);
      break;
    }
    if (got == 0) break;
    result.count += static_cast<size_t>(got);
  }
  return result;
}

IoResult HostFile::WriteAt(uint64_t offset, std::string_view data) {
  IoResult result;
  if (fd_ < 0) {
    result.error = kDosInvalidHandle;
    return result;
  }
  return WriteWhole(data, [&](const char* bytes, size_t size, size_t done) {
    return ::pwrite(fd_, bytes, size, static_cast<off_t>(offset + done));
  });
}

IoResult HostFile::Append(std::string_view data) {
  IoResult result;
  if (fd_ < 0) {
    result.error = kDosInvalidHandle;
    return result;
  }
  int flags = fcntl(fd_, F_GETFL);
  // Without O_APPEND the system does not seek to the end by itself, so the current size serves as
  // the offset. This relies on nobody else extending the file between the two steps; in kAppend
  // mode the kernel picks the end for each write.
  if (flags >= 0 && (flags & O_APPEND) == 0) {
    std::optional<uint64_t> size = Size();
    if (!size) {
      result.error = kDosGeneralFailure;
      return result;
    }
    return WriteAt(*size, data);
  }
  return WriteWhole(data, [&](const char* bytes, size_t size, size_t) {
    return ::write(fd_, bytes, size);
  });
}

std::optional<uint64_t> HostFile::Size() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

// Also lengthens a file: the added range reads as zero bytes.
int HostFile::Truncate(uint64_t size) {
  if (fd_ < 0) return kDosInvalidHandle;
  // A size beyond off_t would turn negative in the cast below.
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    return kDosInvalidParameter;
  }
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? kDosOk : DosErrorFromErrno(errno);
}

int HostFile::Sync() {
  if (fd_ < 0) return kDosInvalidHandle;
  if (::fsync(fd_) == 0) return kDosOk;
  // A device or pipe cannot be synced; that is not a failure.
  if (errno == EINVAL || errno == EROFS) return kDosOk;
  return DosErrorFromErrno(errno);
}

int HostFile::DataSync() {
  if (fd_ < 0) return kDosInvalidHandle;
  int rc;
  do {
    rc = ::fdatasync(fd_);
  } while (rc != 0 && errno == EINTR);
  // errno has a meaning only when rc is not 0, so rc is tested first. As in Sync, a descriptor
  // that does not support syncing counts as success.
  if (rc == 0 || errno == EINVAL || errno == EROFS) return kDosOk;
  return DosErrorFromErrno(errno);
}

void HostFile::StartWriteBack(uint64_t offset, uint64_t length) {
  // A length of 0 must not reach sync_file_range, which takes it to mean everything up to the end
  // of the file.
  if (fd_ < 0 || length == 0) return;
  (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WRITE);
}

// The descriptor must have been opened for both reading and writing; kRead and kAppend files end
// in nullptr. The caller owns the mapping and must hand it to Unmap with the same length, since
// Close does not release it.
char* HostFile::MapShared(size_t length) {
  if (fd_ < 0 || length == 0) return nullptr;
  void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  return address == MAP_FAILED ? nullptr : static_cast<char*>(address);
}

void ReadMapping::Populate() const {
#ifdef MADV_POPULATE_READ
  // The result is ignored because pages that were not mapped here are still mapped when first
  // touched. The cast is needed only for the signature of madvise.
  if (address_ != nullptr) ::madvise(const_cast<char*>(address_), length_, MADV_POPULATE_READ);
#endif
}

ReadMapping HostFile::MapForReading(size_t length) const {
  if (fd_ < 0 || length == 0) return {};
  void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (address == MAP_FAILED) return {};
  // The file is read ahead from its start (in record order), whatever
  // order the caller then visits its pages in.
  ::madvise(address, length, MADV_WILLNEED);
  return ReadMapping(static_cast<const char*>(address), length);
}

// Accepting null lets an empty or moved-from ReadMapping run through its destructor without a
// check of its own.
void HostFile::Unmap(const char* address, size_t length) {
  if (address != nullptr) ::munmap(const_cast<char*>(address), length);
}

ReadMapping::ReadMapping(ReadMapping&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), length_(std::exchange(other.length_, 0)) {}

ReadMapping& ReadMapping::operator=(ReadMapping&& other) noexcept {
  if (this != &other) {
    // The old mapping has to go before its address is overwritten, or nothing could unmap it any
    // more.
    HostFile::Unmap(address_, length_);
    address_ = std::exchange(other.address_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

ReadMapping::~ReadMapping() { HostFile::Unmap(address_, length_); }

// The lock belongs to the open file description, so asking again through the same object succeeds,
// while a second Open of the same path conflicts even within this process.
int HostFile::TryLockExclusive() {
  if (fd_ < 0) return kDosInvalidHandle;
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? kDosOk : DosErrorFromErrno(errno);
}

// Closing twice is harmless: the second call finds -1 and returns 0. The destructor and Open drop
// the result, so a caller that must know about a failed close has to call this itself.
int HostFile::Close() {
  if (fd_ < 0) return kDosOk;
  int rc = ::close(fd_);
  fd_ = -1;
  // After EINTR the descriptor is gone on Linux; do not retry.
  if (rc != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return kDosOk;
}

int ListDirectory(const std::string& directory, std::vector<HostEntry>& entries) {
  entries.clear();
  // O_DIRECTORY makes a path that is not a directory fail with ENOTDIR, reported as 3.
  int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return DosErrorFromErrno(errno);
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    // Saved because the close may overwrite errno. After a successful fdopendir the stream owns
    // dir_fd, and closedir closes it.
    int error = errno;
    ::close(dir_fd);
    return DosErrorFromErrno(error);
  }
  errno = 0;
  while (struct dirent* item = readdir(dir)) {
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // Looked up relative to the open directory, so no path has to be joined. Links are followed:
    // an entry describes the link's target, and a link that leads nowhere is skipped.
    if (fstatat(dir_fd, item->d_name, &info, 0) != 0) continue;
    HostEntry entry = EntryFromStat(info);
    entry.name = std::string(name);
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return kDosOk;
}

// Since nothing is looked up, links that lead nowhere appear here although ListDirectory leaves
// them out.
int ListDirectoryNames(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return DosErrorFromErrno(errno);
  while (struct dirent* item = readdir(dir)) {
    std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  return kDosOk;
}

int StatPath(const std::string& path, HostEntry& entry) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return DosErrorFromErrno(errno);
  entry = EntryFromStat(info);
  return kDosOk;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Tests permission for the real user ID and not the kind of file, so a readable directory passes
// too.
bool IsReadableFile(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool IsSymbolicLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

int CanonicalPath(const std::string& path, std::string& canonical) {
  // With a null buffer realpath allocates the result, which must be released with free. On failure
  // canonical keeps its old value.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return DosErrorFromErrno(errno);
  canonical = resolved;
  std::free(resolved);
  return kDosOk;
}

bool PathIsInside(std::string_view canonical, std::string_view root) {
  if (!canonical.starts_with(root)) return false;
  // A common prefix is not enough: "/srv/ab" starts with "/srv/a", but the next character is "b",
  // not "/". The root "/" needs its own case because it already ends in the slash, so in "/x" the
  // next character is "x".
  return canonical.size() == root.size() || root == "/" || canonical[root.size()] == '/';
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsUsableDirectory(const std::string& path) {
  return IsDirectory(path) && ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
}

bool IsReadableDirectory(const std::string& path) {
  return IsDirectory(path) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

int SetModifiedTime(const std::string& path, const DateTime& local_time) {
  struct tm parts {};
  parts.tm_year = local_time.year - 1900;
  parts.tm_mon = local_time.month - 1;
  parts.tm_mday = local_time.day;
  parts.tm_hour = local_time.hour;
  parts.tm_min = local_time.minute;
  parts.tm_sec = local_time.second;
  // Lets mktime decide whether daylight saving applies on that date. It also normalises fields
  // instead of refusing them: April 31 becomes May 1.
  parts.tm_isdst = -1;
  time_t seconds = mktime(&parts);
  if (seconds == static_cast<time_t>(-1)) return kDosInvalidParameter;
  struct timespec times[2];
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  // Index 0 is the access time and index 1 the modification time.
  times[1] = times[0];
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int SetReadOnly(const std::string& path, bool read_only) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return DosErrorFromErrno(errno);
  mode_t mode = info.st_mode & 07777;
  mode = read_only ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  // Mode 0644 becomes 0444 and back. When nothing would change, chmod is skipped, so the call
  // succeeds even on a file this process may not change.
  if (mode == (info.st_mode & 07777)) return kDosOk;
  if (::chmod(path.c_str(), mode) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int FreeSpace(const std::string& path, FreeSpaceInfo& info) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return DosErrorFromErrno(errno);
  // The block counts are in fragments, not in f_bsize units, which serve only when no fragment
  // size is given. 1000 available fragments of 4096 bytes make 4,096,000 free bytes.
  uint64_t fragment = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  info.block_size = fragment;
  info.free_bytes = static_cast<uint64_t>(fs.f_bavail) * fragment;
  info.total_bytes = static_cast<uint64_t>(fs.f_blocks) * fragment;
  return kDosOk;
}

int MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int MakeDirectories(const std::string& path) {
  if (IsDirectory(path)) return kDosOk;
  // The search starts at index 1 so that the leading "/" does not yield an empty parent. For
  // "/a/b/c" it creates "/a" and "/a/b"; the last part follows after the loop.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string parent = path.substr(0, slash);
    // EEXIST is tolerated because another process may create the directory between the check and
    // mkdir.
    if (!IsDirectory(parent) && ::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
      return DosErrorFromErrno(errno);
    }
  }
  // With a trailing slash the loop has already created the last directory, so EEXIST counts as
  // success as long as a directory is there.
  if (::mkdir(path.c_str(), 0700) != 0 && !(errno == EEXIST && IsDirectory(path))) {
    return DosErrorFromErrno(errno);
  }
  return kDosOk;
}

int RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int RenameFileDurably(const std::string& from, const std::string& to) {
  if (int error = RenameFile(from, to)) return error;
  const size_t slash = to.rfind('/');
  // The directory to sync is "." for a bare name, "/" for "/x" and "/a" for "/a/x". An error here
  // comes after the rename has taken effect.
  return SyncPath(slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash));
}

int CopyHostFile(const std::string& from, const std::string& to, bool overwrite) {
  struct stat source_info {};
  // Taken before any reading, which could itself move the access time.
  if (::stat(from.c_str(), &source_info) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(source_info.st_mode)) return kDosAccessDenied;
  HostFile source;
  if (int error = source.Open(from, HostFile::Mode::kRead)) return error;
  HostFile target;
  // Returns without the clean-up below, so a target that kCreateNew refused is not removed.
  if (int error = target.Open(
          to, overwrite ? HostFile::Mode::kCreateTruncate : HostFile::Mode::kCreateNew)) {
    return error;
  }
  std::string block(64 * 1024, '\0');
  uint64_t offset = 0;
  int error = kDosOk;
  for (;;) {
    IoResult got = source.ReadAt(offset, block.data(), block.size());
    if (got.error) {
      error = got.error;
      break;
    }
    if (got.count == 0) break;
    IoResult put = target.WriteAt(offset, std::string_view(block.data(), got.count));
    if (put.error || put.count != got.count) {
      error = put.error ? put.error : kDosDiskFull;
      break;
    }
    offset += got.count;
  }
  // A write failure can surface as late as the close, so its result decides whether the copy
  // succeeded. The second Close only matters after an error in the loop.
  if (!error) error = target.Close();
  target.Close();
  if (error) {
    RemoveFile(to);
    return error;
  }
  struct timespec times[2] = {source_info.st_atim, source_info.st_mtim};
  // Best effort: a copy whose times cannot be set still counts as successful. It comes after the
  // last write, which would change the modification time again.
  utimensat(AT_FDCWD, to.c_str(), times, 0);
  return kDosOk;
}

int SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  const int rc = ::fsync(fd);
  const int error = rc == 0 ? 0 : errno;
  ::close(fd);
  return rc == 0 || error == EINVAL ? kDosOk : DosErrorFromErrno(error);
}

int ReadWholeFile(const std::string& path, std::string& text) {
  text.clear();
  HostFile file;
  if (int error = file.Open(path, HostFile::Mode::kRead)) return error;
  std::string block(64 * 1024, '\0');
  uint64_t offset = 0;
  // Reads until an empty block instead of relying on Size(), so a file that grows meanwhile is
  // followed to its end. On an error text keeps what was read so far.
  for (;;) {
    IoResult got = file.ReadAt(offset, block.data(), block.size());
    if (got.error) return got.error;
    if (got.count == 0) return kDosOk;
    text.append(block.data(), got.count);
    offset += got.count;
  }
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory gives the bare name, which stays relative instead of turning into "/name".
  if (path.empty()) return std::string(name);
  if (path.back() != '/') path += '/';
  path.append(name);
  return path;
}

}  // namespace clientdb
