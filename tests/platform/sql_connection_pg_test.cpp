/*
 * Runs the SQL connection against a PostgreSQL server and checks what callers rely on: exact
 * values, error codes, transactions, batches, lost connections and notifications. SetUp gives each
 * fixture test a connection and an empty table t, whose primary key makes duplicate inserts an
 * easy way to provoke a failure. Errors come back as SqlError values, where an empty one means
 * success. Further connections from db_ play the other party, and the last test calls ConnectSql
 * directly without a database.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/sql_connection.h"
#include "support/pg_test_database.h"

namespace clientdb {
namespace {

class SqlConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLIENTDB_REQUIRE_PG(db_);
    sql_ = db_.Connect();
    ASSERT_NE(sql_, nullptr);
    ASSERT_TRUE(sql_->Execute("CREATE TABLE t (k bytea PRIMARY KEY, n smallint, s text)").ok());
  }
  testing::PgTestDatabase db_;
  // Declared after db_ so that it is destroyed first: the connection closes before the database
  // object it came from goes away.
  std::unique_ptr<SqlConnection> sql_;
};

TEST_F(SqlConnectionTest, ValuesTravelAsParametersAndComeBackAsStored) {
  // Bytes of every value, NUL and code page 437 letters among them, and a
  // text that would end the statement if it were pasted into it.
  std::string bytes;
  // Appending single characters keeps the NUL at index 0, where building from a C string would
  // stop.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  const std::string text = "x'); DROP TABLE t; --";
  ASSERT_TRUE(sql_->Execute("INSERT INTO t VALUES ($1, $2, $3)",
                            {SqlParam::Bytes(bytes), SqlParam::Int(-2), SqlParam::Text(text)})
                  .ok());
  // An empty byte string is a value, not NULL, so the primary key accepts it.
  ASSERT_TRUE(sql_->Execute("INSERT INTO t VALUES ($1, $2, $3)",
                            {SqlParam::Bytes(""), SqlParam::Null(), SqlParam::Null()})
                  .ok());
  // The empty key sorts lowest, so descending order puts the 256-byte key in row 0 and the empty
  // one in row 1. The cast to bigint is needed because -2 * 100000 = -200000 does not fit a
  // smallint.
  SqlResult rows =
      sql_->Execute("SELECT k, n, s, n::bigint * 100000, n IS NULL FROM t ORDER BY k DESC");
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  ASSERT_EQ(rows.rows(), 2);
  EXPECT_EQ(rows.Bytes(0, 0), bytes);
  EXPECT_EQ(rows.Int(0, 1), -2);
  EXPECT_EQ(rows.Bytes(0, 2), text);
  EXPECT_EQ(rows.Int(0, 3), -200000);
  // A boolean column is read through Int as 0 or 1.
  EXPECT_EQ(rows.Int(0, 4), 0);
  EXPECT_EQ(rows.Bytes(1, 0), "");
  // NULL is told apart by IsNull; the empty key in the same row comes back as "".
  EXPECT_TRUE(rows.IsNull(1, 1));
  EXPECT_EQ(rows.Int(1, 4), 1);
  // The same statement again runs prepared, with new values.
  SqlResult one = sql_->Execute("SELECT s FROM t WHERE k = $1", {SqlParam::Bytes(bytes)});
  ASSERT_EQ(one.rows(), 1);
  EXPECT_EQ(one.Bytes(0, 0), text);
  // No match is a result with zero rows.
  EXPECT_EQ(sql_->Execute("SELECT s FROM t WHERE k = $1", {SqlParam::Bytes("zz")}).rows(), 0);
}

TEST_F(SqlConnectionTest, FailuresCarryTheirCodeAndUndoTheTransaction) {
  ASSERT_TRUE(sql_->Begin().empty());
  EXPECT_TRUE(sql_->in_transaction());
  ASSERT_TRUE(sql_->Execute("INSERT INTO t (k) VALUES ($1)", {SqlParam::Bytes("a")}).ok());
  // PostgreSQL puts the whole transaction into a failed state on this error, so the first insert
  // is lost with it.
  SqlResult twice = sql_->Execute("INSERT INTO t (k) VALUES ($1)", {SqlParam::Bytes("a")});
  EXPECT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().sqlstate, kSqlUniqueViolation);
  // Tells a refused statement from a broken connection, after which the caller would have to
  // reconnect.
  EXPECT_FALSE(twice.error().connection_lost);
  // A COMMIT after the failure is reported, not taken for success.
  SqlError commit = sql_->Commit();
  // The server answers COMMIT in a failed transaction with a rollback and no error of its own, so
  // Commit has to notice that and report it.
  EXPECT_FALSE(commit.empty());
  // The transaction is over even though Commit returned an error; no Rollback is needed.
  EXPECT_FALSE(sql_->in_transaction());
  EXPECT_EQ(sql_->Execute("SELECT k FROM t").rows(), 0);

  ASSERT_TRUE(sql_->Begin().empty());
  ASSERT_TRUE(sql_->Execute("INSERT INTO t (k) VALUES ($1)", {SqlParam::Bytes("b")}).ok());
  ASSERT_TRUE(sql_->Rollback().empty());
  EXPECT_EQ(sql_->Execute("SELECT k FROM t").rows(), 0);

  SqlResult bad = sql_->Execute("SELECT no_such_column FROM t");
  EXPECT_EQ(bad.error().sqlstate, "42703");
  EXPECT_FALSE(bad.error().message.empty());
}

// A batch goes out as one pipeline, each new statement prepared in it: each
// statement has its own result; outside a transaction each stands alone,
// inside one a failure fails the rest and the transaction.
TEST_F(SqlConnectionTest, ABatchGivesEachStatementItsResult) {
  const std::string insert = "INSERT INTO t (k) VALUES ($1)";
  const std::string count = "SELECT count(*) FROM t";
  // The four statements cover success, a syntax error, a query after that error, and a duplicate
  // of the first insert.
  std::vector<SqlResult> alone = sql_->ExecuteBatch(
      {{insert, {SqlParam::Bytes("a")}}, {"SELEC broken", {}}, {count, {}}, {insert, {SqlParam::Bytes("a")}}});
  ASSERT_EQ(alone.size(), 4u);
  EXPECT_TRUE(alone[0].ok()) << alone[0].error().message;
  EXPECT_EQ(alone[1].error().sqlstate, "42601");
  ASSERT_TRUE(alone[2].ok()) << alone[2].error().message;
  // The count is 1 because the first insert was kept on its own; the broken statement after it did
  // not undo it.
  EXPECT_EQ(alone[2].Int(0, 0), 1);
  EXPECT_EQ(alone[3].error().sqlstate, kSqlUniqueViolation);
  // A statement whose preparing failed is prepared again on its next use.
  EXPECT_EQ(sql_->Execute("SELEC broken").error().sqlstate, "42601");

  ASSERT_TRUE(sql_->Begin().empty());
  // The insert is held back, so an empty error here does not yet say that it worked.
  ASSERT_TRUE(sql_->Defer(insert, {SqlParam::Bytes("b")}).empty());
  std::vector<SqlResult> together = sql_->ExecuteBatch(
      {{count, {}}, {insert, {SqlParam::Bytes("a")}}, {count, {}}});
  ASSERT_EQ(together.size(), 3u);
  ASSERT_TRUE(together[0].ok()) << together[0].error().message;
  // Two rows: "a" from the first batch, which is already committed, and the deferred "b".
  EXPECT_EQ(together[0].Int(0, 0), 2);  // the deferred insert went first
  EXPECT_EQ(together[1].error().sqlstate, kSqlUniqueViolation);
  // The count itself is valid; it reports the code of the insert that failed before it.
  EXPECT_EQ(together[2].error().sqlstate, kSqlUniqueViolation);
  EXPECT_FALSE(sql_->Commit().empty());
  // The failed transaction takes "b" with it and leaves the "a" committed by the first batch.
  EXPECT_EQ(sql_->Execute(count).Int(0, 0), 1);
}

TEST_F(SqlConnectionTest, ALostConnectionIsNamedAndCanBeOpenedAgain) {
  ASSERT_TRUE(sql_->Begin().empty());
  ASSERT_TRUE(sql_->Execute("INSERT INTO t (k) VALUES ($1)", {SqlParam::Bytes("a")}).ok());
  // Another connection has to end this one's server process. The 5000 makes the call wait up to
  // five seconds for the process to be gone; without the wait the next insert might still reach
  // it.
  ASSERT_TRUE(
      db_.admin()
          .Execute("SELECT pg_terminate_backend($1, 5000)", {SqlParam::Int(sql_->server_pid())})
          .ok());
  SqlResult lost = sql_->Execute("INSERT INTO t (k) VALUES ($1)", {SqlParam::Bytes("b")});
  EXPECT_FALSE(lost.ok());
  EXPECT_TRUE(lost.error().connection_lost);
  EXPECT_FALSE(sql_->connected());
  // Commit must report the loss too, or the caller would take the cut-off transaction for stored.
  EXPECT_TRUE(sql_->Commit().connection_lost);
  // The same object is opened again, so holders of sql_ can go on using it.
  ASSERT_TRUE(sql_->Reconnect().empty());
  EXPECT_TRUE(sql_->connected());
  // Nothing of the transaction that the loss cut off was kept.
  SqlResult rows = sql_->Execute("SELECT k FROM t");
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  EXPECT_EQ(rows.rows(), 0);
}

TEST_F(SqlConnectionTest, NotificationsArriveWithoutWaiting) {
  ASSERT_TRUE(sql_->Listen("clientdb_entries").empty());
  // Returns at once with nothing, since no one has sent a notification yet.
  EXPECT_TRUE(sql_->PollNotifications().empty());
  auto other = db_.Connect();
  ASSERT_TRUE(
      other->Execute("SELECT pg_notify('clientdb_entries', $1)", {SqlParam::Text("MASTER")}).ok());
  std::vector<SqlNotification> notes;
  // Delivery takes a moment and polling does not wait, so this tries up to 200 times with 10 ms
  // between, about two seconds, and stops at the first arrival.
  for (int i = 0; i < 200 && notes.empty(); ++i) {
    notes = sql_->PollNotifications();
    if (notes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].channel, "clientdb_entries");
  EXPECT_EQ(notes[0].payload, "MASTER");
  // The sender's process number lets a listener tell its own notifications from those of others.
  EXPECT_EQ(notes[0].sender_pid, other->server_pid());
  // A notification is handed out once; a further poll does not repeat it.
  EXPECT_TRUE(sql_->PollNotifications().empty());
}

TEST_F(SqlConnectionTest, AServiceNameIsLookedUpInTheServiceFile) {
  // The process number in the name keeps test runs at the same time apart.
  const auto dir =
      std::filesystem::temp_directory_path() / ("clientdb-pgservice-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "pg_service.conf").string();
  {
    // The stream lives in its own block so that it is closed, and its text written out, before the
    // file is used.
    std::ofstream out(file);
    out << "[agency_test]\n";
    // The service file takes one keyword=value per line.
    std::string conninfo = db_.conninfo();
    // Cuts the string at blanks. "host=/tmp dbname=x" has its blank at 9, so "host=/tmp" is
    // written and at becomes 10; the rest runs to the end at 18, and at = 19 ends the loop.
    // Repeated blanks give empty pieces, which are skipped. A quoted value with a blank in it
    // would be cut apart, so the string must not have one.
    for (size_t at = 0; at < conninfo.size();) {
      size_t blank = conninfo.find(' ', at);
      if (blank == std::string::npos) blank = conninfo.size();
      if (blank > at) out << conninfo.substr(at, blank - at) << "\n";
      at = blank + 1;
    }
  }
  // libpq looks this variable up while connecting, so it must be set before ConnectSql and can be
  // removed right after.
  setenv("PGSERVICEFILE", file.c_str(), 1);
  SqlError error;
  // A bare word is taken as a service name, without "service=" in front.
  auto by_name = ConnectSql("agency_test", error);
  unsetenv("PGSERVICEFILE");
  // Comes before the ASSERT, so the directory is removed even when the connection failed.
  std::filesystem::remove_all(dir);
  ASSERT_NE(by_name, nullptr) << error.message;
  EXPECT_EQ(by_name->Execute("SELECT 1 FROM t").rows(), 0);
}

TEST(SqlConnectTest, AFailedConnectionNamesTheFaultButNeverThePassword) {
  SqlError error;
  // The socket directory does not exist, so this fails without needing a server.
  auto none = ConnectSql("host=/nonexistent/socket dbname=x user=agent password=Secret-42", error);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(error.connection_lost);
  EXPECT_FALSE(error.message.empty());
  EXPECT_EQ(error.message.find("Secret-42"), std::string::npos) << error.message;
  // libpq breaks this message into lines ("failed:\n\tIs the server running"):
  // a box shows it on one.
  EXPECT_EQ(error.message.find_first_of("\n\t\r"), std::string::npos) << error.message;
  EXPECT_NE(error.message.find("Is the server running"), std::string::npos) << error.message;
  // This one fails earlier, when the unknown parameter is met while the URI is parsed, and so
  // tests another source of messages that could quote the password.
  auto bad_uri = ConnectSql("postgresql://agent:Secret-42@/x?bogus=1", error);
  EXPECT_EQ(bad_uri, nullptr);
  EXPECT_EQ(error.message.find("Secret-42"), std::string::npos) << error.message;
}

}  // namespace
}  // namespace clientdb
