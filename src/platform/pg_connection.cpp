// SqlConnection over libpq. Statements are prepared once per connection and
// run with PQexecPrepared: text parameters in text form, bytea parameters in
// binary form, every result in binary form (decoded by column type here).
// BEGIN is not sent on its own: it goes out with the transaction's first
// statement in one pipeline (libpq's pipeline mode), and so do the statements
// deferred inside a transaction (Defer), so a save costs fewer round trips.
#include <libpq-fe.h>
#include <sys/resource.h>

#include <cstring>
#include <unordered_map>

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

class PgConnection final : public SqlConnection {
 public:
  PgConnection(PGconn* conn, std::string secret) : conn_(conn), secret_(std::move(secret)) {}
  ~PgConnection() override {
    if (conn_ != nullptr) PQfinish(conn_);
  }

  SqlResult Execute(std::string_view sql, const std::vector<SqlParam>& params) override;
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
  // A statement to send: a prepared one (name) with its parameters, or a
  // fixed text without any (BEGIN, COMMIT).
  struct Outgoing {
    std::string name;
    const char* text = nullptr;
    std::vector<SqlParam> params;
  };
  bool Send(const Outgoing& statement);
  // The pending BEGIN, the deferred statements, then last, in one pipeline:
  // last's result (for the caller to clear), or null with error set to the
  // first failure among them.
  PGresult* Pipeline(Outgoing last, SqlError& error);
  // Sends what is pending alone (before a statement that cannot share a
  // pipeline).
  SqlError SendPending();
  bool pending() const { return begin_pending_ || !deferred_.empty(); }
  SqlError ConnectionError() const {
    return SqlError{"08006", Scrubbed(TrimmedMessage(PQerrorMessage(conn_)), secret_), true};
  }
  SqlError ResultError(const PGresult* result) const;
  SqlResult Decode(const PGresult* result) const;
  // The name of the prepared statement for sql with these parameter kinds,
  // preparing it on first use; empty with error set when that failed.
  std::string Prepared(std::string_view sql, const std::vector<SqlParam>& params, SqlError& error);

  PGconn* conn_;
  std::string secret_;  // the connection's password, kept out of messages
  std::unordered_map<std::string, std::string> prepared_;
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
  SqlError error;
  std::string name = Prepared(sql, params, error);
  if (name.empty()) return error;
  deferred_.push_back(Outgoing{std::move(name), nullptr, params});
  return {};
}

bool PgConnection::Send(const Outgoing& statement) {
  if (statement.text != nullptr) {
    return PQsendQueryParams(conn_, statement.text, 0, nullptr, nullptr, nullptr, nullptr, 1) == 1;
  }
  const std::vector<SqlParam>& params = statement.params;
  std::vector<const char*> values(params.size());
  std::vector<int> lengths(params.size());
  std::vector<int> formats(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlParam& param = params[i];
    values[i] = param.kind == SqlParam::Kind::kNull ? nullptr : param.value.c_str();
    lengths[i] = static_cast<int>(param.value.size());
    formats[i] = param.kind == SqlParam::Kind::kBytes ? 1 : 0;
  }
  return PQsendQueryPrepared(conn_, statement.name.c_str(), static_cast<int>(params.size()),
                             values.data(), lengths.data(), formats.data(), 1) == 1;
}

PGresult* PgConnection::Pipeline(Outgoing last, SqlError& error) {
  std::vector<Outgoing> statements;
  if (begin_pending_) statements.push_back(Outgoing{"", "BEGIN", {}});
  begin_pending_ = false;
  for (Outgoing& statement : deferred_) statements.push_back(std::move(statement));
  deferred_.clear();
  statements.push_back(std::move(last));
  bool sent = PQenterPipelineMode(conn_) == 1;
  for (const Outgoing& statement : statements) sent = sent && Send(statement);
  sent = sent && PQpipelineSync(conn_) == 1;
  // Each statement's results end with a null; the sync's result ends them
  // all. After a failure the server skips the rest (PGRES_PIPELINE_ABORTED).
  PGresult* result_of_last = nullptr;
  size_t index = 0;
  while (sent) {
    PGresult* result = PQgetResult(conn_);
    if (result == nullptr) {
      if (PQstatus(conn_) != CONNECTION_OK || ++index > statements.size()) break;
      continue;
    }
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_PIPELINE_SYNC) {
      PQclear(result);
      break;
    }
    const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    if (!ok && status != PGRES_PIPELINE_ABORTED && error.empty()) error = ResultError(result);
    if (ok && index + 1 == statements.size() && result_of_last == nullptr) {
      result_of_last = result;
    } else {
      PQclear(result);
    }
  }
  PQexitPipelineMode(conn_);
  if (error.empty() && result_of_last == nullptr) error = ResultError(nullptr);
  if (!error.empty()) {
    PQclear(result_of_last);
    return nullptr;
  }
  return result_of_last;
}

SqlError PgConnection::SendPending() {
  if (!pending()) return {};
  if (deferred_.empty()) {
    begin_pending_ = false;
    return Simple("BEGIN");
  }
  // The last deferred statement closes the pipeline.
  Outgoing last = std::move(deferred_.back());
  deferred_.pop_back();
  SqlError error;
  PQclear(Pipeline(std::move(last), error));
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

std::string PgConnection::Prepared(std::string_view sql, const std::vector<SqlParam>& params,
                                   SqlError& error) {
  std::string cache_key;
  for (const SqlParam& param : params)
    cache_key += param.kind == SqlParam::Kind::kBytes ? 'b' : 't';
  cache_key += '|';
  cache_key += sql;
  auto found = prepared_.find(cache_key);
  if (found != prepared_.end()) return found->second;
  std::vector<Oid> types(params.size(), 0);
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i].kind == SqlParam::Kind::kBytes) types[i] = kByteaOid;
  }
  std::string name = "clientdb_" + std::to_string(prepared_.size() + 1);
  std::string text(sql);
  PGresult* result =
      PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(params.size()), types.data());
  if (result == nullptr || PQresultStatus(result) != PGRES_COMMAND_OK) {
    error = ResultError(result);
    PQclear(result);
    return "";
  }
  PQclear(result);
  prepared_.emplace(std::move(cache_key), name);
  return name;
}

SqlResult PgConnection::Execute(std::string_view sql, const std::vector<SqlParam>& params) {
  if (PQstatus(conn_) != CONNECTION_OK) return SqlResult(ConnectionError());
  SqlError error;
  std::string name = Prepared(sql, params, error);
  if (name.empty()) return SqlResult(error);
  std::vector<const char*> values(params.size());
  std::vector<int> lengths(params.size());
  std::vector<int> formats(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlParam& param = params[i];
    values[i] = param.kind == SqlParam::Kind::kNull ? nullptr : param.value.c_str();
    lengths[i] = static_cast<int>(param.value.size());
    formats[i] = param.kind == SqlParam::Kind::kBytes ? 1 : 0;
  }
  if (pending()) {
    PGresult* result = Pipeline(Outgoing{std::move(name), nullptr, params}, error);
    SqlResult rows = result != nullptr ? Decode(result) : SqlResult(error);
    PQclear(result);
    return rows;
  }
  PGresult* result = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()),
                                    values.data(), lengths.data(), formats.data(), 1);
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
  // The deferred statements go with the COMMIT.
  PGresult* result = pending() ? Pipeline(Outgoing{"", "COMMIT", {}}, error) : PQexec(conn_, "COMMIT");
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
