#include "platform/process.h"

#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/drives.h"
#include "platform/host_files.h"
#include "platform/terminfo.h"

namespace clientdb {
namespace {

constexpr char kShell[] = "/bin/sh";

std::vector<char*> ArgumentVector(std::vector<std::string>& strings) {
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  return argv;
}

// The command line of a program file: a script runs through the shell.
std::vector<std::string> CommandOf(const ProgramFile& file, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  if (file.script) command.push_back(kShell);
  command.push_back(file.path);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32;
  });
}

std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

std::optional<ProgramFile> FindForStep(const HandOverStep& step) {
  return FindProgramFile(step.directory, step.program, step.boundary);
}

int ReportMissing(const HandOverStep& step) {
  std::fprintf(stderr, "clientdb: %s: the program cannot be found in %s\n", step.program.c_str(),
               step.directory.c_str());
  return 1;
}

void Pause(const std::string& text) {
  std::printf("%s\nPress the [Enter] key to continue.\n", text.c_str());
  std::fflush(stdout);
  int c = 0;
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
}

// Replaces this process by the command; a program file without a format
// the system knows (a script without a "#!" line) runs through the shell,
// as the shells and execvp do. Returns the errno of the failure.
int ExecCommand(std::vector<std::string> command) {
  std::vector<char*> argv = ArgumentVector(command);
  execv(argv[0], argv.data());
  if (errno != ENOEXEC || command[0] == kShell) return errno;
  command.insert(command.begin(), kShell);
  argv = ArgumentVector(command);
  execv(argv[0], argv.data());
  return errno;
}

// Runs the program in its directory and waits for it. False when it could
// not be started.
bool RunAndWait(const ProgramFile& file, const HandOverStep& step) {
  std::vector<std::string> command = CommandOf(file, step.args);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (chdir(step.directory.c_str()) == 0) {
      ExecCommand(command);
    }
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

// The programs of a hand-over start on a clear screen, as they would after
// DOS cleared it: restoring the terminal brings back whatever was on it
// before this program took it.
void ClearTerminal() {
  if (isatty(STDOUT_FILENO) == 0) return;
  const char* term = std::getenv("TERM");
  std::string error;
  if (term == nullptr || !terminfo::Load(term, STDOUT_FILENO, &error)) return;
  const std::optional<std::string> clear = terminfo::String("clear");
  terminfo::Unload();
  if (clear) {
    std::fputs(clear->c_str(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace

int ExecProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> strings;
  strings.reserve(args.size() + 1);
  strings.push_back(path);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv = ArgumentVector(strings);
  execv(path.c_str(), argv.data());
  return DosErrorFromErrno(errno);
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::string AbsolutePath(const std::string& path) {
  if (path.starts_with("/")) return path;
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return path;
  return JoinPath(directory, path);
}

bool PathIsInside(const std::string& path, const std::string& boundary) {
  const std::optional<std::string> real = RealPath(path);
  const std::optional<std::string> root = RealPath(boundary);
  if (!real || !root) return false;
  if (*real == *root) return true;
  const std::string prefix = *root == "/" ? "/" : *root + "/";
  return real->starts_with(prefix);
}

std::optional<ProgramFile> FindProgramFile(const std::string& directory, std::string_view name,
                                           const std::string& boundary) {
  if (!IsPlainName(name)) return std::nullopt;
  std::vector<HostEntry> entries;
  if (ListDirectory(directory, entries) != kDosOk) return std::nullopt;
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
  const std::string upper = UpperAscii(name);
  for (const char* extension : {".COM", ".EXE", ".BAT"}) {
    const bool script = std::string_view(extension) == ".BAT";
    for (const HostEntry& entry : entries) {
      if (UpperAscii(entry.name) != upper + extension) continue;
      const std::string path = JoinPath(directory, entry.name);
      if (!IsRegularFile(path) || !PathIsInside(path, boundary)) continue;
      if (access(path.c_str(), script ? R_OK : X_OK) != 0) continue;
      return ProgramFile{path, script};
    }
  }
  return std::nullopt;
}

int CarryOutHandOver(const std::vector<HandOverStep>& steps) {
  ClearTerminal();
  int status = 0;
  for (const HandOverStep& step : steps) {
    if (step.kind == HandOverStep::Kind::kPause) {
      Pause(step.text);
      continue;
    }
    const std::optional<ProgramFile> file = FindForStep(step);
    if (step.kind == HandOverStep::Kind::kRun) {
      // As a batch file goes on after a command it could not run, the
      // steps after a module go on, so that the main program comes back.
      if (!file) {
        ReportMissing(step);
        status = 1;
      } else if (!RunAndWait(*file, step)) {
        std::fprintf(stderr, "clientdb: %s cannot be started\n", file->path.c_str());
        status = 1;
      }
      continue;
    }
    if (!file) return ReportMissing(step);
    std::vector<std::string> command = CommandOf(*file, step.args);
    std::fflush(stdout);
    std::fflush(stderr);
    if (chdir(step.directory.c_str()) != 0) {
      std::fprintf(stderr, "clientdb: %s: %s\n", step.directory.c_str(),
                   DosErrorMessage(DosErrorFromErrno(errno)).c_str());
      return 1;
    }
    const int error = ExecCommand(command);
    std::fprintf(stderr, "clientdb: %s cannot be started: %s\n", file->path.c_str(),
                 DosErrorMessage(DosErrorFromErrno(error)).c_str());
    return 1;
  }
  return status;
}

}  // namespace clientdb
