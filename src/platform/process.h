// Ending this program by starting another one in its place.
#ifndef CLIENTDB_PLATFORM_PROCESS_H_
#define CLIENTDB_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace clientdb {

// Replaces this process with the program at path (execv), given args as its
// arguments after the program name. Returns only when that fails, with the
// DOS error code (2 not found, 5 denied...). The caller restores the terminal
// first.
int ExecProgram(const std::string& path, const std::vector<std::string>& args);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_PROCESS_H_
