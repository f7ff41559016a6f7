// The view clientdb.master_fields: one column per stored field of the master
// screens, decoded from MASTER's records for reports in SQL. It is built from
// the master screen system's field definitions when the drive is created
// (and again when they change), since the record layout follows from them.
#ifndef CLIENTDB_AGENCY_MASTER_VIEW_H_
#define CLIENTDB_AGENCY_MASTER_VIEW_H_

#include <string>
#include <vector>

#include "agency/agency_status.h"
#include "platform/sql_connection.h"
#include "screens/screen_tables.h"

namespace clientdb {

// A column of the view: the field's bytes at offset in the record, decoded
// by kind ("text", "number", "toggle", "date", "date_or_age", "time").
struct ViewField {
  std::string name;  // s4_f1: screen 4, field 1
  int offset = 0;
  int length = 0;
  std::string kind;
  std::string options;  // a toggle's options, comma-separated, as UTF-8
};

// The fields of screens first_screen to last_screen that a report can read.
// Concealed fields (shown as blocks on the screen) are left out, and so are
// the types that store nothing.
std::vector<ViewField> MasterViewFields(int first_screen, int last_screen,
                                        const ScreenTables& tables);

// Creates or replaces clientdb.master_fields with the columns client_number,
// name and one per field.
AgencyStatus CreateMasterFieldsView(SqlConnection& sql, const std::vector<ViewField>& fields);

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_MASTER_VIEW_H_
