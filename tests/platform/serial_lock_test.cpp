/*
 * Checks the lock files by which programs agree on who uses a serial device. Acquire writes a file
 * with the process id into the given directory, and Release or the destructor removes it. An
 * existing file counts only while the process it names is running. Acquire returns 0 both when the
 * lock was taken and when the directory cannot hold one, so held() tells these apart.
 */
#include "platform/serial_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

std::string PidText(int pid) {
  char text[16];
  // The id is padded to ten places: 1234 becomes six blanks, the digits and a newline.
  std::snprintf(text, sizeof text, "%10d\n", pid);
  return text;
}

// A process id that belonged to a process that has ended.
int EndedPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  // Collecting the child matters: until then its id still exists as a zombie and would look alive.
  waitpid(child, &status, 0);
  return static_cast<int>(child);
}

TEST(SerialLockTest, LockFileNames) {
  TempDirectory dir;
  dir.Write("ttyFAKE", "");
  std::filesystem::create_symlink(dir.Path("ttyFAKE"), dir.Path("modem"));
  // The "/dev/" is left off, and a further slash becomes "_", since a file name cannot hold one.
  EXPECT_EQ(SerialLock::LockFileName("/dev/ttyS0-not-there"), "LCK..ttyS0-not-there");
  EXPECT_EQ(SerialLock::LockFileName("/dev/pts/nonexistent7"), "LCK..pts_nonexistent7");
  EXPECT_EQ(SerialLock::LockFileName(dir.Path("modem")), "LCK..ttyFAKE");  // link followed
}

TEST(SerialLockTest, HeldWhileOpenWithThePidAndRemovedOnRelease) {
  TempDirectory dir;
  const std::string device = "/dev/ttyClientdbTest0";
  {
    SerialLock lock;
    ASSERT_EQ(lock.Acquire(device, dir.path()), 0);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(lock.path(), dir.Path("LCK..ttyClientdbTest0"));
    EXPECT_EQ(dir.Read("LCK..ttyClientdbTest0"), PidText(getpid()));

    // A second taker in this process is refused: the device is in use.
    SerialLock other;
    // The holder is this very process, yet its own id in the file does not let a second object in.
    EXPECT_EQ(other.Acquire(device, dir.path()), 33);
    EXPECT_FALSE(other.held());
    EXPECT_EQ(other.holder_pid(), getpid());
  }
  EXPECT_FALSE(dir.Exists("LCK..ttyClientdbTest0"));  // the destructor released it
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            0);  // no private file left behind
}

TEST(SerialLockTest, LiveHolderRefusesStaleHolderIsReplaced) {
  TempDirectory dir;
  const std::string device = "/dev/ttyClientdbTest1";
  const std::string name = "LCK..ttyClientdbTest1";

  // The parent is certain to be another process that is running.
  dir.Write(name, PidText(getppid()));  // a running process
  SerialLock lock;
  EXPECT_EQ(lock.Acquire(device, dir.path()), 33);
  EXPECT_EQ(lock.holder_pid(), getppid());
  EXPECT_EQ(dir.Read(name), PidText(getppid()));  // left alone

  // An ended process, an empty file and a text without a number are all treated as stale and
  // replaced.
  const std::string stale[] = {PidText(EndedPid()), "", "garbage\n"};
  for (const std::string& content : stale) {
    dir.Write(name, content);
    ASSERT_EQ(lock.Acquire(device, dir.path()), 0) << content;
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(dir.Read(name), PidText(getpid()));
    // Frees the lock so that the next round starts from an object that holds nothing.
    lock.Release();
  }
}

TEST(SerialLockTest, NoLockWhereTheDirectoryCannotHoldOne) {
  TempDirectory dir;
  SerialLock lock;
  // A missing directory is no error: the port can be used without a lock.
  EXPECT_EQ(lock.Acquire("/dev/ttyClientdbTest2", dir.Path("missing")), 0);
  EXPECT_FALSE(lock.held());
  if (geteuid() != 0) {  // root writes anywhere
    dir.MakeDirectory("locked");
    chmod(dir.Path("locked").c_str(), 0555);
    EXPECT_EQ(lock.Acquire("/dev/ttyClientdbTest2", dir.Path("locked")), 0);
    EXPECT_FALSE(lock.held());
  }
}

}  // namespace
}  // namespace clientdb
