// The outcome of an operation on a storage drive in PostgreSQL, and the
// transaction that each operation, or a caller's group of them, runs in.
#ifndef CLIENTDB_AGENCY_AGENCY_STATUS_H_
#define CLIENTDB_AGENCY_AGENCY_STATUS_H_

#include <string>
#include <utility>

#include "journal/status.h"
#include "platform/sql_connection.h"

namespace clientdb {

enum class AgencyCode {
  kOk,
  kNameTaken,       // another entry of the file has the same key
  kChanged,         // the record was written by another agent since it was read
  kFull,            // the file holds the most entries its record numbers allow
  kNotFound,        // no such data file, entry or record
  kConnectionLost,  // the server went away; the operation was undone
  kWrongSchema,     // the database's tables are of another version
  kFailed,          // the server refused the operation; it was undone
};

struct AgencyStatus {
  AgencyCode code = AgencyCode::kOk;
  std::string message;   // what failed, for the box that names it
  std::string sqlstate;  // the server's code, when it gave one

  bool ok() const { return code == AgencyCode::kOk; }
  static AgencyStatus Failed(AgencyCode code, std::string message) {
    return {code, std::move(message), ""};
  }
  static AgencyStatus FromSql(const SqlError& error) {
    return {error.connection_lost ? AgencyCode::kConnectionLost : AgencyCode::kFailed,
            error.message, error.sqlstate};
  }
};

// The store's result for an operation's outcome on the server.
inline Status ToStatus(const AgencyStatus& status) {
  const std::string& text = status.message;
  switch (status.code) {
    case AgencyCode::kOk:
      return Status::Ok();
    case AgencyCode::kNameTaken:
      return Status::Exists(text);
    case AgencyCode::kChanged:
      return Status::Conflict(text);
    case AgencyCode::kFull:
      return Status::Full(text);
    case AgencyCode::kNotFound:
      return Status::NotFound(text);
    case AgencyCode::kWrongSchema:
      return Status::Corruption(text);
    case AgencyCode::kConnectionLost:
      return Status::IoError("the connection to the database was lost: " + text);
    case AgencyCode::kFailed:
      break;
  }
  return Status::IoError("the database refused the operation: " + text);
}

// Runs body (returning AgencyStatus) as one transaction: BEGIN, body, COMMIT,
// or ROLLBACK when body fails. Inside a transaction the caller began (a group
// of operations), body runs in it and the caller commits or rolls back.
template <typename Body>
AgencyStatus InTransaction(SqlConnection& sql, Body&& body) {
  if (sql.in_transaction()) return body();
  if (SqlError begun = sql.Begin(); !begun.empty()) return AgencyStatus::FromSql(begun);
  AgencyStatus status = body();
  if (!status.ok()) {
    if (sql.connected()) sql.Rollback();
    return status;
  }
  if (SqlError committed = sql.Commit(); !committed.empty())
    return AgencyStatus::FromSql(committed);
  return status;
}

// A caller's group of operations as one transaction: committed by Commit,
// rolled back when it ends without.
class AgencyTransaction {
 public:
  explicit AgencyTransaction(SqlConnection& sql) : sql_(sql) {
    SqlError begun = sql_.Begin();
    if (!begun.empty()) begin_status_ = AgencyStatus::FromSql(begun);
  }
  ~AgencyTransaction() {
    if (!done_ && sql_.connected() && sql_.in_transaction()) sql_.Rollback();
  }
  AgencyTransaction(const AgencyTransaction&) = delete;
  AgencyTransaction& operator=(const AgencyTransaction&) = delete;

  // The BEGIN's own outcome.
  const AgencyStatus& begun() const { return begin_status_; }
  AgencyStatus Commit() {
    if (!begin_status_.ok()) return begin_status_;
    done_ = true;
    SqlError committed = sql_.Commit();
    return committed.empty() ? AgencyStatus{} : AgencyStatus::FromSql(committed);
  }

 private:
  SqlConnection& sql_;
  AgencyStatus begin_status_;
  bool done_ = false;
};

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_AGENCY_STATUS_H_
