// A connection to a SQL database server: parameterised statements, their
// results, transactions, the server's failure codes and notifications. The
// only implementation that talks to a server is PgConnection
// (platform/pg_connection.h, libpq); code above the platform sees only this.
//
// Every value reaches the server as a parameter ($1, $2, ...), never as text
// pasted into a statement. Results come back in binary form: Bytes gives a
// bytea or text column's bytes as stored, Int an integer column of any width.
#ifndef CLIENTDB_PLATFORM_SQL_CONNECTION_H_
#define CLIENTDB_PLATFORM_SQL_CONNECTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clientdb {

// One statement parameter.
struct SqlParam {
  enum class Kind { kNull, kText, kBytes };
  Kind kind = Kind::kNull;
  std::string value;

  static SqlParam Null() { return {}; }
  static SqlParam Text(std::string_view text) { return {Kind::kText, std::string(text)}; }
  static SqlParam Int(int64_t number) { return {Kind::kText, std::to_string(number)}; }
  // A bytea value: any bytes, NULs included.
  static SqlParam Bytes(std::string_view bytes) { return {Kind::kBytes, std::string(bytes)}; }
};

// Why a statement failed. sqlstate is the server's five-character code
// ("23505" a unique key taken, "40001" a serialization failure, "08006" the
// connection failed); connection_lost says the connection is gone, so the
// transaction it held is undone and the next statement needs Reconnect.
struct SqlError {
  std::string sqlstate;
  std::string message;
  bool connection_lost = false;

  bool empty() const { return sqlstate.empty() && message.empty() && !connection_lost; }
};

inline constexpr char kSqlUniqueViolation[] = "23505";
inline constexpr char kSqlSerializationFailure[] = "40001";
inline constexpr char kSqlDeadlockDetected[] = "40P01";

// The rows of one statement, or its failure. The cells' bytes are held in
// one buffer, so that a result of many rows costs few allocations.
class SqlResult {
 public:
  SqlResult() = default;
  explicit SqlResult(SqlError error) : error_(std::move(error)) {}

  bool ok() const { return error_.empty(); }
  const SqlError& error() const { return error_; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows changed by an INSERT, UPDATE or DELETE.
  int64_t affected() const { return affected_; }
  bool IsNull(int row, int column) const { return Find(row, column) == nullptr; }
  // The column's bytes (a bytea as stored, a text column's UTF-8); empty for
  // NULL. Valid while the result lives.
  std::string_view Bytes(int row, int column) const {
    const Cell* cell = Find(row, column);
    return cell == nullptr ? std::string_view() : std::string_view(bytes_).substr(cell->offset, cell->length);
  }
  // An integer column (smallint, integer or bigint) or a boolean; 0 for NULL.
  int64_t Int(int row, int column) const {
    const Cell* cell = Find(row, column);
    return cell == nullptr ? 0 : cell->number;
  }

  // Filled by the connection that ran the statement, row by row.
  void SetShape(int columns, int rows, int64_t affected) {
    columns_ = columns;
    affected_ = affected;
    cells_.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  }
  void AddNull() { cells_.push_back(Cell{0, 0, 0, true}); }
  void AddNumber(int64_t number) { cells_.push_back(Cell{number, 0, 0, false}); }
  void AddBytes(const char* data, size_t length) {
    cells_.push_back(Cell{0, bytes_.size(), length, false});
    bytes_.append(data, length);
  }
  void EndRow() { ++rows_; }

 private:
  struct Cell {
    int64_t number;
    size_t offset;
    size_t length;
    bool is_null;
  };
  const Cell* Find(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    const Cell& cell = cells_[static_cast<size_t>(row) * columns_ + column];
    return cell.is_null ? nullptr : &cell;
  }

  SqlError error_;
  int columns_ = 0;
  int rows_ = 0;
  int64_t affected_ = 0;
  std::vector<Cell> cells_;
  std::string bytes_;
};

// One statement of a batch (SqlConnection::ExecuteBatch).
struct SqlStatement {
  std::string sql;
  std::vector<SqlParam> params;
};

// A notification sent with NOTIFY channel, 'payload' by any session.
struct SqlNotification {
  std::string channel;
  std::string payload;
  int sender_pid = 0;  // the server process of the session that sent it
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;

  // Runs one statement with its parameters.
  virtual SqlResult Execute(std::string_view sql, const std::vector<SqlParam>& params = {}) = 0;
  // Runs the statements in order, each with its own result, in one round
  // trip where the connection can (a pipeline). Outside a transaction each
  // is a transaction of its own, as with Execute; inside one, a failure
  // leaves the rest failed with it.
  virtual std::vector<SqlResult> ExecuteBatch(const std::vector<SqlStatement>& statements) {
    std::vector<SqlResult> results;
    results.reserve(statements.size());
    for (const SqlStatement& statement : statements) {
      results.push_back(Execute(statement.sql, statement.params));
    }
    return results;
  }
  // A statement whose rows the caller does not need (a write): inside a
  // transaction it is sent with the next statement (or the COMMIT) in one
  // round trip, and its failure becomes that statement's, which the
  // transaction then cannot outlive; outside one it runs at once.
  virtual SqlError Defer(std::string_view sql, const std::vector<SqlParam>& params = {}) {
    return Execute(sql, params).error();
  }
  // Runs a script of several statements without parameters: this program's
  // own fixed text (the tables of a new drive), never one made from values.
  virtual SqlError ExecuteScript(std::string_view script) = 0;
  // BEGIN, COMMIT and ROLLBACK. A failed COMMIT leaves nothing of the
  // transaction behind.
  virtual SqlError Begin() = 0;
  virtual SqlError Commit() = 0;
  virtual SqlError Rollback() = 0;
  // Inside a transaction begun with Begin.
  virtual bool in_transaction() const = 0;

  // The connection is open and usable.
  virtual bool connected() const = 0;
  // Opens the connection again after a loss (with the same settings).
  virtual SqlError Reconnect() = 0;
  // The server process of this session (compare SqlNotification::sender_pid).
  virtual int server_pid() const = 0;

  // LISTEN channel: notifications on it are then collected by
  // PollNotifications. The channel is a name of this program's own, quoted
  // as an identifier.
  virtual SqlError Listen(std::string_view channel) = 0;
  // The notifications that have arrived, without waiting for any.
  virtual std::vector<SqlNotification> PollNotifications() = 0;
};

// Opens a connection. target is a libpq connection string
// ("postgresql:///clientdb", "host=/run/postgresql dbname=agency") or, when
// it holds neither "=" nor "://", the name of a service of pg_service.conf.
// On failure the result is null and error says why; a password is never part
// of the message.
std::unique_ptr<SqlConnection> ConnectSql(std::string_view target, SqlError& error);

// The target as messages name it: its keyword=value settings without a
// password ("host=/run/postgresql dbname=agency"), or "service=NAME". A
// target libpq cannot read is named "the database" only, since it could hold
// a password anywhere.
std::string ShownConnection(std::string_view target);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_SQL_CONNECTION_H_
