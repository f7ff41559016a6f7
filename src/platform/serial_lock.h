// The UUCP-style lock of a serial device: a file LCK..name in the lock
// directory holding the process id of its owner, written as ten characters
// right-aligned and a line feed. Programs that share a modem (dialers,
// terminal and fax programs) take it before they open the device and remove
// it when they are done; a lock whose process has ended is stale and removed.
//
// Where the lock directory is missing or not writable by this user, nothing
// is locked and the device is used anyway: the lock keeps programs from
// stepping on each other, it is not a permission.
#ifndef CLIENTDB_PLATFORM_SERIAL_LOCK_H_
#define CLIENTDB_PLATFORM_SERIAL_LOCK_H_

#include <string>

namespace clientdb {

inline constexpr char kSerialLockDirectory[] = "/var/lock";

class SerialLock {
 public:
  SerialLock() = default;
  SerialLock(const SerialLock&) = delete;
  SerialLock& operator=(const SerialLock&) = delete;
  ~SerialLock();

  // The lock file's name for a device: "LCK.." and the device's path below
  // /dev with "/" turned into "_" (/dev/ttyUSB0 gives LCK..ttyUSB0,
  // /dev/pts/3 gives LCK..pts_3); a device elsewhere gives its last name.
  // A symbolic link (/dev/modem) is followed to the device it names.
  static std::string LockFileName(const std::string& device);

  // Takes the lock of device in directory. Returns 0 when it is held now or
  // when the directory cannot hold locks (held() tells which), or 33 (lock
  // violation) when a running process holds it; holder_pid() names it then.
  // A lock already held by this object is released first.
  int Acquire(const std::string& device, const std::string& directory = kSerialLockDirectory);
  // Removes the lock file when this object holds it.
  void Release();

  bool held() const { return !path_.empty(); }
  // The lock file held, or empty.
  const std::string& path() const { return path_; }
  // The process that holds the lock refused by the last Acquire; 0 otherwise.
  int holder_pid() const { return holder_pid_; }

 private:
  std::string path_;
  int holder_pid_ = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_SERIAL_LOCK_H_
