// The clients as vCard 4.0 (RFC 6350) entries that an address book reads:
// name, sex (GENDER), home and office address, telephones, e-mail, company
// and position, and the birthday with its full year; a UID that stays the same for the
// client across exports (card_identity.h) and a REV, the client's update
// stamp. UTF-8, lines ended by CR LF and folded at 75 octets; commas,
// semicolons, backslashes and line breaks escaped.
#ifndef CLIENTDB_BATCH_VCARD_EXPORT_H_
#define CLIENTDB_BATCH_VCARD_EXPORT_H_

#include <string>
#include <string_view>

#include "batch/card_identity.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"

namespace clientdb {

// The vCard of the client whose record is in screens 4 and 5; birth years
// are read as the latest year not after current_year. uid and rev (a
// timestamp, 20260314T093000) are written when not empty.
std::string ClientVCard(const ScreenTables& tables, int current_year, std::string_view uid = {},
                        std::string_view rev = {});

// The vCards of the MASTER entries (the marked ones unless all), with UIDs
// from identity and the entries' stamps as REV; count receives their number.
std::string VCardExport(const DataFile& master, ScreenTables& tables, bool all, int current_year,
                        const CardIdentity& identity, int& count);

// A key entry's update stamp as a vCard timestamp (its two-digit year read
// in the window of current_year); empty for a stamp that is no date.
std::string StampTimestamp(const Stamp& stamp, int current_year);

// One content line folded at 75 octets (never inside a UTF-8 character),
// ended by CR LF.
std::string FoldVCardLine(std::string_view line);
// A text value escaped for a vCard property.
std::string VCardText(std::string_view utf8);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_VCARD_EXPORT_H_
