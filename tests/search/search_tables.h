// Screen tables defined field by field in code, for the search tests.
//
//   SearchTables t;
//   t.Define(4, 1, kAlphanumeric, 30);
//   t.tables.field_values[4][1] = "John Smith";
#ifndef CLIENTDB_TESTS_SEARCH_SEARCH_TABLES_H_
#define CLIENTDB_TESTS_SEARCH_SEARCH_TABLES_H_

#include <algorithm>

#include "screens/field_def.h"
#include "screens/screen_tables.h"

namespace clientdb {

struct SearchTables {
  SearchTables() {
    tables.screen_count = kMaxScreens;
    tables.toggle_lists[1] = "Male,Female";
    tables.toggle_count = 1;
  }

  // Field of screen with the type, length (the toggle list for a toggle)
  // and decimals; the screen's field count grows to hold it.
  void Define(int screen, int field, int type, int length = 10, int decimals = 0) {
    FieldDef def;
    def.row = 3;
    def.column = 2;
    def.type_code = 100 + type;
    def.length = length;
    def.decimals = decimals;
    def.minimum = -1e9;
    def.maximum = 1e9;
    tables.field_defs[screen][field] = EncodeFieldDef(def);
    ScreenEntry& entry = tables.screen_table[screen];
    entry.field_count = std::max(entry.field_count, field);
    entry.line_count = 24;
  }

  ScreenTables tables;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SEARCH_SEARCH_TABLES_H_
