// The identity that exported vCards' UIDs are made from (CLIENTDB.UID beside
// the client files of a files drive), for a drive in PostgreSQL: one row of
// clientdb.card_identity, so that every agent's export gives a client the
// same UID, and copy-drive carries it in and out with the client files.
#ifndef CLIENTDB_AGENCY_CARD_IDENTITY_STORE_H_
#define CLIENTDB_AGENCY_CARD_IDENTITY_STORE_H_

#include <string>
#include <string_view>

#include "agency/agency_status.h"
#include "platform/sql_connection.h"

namespace clientdb {

// The drive's identity (32 hexadecimal digits) into text; when it has none
// yet, fresh (the same form) becomes it. Two agents asking at once get the
// same one. The table is made on first use.
AgencyStatus DriveCardIdentity(SqlConnection& sql, std::string_view fresh, std::string& text);

// The drive's identity, present false when it has none.
AgencyStatus ReadDriveCardIdentity(SqlConnection& sql, std::string& text, bool& present);

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_CARD_IDENTITY_STORE_H_
