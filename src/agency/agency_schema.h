// The tables of a storage drive in PostgreSQL (schema clientdb, versioned),
// created on the first use of a database that has none.
#ifndef CLIENTDB_AGENCY_AGENCY_SCHEMA_H_
#define CLIENTDB_AGENCY_AGENCY_SCHEMA_H_

#include "agency/agency_status.h"
#include "platform/sql_connection.h"

namespace clientdb {

inline constexpr int kAgencySchemaVersion = 3;

// Creates the tables, functions and views when the database has no schema
// clientdb, and brings tables of versions 1 and 2 to this version; refuses
// (kWrongSchema) another version. One transaction under an advisory lock:
// two programs starting at once create or migrate them once.
AgencyStatus EnsureAgencySchema(SqlConnection& sql);

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_AGENCY_SCHEMA_H_
