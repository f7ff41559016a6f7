// The clients as vCard 4.0 (RFC 6350) entries that an address book reads:
// name, home and office address, telephones, e-mail, company and position,
// and the birthday with its full year. UTF-8, lines ended by CR LF and folded
// at 75 octets; commas, semicolons, backslashes and line breaks escaped.
#ifndef CLIENTDB_BATCH_VCARD_EXPORT_H_
#define CLIENTDB_BATCH_VCARD_EXPORT_H_

#include <string>
#include <string_view>

#include "screens/screen_tables.h"
#include "store/key_file.h"

namespace clientdb {

// The vCard of the client whose record is in screens 4 and 5; birth years
// are read as the latest year not after current_year.
std::string ClientVCard(const ScreenTables& tables, int current_year);

// The vCards of the MASTER entries (the marked ones unless all); count
// receives their number.
std::string VCardExport(const DataFile& master, ScreenTables& tables, bool all, int current_year,
                        int& count);

// One content line folded at 75 octets (never inside a UTF-8 character),
// ended by CR LF.
std::string FoldVCardLine(std::string_view line);
// A text value escaped for a vCard property.
std::string VCardText(std::string_view utf8);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_VCARD_EXPORT_H_
