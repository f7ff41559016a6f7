// The benchmarks' PostgreSQL side: a database of their own on the bench
// server ($CLIENTDB_BENCH_PG, a keyword=value connection string; see
// tools/pg_test_server.sh start DIR durable), and a sample home whose client
// files are copied into such a database and loaded by the program twice: on
// the files (C:) and on the database (D:), as clientdb.conf maps a drive.
#ifndef CLIENTDB_BENCH_BENCH_PG_H_
#define CLIENTDB_BENCH_BENCH_PG_H_

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "agency/agency_storage.h"
#include "bench_drive.h"
#include "bench_sample.h"
#include "drive_copy.h"
#include "platform/environment.h"
#include "platform/host_settings.h"
#include "platform/sql_connection.h"
#include "shell/storage_drives.h"

namespace clientdb {

// A database of its own on the bench server, dropped at the end; no
// connection (sql() null) without a server.
class BenchDatabase {
 public:
  explicit BenchDatabase(const std::string& purpose) {
    const char* server = std::getenv("CLIENTDB_BENCH_PG");
    if (server == nullptr || *server == '\0') return;
    SqlError error;
    admin_ = ConnectSql(server, error);
    if (admin_ == nullptr) return;
    name_ = "clientdb_bench_" + purpose + "_" + std::to_string(getpid());
    if (!admin_->Execute("CREATE DATABASE " + name_).ok()) return;
    conninfo_ = std::string(server) + " dbname=" + name_;
    sql_ = ConnectSql(conninfo_, error);
  }
  ~BenchDatabase() {
    sql_.reset();
    if (admin_ != nullptr) admin_->Execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  BenchDatabase(const BenchDatabase&) = delete;
  BenchDatabase& operator=(const BenchDatabase&) = delete;

  SqlConnection* sql() { return sql_.get(); }
  const std::string& conninfo() const { return conninfo_; }

 private:
  std::unique_ptr<SqlConnection> admin_;
  std::unique_ptr<SqlConnection> sql_;
  std::string name_;
  std::string conninfo_;
};

inline constexpr int kBenchDatabaseDrive = 3;  // D:

// A sample home of `clients` clients with its client files copied into
// database, the program loaded on the files (files()) and on the database
// (database(), its storage drive D: in the database, agent "bench"). ready()
// is false without a bench server.
class PgSampleHome {
 public:
  PgSampleHome(BenchDatabase& database, int clients)
      : settings_(Settings(drive_.path, database.conninfo())),
        pg_drives_(drive_.path, settings_),
        files_dos_(drive_.drives, clock_),
        pg_dos_(pg_drives_, clock_),
        files_(drive_.ui, files_dos_),
        database_(drive_.ui, pg_dos_) {
    WriteSampleHome(drive_.path, clients);
    // Copied before the program holds the files' storage lock.
    if (database.sql() == nullptr) {
      LoadSampleShell(files_);
      return;
    }
    std::FILE* quiet = std::fopen("/dev/null", "w");
    std::string error;
    const bool copied = CopyDrive(drive_.path, database.conninfo(), quiet, error);
    std::fclose(quiet);
    if (!copied) {
      std::fprintf(stderr, "copy-drive: %s\n", error.c_str());
      return;
    }
    LoadSampleShell(files_);
    storage_ = AttachStorageDrives(pg_dos_, settings_, TableEnvironment({}));
    database_.shared.key_table = DefaultKeyTable();
    database_.shared.color_table = DefaultColorSet(false);
    database_.shared.storage_drive = "D:";
    if (!LoadMasterSystem(database_) || !OpenMaster(database_) || !LoadSubSystems(database_)) {
      std::abort();
    }
    ready_ = true;
  }
  PgSampleHome(const PgSampleHome&) = delete;
  PgSampleHome& operator=(const PgSampleHome&) = delete;

  bool ready() const { return ready_; }
  BenchDrive& drive() { return drive_; }
  Shell& files() { return files_; }
  Shell& database() { return database_; }

 private:
  static HostSettings Settings(const std::string& home, const std::string& conninfo) {
    HostSettings settings;
    if (conninfo.empty()) return settings;
    settings.drives[kBenchDatabaseDrive] =
        DriveSetting{DatabaseDriveDirectory(home, kBenchDatabaseDrive), true};
    settings.databases[kBenchDatabaseDrive] = conninfo;
    settings.agent = "bench";
    return settings;
  }

  BenchDrive drive_;
  // The day the sample was made for (its stored ages are for that day).
  VirtualClock clock_{kSampleToday};
  HostSettings settings_;
  DriveMap pg_drives_;
  Dos files_dos_;
  Dos pg_dos_;
  std::unique_ptr<AgencyStorageDrives> storage_;
  Shell files_;
  Shell database_;
  bool ready_ = false;
};

}  // namespace clientdb

#endif  // CLIENTDB_BENCH_BENCH_PG_H_
