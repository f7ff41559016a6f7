// Ending this program by starting another one in its place, and the steps of
// a hand-over between the programs of the family: prompts on the terminal,
// a program run and waited for, and the program that takes this one's place.
#ifndef CLIENTDB_PLATFORM_PROCESS_H_
#define CLIENTDB_PLATFORM_PROCESS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

// Replaces this process with the program at path (execv), given args as its
// arguments after the program name. Returns only when that fails, with the
// DOS error code (2 not found, 5 denied...). The caller restores the terminal
// first.
int ExecProgram(const std::string& path, const std::vector<std::string>& args);

// A program file of the family found in a directory.
struct ProgramFile {
  std::string path;     // host path of the file
  bool script = false;  // a .BAT file: run through /bin/sh
};

// Looks in the host directory for name + ".COM", then ".EXE", then ".BAT"
// (names matched without regard to case). A .COM or .EXE file must be a
// regular file this process may execute, a .BAT file a regular file it may
// read. The file, its symbolic links followed, must lie inside boundary.
// name must be a plain file name (no "/", "\", ":" or control byte, not
// "." or ".."); anything else finds nothing.
std::optional<ProgramFile> FindProgramFile(const std::string& directory, std::string_view name,
                                           const std::string& boundary);

// The host path of this program's own executable file (empty when unknown).
std::string ExecutablePath();

// path made absolute against the working directory (unchanged when it is
// absolute already), so that it still names the same file after a program
// of the family changed directory.
std::string AbsolutePath(const std::string& path);

// True when path, its symbolic links followed, is boundary or lies inside it.
bool PathIsInside(const std::string& path, const std::string& boundary);

// One step of a hand-over, carried out after this program has restored the
// terminal.
struct HandOverStep {
  enum class Kind {
    kPause,  // prints text and waits for [Enter] on the standard input
    kRun,    // runs the program and waits until it ends
    kStart,  // replaces this program by the program (the last step)
  };
  Kind kind = Kind::kPause;
  std::string text;       // kPause: the prompt
  std::string directory;  // the host directory the program runs in
  std::string program;    // its name without extension, looked up when the step runs
  std::string boundary;   // the directory the program file must lie inside
  std::vector<std::string> args;
};

// Carries out the steps in order. A program is looked up (FindProgramFile)
// when its step comes, so that a prompt before it can ask for a diskette;
// a .BAT program runs through /bin/sh. A kRun program that cannot be found
// or started is said on the standard error and the steps go on, as a DOS
// batch file goes on. Returns only when no kStart step replaced this
// program: 0 when every step was done, else 1 (said on the standard error).
int CarryOutHandOver(const std::vector<HandOverStep>& steps);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_PROCESS_H_
