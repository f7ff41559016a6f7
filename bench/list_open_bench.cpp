// The client list of 30,000 clients opened as the program opens it: MASTER
// opened through DataFile and the list drawn (headless), on a files drive
// and on a PostgreSQL drive, in the same run. On the database: a program
// that starts (its connection made, the tables checked, every entry read),
// the same with the copy of the entries in its home (read, then the changes
// since it was taken), the open alone from the copy over a connection made
// beforehand, a whole read again over the connection, and the list taking
// in one change another agent made (the entries written since its last
// read, not all 30,000).
//
// Needs a server: $CLIENTDB_BENCH_PG, a keyword=value connection string
// (tools/pg_test_server.sh start DIR writes one to DIR/conninfo). Without it
// the database benchmarks are skipped with one line saying so.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agency/agency_image.h"
#include "agency/agency_schema.h"
#include "agency/agency_storage.h"
#include "bench_drive.h"
#include "bench_pg.h"
#include "platform/sql_connection.h"
#include "store/key_file.h"
#include "store/key_list.h"

namespace clientdb {
namespace {

constexpr int kDriveD = 3;
constexpr int kListed = 30000;
constexpr int kRecordLength = 838;  // MASTER's record of the shipped screens
const DateTime kNow{2026, 3, 14, 9, 30, 0};

// MASTER.KEY with 30,000 clients (the list reads no record).
DataFileImage ThirtyThousand() {
  KeyHeader header = NewKeyHeader(3.4, kRecordLength, kNow);
  header.entry_count = kListed;
  header.next_record = kListed + 1;
  DataFileImage image{EncodeKeyHeader(header), ""};
  for (int i = 1; i <= kListed; ++i) {
    KeyEntry entry;
    entry.key_text = PaddedKeyText("Client " + std::to_string(100000 + i));
    entry.record_number = i;
    image.key_file += EncodeKeyEntry(entry);
  }
  return image;
}

const DataFileImage& Image() {
  static const DataFileImage* image = new DataFileImage(ThirtyThousand());
  return *image;
}

// The list drawn over an open MASTER, as the client list first shows it.
bool DrawList(BenchDrive& screen, DataFile& master) {
  KeyListState state;
  int result = 0;
  KeyList(screen.ui, master, "Clients Available:", screen.keys, screen.colors, 0, kKeyListDrawOnly,
          result, state);
  return state.row_records[1] == master.RecordNumberAt(1) && master.entry_count() == kListed;
}

// A database of its own on the bench server with MASTER stored in it,
// dropped at the end.
class ListDatabase {
 public:
  ListDatabase() : database_("list") {
    SqlConnection* sql = database_.sql();
    if (sql == nullptr || !EnsureAgencySchema(*sql).ok() ||
        !StoreDataFileImage(*sql, "MASTER", Image()).ok() ||
        !sql->Execute("ANALYZE clientdb.entries").ok()) {
      return;
    }
    conninfo_ = database_.conninfo();
  }
  const std::string& conninfo() const { return conninfo_; }

 private:
  BenchDatabase database_;
  std::string conninfo_;
};

ListDatabase& Database() {
  static ListDatabase database;  // dropped at exit
  return database;
}

// False (the benchmark skipped) without a bench server.
bool HaveServer(benchmark::State& state) {
  if (!Database().conninfo().empty()) return true;
  state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
  return false;
}

// One agent's program with D: in the database.
// copies: where it keeps the copies of the entries ("" none).
struct DatabaseProgram {
  explicit DatabaseProgram(const std::string& conninfo, const std::string& copies = "")
      : settings(Settings(screen.path, conninfo)),
        drives(screen.path, settings),
        dos(drives, screen.clock),
        storage(settings.databases, "bench", screen.clock) {
    dos.set_storage_drives(&storage);
    if (!copies.empty()) storage.set_cache_directory(kDriveD, copies);
  }
  static HostSettings Settings(const std::string& home, const std::string& conninfo) {
    HostSettings settings;
    settings.drives[kDriveD] = DriveSetting{DatabaseDriveDirectory(home, kDriveD), true};
    settings.databases[kDriveD] = conninfo;
    return settings;
  }
  bool Open(DataFile& master) {
    return master.Open(dos, "D:MASTER", DataFile::Access::kExisting, 3.4, kRecordLength) == 0;
  }

  BenchDrive screen;
  HostSettings settings;
  DriveMap drives;
  Dos dos;
  AgencyStorageDrives storage;
};

void BM_ListOpenOnFiles(benchmark::State& state) {
  BenchDrive drive;
  {
    std::FILE* key = std::fopen((drive.path + "/MASTER.KEY").c_str(), "wb");
    std::FILE* data = std::fopen((drive.path + "/MASTER.DTA").c_str(), "wb");
    std::fwrite(Image().key_file.data(), 1, Image().key_file.size(), key);
    std::fclose(key);
    std::fclose(data);
  }
  for (auto _ : state) {
    DataFile master;
    if (master.Open(drive.dos, "C:MASTER", DataFile::Access::kExisting, 3.4, kRecordLength) != 0 ||
        !DrawList(drive, master)) {
      state.SkipWithError("the list could not be opened");
      return;
    }
  }
}
BENCHMARK(BM_ListOpenOnFiles)->Unit(benchmark::kMillisecond);

void BM_ListOpenOnTheDatabaseAtStart(benchmark::State& state) {
  if (!HaveServer(state)) return;
  const std::string& conninfo = Database().conninfo();
  for (auto _ : state) {
    DatabaseProgram program(conninfo);
    DataFile master;
    if (!program.Open(master) || !DrawList(program.screen, master)) {
      state.SkipWithError("the list could not be opened");
      return;
    }
  }
}
BENCHMARK(BM_ListOpenOnTheDatabaseAtStart)->Unit(benchmark::kMillisecond);

// The directory of the copies, kept for the whole run, the copy written once.
const std::string& Copies(const std::string& conninfo) {
  static BenchDrive* home = new BenchDrive();
  static const bool written = [&] {
    DatabaseProgram program(conninfo, home->path);
    DataFile master;
    return program.Open(master);
  }();
  static const std::string none;
  return written ? home->path : none;
}

void BM_ListOpenOnTheDatabaseAtStartFromTheCopy(benchmark::State& state) {
  if (!HaveServer(state)) return;
  const std::string& conninfo = Database().conninfo();
  const std::string& copies = Copies(conninfo);
  for (auto _ : state) {
    DatabaseProgram program(conninfo, copies);
    DataFile master;
    if (copies.empty() || !program.Open(master) || !DrawList(program.screen, master)) {
      state.SkipWithError("the list could not be opened");
      return;
    }
  }
}
BENCHMARK(BM_ListOpenOnTheDatabaseAtStartFromTheCopy)->Unit(benchmark::kMillisecond);

// The open alone: connected beforehand (outside the timing).
void BM_ListOpenOnTheDatabaseFromTheCopyConnected(benchmark::State& state) {
  if (!HaveServer(state)) return;
  const std::string& conninfo = Database().conninfo();
  const std::string& copies = Copies(conninfo);
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<DatabaseProgram>(conninfo, copies);
    const bool connected = program->storage.context(kDriveD)->Ready();
    state.ResumeTiming();
    DataFile master;
    if (copies.empty() || !connected || !program->Open(master) ||
        !DrawList(program->screen, master)) {
      state.SkipWithError("the list could not be opened");
      return;
    }
    state.PauseTiming();
    master.Close();
    program.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListOpenOnTheDatabaseFromTheCopyConnected)->Unit(benchmark::kMillisecond);

void BM_ListReadWholeOnTheDatabase(benchmark::State& state) {
  if (!HaveServer(state)) return;
  const std::string& conninfo = Database().conninfo();
  DatabaseProgram program(conninfo);
  DataFile master;
  if (!program.Open(master)) {
    state.SkipWithError("MASTER could not be opened");
    return;
  }
  for (auto _ : state) {
    if (!master.storage()->Refresh(true) || !DrawList(program.screen, master)) {
      state.SkipWithError("the list could not be read");
      return;
    }
  }
}
BENCHMARK(BM_ListReadWholeOnTheDatabase)->Unit(benchmark::kMillisecond);

// Another agent stamps one client (outside the timing); the list reads what
// changed and is drawn again.
void BM_ListTakesInAnotherAgentsChange(benchmark::State& state) {
  if (!HaveServer(state)) return;
  const std::string& conninfo = Database().conninfo();
  DatabaseProgram program(conninfo);
  SqlError error;
  std::unique_ptr<SqlConnection> other = ConnectSql(conninfo, error);
  DataFile master;
  if (other == nullptr || !program.Open(master)) {
    state.SkipWithError("MASTER could not be opened");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool stamped = other
                             ->Execute(
                                 "UPDATE clientdb.entries SET updated = $1 "
                                 "WHERE record_number = $2",
                                 {SqlParam::Bytes(EncodeStamp(StampFromDateTime(kNow))),
                                  SqlParam::Int(1 + i++ % kListed)})
                             .ok();
    state.ResumeTiming();
    if (!stamped || !master.RefreshHeader() || !DrawList(program.screen, master)) {
      state.SkipWithError("the change could not be taken in");
      return;
    }
  }
}
BENCHMARK(BM_ListTakesInAnotherAgentsChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
