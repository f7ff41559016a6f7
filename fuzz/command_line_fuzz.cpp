// Fuzzed command lines: the input split at NUL bytes into arguments, parsed
// as clientdb parses its argv (getopt_long over the table of commands and
// options), and an export or import line made into its transfer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"
#include "shell/command_transfer.h"

namespace {
constexpr size_t kMaxArguments = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  size_t start = 0;
  while (start <= text.size() && args.size() < kMaxArguments) {
    size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const clientdb::CommandLine line = clientdb::ParseCommandLine(args);
  if (line.error.empty() && (line.command == "export" || line.command == "import")) {
    std::string error;
    clientdb::ParseTransferCommand(line, error);
  }
  return 0;
}
