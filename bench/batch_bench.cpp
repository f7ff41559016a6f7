// The batch functions over 30,000 sample clients of the shipped installation,
// all marked: building and sorting SORT.$$$ on three priorities (name, city,
// date of birth) beside sort(1) sorting the same keys as text lines in the
// same run, a list print of all of them to the disk file, and deleting 1,000
// marked clients beside SQLite deleting the same 1,000 clients with their
// notes, policies and cars from related tables in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "bench_sample.h"
#include "output/output_port.h"
#include "printing/print_run.h"
#include "printing/sort_build.h"
#include "printing/sort_file.h"
#include "printing/sort_keys.h"
#include "sample_data.h"
#include "screens/data_mode.h"
#include "screens/field_editor.h"
#include "search/matching.h"
#include "search/search_run.h"
#include "shell/loading.h"
#include "shell/search_command.h"
#include "shell/shell.h"
#include "store/batch_marks.h"
#include "store/data_file_check.h"
#include "store/notes_file.h"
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
  explicit PristineSampleHome(int clients) : path_(BenchDrive::MakeDirectory()) {
    WriteSampleHome(path_, clients);
  }
  ~PristineSampleHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The pristine home of n sample clients (30,000 unless given).
const std::string& PristineHome(int clients = kClients) {
  static std::map<int, std::unique_ptr<PristineSampleHome>> homes;
  std::unique_ptr<PristineSampleHome>& home = homes[clients];
  if (home == nullptr) home = std::make_unique<PristineSampleHome>(clients);
  return home->path();
}

// A shell over a copy of the sample home with every client and record marked.
class SampleShell {
 public:
  explicit SampleShell(int clients = kClients) : shell_(drive_.ui, drive_.dos) {
    for (const auto& entry : fs::directory_iterator(PristineHome(clients))) {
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
  const DateKeyRule rule(sample.dos().clock().Now().year, BirthDateFields(shell.tables, 0),
                         AgeRule{sample.dos().clock().Now()});
  SortSource source{.dos = sample.dos(), .master = shell.master, .date_rule = rule};
  source.master_screens = {4, 5};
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

// A print run of the sample's shell as [F4] starts it, with the four ports;
// the keys pushed before each run answer its questions.
struct PrintRig {
  explicit PrintRig(SampleShell& sample)
      : shell(sample.shell()),
        edit(shell.ui, shell.keys(), shell.colors(), shell.dos.clock().Now().year),
        devices{sample.dos().drives()},
        modes(MakeDataModeContext(shell)),
        context{edit,          shell.store_env, shell.messages,    devices,
                shell.shared,  shell.master,    shell.tables,      shell.options.sort,
                modes.db_mode, modes.systems,   modes.arrows_text, {}} {
    shell.shared.port_devices = {"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"};
  }
  Shell& shell;
  FieldEditContext edit;
  const PrintDevices devices;
  const DataModeContext modes;
  PrintRunContext context;
};

// A list print of all of them, sorted by name, to the disk file OUTPUT.FIL
// (the client list document of the shipped installation).
void BM_ListPrintToTheDiskFile(benchmark::State& state) {
  SampleShell sample;
  PrintRig rig(sample);
  for (auto _ : state) {
    // Client data; Client Name; Disk File, 66 lines; the client list.
    if (!sample.drive().terminal.PushKeys(
            "{Enter}{Space}{Enter}{Down}{Down}{Down}{Enter}{Enter}{Down}{Enter}{Enter}")) {
      state.SkipWithError("bad keys");
    }
    const PrintRunResult result = PrintRun(rig.context, false);
    if (result.items != kClients) state.SkipWithError("not every client was printed");
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_ListPrintToTheDiskFile)->Unit(benchmark::kMillisecond);

// A merge print of the birthday letter to all of them on name, city and
// date of birth, to the disk file, merged on the run's own thread only:
// the merge engine's own cost per letter.
void BM_MergePrintOneThread(benchmark::State& state) {
  SampleShell sample;
  PrintRig rig(sample);
  rig.context.spare_threads = 0;
  for (auto _ : state) {
    // Client data; name, city, date of birth; Disk File, 66 lines; the
    // birthday greeting.
    if (!sample.drive().terminal.PushKeys("{Enter}{Space}{Down}{Down}{Space}{Down}{Down}{Down}"
                                          "{Space}{Enter}{Down}{Down}{Down}{Enter}{Enter}{Enter}"
                                          "{Enter}")) {
      state.SkipWithError("bad keys");
    }
    if (PrintRun(rig.context, true).items != kClients)
      state.SkipWithError("not every client was printed");
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_MergePrintOneThread)->Unit(benchmark::kMillisecond);

// 1,000 of the clients marked, spread over the list, deleted as [F3] does.
void BM_DeleteMarkedClients(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SampleShell sample;
    Shell& shell = sample.shell();
    (void)ChangeAllMarks(sample.dos(), shell.master, MarkChange::kClear);
    for (int i = 0; i < kDeletions; ++i)
      (void)shell.master.WriteBatchFlag(1 + i * (kClients / kDeletions), 1);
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

// ---- How the costs grow with the number of clients: the same operations
// on 1,000, 3,000, 10,000 and 30,000 sample clients, per client.

void Scales(benchmark::internal::Benchmark* bench) {
  for (int n : {1000, 3000, 10000, 30000}) bench->Arg(n);
  bench->Unit(benchmark::kMillisecond);
}

// Every 30th client (n / 30 of them) deleted through the batch deletion.
void BM_ScaleDeleteMarked(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int deleted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SampleShell sample(n);
    Shell& shell = sample.shell();
    (void)ChangeAllMarks(sample.dos(), shell.master, MarkChange::kClear);
    for (int i = 1; i <= n; i += 30) (void)shell.master.WriteBatchFlag(i, 1);
    state.ResumeTiming();
    if (!DeleteMarkedClients(shell.store_env, shell.master, 3.4, deleted)) {
      state.SkipWithError("DeleteMarkedClients failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * deleted);
}
BENCHMARK(BM_ScaleDeleteMarked)->Apply(Scales)->Iterations(2)->UseRealTime();

// A key word found nowhere: every field and notes line of every client.
void BM_ScaleKeyWordSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SampleShell sample(n);
  Shell& shell = sample.shell();
  (void)ChangeAllMarks(sample.dos(), shell.master, MarkChange::kClear);
  ConditionList list;
  list.conditions = {Condition{0, 0, 1, kConditionKeyWord, "Zanzibar"}};
  list.group_count = 1;
  const ScreenSets sets = MasterScreenSets(0);
  const DateWindow window = ShippedDateWindow(sample.dos().clock().Now().year, 0);
  const SearchPass pass{sample.drive().ui,
                        sample.drive().colors,
                        shell.messages,
                        sample.dos(),
                        shell.tables,
                        shell.master,
                        nullptr,
                        sets,
                        0,
                        list,
                        kQualifyEvery,
                        window,
                        kSearchRefreshMs,
                        AgeRule{sample.dos().clock().Now()}};
  for (auto _ : state) {
    if (SearchClients(pass).read != n) state.SkipWithError("not every client was read");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScaleKeyWordSearch)->Apply(Scales);

// The list print of all clients on name, city and date of birth.
void BM_ScaleListPrint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SampleShell sample(n);
  PrintRig rig(sample);
  for (auto _ : state) {
    // Client data; name, city, date of birth; Disk File, 66 lines; the client list.
    if (!sample.drive().terminal.PushKeys("{Enter}{Space}{Down}{Down}{Space}{Down}{Down}{Down}"
                                          "{Space}{Enter}{Down}{Down}{Down}{Enter}{Enter}{Down}"
                                          "{Enter}{Enter}")) {
      state.SkipWithError("bad keys");
    }
    if (PrintRun(rig.context, false).items != n)
      state.SkipWithError("not every client was printed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScaleListPrint)->Apply(Scales);

// import --csv of the n clients (exported by the program) into an empty
// home, the whole command.
void BM_ScaleImportCommand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string program = std::string(CLIENTDB_BIN_DIR) + "/clientdb";
  const std::string csv = PristineHome(n) + "/../clients-" + std::to_string(n) + ".csv";
  if (std::system(("'" + program + "' --home '" + PristineHome(n) + "' export --csv '" + csv +
                   "' --all >/dev/null")
                      .c_str()) != 0) {
    state.SkipWithError("export failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    BenchDrive empty;
    fs::copy(CLIENTDB_SHARE_DIR, empty.path, fs::copy_options::recursive);
    const std::string command =
        "'" + program + "' --home '" + empty.path + "' import --csv '" + csv + "' >/dev/null";
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("import failed");
  }
  fs::remove(csv);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScaleImportCommand)->Apply(Scales)->Iterations(3)->UseRealTime();

// The sample clients as SQLite tables: clients (the MASTER record, a unique
// index on the key text), notes lines, policies and cars (their records),
// each related table indexed on its client. WAL with synchronous=FULL: the
// deletion is durable when it returns, as the store's is.
class SqliteClients {
 public:
  SqliteClients(SampleShell& sample, const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::abort();
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    Exec("CREATE TABLE clients (id INTEGER PRIMARY KEY, name TEXT NOT NULL, record BLOB)");
    Exec("CREATE UNIQUE INDEX clients_name ON clients (name)");
    for (const char* table : {"notes", "policies", "cars"}) {
      Exec(std::string("CREATE TABLE ") + table +
           " (id INTEGER PRIMARY KEY, client INTEGER NOT NULL, data BLOB)");
      Exec(std::string("CREATE INDEX ") + table + "_client ON " + table + " (client)");
    }
    Exec("BEGIN");
    DataFile& master = sample.shell().master;
    std::vector<KeyEntry> entries;
    master.ReadEntries(1, master.entry_count(), entries);
    std::string record;
    std::vector<std::string> lines;
    for (const KeyEntry& entry : entries) {
      master.ReadRecord(entry.record_number, record);
      Insert("INSERT INTO clients (id, name, record) VALUES (?, ?, ?)", entry.record_number,
             &entry.key_text, record);
      if (GetNotesLink(record) != 0) {
        ReadNotes(sample.dos(), master.location(), GetNotesLink(record), kMaxNoteLines, lines);
        for (const std::string& line : lines) {
          Insert("INSERT INTO notes (client, data) VALUES (?, ?)", entry.record_number, nullptr,
                 line);
        }
      }
    }
    for (const char* name : {"POLICY", "AUTO"}) {
      DataFile file;
      if (file.Open(sample.dos(), std::string("C:.\\") + name, DataFile::Access::kExisting, 3.4,
                    0) != kDosOk) {
        std::abort();
      }
      file.ReadEntries(1, file.entry_count(), entries);
      for (const KeyEntry& entry : entries) {
        file.ReadRecord(entry.record_number, record);
        Insert(std::string("INSERT INTO ") + (name[0] == 'P' ? "policies" : "cars") +
                   " (client, data) VALUES (?, ?)",
               KeyClientNumber(entry.key_text), nullptr, record);
      }
    }
    Exec("COMMIT");
  }
  ~SqliteClients() { sqlite3_close(db_); }

  // Deletes the clients with their notes, policies and cars, in one
  // transaction.
  bool Delete(const std::vector<int>& clients) {
    Exec("BEGIN");
    bool ok = true;
    for (const char* sql :
         {"DELETE FROM notes WHERE client = ?", "DELETE FROM policies WHERE client = ?",
          "DELETE FROM cars WHERE client = ?", "DELETE FROM clients WHERE id = ?"}) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
      for (const int client : clients) {
        sqlite3_bind_int(statement, 1, client);
        ok = sqlite3_step(statement) == SQLITE_DONE && ok;
        sqlite3_reset(statement);
      }
      sqlite3_finalize(statement);
    }
    Exec("COMMIT");
    return ok;
  }
  int Count(const char* table) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &statement,
                       nullptr);
    const int n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return n;
  }

 private:
  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  // An insert of (integer, text, blob), or of (integer, blob) without text.
  void Insert(const std::string& sql, int number, const std::string* text,
              const std::string& blob) {
    sqlite3_stmt* statement = nullptr;
    auto& cached = statements_[sql];
    if (cached == nullptr) sqlite3_prepare_v2(db_, sql.c_str(), -1, &cached, nullptr);
    statement = cached;
    sqlite3_bind_int(statement, 1, number);
    if (text != nullptr) {
      sqlite3_bind_text(statement, 2, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
      sqlite3_bind_blob(statement, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_blob(statement, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    }
    if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
    sqlite3_reset(statement);
  }

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;

 public:
  void FinalizeStatements() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    statements_.clear();
  }
};

// The same 1,000 clients as BM_DeleteMarkedClients (every 30th entry in key
// order) deleted from SQLite.
void BM_SqliteDeleteClients(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SampleShell sample;
    std::vector<int> clients;
    for (int i = 0; i < kDeletions; ++i) {
      KeyEntry entry;
      sample.shell().master.ReadEntry(1 + i * (kClients / kDeletions), entry);
      clients.push_back(entry.record_number);
    }
    SqliteClients db(sample, sample.Path("clients.db"));
    db.FinalizeStatements();
    const int before = db.Count("clients");
    state.ResumeTiming();
    if (!db.Delete(clients)) state.SkipWithError("delete failed");
    state.PauseTiming();
    if (db.Count("clients") != before - kDeletions) state.SkipWithError("not every client went");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDeletions);
}
BENCHMARK(BM_SqliteDeleteClients)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
