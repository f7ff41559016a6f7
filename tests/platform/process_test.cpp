#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clientdb {
namespace {

TEST(ProcessTest, ExecReplacesTheProcessWithItsArguments) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ExecProgram("/bin/sh", {"-c", "exit $1", "sh", "7"});
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcessTest, FailedExecReturnsTheError) {
  EXPECT_EQ(ExecProgram("/nonexistent/program", {}), 2);
  EXPECT_EQ(ExecProgram("/etc/passwd", {}), 5);
}

}  // namespace
}  // namespace clientdb
