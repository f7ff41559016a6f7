// The command-line transfers over 30,000 sample clients, each a whole
// command as a user runs it (start-up, the storage lock, the file):
//   - export --csv and export --xlsx of every client (the xlsx ratio);
//   - import --csv of that CSV (about 12 MB) into a home without clients,
//     beside sqlite3 importing the same CSV in one transaction (WAL,
//     synchronous FULL, an index on the name as the key file is) in the same
//     run; skipped without /usr/bin/sqlite3.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "bench_sample.h"
#include "platform/host_clock.h"
#include "sample_data.h"
#include "shell/command_line.h"
#include "shell/command_transfer.h"

namespace clientdb {
namespace {

constexpr int kClients = 30000;
constexpr char kSqlite[] = "/usr/bin/sqlite3";

namespace fs = std::filesystem;

class SampleHome {
 public:
  SampleHome() : path_(BenchDrive::MakeDirectory()) {
    WriteSampleHome(path_, kClients);
    if (Run(path_, "export", {"--csv", Csv(), "--all"}) != 0) std::abort();
  }
  ~SampleHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string Csv() const { return path_ + "/all.csv"; }

  // Runs a transfer command over home; its exit status.
  static int Run(const std::string& home, const std::string& verb,
                 const std::vector<std::string>& args) {
    std::vector<std::string> words = {verb};
    words.insert(words.end(), args.begin(), args.end());
    const CommandLine line = ParseCommandLine(words);
    if (!line.error.empty()) return 2;
    std::string error;
    const auto command = ParseTransferCommand(line, error);
    if (!command) return 2;
    const fs::path before = fs::current_path();
    fs::current_path(home);
    DriveMap drives(home, HostSettings{});
    SystemClock clock;
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int status = RunTransferCommand(*command, drives, clock, sink, sink);
    std::fclose(sink);
    fs::current_path(before);
    return status;
  }

 private:
  std::string path_;
};

const SampleHome& Home() {
  static const SampleHome home;
  return home;
}

void BM_ExportCsv(benchmark::State& state) {
  const SampleHome& home = Home();
  for (auto _ : state) {
    if (SampleHome::Run(home.path(), "export", {"--csv", home.path() + "/out.csv", "--all"}) != 0) {
      state.SkipWithError("export --csv failed");
    }
  }
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportXlsx(benchmark::State& state) {
  const SampleHome& home = Home();
  for (auto _ : state) {
    if (SampleHome::Run(home.path(), "export", {"--xlsx", home.path() + "/out.xlsx", "--all"}) !=
        0) {
      state.SkipWithError("export --xlsx failed");
    }
  }
}
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

// A home with the installation and no client files.
std::string EmptyHome() {
  const std::string path = BenchDrive::MakeDirectory();
  fs::copy(CLIENTDB_SHARE_DIR, path, fs::copy_options::recursive);
  return path;
}

void BM_ImportCsv(benchmark::State& state) {
  const SampleHome& home = Home();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = EmptyHome();
    state.ResumeTiming();
    if (SampleHome::Run(target, "import", {"--csv", home.Csv()}) != 0) {
      state.SkipWithError("import --csv failed");
    }
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sqlite3ImportSameCsv(benchmark::State& state) {
  if (!fs::exists(kSqlite)) {
    state.SkipWithError("sqlite3 is not installed");
    return;
  }
  const SampleHome& home = Home();
  const std::string header = home.path() + "/header.csv";
  std::system(("head -n 1 '" + home.Csv() + "' > '" + header + "'").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = BenchDrive::MakeDirectory();
    const std::string db = dir + "/clients.db";
    std::system((std::string(kSqlite) + " '" + db + "' '.mode csv' '.import " + header +
                 " clients' 'CREATE INDEX by_name ON clients(Name);'")
                    .c_str());
    state.ResumeTiming();
    const int status = std::system((std::string(kSqlite) + " '" + db +
                                    "' 'PRAGMA journal_mode=WAL;' 'PRAGMA synchronous=FULL;' "
                                    "'BEGIN;' '.mode csv' '.import --skip 1 " +
                                    home.Csv() + " clients' 'COMMIT;' >/dev/null")
                                       .c_str());
    state.PauseTiming();
    if (status != 0) state.SkipWithError("sqlite3 failed");
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Sqlite3ImportSameCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace clientdb
