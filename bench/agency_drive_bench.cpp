// A client's save on a PostgreSQL drive beside the floor of the same work in
// the same run: one INSERT ... ON CONFLICT DO UPDATE of a row of the same
// size through libpq in a transaction of its own. The save is measured as the
// drive's one statement (the record with its change check and the entry's
// stamp) and as the program saves through the store (SaveClient, with and
// without its notes); a new client is the entry and its record taken from
// MASTER's header; an import's clients are saved in a bulk scope on the files
// and on the database. The client list's read of 30,000 entries from the
// tables is measured beside the same read from MASTER.KEY through DataFile.
//
// Needs a server that syncs its commits: $CLIENTDB_BENCH_PG, a keyword=value
// connection string (tools/pg_test_server.sh start DIR durable starts one and
// writes it to DIR/conninfo). Without it the benchmarks are skipped.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agency/agency_drive.h"
#include "agency/agency_image.h"
#include "agency/agency_schema.h"
#include "bench_drive.h"
#include "bench_pg.h"
#include "platform/sql_connection.h"
#include "screens/record_layout.h"
#include "store/client_save.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

constexpr int kRecordLength = 838;  // MASTER's record of the shipped screens
constexpr int kClients = 1000;
const DateTime kNow{2026, 3, 14, 9, 30, 0};

BenchDatabase& Database() {
  static BenchDatabase database("drive");  // dropped at exit
  return database;
}

std::string Record(int i) {
  std::string record(kRecordLength, 'x');
  record.replace(0, std::to_string(i).size(), std::to_string(i));
  return record;
}

// The floor in libpq itself, apart from the program's connection layer so that
// nothing done there moves it: BEGIN, the prepared upsert and COMMIT, each
// sent and waited for as a program without pipelining sends them.
void BM_FloorUpsertOfOneRow(benchmark::State& state) {
  BenchDatabase& database = Database();
  if (database.sql() == nullptr) {
    state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
    return;
  }
  PGconn* conn = PQconnectdb(database.conninfo().c_str());
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  auto ok = [conn](PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    return status == PGRES_COMMAND_OK;
  };
  if (PQstatus(conn) != CONNECTION_OK ||
      !ok(PQexec(conn, "CREATE TABLE IF NOT EXISTS floor (id integer PRIMARY KEY, "
                       "data bytea NOT NULL)")) ||
      !ok(PQprepare(conn, "upsert",
                    "INSERT INTO floor VALUES ($1::integer, $2::bytea) ON CONFLICT (id) "
                    "DO UPDATE SET data = EXCLUDED.data",
                    2, nullptr))) {
    PQfinish(conn);
    state.SkipWithError("the floor table could not be made");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    const std::string id = std::to_string(1 + i++ % kClients);
    const std::string data = Record(i);
    const char* values[] = {id.c_str(), data.data()};
    const int lengths[] = {0, static_cast<int>(data.size())};
    const int formats[] = {0, 1};
    if (!ok(PQexec(conn, "BEGIN")) ||
        !ok(PQexecPrepared(conn, "upsert", 2, values, lengths, formats, 1)) ||
        !ok(PQexec(conn, "COMMIT"))) {
      state.SkipWithError("the upsert failed");
      break;
    }
  }
  PQfinish(conn);
}
BENCHMARK(BM_FloorUpsertOfOneRow)->Unit(benchmark::kMicrosecond);

// MASTER with kClients clients, and the change count of each record.
struct Master {
  AgencyFile file;
  std::vector<int64_t> changes;
};

bool FillMaster(AgencyDrive& drive, Master& master) {
  if (!EnsureAgencySchema(drive.sql()).ok() ||
      !drive.OpenDataFile("MASTER", 3.4, kRecordLength, kNow, master.file).ok()) {
    return false;
  }
  if (master.file.header.entry_count > 0) return false;
  AgencyTransaction fill(drive.sql());
  master.changes.assign(kClients + 1, 0);
  for (int i = 1; i <= kClients; ++i) {
    KeyEntry entry;
    entry.key_text = PaddedKeyText("Client " + std::to_string(i * 7919 % kClients));
    if (!drive.InsertEntry(master.file, entry, Record(i), &master.changes[i]).ok()) return false;
  }
  return fill.Commit().ok();
}

void BM_AgencySaveOfAClient(benchmark::State& state) {
  SqlConnection* sql = Database().sql();
  if (sql == nullptr) {
    state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
    return;
  }
  AgencyDrive drive(*sql, "bench");
  // Filled once: the benchmark runs this function again for its iteration counts.
  static Master master;
  static const bool filled = FillMaster(drive, master);
  if (!filled) {
    state.SkipWithError("MASTER could not be filled");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    const int record = 1 + i++ % kClients;
    if (!drive
             .SaveRecord(master.file, record, Record(i), master.changes[record],
                         StampFromDateTime(kNow), &master.changes[record])
             .ok()) {
      state.SkipWithError("the save failed");
      return;
    }
  }
}
BENCHMARK(BM_AgencySaveOfAClient)->Unit(benchmark::kMicrosecond);

void BM_AgencyNewClient(benchmark::State& state) {
  SqlConnection* sql = Database().sql();
  if (sql == nullptr) {
    state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
    return;
  }
  AgencyDrive drive(*sql, "bench");
  AgencyFile master;
  if (!drive.OpenDataFile("MASTER", 3.4, kRecordLength, kNow, master).ok()) {
    state.SkipWithError("MASTER could not be opened");
    return;
  }
  static int i = 0;  // new names across the runs of this function
  for (auto _ : state) {
    KeyEntry entry;
    entry.key_text = PaddedKeyText("New " + std::to_string(i++));
    if (!drive.InsertEntry(master, entry, Record(i)).ok()) {
      state.SkipWithError("the new client was not stored");
      return;
    }
  }
}
BENCHMARK(BM_AgencyNewClient)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The program's save of a client on a database drive, through the store as
// the record screen saves it: the client was loaded (its record read, so the
// change count it was shown with is known), a field is changed and
// SaveClient writes its entry's stamp and its record with the change check,
// and with range(0) its notes replaced (three lines), in one transaction.
// The sample home's MASTER record is the floor's row size.
constexpr int kSavedClients = 200;

struct LoadedClient {
  int record_number = 0;
  std::string record;
  std::vector<std::string> notes;
};

PgSampleHome& SaveHome() {
  // Destroyed at exit, the home first: its directory and its database go.
  static BenchDatabase database("save");
  static PgSampleHome home(database, kSavedClients);
  return home;
}

void BM_StoreSaveOfAClient(benchmark::State& state) {
  PgSampleHome& home = SaveHome();
  if (!home.ready()) {
    state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
    return;
  }
  Shell& shell = home.database();
  DataFile& master = shell.master;
  std::vector<KeyEntry> entries;
  if (!master.ReadEntries(1, master.entry_count(), entries)) {
    state.SkipWithError("MASTER could not be read");
    return;
  }
  std::vector<LoadedClient> clients;
  for (const KeyEntry& entry : entries) {
    LoadedClient client;
    client.record_number = entry.record_number;
    if (!master.ReadRecord(entry.record_number, client.record)) {
      state.SkipWithError("a client could not be read");
      return;
    }
    client.notes = {"Called about the renewal.", "Wants a quote for the boat.", "Note"};
    clients.push_back(std::move(client));
  }
  const bool with_notes = state.range(0) != 0;
  size_t i = 0;
  for (auto _ : state) {
    LoadedClient& client = clients[i++ % clients.size()];
    SplitRecord(kClientFirstScreen, kClientLastScreen, client.record, shell.tables);
    shell.tables.field_values[4][2] = "Save " + std::to_string(i);
    client.notes.back() = "Note " + std::to_string(i);
    SaveRequest request;
    request.loaded_client = client.record_number;
    request.notes = with_notes ? &client.notes : nullptr;
    int number = 0;
    Status failure;
    if (SaveClient(shell.store_env, master, shell.tables, request, number, &failure) !=
        SaveResult::kSaved) {
      state.SkipWithError(("the save failed: " + failure.message()).c_str());
      return;
    }
  }
}
BENCHMARK(BM_StoreSaveOfAClient)->ArgName("notes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An import's bulk path: new clients saved one by one as an import saves
// them (SaveClient with import, each its own operation) inside one bulk
// writer's scope, on the files (group commit: one sync per group) and on the
// database (each client one transaction, committed durably).
void StoreImportedClients(benchmark::State& state, Shell& shell) {
  static int n = 0;  // new names across the runs
  BulkWrites bulk(shell.master);
  for (auto _ : state) {
    SplitRecord(kClientFirstScreen, kClientLastScreen, std::string(), shell.tables);
    shell.tables.field_values[4][1] = "Imported Client" + std::to_string(n++);
    SaveRequest request;
    request.import = true;
    int number = 0;
    if (SaveClient(shell.store_env, shell.master, shell.tables, request, number) !=
        SaveResult::kSaved) {
      state.SkipWithError("an imported client was not saved");
      break;
    }
  }
  if (!bulk.Finish().ok()) state.SkipWithError("the import's writes were not made durable");
}
// A home of its own: the saves' clients stay the sample's (the imported
// ones, saved with notes, would fill NOTES.DTA's 32,767 records).
PgSampleHome& ImportHome() {
  static BenchDatabase database("import");
  static PgSampleHome home(database, kSavedClients);
  return home;
}
void BM_ImportedClientsOnTheFiles(benchmark::State& state) {
  StoreImportedClients(state, ImportHome().files());
}
void BM_ImportedClientsOnTheDatabase(benchmark::State& state) {
  PgSampleHome& home = ImportHome();
  if (!home.ready()) {
    state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
    return;
  }
  StoreImportedClients(state, home.database());
}
BENCHMARK(BM_ImportedClientsOnTheFiles)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_ImportedClientsOnTheDatabase)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// MASTER with 30,000 clients, as a key file and a record file.
DataFileImage ThirtyThousand() {
  constexpr int kListed = 30000;
  KeyHeader header = NewKeyHeader(3.4, kRecordLength, kNow);
  header.entry_count = kListed;
  header.next_record = kListed + 1;
  std::vector<std::string> names;
  for (int i = 1; i <= kListed; ++i) names.push_back("Client " + std::to_string(100000 + i));
  DataFileImage image{EncodeKeyHeader(header), ""};
  for (int i = 0; i < kListed; ++i) {
    KeyEntry entry;
    entry.key_text = PaddedKeyText(names[i]);
    entry.record_number = i + 1;
    image.key_file += EncodeKeyEntry(entry);
    image.record_file += Record(i + 1);
  }
  return image;
}

// The client list's read of its entries: every entry of 30,000 in key order,
// from MASTER.KEY opened through DataFile ...
void BM_ListEntriesFromTheKeyFile(benchmark::State& state) {
  static const DataFileImage image = ThirtyThousand();
  BenchDrive drive;
  {
    std::FILE* key = std::fopen((drive.path + "/MASTER.KEY").c_str(), "wb");
    std::FILE* data = std::fopen((drive.path + "/MASTER.DTA").c_str(), "wb");
    std::fwrite(image.key_file.data(), 1, image.key_file.size(), key);
    std::fwrite(image.record_file.data(), 1, image.record_file.size(), data);
    std::fclose(key);
    std::fclose(data);
  }
  std::vector<KeyEntry> entries;
  for (auto _ : state) {
    DataFile master;
    if (master.Open(drive.dos, "C:MASTER", DataFile::Access::kReadOnly, 3.4, kRecordLength) != 0 ||
        !master.ReadEntries(1, master.entry_count(), entries) || entries.size() != 30000) {
      state.SkipWithError("MASTER could not be read");
      return;
    }
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_ListEntriesFromTheKeyFile)->Unit(benchmark::kMillisecond);

// ... and from the tables, with this agent's marks.
void BM_ListEntriesFromTheTables(benchmark::State& state) {
  SqlConnection* sql = Database().sql();
  if (sql == nullptr) {
    state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
    return;
  }
  static const bool stored = EnsureAgencySchema(*sql).ok() &&
                             StoreDataFileImage(*sql, "LIST", ThirtyThousand()).ok() &&
                             sql->Execute("ANALYZE clientdb.entries").ok();
  AgencyDrive drive(*sql, "bench");
  AgencyFile list;
  if (!stored || !drive.OpenDataFile("LIST", 3.4, kRecordLength, kNow, list).ok()) {
    state.SkipWithError("the list could not be stored");
    return;
  }
  std::vector<KeyEntry> entries;
  for (auto _ : state) {
    if (!drive.ReadEntries(list, entries).ok() || entries.size() != 30000) {
      state.SkipWithError("the entries could not be read");
      return;
    }
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_ListEntriesFromTheTables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
