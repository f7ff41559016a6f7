// A database of its own on the test server for each test that needs
// PostgreSQL (label postgres). The server is $CLIENTDB_TEST_PG (a
// keyword=value connection string), else the one that the postgres.start
// fixture wrote to $CLIENTDB_TEST_PG_DIR/conninfo. Without one the test is
// skipped with the reason; under CI=true it fails instead, so CI never
// passes with the PostgreSQL tests left out.
#ifndef CLIENTDB_TESTS_SUPPORT_PG_TEST_DATABASE_H_
#define CLIENTDB_TESTS_SUPPORT_PG_TEST_DATABASE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/sql_connection.h"

namespace clientdb::testing {

// The test server's connection string, or empty with reason set.
inline std::string TestServerConninfo(std::string& reason) {
  if (const char* given = std::getenv("CLIENTDB_TEST_PG"); given != nullptr && *given != '\0') {
    return given;
  }
  const char* dir = std::getenv("CLIENTDB_TEST_PG_DIR");
  if (dir == nullptr) {
    reason = "no PostgreSQL test server (CLIENTDB_TEST_PG and CLIENTDB_TEST_PG_DIR unset)";
    return "";
  }
  std::string line;
  std::ifstream conninfo(std::string(dir) + "/conninfo");
  if (conninfo && std::getline(conninfo, line) && !line.empty()) return line;
  std::ifstream unavailable(std::string(dir) + "/unavailable");
  if (!unavailable || !std::getline(unavailable, reason) || reason.empty()) {
    reason = "the PostgreSQL test server was not started (ctest runs postgres.start first)";
  }
  return "";
}

inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Creates a fresh database on the test server and drops it at the end.
class PgTestDatabase {
 public:
  PgTestDatabase() {
    admin_conninfo_ = TestServerConninfo(reason_);
    if (admin_conninfo_.empty()) return;
    SqlError error;
    admin_ = ConnectSql(admin_conninfo_, error);
    if (admin_ == nullptr) {
      reason_ = "cannot reach the PostgreSQL test server: " + error.message;
      return;
    }
    static std::atomic<int> serial{0};
    // The name is made of digits of our own, so it can stand in the statement.
    name_ = "clientdb_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    SqlResult created = admin_->Execute("CREATE DATABASE " + name_);
    if (!created.ok()) {
      reason_ = "cannot create a test database: " + created.error().message;
      name_.clear();
      return;
    }
    conninfo_ = admin_conninfo_ + " dbname=" + name_;
  }
  ~PgTestDatabase() {
    if (admin_ != nullptr && !name_.empty()) {
      admin_->Execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
  }
  PgTestDatabase(const PgTestDatabase&) = delete;
  PgTestDatabase& operator=(const PgTestDatabase&) = delete;

  bool available() const { return !conninfo_.empty(); }
  const std::string& reason() const { return reason_; }
  // The connection string of the test's own database.
  const std::string& conninfo() const { return conninfo_; }
  // A new connection to it (one agent's program).
  std::unique_ptr<SqlConnection> Connect() const {
    SqlError error;
    auto connection = ConnectSql(conninfo_, error);
    EXPECT_NE(connection, nullptr) << error.message;
    return connection;
  }
  SqlConnection& admin() { return *admin_; }

 private:
  std::string admin_conninfo_;
  std::string conninfo_;
  std::string name_;
  std::string reason_;
  std::unique_ptr<SqlConnection> admin_;
};

}  // namespace clientdb::testing

// In a test or SetUp: skips (fails under CI=true) when db has no server.
#define CLIENTDB_REQUIRE_PG(db)                                        \
  do {                                                                 \
    if (!(db).available()) {                                           \
      if (::clientdb::testing::RunningInCi()) FAIL() << (db).reason(); \
      GTEST_SKIP() << (db).reason();                                   \
    }                                                                  \
  } while (0)

#endif  // CLIENTDB_TESTS_SUPPORT_PG_TEST_DATABASE_H_
