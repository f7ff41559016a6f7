// SqlConnection over libpq. Statements are prepared once per connection and
// run with PQexecPrepared: text parameters in text form, bytea parameters in
// binary form, every result in binary form (decoded by column type here).
// A statement's first use sends its Prepare and its execution together in
// one pipeline (libpq's pipeline mode), so preparing costs no round trip of
// its own. BEGIN is not sent on its own either: it goes out with the
// transaction's first statement in one pipeline, and so do the statements
// deferred inside a transaction (Defer) and the statements of a batch
// (ExecuteBatch), so a save or a start costs fewer round trips.
#include <libpq-fe.h>
#include <sys/resource.h>

#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/sql_connection.h"

namespace clientdb {
namespace {

// Column type OIDs of the server's catalogue (pg_type).
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;

int64_t BigEndian(const char* bytes, int length) {
  uint64_t value = 0;
  for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  if (length < 8 && length > 0 && (static_cast<unsigned char>(bytes[0]) & 0x80) != 0) {
    value |= ~uint64_t{0} << (length * 8);  // sign-extend a negative smallint or integer
  }
  return static_cast<int64_t>(value);
}

// Replaces every occurrence of secret in text by "***".
std::string Scrubbed(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

// libpq's message as one line: its line breaks and tabs ("...failed:\n\tIs
// the server running...") become single blanks, since a box would show them
// as the glyphs of those bytes.
std::string TrimmedMessage(const char* message) {
  std::string text;
  for (const char* at = message != nullptr ? message : ""; *at != '\0'; ++at) {
    const bool blank = *at == '\n' || *at == '\t' || *at == '\r' || *at == ' ';
    if (!blank) {
      text += *at;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The parameters as libpq takes them: text ones in text form, bytea ones in
// binary form, NULL as a null pointer.
struct ParamArrays {
  explicit ParamArrays(const std::vector<SqlParam>& params)
      : values(params.size()), lengths(params.size()), formats(params.size()) {
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlParam& param = params[i];
      values[i] = param.kind == SqlParam::Kind::kNull ? nullptr : param.value.c_str();
      lengths[i] = static_cast<int>(param.value.size());
      formats[i] = param.kind == SqlParam::Kind::kBytes ? 1 : 0;
    }
  }
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
};

class PgConnection final : public SqlConnection {
 public:
  PgConnection(PGconn* conn, std::string secret) : conn_(conn), secret_(std::move(secret)) {}
  ~PgConnection() override {
    if (conn_ != nullptr) PQfinish(conn_);
  }

  SqlResult Execute(std::string_view sql, const std::vector<SqlParam>& params) override;
  std::vector<SqlResult> ExecuteBatch(const std::vector<SqlStatement>& statements) override;
  SqlError ExecuteScript(std::string_view script) override;
  SqlError Begin() override;
  SqlError Commit() override;
  SqlError Rollback() override;
  SqlError Defer(std::string_view sql, const std::vector<SqlParam>& params) override;
  bool in_transaction() const override {
    if (begin_pending_) return true;
    PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
  }
  bool connected() const override { return PQstatus(conn_) == CONNECTION_OK; }
  SqlError Reconnect() override;
  int server_pid() const override { return PQbackendPID(conn_); }
  SqlError Listen(std::string_view channel) override;
  std::vector<SqlNotification> PollNotifications() override;

 private:
  SqlError Simple(const char* sql) { return Execute(sql, {}).error(); }
  // A statement to send: one of this program's texts with its parameters
  // (prepared on its first use), or a fixed text without any (BEGIN,
  // COMMIT), sent as it is.
  struct Outgoing {
    std::string sql;
    const char* fixed = nullptr;
    std::vector<SqlParam> params;
  };
  // What one statement of a pipeline gave: its result (for the caller to
  // clear), or its failure.
  struct Outcome {
    PGresult* result = nullptr;
    SqlError error;
  };
  // Sends the statements in one pipeline, each new one's Prepare before it,
  // with a sync after each when sync_each (outside a transaction: each its
  // own) or else one at the end, and reads every result: one outcome per
  // statement. A statement skipped after an earlier failure of its sync
  // carries that failure.
  std::vector<Outcome> Pipeline(std::vector<Outgoing> statements, bool sync_each);
  // The pending BEGIN and the deferred statements, taken for a pipeline.
  std::vector<Outgoing> TakePending();
  bool SendPrepared(const std::string& name, const std::vector<SqlParam>& params);
  // Runs a statement prepared before: one round trip.
  SqlResult ExecPrepared(const std::string& name, const std::vector<SqlParam>& params);
  // Sends what is pending alone (before a statement that cannot share a
  // pipeline).
  SqlError SendPending();
  bool pending() const { return begin_pending_ || !deferred_.empty(); }
  SqlError ConnectionError() const {
    return SqlError{"08006", Scrubbed(TrimmedMessage(PQerrorMessage(conn_)), secret_), true};
  }
  SqlError ResultError(const PGresult* result) const;
  SqlResult Decode(const PGresult* result) const;
  // The key of sql with these parameter kinds among the prepared statements.
  static std::string CacheKey(std::string_view sql, const std::vector<SqlParam>& params);

  PGconn* conn_;
  std::string secret_;  // the connection's password, kept out of messages
  std::unordered_map<std::string, std::string> prepared_;  // by CacheKey: the statement's name
  int64_t statements_named_ = 0;
  bool begin_pending_ = false;     // Begin was called; BEGIN goes with the next statement
  std::vector<Outgoing> deferred_;  // go with the next statement
};

SqlError PgConnection::Begin() {
  if (PQstatus(conn_) != CONNECTION_OK) return ConnectionError();
  if (!in_transaction()) begin_pending_ = true;
  return {};
}

SqlError PgConnection::Rollback() {
  deferred_.clear();
  if (begin_pending_) {
    begin_pending_ = false;  // nothing was sent: nothing to undo
    return {};
  }
  return Simple("ROLLBACK");
}

SqlError PgConnection::Defer(std::string_view sql, const std::vector<SqlParam>& params) {
  if (!in_transaction()) return Execute(sql, params).error();
  if (PQstatus(conn_) != CONNECTION_OK) return ConnectionError();
  deferred_.push_back(Outgoing{std::string(sql), nullptr, params});
  return {};
}

bool PgConnection::SendPrepared(const std::string& name, const std::vector<SqlParam>& params) {
  const ParamArrays arrays(params);
  return PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(params.size()),
                             arrays.values.data(), arrays.lengths.data(), arrays.formats.data(),
                             1) == 1;
}

std::vector<PgConnection::Outgoing> PgConnection::TakePending() {
  std::vector<Outgoing> statements;
  if (begin_pending_) statements.push_back(Outgoing{"", "BEGIN", {}});
  begin_pending_ = false;
  for (Outgoing& statement : deferred_) statements.push_back(std::move(statement));
  deferred_.clear();
  return statements;
}

std::vector<PgConnection::Outcome> PgConnection::Pipeline(std::vector<Outgoing> statements,
                                                          bool sync_each) {
  std::vector<Outcome> outcomes(statements.size());
  // What went out, in order: a new statement's Prepare, each statement, the syncs.
  enum class Kind { kPrepare, kStatement, kSync };
  struct Step {
    Kind kind;
    size_t index;
    std::string key;   // a Prepare's statement
    std::string name;
  };
  std::vector<Step> steps;
  std::unordered_map<std::string, std::string> preparing;  // by CacheKey, in this pipeline
  bool sent = PQenterPipelineMode(conn_) == 1;
  for (size_t i = 0; sent && i < statements.size(); ++i) {
    const Outgoing& statement = statements[i];
    if (statement.fixed != nullptr) {
      sent = PQsendQueryParams(conn_, statement.fixed, 0, nullptr, nullptr, nullptr, nullptr, 1) == 1;
    } else {
      std::string key = CacheKey(statement.sql, statement.params);
      std::string name;
      if (const auto found = prepared_.find(key); found != prepared_.end()) {
        name = found->second;
      } else if (const auto being = preparing.find(key); being != preparing.end()) {
        name = being->second;
      } else {
        name = "clientdb_" + std::to_string(++statements_named_);
        std::vector<Oid> types(statement.params.size(), 0);
        for (size_t p = 0; p < statement.params.size(); ++p) {
          if (statement.params[p].kind == SqlParam::Kind::kBytes) types[p] = kByteaOid;
        }
        sent = PQsendPrepare(conn_, name.c_str(), statement.sql.c_str(),
                             static_cast<int>(types.size()), types.data()) == 1;
        if (!sent) break;
        steps.push_back(Step{Kind::kPrepare, i, key, name});
        preparing.emplace(std::move(key), name);
      }
      sent = SendPrepared(name, statement.params);
    }
    if (!sent) break;
    steps.push_back(Step{Kind::kStatement, i, "", ""});
    if (sync_each || i + 1 == statements.size()) {
      sent = PQpipelineSync(conn_) == 1;
      if (sent) steps.push_back(Step{Kind::kSync, i, "", ""});
    }
  }
  // Each statement's results end with a null, each sync with its own
  // result. After a failure the server skips the rest up to the next sync
  // (PGRES_PIPELINE_ABORTED).
  SqlError first;  // the first failure since the last sync
  bool reading = sent;
  for (const Step& step : steps) {
    if (!reading) break;
    if (step.kind == Kind::kSync) {
      PGresult* result = PQgetResult(conn_);
      if (result == nullptr || PQresultStatus(result) != PGRES_PIPELINE_SYNC) reading = false;
      PQclear(result);
      first = {};
      continue;
    }
    Outcome& outcome = outcomes[step.index];
    while (PGresult* result = PQgetResult(conn_)) {
      const ExecStatusType status = PQresultStatus(result);
      if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        if (step.kind == Kind::kPrepare) {
          prepared_[step.key] = step.name;
        } else if (outcome.result == nullptr && outcome.error.empty()) {
          outcome.result = result;
          continue;
        }
        PQclear(result);
        continue;
      }
      SqlError error = status == PGRES_PIPELINE_ABORTED ? first : SqlError{};
      if (error.empty()) error = ResultError(result);
      if (first.empty()) first = error;
      if (outcome.error.empty()) {
        outcome.error = std::move(error);
        PQclear(outcome.result);
        outcome.result = nullptr;
      }
      PQclear(result);
    }
    if (PQstatus(conn_) != CONNECTION_OK) reading = false;
  }
  PQexitPipelineMode(conn_);
  for (Outcome& outcome : outcomes) {
    if (outcome.result == nullptr && outcome.error.empty()) outcome.error = ResultError(nullptr);
  }
  return outcomes;
}

SqlError PgConnection::SendPending() {
  if (!pending()) return {};
  if (deferred_.empty()) {
    begin_pending_ = false;
    return Simple("BEGIN");
  }
  std::vector<Outcome> outcomes = Pipeline(TakePending(), false);
  SqlError error = outcomes.back().error;
  for (Outcome& outcome : outcomes) PQclear(outcome.result);
  return error;
}

SqlError PgConnection::ResultError(const PGresult* result) const {
  SqlError error;
  if (result != nullptr) {
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    error.sqlstate = state != nullptr ? state : "";
    error.message = TrimmedMessage(PQresultErrorMessage(result));
  }
  if (error.message.empty()) error.message = TrimmedMessage(PQerrorMessage(conn_));
  if (PQstatus(conn_) != CONNECTION_OK) {
    error.connection_lost = true;
    if (error.sqlstate.empty()) error.sqlstate = "08006";
  }
  if (error.sqlstate.empty()) error.sqlstate = "XX000";
  if (error.message.empty()) error.message = "the statement failed";
  error.message = Scrubbed(error.message, secret_);
  return error;
}

SqlResult PgConnection::Decode(const PGresult* result) const {
  SqlResult rows;
  const int columns = PQnfields(result);
  const int count = PQntuples(result);
  const char* affected = PQcmdTuples(const_cast<PGresult*>(result));
  rows.SetShape(columns, count,
                affected != nullptr && *affected != '\0' ? std::atoll(affected) : 0);
  std::vector<Oid> types(columns);
  for (int c = 0; c < columns; ++c) types[c] = PQftype(result, c);
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (PQgetisnull(result, r, c)) {
        rows.AddNull();
        continue;
      }
      const char* value = PQgetvalue(result, r, c);
      const int length = PQgetlength(result, r, c);
      switch (types[c]) {
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
        case kBoolOid:
          rows.AddNumber(BigEndian(value, length));
          break;
        case kOidOid:
          rows.AddNumber(BigEndian(value, length) & 0xFFFFFFFF);
          break;
        default:
          rows.AddBytes(value, static_cast<size_t>(length));
      }
    }
    rows.EndRow();
  }
  return rows;
}

std::string PgConnection::CacheKey(std::string_view sql, const std::vector<SqlParam>& params) {
  std::string key;
  key.reserve(params.size() + 1 + sql.size());
  for (const SqlParam& param : params) key += param.kind == SqlParam::Kind::kBytes ? 'b' : 't';
  key += '|';
  key += sql;
  return key;
}

SqlResult PgConnection::ExecPrepared(const std::string& name, const std::vector<SqlParam>& params) {
  const ParamArrays arrays(params);
  PGresult* result =
      PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), arrays.values.data(),
                     arrays.lengths.data(), arrays.formats.data(), 1);
  ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  SqlResult rows;
  if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
    rows = Decode(result);
  } else {
    rows = SqlResult(ResultError(result));
  }
  PQclear(result);
  return rows;
}

SqlResult PgConnection::Execute(std::string_view sql, const std::vector<SqlParam>& params) {
  if (PQstatus(conn_) != CONNECTION_OK) return SqlResult(ConnectionError());
  if (!pending()) {
    if (const auto found = prepared_.find(CacheKey(sql, params)); found != prepared_.end()) {
      return ExecPrepared(found->second, params);
    }
  }
  // The pending statements and a new statement's Prepare go with it.
  std::vector<Outgoing> statements = TakePending();
  statements.push_back(Outgoing{std::string(sql), nullptr, params});
  std::vector<Outcome> outcomes = Pipeline(std::move(statements), false);
  SqlResult rows = outcomes.back().result != nullptr ? Decode(outcomes.back().result)
                                                     : SqlResult(outcomes.back().error);
  for (Outcome& outcome : outcomes) PQclear(outcome.result);
  return rows;
}

std::vector<SqlResult> PgConnection::ExecuteBatch(const std::vector<SqlStatement>& statements) {
  std::vector<SqlResult> results;
  if (statements.empty()) return results;
  if (PQstatus(conn_) != CONNECTION_OK) {
    results.assign(statements.size(), SqlResult(ConnectionError()));
    return results;
  }
  const bool in_transaction_now = in_transaction();
  std::vector<Outgoing> outgoing = TakePending();
  const size_t first = outgoing.size();
  for (const SqlStatement& statement : statements) {
    outgoing.push_back(Outgoing{statement.sql, nullptr, statement.params});
  }
  std::vector<Outcome> outcomes = Pipeline(std::move(outgoing), !in_transaction_now);
  results.reserve(statements.size());
  for (size_t i = first; i < outcomes.size(); ++i) {
    results.push_back(outcomes[i].result != nullptr ? Decode(outcomes[i].result)
                                                    : SqlResult(outcomes[i].error));
  }
  for (Outcome& outcome : outcomes) PQclear(outcome.result);
  return results;
}

SqlError PgConnection::ExecuteScript(std::string_view script) {
  if (PQstatus(conn_) != CONNECTION_OK) return ConnectionError();
  if (SqlError sent = SendPending(); !sent.empty()) return sent;
  std::string text(script);
  PGresult* result = PQexec(conn_, text.c_str());
  SqlError error;
  if (result == nullptr || PQresultStatus(result) != PGRES_COMMAND_OK) error = ResultError(result);
  PQclear(result);
  return error;
}

SqlError PgConnection::Commit() {
  if (PQstatus(conn_) != CONNECTION_OK) return ConnectionError();
  if (begin_pending_ && deferred_.empty()) {
    begin_pending_ = false;  // a transaction without statements: nothing to commit
    return {};
  }
  SqlError error;
  PGresult* result = nullptr;
  if (pending()) {
    // The deferred statements go with the COMMIT.
    std::vector<Outgoing> statements = TakePending();
    statements.push_back(Outgoing{"", "COMMIT", {}});
    std::vector<Outcome> outcomes = Pipeline(std::move(statements), false);
    error = outcomes.back().error;
    result = std::exchange(outcomes.back().result, nullptr);
    for (Outcome& outcome : outcomes) PQclear(outcome.result);
  } else {
    result = PQexec(conn_, "COMMIT");
  }
  if (!error.empty()) {
    // A failure in the pipeline: the transaction is undone.
    if (PQstatus(conn_) == CONNECTION_OK && in_transaction()) Simple("ROLLBACK");
  } else if (result == nullptr || PQresultStatus(result) != PGRES_COMMAND_OK) {
    error = ResultError(result);
  } else if (std::strcmp(PQcmdStatus(result), "ROLLBACK") == 0) {
    // COMMIT of a transaction that an earlier failure aborted undoes it.
    error = SqlError{"25P02", "the transaction was rolled back after an earlier failure", false};
  }
  PQclear(result);
  return error;
}

SqlError PgConnection::Reconnect() {
  begin_pending_ = false;
  deferred_.clear();
  PQreset(conn_);
  prepared_.clear();
  if (PQstatus(conn_) != CONNECTION_OK) return ConnectionError();
  return {};
}

SqlError PgConnection::Listen(std::string_view channel) {
  char* quoted = PQescapeIdentifier(conn_, channel.data(), channel.size());
  if (quoted == nullptr) return ConnectionError();
  std::string sql = std::string("LISTEN ") + quoted;
  PQfreemem(quoted);
  if (SqlError sent = SendPending(); !sent.empty()) return sent;
  PGresult* result = PQexec(conn_, sql.c_str());
  SqlError error;
  if (result == nullptr || PQresultStatus(result) != PGRES_COMMAND_OK) error = ResultError(result);
  PQclear(result);
  return error;
}

std::vector<SqlNotification> PgConnection::PollNotifications() {
  std::vector<SqlNotification> notes;
  if (PQstatus(conn_) != CONNECTION_OK) return notes;
  PQconsumeInput(conn_);  // reads what has arrived; never waits
  while (PGnotify* note = PQnotifies(conn_)) {
    notes.push_back({note->relname, note->extra != nullptr ? note->extra : "", note->be_pid});
    PQfreemem(note);
  }
  return notes;
}

// The password that the connection string gives, if any.
std::string PasswordOf(const char* const* keywords, const char* const* values) {
  PQconninfoOption* options = PQconninfoParse(values[0], nullptr);
  std::string password;
  if (options != nullptr && std::strcmp(keywords[0], "dbname") == 0) {
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
      if (std::strcmp(option->keyword, "password") == 0 && option->val != nullptr) {
        password = option->val;
      }
    }
  }
  PQconninfoFree(options);
  return password;
}

}  // namespace

std::unique_ptr<SqlConnection> ConnectSql(std::string_view target, SqlError& error) {
  std::string text(target);
  bool is_service = text.find('=') == std::string::npos && text.find("://") == std::string::npos;
  // The string goes to libpq whole as the dbname, which it expands as a
  // connection string; a service name goes as the service: nothing is pasted.
  const char* keywords[] = {is_service ? "service" : "dbname", "fallback_application_name",
                            nullptr};
  const char* values[] = {text.c_str(), "clientdb", nullptr};
  std::string secret = is_service ? "" : PasswordOf(keywords, values);
  if (!secret.empty()) {
    // A password held in this process never reaches a core file.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  PGconn* conn = PQconnectdbParams(keywords, values, is_service ? 0 : 1);
  if (conn == nullptr) {
    error = SqlError{"08001", "out of memory for the connection", true};
    return nullptr;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    error = SqlError{"08001", Scrubbed(TrimmedMessage(PQerrorMessage(conn)), secret), true};
    PQfinish(conn);
    return nullptr;
  }
  // Statements' notices (NOTICE, WARNING) are not written to stderr over the page.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  error = {};
  return std::make_unique<PgConnection>(conn, std::move(secret));
}

std::string ShownConnection(std::string_view target) {
  const std::string text(target);
  if (text.find('=') == std::string::npos && text.find("://") == std::string::npos) {
    return "service=" + text;
  }
  PQconninfoOption* options = PQconninfoParse(text.c_str(), nullptr);
  if (options == nullptr) return "the database";
  std::string shown;
  for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val == nullptr || *option->val == '\0') continue;
    if (std::strcmp(option->keyword, "password") == 0) continue;
    std::string value = option->val;
    if (value.find_first_of(" '\\") != std::string::npos) {
      std::string quoted = "'";
      for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
      }
      value = quoted + "'";
    }
    if (!shown.empty()) shown += ' ';
    shown += std::string(option->keyword) + "=" + value;
  }
  PQconninfoFree(options);
  return shown.empty() ? "the database" : shown;
}

}  // namespace clientdb
