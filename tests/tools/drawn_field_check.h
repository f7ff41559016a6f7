// Checks shared by the tests of the shipped screen systems: a field drawn
// with its widest value lies inside its row, on the body rows, and has a
// blank cell on each side.
#ifndef CLIENTDB_TESTS_TOOLS_DRAWN_FIELD_CHECK_H_
#define CLIENTDB_TESTS_TOOLS_DRAWN_FIELD_CHECK_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/display_text.h"
#include "screens/record_layout.h"
#include "screens/screen_tables.h"

namespace clientdb {

// page holds rows 0-24, each 82 characters: column c at index c, blanks at
// 0 and 81, so a field's neighbours can always be read.
inline void ExpectFieldDrawnOnItsRow(const ScreenTables& tables,
                                     const std::vector<std::string>& page, int screen, int field,
                                     int year) {
  SCOPED_TRACE("field " + std::to_string(field));
  const FieldDef def = tables.Def(screen, field);
  int input = 0;
  int width = 0;
  FieldWidths(screen, field, tables, input, width);
  const std::string text = DisplayText(def, tables.field_values[screen][field], tables, year);
  ASSERT_EQ(static_cast<int>(text.size()), width);
  const int first = def.alignment() == 1 ? def.column : def.column - width + 1;
  const int last = first + width - 1;
  ASSERT_GE(def.row, 3);
  ASSERT_LE(def.row, 24);
  ASSERT_GE(first, 1);
  ASSERT_LE(last, 80);
  EXPECT_EQ(page[def.row].substr(first, width), text);
  EXPECT_EQ(page[def.row][first - 1], ' ');
  EXPECT_EQ(page[def.row][last + 1], ' ');
}

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_TOOLS_DRAWN_FIELD_CHECK_H_
