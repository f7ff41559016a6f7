/*
 * Checks how programs are found, started and chained, using real child processes and shell scripts
 * in temporary directories. ExecProgram and a successful kStart step replace the calling process,
 * so those cases run in a forked child whose exit status tells the parent what happened.
 * FindProgramFile and PathIsInside are called directly. CarryOutHandOver ties these together: it
 * looks up each step's program within its boundary, then runs or starts it.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

TEST(ProcessTest, ExecReplacesTheProcessWithItsArguments) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The shell takes the second "sh" as its $0 and "7" as $1, so status 7 shows that the
    // arguments arrived in order.
    ExecProgram("/bin/sh", {"-c", "exit $1", "sh", "7"});
    // Reached only when the exec fails. _exit ends the child without running the exit handlers it
    // inherited from the test program.
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcessTest, FailedExecReturnsTheError) {
  EXPECT_EQ(ExecProgram("/nonexistent/program", {}), 2);
  // The file exists but may not be executed, which gives a different number than a missing file.
  EXPECT_EQ(ExecProgram("/etc/passwd", {}), 5);
}

void Executable(const TempDirectory& dir, const std::string& name, const std::string& text) {
  dir.Write(name, text);
  chmod(dir.Path(name).c_str(), 0755);
}

// Each file added must win over those before it: the script alone is found, an .exe without
// execute permission is passed over, the same .exe with it beats the script, and the .com beats
// both.
TEST(ProcessTest, ProgramFilesAreFoundComFirstWithoutRegardToCase) {
  TempDirectory dir;
  dir.Write("prop.bat", "echo\n");
  EXPECT_EQ(FindProgramFile(dir.path(), "PROP", dir.path())->path, dir.Path("prop.bat"));
  EXPECT_TRUE(FindProgramFile(dir.path(), "PROP", dir.path())->script);
  dir.Write("Prop.Exe", "not executable");
  EXPECT_EQ(FindProgramFile(dir.path(), "prop", dir.path())->path, dir.Path("prop.bat"));
  Executable(dir, "Prop.Exe", "#!/bin/sh\n");
  EXPECT_EQ(FindProgramFile(dir.path(), "prop", dir.path())->path, dir.Path("Prop.Exe"));
  Executable(dir, "PROP.COM", "#!/bin/sh\n");
  const std::optional<ProgramFile> com = FindProgramFile(dir.path(), "Prop", dir.path());
  EXPECT_EQ(com->path, dir.Path("PROP.COM"));
  EXPECT_FALSE(com->script);

  // A name must be a bare file name: empty names, dots, directories and drive letters are refused.
  for (const char* name : {"", ".", "..", "../PROP", "SUB\\PROP", "A:PROP"}) {
    EXPECT_FALSE(FindProgramFile(dir.path(), name, dir.path())) << name;
  }
  // Inside the directory but outside the boundary.
  TempDirectory other;
  EXPECT_FALSE(FindProgramFile(dir.path(), "PROP", other.path()));
}

TEST(ProcessTest, PathsInsideTheirBoundaryOnly) {
  TempDirectory dir;
  TempDirectory outside;
  dir.MakeDirectory("SUB");
  std::filesystem::create_symlink(outside.path(), dir.Path("OUT"));
  EXPECT_TRUE(PathIsInside(dir.Path("SUB"), dir.path()));
  EXPECT_TRUE(PathIsInside(dir.path(), dir.path()));
  // The link lies inside, but the place it leads to does not.
  EXPECT_FALSE(PathIsInside(dir.Path("OUT"), dir.path()));
  EXPECT_FALSE(PathIsInside(dir.Path("SUB/../.."), dir.path()));
  // A common beginning of the text is not enough: "/tmp/x-other" starts with "/tmp/x" but is not
  // inside it.
  EXPECT_FALSE(PathIsInside(dir.path() + "-other", dir.path()));
}

// A hand-over: a pause read from the standard input, a script run in its
// directory and waited for, then the program that takes this one's place.
TEST(ProcessTest, AHandOverRunsItsStepsInOrder) {
  TempDirectory dir;
  dir.MakeDirectory("MODULE");
  // The script writes its working directory and its argument count, hence the "0" expected for a
  // step without args.
  dir.Write("MODULE/PROP.BAT", "pwd > ran.txt; echo \"$#\" >> ran.txt\n");
  // Without a "#!" line: an executable text runs through the shell.
  Executable(dir, "MAIN.EXE", "echo \"$1 $2\" > \"$(dirname \"$0\")/main.txt\"\n");
  std::vector<HandOverStep> steps(3);
  steps[0].kind = HandOverStep::Kind::kPause;
  steps[0].text = "Please insert the Proposal Disk in drive A:";
  steps[1].kind = HandOverStep::Kind::kRun;
  steps[1].directory = dir.Path("MODULE");
  steps[1].program = "prop";
  steps[1].boundary = dir.path();
  steps[2].kind = HandOverStep::Kind::kStart;
  steps[2].directory = dir.path();
  steps[2].program = "MAIN";
  steps[2].boundary = dir.path();
  steps[2].args = {"--companion", "FAMILY.STA"};

  int to_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The pause step reads standard input, so the newline written by the parent is what lets it go
    // on.
    dup2(to_child[0], 0);
    close(to_child[1]);
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(98);
    CarryOutHandOver(steps);
    // Reached only if the hand-over returns. The status 0 checked below is therefore that of
    // MAIN.EXE, which took over the process.
    _exit(99);
  }
  close(to_child[0]);
  ASSERT_EQ(write(to_child[1], "\n", 1), 1);
  close(to_child[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string module_dir = std::filesystem::canonical(dir.Path("MODULE")).string();
  EXPECT_EQ(dir.Read("MODULE/ran.txt"), module_dir + "\n0\n");
  EXPECT_EQ(dir.Read("main.txt"), "--companion FAMILY.STA\n");
}

// A module that is missing is said and the steps go on; a missing program
// to start in this one's place ends the hand-over.
TEST(ProcessTest, AMissingProgramIsSaid) {
  TempDirectory dir;
  dir.Write("NEXT.BAT", "echo next > next.txt\n");
  HandOverStep missing;
  missing.kind = HandOverStep::Kind::kRun;
  missing.directory = dir.path();
  missing.program = "NONE";
  missing.boundary = dir.path();
  HandOverStep next = missing;
  next.program = "NEXT";
  // The result is 1 although the second step succeeded: a later success does not hide the missing
  // program.
  EXPECT_EQ(CarryOutHandOver({missing, next}), 1);
  EXPECT_EQ(dir.Read("next.txt"), "next\n");
  missing.kind = HandOverStep::Kind::kStart;
  EXPECT_EQ(CarryOutHandOver({missing}), 1);
  EXPECT_EQ(CarryOutHandOver({}), 0);
}

}  // namespace
}  // namespace clientdb
