#include "platform/serial_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/host_files.h"

namespace clientdb {
namespace {

bool ProcessAlive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The process id in a lock file: ASCII digits (the usual form) or, in a
// file of exactly four bytes that are not digits, a binary int. 0 when the
// file cannot be read or holds neither.
int LockHolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char bytes[32] = {};
  ssize_t got = ::read(fd, bytes, sizeof bytes - 1);
  ::close(fd);
  if (got <= 0) return 0;
  std::string_view text(bytes, static_cast<size_t>(got));
  size_t i = text.find_first_not_of(" \t");
  if (i != std::string_view::npos && text[i] >= '0' && text[i] <= '9') {
    long pid = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && pid < 100000000; ++i) {
      pid = pid * 10 + (text[i] - '0');
    }
    return static_cast<int>(pid);
  }
  if (got == 4) {
    int pid = 0;
    std::memcpy(&pid, bytes, sizeof pid);
    return pid > 0 ? pid : 0;
  }
  return 0;
}

// Writes the whole of text to a new file; false (and no file) on failure.
bool WriteNewFile(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

SerialLock::~SerialLock() { Release(); }

std::string SerialLock::LockFileName(const std::string& device) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(device, error);
  std::string path = error ? device : real.string();
  std::string name;
  if (path.rfind("/dev/", 0) == 0) {
    name = path.substr(5);
    for (char& c : name) {
      if (c == '/') c = '_';
    }
  } else {
    name = std::filesystem::path(path).filename().string();
  }
  return "LCK.." + name;
}

int SerialLock::Acquire(const std::string& device, const std::string& directory) {
  Release();
  holder_pid_ = 0;
  const std::string lock = directory + "/" + LockFileName(device);
  const std::string own = directory + "/LTMP." + std::to_string(getpid());
  char content[16];
  std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(getpid()));

  // The lock appears with its content complete: written under a private
  // name first, then linked to the lock name, which fails if it exists.
  ::unlink(own.c_str());
  if (!WriteNewFile(own, content)) return 0;  // the directory cannot hold locks
  int result = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::link(own.c_str(), lock.c_str()) == 0) {
      path_ = lock;
      break;
    }
    if (errno != EEXIST) break;  // no links here: go without a lock
    const int holder = LockHolder(lock);
    if (ProcessAlive(holder)) {
      holder_pid_ = holder;
      result = kDosLockViolation;
      break;
    }
    ::unlink(lock.c_str());  // stale: its process has ended
  }
  ::unlink(own.c_str());
  return result;
}

void SerialLock::Release() {
  if (path_.empty()) return;
  if (LockHolder(path_) == static_cast<int>(getpid())) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace clientdb
