// The client file store beside SQLite 3 in the same run: 30,000 saves in a
// scattered name order, durable (one sync per save; SQLite WAL with
// synchronous=FULL) and in bulk (synced at the end; SQLite WAL with
// synchronous=OFF), one insert per transaction and a unique index on the
// name in SQLite; a rename against a plain save in a file of 30,000 clients;
// a first-letter jump against SQLite's range query.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "bench_fields.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/key_search.h"
#include "store/store_env.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

// Times the same kind of work on two stores, each wrapped in a class that owns its own temporary
// drive. Both sides take their 30,000 starting names from the same generator, so they insert the
// same scattered sequence. The save and insert benchmarks build a new store in each iteration, and
// the lookup benchmarks fill one before the loop and only read afterwards. Count and soundness
// checks on the client files run with the timer paused.
constexpr double kVersion = 3.4;
constexpr int kClients = 30000;

std::string Letters(int n) {
  std::string text;
  for (int k = 0; k < 4; ++k, n /= 26) text.insert(text.begin(), static_cast<char>('a' + n % 26));
  return text;
}
// Client i of count: names whose key texts come in a scattered order, the
// last names beginning with every letter alike (the store keys a client
// last name first, and SQLite is given the same key texts).
std::string Name(int i, int count) {
  const int scattered = static_cast<int>((static_cast<long long>(i) * 7919) % count);
  return "First" + Letters(i) + " " + static_cast<char>('A' + scattered % 26) +
         Letters(scattered / 26);
}
// The store's key order of a name: last name first.
std::string LastNameFirst(const std::string& name) {
  const size_t blank = name.find(' ');
  return name.substr(blank + 1) + ", " + name.substr(0, blank);
}

// MASTER on a fresh drive, with a client record of about 450 bytes.
class Store {
 public:
  Store() : env_{drive_.dos, drive_.ui, drive_.colors} {
    tables_.screen_count = 5;
    ClientRecordFields(tables_);
    for (int f = 2; f <= 11; ++f) tables_.field_values[4][f] = "Text " + std::to_string(f);
    for (int f = 12; f <= 16; ++f) tables_.field_values[4][f] = std::to_string(f * 100);
    if (!OpenDataFile(env_, "C:", ".", "MASTER", kVersion, 4, 5, tables_, kNotesLinkLength,
                      master_)) {
      std::abort();
    }
  }
  ~Store() { master_.Close(); }

  // With loaded_client 0 the name is saved as a new client; a record number from an existing entry
  // makes the save a rename of that client. The number SaveClient hands back is not passed on.
  bool Save(const std::string& name, int loaded_client = 0) {
    tables_.field_values[4][1] = name;
    SaveRequest request;
    request.loaded_client = loaded_client;
    int client = 0;
    return SaveClient(env_, master_, tables_, request, client) == SaveResult::kSaved;
  }
  // One BulkWrites object spans all the saves, so they are finished together instead of one by
  // one. Save alone, without this object, is the durable form.
  void Fill(int count) {
    BulkWrites bulk(master_);
    for (int i = 0; i < count; ++i) {
      if (!Save(Name(i, count))) std::abort();
    }
    // The fill counts as complete only once Finish succeeds, so its result is checked as strictly
    // as each save.
    if (!bulk.Finish()) std::abort();
  }
  bool Sound() { return CheckDataFiles(drive_.dos, "C:", kVersion).ok(); }
  DataFile& master() { return master_; }

 private:
  // The order of these members matters: env_ is built from parts of drive_, so drive_ must be
  // constructed first and destroyed last.
  BenchDrive drive_;
  StoreEnv env_;
  ScreenTables tables_;
  DataFile master_;
};

// A table of clients keyed by a unique name, each row a 450-byte record.
class Sqlite {
 public:
  explicit Sqlite(const char* synchronous) {
    path_ = drive_.path + "/clients.db";
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) std::abort();
    Exec("PRAGMA journal_mode=WAL");
    Exec(std::string("PRAGMA synchronous=") + synchronous);
    Exec("CREATE TABLE clients (id INTEGER PRIMARY KEY, name TEXT NOT NULL, record BLOB)");
    Exec("CREATE UNIQUE INDEX clients_name ON clients (name)");
    sqlite3_prepare_v2(db_, "INSERT INTO clients (name, record) VALUES (?, ?)", -1, &insert_,
                       nullptr);
    sqlite3_prepare_v2(db_,
                       "SELECT id FROM clients WHERE name >= ? AND name < ? ORDER BY name LIMIT 1",
                       -1, &range_, nullptr);
  }
  ~Sqlite() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(range_);
    sqlite3_finalize(rename_);
    sqlite3_close(db_);
  }
  bool Insert(const std::string& name) {
    sqlite3_bind_text(insert_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert_, 2, record_.data(), static_cast<int>(record_.size()), SQLITE_STATIC);
    const bool done = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    return done;
  }
  bool Rename(int id, const std::string& name) {
    if (rename_ == nullptr) {
      sqlite3_prepare_v2(db_, "UPDATE clients SET name = ? WHERE id = ?", -1, &rename_, nullptr);
    }
    sqlite3_bind_text(rename_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int(rename_, 2, id);
    const bool done = sqlite3_step(rename_) == SQLITE_DONE && sqlite3_changes(db_) == 1;
    sqlite3_reset(rename_);
    return done;
  }
  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  int FirstFrom(const std::string& low, const std::string& high) {
    sqlite3_bind_text(range_, 1, low.data(), static_cast<int>(low.size()), SQLITE_STATIC);
    sqlite3_bind_text(range_, 2, high.data(), static_cast<int>(high.size()), SQLITE_STATIC);
    const int id = sqlite3_step(range_) == SQLITE_ROW ? sqlite3_column_int(range_, 0) : 0;
    sqlite3_reset(range_);
    return id;
  }

 private:
  BenchDrive drive_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* range_ = nullptr;
  sqlite3_stmt* rename_ = nullptr;
  // The same 450 bytes go into every row, close to the size of the client record in Store.
  std::string record_ = std::string(450, 'x');
};

void BM_StoreSavesDurable(benchmark::State& state) {
  for (auto _ : state) {
    // The store is created and destroyed within the iteration while the timer runs, so setup and
    // directory removal are part of the result. The SQLite counterparts are timed the same way.
    Store store;
    for (int i = 0; i < kClients; ++i) {
      if (!store.Save(Name(i, kClients))) state.SkipWithError("save failed");
    }
    state.PauseTiming();
    if (store.master().entry_count() != kClients || !store.Sound()) {
      state.SkipWithError("the data files are not sound");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_StoreSavesDurable)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SqliteInsertsWalFull(benchmark::State& state) {
  for (auto _ : state) {
    Sqlite db("FULL");
    for (int i = 0; i < kClients; ++i) {
      if (!db.Insert(Name(i, kClients))) state.SkipWithError("insert failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_SqliteInsertsWalFull)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StoreSavesBulk(benchmark::State& state) {
  for (auto _ : state) {
    Store store;
    store.Fill(kClients);
    state.PauseTiming();
    if (store.master().entry_count() != kClients || !store.Sound()) {
      state.SkipWithError("the data files are not sound");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_StoreSavesBulk)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SqliteInsertsWalOff(benchmark::State& state) {
  for (auto _ : state) {
    Sqlite db("OFF");
    for (int i = 0; i < kClients; ++i) {
      if (!db.Insert(Name(i, kClients))) state.SkipWithError("insert failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_SqliteInsertsWalOff)->Iterations(3)->Unit(benchmark::kMillisecond);

// The name of the i-th client added to a filled file (none of them there yet).
std::string AddedName(int i) { return "Added" + Letters(i) + " Client" + Letters(i * 13); }

// count new clients saved into a filled store, timed.
void SaveAdded(Store& store, int count, benchmark::State& state) {
  for (int i = 0; i < count; ++i) {
    if (!store.Save(AddedName(i))) state.SkipWithError("save failed");
  }
}

// 1,000 durable saves into a file of 30,000 clients: new clients, and
// renames of existing ones (each entry moves to its new place).
void BM_PlainSavesIn30000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.Fill(kClients);
    state.ResumeTiming();
    SaveAdded(store, 1000, state);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainSavesIn30000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RenamesIn30000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.Fill(kClients);
    // The entries are read once before the renames. Clients are then addressed by record number,
    // because their positions in the key order shift as names change.
    std::vector<KeyEntry> entries;
    store.master().ReadEntries(1, kClients, entries);
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      // Scattered clients, each given a name that sorts elsewhere.
      const KeyEntry& entry = entries[static_cast<size_t>(i) * 29 % entries.size()];
      // The index i * 29 ends at 28,971, below 30,000, so it never wraps and no client is renamed
      // twice.
      if (!store.Save("Renamed" + Letters(i) + " Client" + Letters(i * 13), entry.record_number)) {
        state.SkipWithError("rename failed");
      }
    }
    state.PauseTiming();
    // A rename must replace an entry and not add one, so the count has to remain at 30,000.
    if (store.master().entry_count() != kClients || !store.Sound()) {
      state.SkipWithError("the data files are not sound");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RenamesIn30000)->Iterations(1)->Unit(benchmark::kMillisecond);

// SQLite beside them: 1,000 new clients, and 1,000 renames (UPDATE of the
// indexed name), each its own transaction, in a table of 30,000 (WAL,
// synchronous=FULL).
void SqliteFilled(Sqlite& db) {
  db.Exec("BEGIN");
  for (int i = 0; i < kClients; ++i) db.Insert(LastNameFirst(Name(i, kClients)));
  db.Exec("COMMIT");
}

void BM_SqliteInsertsIn30000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Sqlite db("FULL");
    SqliteFilled(db);
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      if (!db.Insert(LastNameFirst(AddedName(i)))) {
        state.SkipWithError("insert failed");
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SqliteInsertsIn30000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SqliteRenamesIn30000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Sqlite db("FULL");
    SqliteFilled(db);
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      const int id = 1 + i * 29 % kClients;
      if (!db.Rename(id, LastNameFirst("Renamed" + Letters(i) + " Client" + Letters(i * 13)))) {
        state.SkipWithError("rename failed");
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SqliteRenamesIn30000)->Iterations(1)->Unit(benchmark::kMillisecond);

// How the cost of a save grows with the file: 500 durable saves (and 2,000
// bulk saves) of new clients into a file of n clients.
void BM_StoreDurableSavesIntoN(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.Fill(n);
    state.ResumeTiming();
    SaveAdded(store, 500, state);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_StoreDurableSavesIntoN)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_StoreBulkSavesIntoN(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Store store;
    store.Fill(n);
    state.ResumeTiming();
    BulkWrites bulk(store.master());
    SaveAdded(store, 2000, state);
    if (!bulk.Finish()) state.SkipWithError("sync failed");
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_StoreBulkSavesIntoN)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The first client under each letter in turn, from the top of the list.
void BM_StoreFirstLetterJump(benchmark::State& state) {
  Store store;
  // Filling happens before the loop, so only the searches are timed.
  store.Fill(kClients);
  int letter = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        FindFirstLetterEntry(store.master(), static_cast<char>('A' + letter), 1));
    letter = (letter + 1) % 26;
  }
}
BENCHMARK(BM_StoreFirstLetterJump)->Unit(benchmark::kMicrosecond);

void BM_SqliteRangeQuery(benchmark::State& state) {
  Sqlite db("OFF");
  db.Exec("BEGIN");
  for (int i = 0; i < kClients; ++i) db.Insert(LastNameFirst(Name(i, kClients)));
  db.Exec("COMMIT");
  int letter = 0;
  for (auto _ : state) {
    const std::string low(1, static_cast<char>('A' + letter));
    const std::string high(1, static_cast<char>('A' + letter + 1));
    benchmark::DoNotOptimize(db.FirstFrom(low, high));
    letter = (letter + 1) % 26;
  }
}
BENCHMARK(BM_SqliteRangeQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clientdb
