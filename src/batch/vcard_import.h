// clientdb import --vcard: the cards of an address book or a phone as
// clients. Each card is mapped onto the client record's fields, checked as a
// CSV row is, and saved as an imported (marked) client:
//   FN (else N: given, additional and family names)  name; the salutation
//        is N's first given name, else the name's first word
//   GENDER (4.0; M, F), X-GENDER                      sex
//   BDAY (19870615, 1987-06-15, 1987-06-15T..., with a year)  date of birth,
//        and the age on today's date as the record screen proposes it; a
//        BDAY of month and day only leaves them blank
//   ADR;TYPE=home (or the first without a type)        home street, city,
//        state (a full state name becomes its abbreviation), ZIP code
//   ADR;TYPE=work                                      office address
//   TEL;TYPE=home / work / cell (the first of each)    home and office
//        telephone in their three parts (a North American number of 7, 10 or
//        11 digits; an extension to the office extension), mobile telephone
//   EMAIL, ORG, TITLE                                   e-mail, company, position
// Everything else on a card is left alone.
#ifndef CLIENTDB_BATCH_VCARD_IMPORT_H_
#define CLIENTDB_BATCH_VCARD_IMPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "batch/client_import.h"
#include "batch/csv_transfer.h"
#include "batch/vcard_reader.h"
#include "platform/clock.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/record_store.h"
#include "store/store_env.h"

namespace clientdb {

// One value a card gives a field of the client record (screens 4 and 5).
struct ClientValue {
  int screen = 0;
  int field = 0;
  std::string utf8;
  int line = 0;  // the card's line it comes from
};

struct MappedCard {
  std::vector<ClientValue> values;
  std::vector<CsvProblem> problems;  // values the fields cannot take
  bool birthday_without_year = false;  // a BDAY of month and day only
};

// The client fields of a card; today gives the age and the century of the
// birth year; age_nearest as the age proposal (0: at the last birthday).
MappedCard MapVCard(const VCard& card, const ScreenTables& tables, const DateTime& today,
                    int age_nearest);

// Reads a vCard file into MASTER through the row-to-client path of every
// import (ClientImport): each card is one row (its line the BEGIN:VCARD
// line, column 0), checked as the record screen checks a record; a card that
// fails is listed and not saved. A card without the sex, the date of birth
// or the home state that a client needs (most cards of a phone) is saved
// with them blank and listed in the result's incomplete clients, with the
// properties that would give them.
ImportResult VCardClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                               const std::vector<ImportField>& fields, std::string_view text,
                               const ImportOptions& options, const DateTime& today,
                               int age_nearest);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_VCARD_IMPORT_H_
