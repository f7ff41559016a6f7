/*
 * Keeps a single identity text in a one-row table and hands it out. DriveCardIdentity makes the
 * table and row when needed, then reads back what is stored, while ReadDriveCardIdentity only
 * looks and creates nothing. Server failures come back in the status, so text counts only when
 * that is ok.
 */
#include "agency/card_identity_store.h"

namespace clientdb {
namespace {

// The CHECK holds the primary key to true, so a second row always conflicts with the first.
constexpr char kCreateTable[] = R"sql(
CREATE TABLE IF NOT EXISTS clientdb.card_identity (
  only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),
  identity text NOT NULL CHECK (identity ~ '^[0-9a-fA-F]{32}$')
);
COMMENT ON TABLE clientdb.card_identity IS
  'What CLIENTDB.UID holds on a files drive: the 32 hexadecimal digits that exported vCards'' UIDs are made from.';
)sql";

}  // namespace

AgencyStatus DriveCardIdentity(SqlConnection& sql, std::string_view fresh, std::string& text) {
  return InTransaction(sql, [&]() -> AgencyStatus {
    // The same lock as the tables' creation: one program makes the table.
    SqlResult lock = sql.Execute("SELECT pg_advisory_xact_lock(7426001)");
    if (!lock.ok()) return AgencyStatus::FromSql(lock.error());
    if (SqlError created = sql.ExecuteScript(kCreateTable); !created.empty()) {
      return AgencyStatus::FromSql(created);
    }
    // A row already there wins: the insert then does nothing, and the SELECT below returns the
    // stored identity instead of fresh.
    SqlResult added = sql.Execute(
        "INSERT INTO clientdb.card_identity (identity) VALUES ($1) ON CONFLICT DO NOTHING",
        {SqlParam::Text(std::string(fresh))});
    if (!added.ok()) return AgencyStatus::FromSql(added.error());
    SqlResult row = sql.Execute("SELECT identity FROM clientdb.card_identity");
    if (!row.ok()) return AgencyStatus::FromSql(row.error());
    if (row.rows() != 1) return AgencyStatus::Failed(AgencyCode::kFailed, "no card identity");
    text = std::string(row.Bytes(0, 0));
    return {};
  });
}

AgencyStatus ReadDriveCardIdentity(SqlConnection& sql, std::string& text, bool& present) {
  present = false;
  // The catalog is asked first because a SELECT from a table that does not exist is an error, not
  // an empty answer.
  SqlResult table = sql.Execute(
      "SELECT count(*) FROM pg_catalog.pg_tables "
      "WHERE schemaname = 'clientdb' AND tablename = 'card_identity'");
  if (!table.ok()) return AgencyStatus::FromSql(table.error());
  if (table.Int(0, 0) == 0) return {};
  SqlResult row = sql.Execute("SELECT identity FROM clientdb.card_identity");
  if (!row.ok()) return AgencyStatus::FromSql(row.error());
  present = row.rows() == 1;
  if (present) text = std::string(row.Bytes(0, 0));
  return {};
}

}  // namespace clientdb
