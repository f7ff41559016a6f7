// The program: command line, home directory, terminal, start-up and the
// selection loop, and the restoring of the terminal on every way out.
#ifndef CLIENTDB_SHELL_PROGRAM_H_
#define CLIENTDB_SHELL_PROGRAM_H_

namespace clientdb {

// Runs clientdb with its command line; returns the process exit status.
int RunProgram(int argc, char** argv);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_PROGRAM_H_
