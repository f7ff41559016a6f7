// The import command over a fuzz target's home, and the check that whatever
// it did left client files that pass the data-file check.
#ifndef CLIENTDB_FUZZ_IMPORT_RUN_H_
#define CLIENTDB_FUZZ_IMPORT_RUN_H_

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "shell/command_transfer.h"
#include "store/data_file_check.h"

namespace clientdb::fuzz {

// Runs command on the home with its output thrown away.
inline void RunImportCommand(const std::string& home, const TransferCommand& command) {
  Rig rig(home);
  std::FILE* sink = std::fopen("/dev/null", "w");
  RunTransferCommand(command, rig.drives, rig.clock, sink, sink);
  std::fclose(sink);
}

// Aborts, naming the problems, when the home's client files fail the check.
inline void AbortUnlessClientFilesSound(const std::string& home) {
  Rig rig(home);
  const DataCheckReport report = CheckDataFiles(rig.dos, "C:.\\", 0);
  if (report.ok()) return;
  for (const std::string& problem : report.problems) std::fprintf(stderr, "%s\n", problem.c_str());
  std::abort();  // an import left client files that fail the check
}

}  // namespace clientdb::fuzz

#endif  // CLIENTDB_FUZZ_IMPORT_RUN_H_
