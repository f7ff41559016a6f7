// The sample home the benchmarks of whole runs work on: the shipped
// installation and the invented sample clients in a directory, and the
// program loaded over it.
#ifndef CLIENTDB_BENCH_BENCH_SAMPLE_H_
#define CLIENTDB_BENCH_BENCH_SAMPLE_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sample_data.h"
#include "shell/loading.h"
#include "shell/shell.h"
#include "ui/default_tables.h"

namespace clientdb {

// Copies the shipped installation into path and writes clients sample
// clients there; a benchmark cannot go on without them, so a failure ends it.
inline void WriteSampleHome(const std::string& path, int clients) {
  std::filesystem::copy(
      CLIENTDB_SHARE_DIR, path,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  SampleDataCounts counts;
  std::string error;
  if (!WriteSampleData(path, clients, kSampleSeed, counts, error)) {
    std::fprintf(stderr, "sample data: %s\n", error.c_str());
    std::abort();
  }
}

// The program's tables, the master system with MASTER open and the systems
// of CLIENT.SUB, as the loading gives them, over the storage drive C:.
inline void LoadSampleShell(Shell& shell) {
  shell.shared.key_table = DefaultKeyTable();
  shell.shared.color_table = DefaultColorSet(false);
  shell.shared.storage_drive = "C:";
  if (!LoadMasterSystem(shell) || !OpenMaster(shell) || !LoadSubSystems(shell)) std::abort();
}

}  // namespace clientdb

#endif  // CLIENTDB_BENCH_BENCH_SAMPLE_H_
