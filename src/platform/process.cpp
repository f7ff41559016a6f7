#include "platform/process.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host_files.h"

namespace clientdb {

int ExecProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> strings;
  strings.reserve(args.size() + 1);
  strings.push_back(path);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  return DosErrorFromErrno(errno);
}

}  // namespace clientdb
