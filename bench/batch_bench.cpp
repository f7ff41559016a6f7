// The batch functions over 30,000 sample clients of the shipped installation,
// all marked: building and sorting SORT.$$$ on three priorities (name, city,
// date of birth) beside sort(1) sorting the same keys as text lines in the
// same run, a list print of all of them to the disk file, and deleting 1,000
// marked clients.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_drive.h"
#include "output/output_port.h"
#include "sample_data.h"
#include "screens/field_editor.h"
#include "search/print_run.h"
#include "search/sort_build.h"
#include "search/sort_file.h"
#include "search/sort_keys.h"
#include "shell/loading.h"
#include "shell/search_command.h"
#include "shell/shell.h"
#include "store/batch_marks.h"
#include "store/data_file_check.h"
#include "ui/default_tables.h"

namespace clientdb {
namespace {

constexpr int kClients = 30000;
constexpr int kDeletions = 1000;

namespace fs = std::filesystem;

// A home with the installation and the sample clients, written once and
// removed at the end; each benchmark works on a copy.
class PristineSampleHome {
 public:
  PristineSampleHome() : path_(BenchDrive::MakeDirectory()) {
    fs::copy(CLIENTDB_SHARE_DIR, path_, fs::copy_options::recursive);
    SampleDataCounts counts;
    std::string error;
    if (!WriteSampleData(path_, kClients, kSampleSeed, counts, error)) {
      std::fprintf(stderr, "sample data: %s\n", error.c_str());
      std::abort();
    }
  }
  ~PristineSampleHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& PristineHome() {
  static const PristineSampleHome home;
  return home.path();
}

// A shell over a copy of the sample home with every client and record marked.
class SampleShell {
 public:
  SampleShell() : shell_(drive_.ui, drive_.dos) {
    for (const auto& entry : fs::directory_iterator(PristineHome())) {
      fs::copy_file(entry.path(), fs::path(drive_.path) / entry.path().filename());
    }
    shell_.shared.key_table = DefaultKeyTable();
    shell_.shared.color_table = DefaultColorSet(false);
    shell_.shared.storage_drive = "C:";
    if (!LoadMasterSystem(shell_) || !OpenMaster(shell_) || !LoadSubSystems(shell_) ||
        !ChangeAllMarks(drive_.dos, shell_.master, MarkChange::kInvert)) {
      std::fprintf(stderr, "the sample home cannot be opened and marked\n");
      std::abort();
    }
  }

  Shell& shell() { return shell_; }
  Dos& dos() { return drive_.dos; }
  BenchDrive& drive() { return drive_; }
  std::string Path(const std::string& name) const { return drive_.path + "/" + name; }

 private:
  BenchDrive drive_;
  Shell shell_;
};

SortKeys ThreePriorities(const ScreenTables& tables) {
  return MakeSortKeys({{4, 1}, {4, 22}, {4, 4}}, tables);  // name, city, date of birth
}

void BuildAndSort(SampleShell& sample, benchmark::State& state) {
  Shell& shell = sample.shell();
  SortSource source{sample.dos(), shell.master};
  source.master_screens = {4, 5};
  source.date_rule = DateKeyRule{2026, BirthDateFields(shell.tables, 0)};
  const SortKeys keys = ThreePriorities(shell.tables);
  int count = 0;
  bool sorted = false;
  if (WriteSortFile(source, keys, shell.tables, "C:.\\SORT.$$$", count, sorted) !=
          SortBuildResult::kBuilt ||
      count != kClients || (!sorted && !SortWorkFile(sample.dos(), "C:.\\SORT.$$$"))) {
    state.SkipWithError("the work file was not built");
  }
}

void BM_BuildAndSortWorkFile(benchmark::State& state) {
  SampleShell sample;
  for (auto _ : state) BuildAndSort(sample, state);
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_BuildAndSortWorkFile)->Unit(benchmark::kMillisecond);

// sort(1) over the same keys, one text line each (NUL bytes as blanks).
void BM_SortCommandOnTheSameKeys(benchmark::State& state) {
  SampleShell sample;
  BuildAndSort(sample, state);
  std::ifstream in(sample.Path("SORT.$$$"), std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(in), {});
  int count = 0;
  int length = 0;
  ReadSortHeader(file, count, length);
  const size_t key_length = static_cast<size_t>(length - 2);
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    std::string key = file.substr(static_cast<size_t>(i * length), key_length);
    for (char& c : key) c = (c == '\0' || c == '\n') ? ' ' : c;
    lines += key + "\n";
  }
  std::ofstream(sample.Path("KEYS.TXT"), std::ios::binary) << lines;
  const std::string command =
      "LC_ALL=C sort -o '" + sample.Path("SORTED.TXT") + "' '" + sample.Path("KEYS.TXT") + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortCommandOnTheSameKeys)->Unit(benchmark::kMillisecond);

// A list print of all of them, sorted by name, to the disk file OUTPUT.FIL
// (the client list document of the shipped installation).
void BM_ListPrintToTheDiskFile(benchmark::State& state) {
  SampleShell sample;
  Shell& shell = sample.shell();
  FieldEditContext edit(shell.ui, shell.keys(), shell.colors());
  const PrintDevices devices{sample.dos().drives()};
  const DataModeContext modes = MakeDataModeContext(shell);
  shell.shared.port_devices = {"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"};
  PrintRunContext context{edit,          shell.store_env, shell.messages,    devices,
                          shell.shared,  shell.master,    shell.tables,      shell.options.sort,
                          modes.db_mode, modes.systems,   modes.arrows_text, {}};
  for (auto _ : state) {
    // Client data; Client Name; Disk File, 66 lines; the client list.
    if (!sample.drive().terminal.PushKeys(
            "{Enter}{Space}{Enter}{Down}{Down}{Down}{Enter}{Enter}{Down}{Enter}{Enter}")) {
      state.SkipWithError("bad keys");
    }
    const PrintRunResult result = PrintRun(context, false);
    if (result.items != kClients) state.SkipWithError("not every client was printed");
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_ListPrintToTheDiskFile)->Unit(benchmark::kMillisecond);

// 1,000 of the clients marked, spread over the list, deleted as [F3] does.
void BM_DeleteMarkedClients(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SampleShell sample;
    Shell& shell = sample.shell();
    ChangeAllMarks(sample.dos(), shell.master, MarkChange::kClear);
    for (int i = 0; i < kDeletions; ++i)
      shell.master.WriteBatchFlag(1 + i * (kClients / kDeletions), 1);
    state.ResumeTiming();
    int deleted = 0;
    if (!DeleteMarkedClients(shell.store_env, shell.master, 3.4, deleted) ||
        deleted != kDeletions) {
      state.SkipWithError("DeleteMarkedClients failed");
    }
    state.PauseTiming();
    if (!CheckDataFiles(sample.dos(), "C:.\\", 3.4).ok()) state.SkipWithError("files not sound");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDeletions);
}
BENCHMARK(BM_DeleteMarkedClients)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
