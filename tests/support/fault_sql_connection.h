// A SqlConnection that passes everything to a real one, except that the n-th
// statement from now (Execute, Defer, ExecuteScript or Commit) fails as a lost
// connection would: the real session is ended first, so the server undoes
// its open transaction exactly as when the network or the server goes away.
#ifndef CLIENTDB_TESTS_SUPPORT_FAULT_SQL_CONNECTION_H_
#define CLIENTDB_TESTS_SUPPORT_FAULT_SQL_CONNECTION_H_

#include <chrono>
#include <memory>
#include <thread>

#include "platform/sql_connection.h"

namespace clientdb::testing {

class FaultSqlConnection final : public SqlConnection {
 public:
  // admin ends the session of inner when the fault comes.
  FaultSqlConnection(SqlConnection& inner, SqlConnection& admin) : inner_(inner), admin_(admin) {}

  // Fails the n-th statement from now (1 = the next); 0 = none.
  void FailAt(int n) {
    fail_at_ = n;
    seen_ = 0;
  }
  int statements() const { return seen_; }

  SqlResult Execute(std::string_view sql, const std::vector<SqlParam>& params) override {
    if (Fault()) return SqlResult(Lost());
    return inner_.Execute(sql, params);
  }
  SqlError Defer(std::string_view sql, const std::vector<SqlParam>& params) override {
    return Fault() ? Lost() : inner_.Defer(sql, params);
  }
  SqlError ExecuteScript(std::string_view script) override {
    return Fault() ? Lost() : inner_.ExecuteScript(script);
  }
  SqlError Begin() override { return Fault() ? Lost() : inner_.Begin(); }
  SqlError Commit() override { return Fault() ? Lost() : inner_.Commit(); }
  SqlError Rollback() override { return inner_.Rollback(); }
  bool in_transaction() const override { return inner_.connected() && inner_.in_transaction(); }
  bool connected() const override { return inner_.connected(); }
  SqlError Reconnect() override { return inner_.Reconnect(); }
  int server_pid() const override { return inner_.server_pid(); }
  SqlError Listen(std::string_view channel) override { return inner_.Listen(channel); }
  std::vector<SqlNotification> PollNotifications() override { return inner_.PollNotifications(); }

 private:
  bool Fault() {
    ++seen_;
    if (fail_at_ == 0 || seen_ != fail_at_) return false;
    admin_.Execute("SELECT pg_terminate_backend($1, 5000)", {SqlParam::Int(inner_.server_pid())});
    // The session ends a moment after the signal; wait until it has.
    for (int i = 0; i < 2000 && inner_.connected(); ++i) {
      if (inner_.Execute("SELECT 1", {}).ok())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  SqlError Lost() const { return SqlError{"08006", "the connection was lost", true}; }

  SqlConnection& inner_;
  SqlConnection& admin_;
  int fail_at_ = 0;
  int seen_ = 0;
};

}  // namespace clientdb::testing

#endif  // CLIENTDB_TESTS_SUPPORT_FAULT_SQL_CONNECTION_H_
