#include "printing/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/field_def.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

void SetField(ScreenTables& tables, int screen, int field, int type, int length, int decimals = 0,
              double minimum = 0) {
  FieldDef def;
  def.type_code = type;
  def.length = length;
  def.decimals = decimals;
  def.minimum = minimum;
  def.maximum = 1e9;
  tables.field_defs[screen][field] = EncodeFieldDef(def);
  tables.screen_table[screen].field_count =
      std::max(tables.screen_table[screen].field_count, field);
  tables.screen_count = std::max(tables.screen_count, screen);
}

// Screen 4: name, a number of width 6, a number with 2 decimals, a dashed
// date, a date, the date of birth, a toggle; screen 6: a text.
ScreenTables Tables() {
  ScreenTables tables;
  SetField(tables, 4, 1, kAlphanumeric, 30);
  SetField(tables, 4, 2, kNumeric, 6);
  SetField(tables, 4, 3, kNumeric, 7, 2);  // width 10
  SetField(tables, 4, 4, kDate, 6);        // the client's date of birth
  SetField(tables, 4, 5, kDashedDate, 8);
  SetField(tables, 4, 6, kDate, 6);
  SetField(tables, 4, 7, kNumeric, 5, 0, -99999);  // width 6 with the sign
  SetField(tables, 6, 1, kAlphanumeric, 20);
  tables.toggle_lists[1] = "Male,Female";
  SetField(tables, 4, 8, kToggle, 1);
  return tables;
}

DateKeyRule Rule(const ScreenTables& tables) {
  return DateKeyRule{2026, BirthDateFields(tables, 0), AgeRule{DateTime{2026, 6, 1}}};
}

std::string Key(ScreenTables& tables, int screen, int field, const std::string& value) {
  tables.field_values[screen][field] = value;
  const SortKeys keys = MakeSortKeys({{screen, field}}, tables);
  std::string record(static_cast<size_t>(keys.key_length), '\0');
  MakeSortKey(keys, tables, Rule(tables), record);
  return record;
}

TEST(SortKeys, WidthsAndRunningStarts) {
  const ScreenTables tables = Tables();
  const SortKeys keys = MakeSortKeys({{4, 1}, {4, 3}, {4, 5}, {4, 8}, {6, 1}}, tables);
  ASSERT_EQ(keys.count(), 5);
  EXPECT_EQ(keys.keys[0], (SortKey{4, 1, 30, 1}));
  EXPECT_EQ(keys.keys[1], (SortKey{4, 3, 10, 31}));
  EXPECT_EQ(keys.keys[2], (SortKey{4, 5, 8, 41}));
  EXPECT_EQ(keys.keys[3], (SortKey{4, 8, 6, 49}));  // the longest option, "Female"
  EXPECT_EQ(keys.keys[4], (SortKey{6, 1, 20, 55}));
  EXPECT_EQ(keys.key_length, 74);
}

TEST(SortKeys, KeyTextsOfEachType) {
  struct Case {
    int screen;
    int field;
    std::string value;
    std::string key;  // the whole part, NULs included
  };
  const std::vector<Case> cases = {
      // The client's name is turned round; case and blanks do not count.
      {4, 1, "John Smith", "SMITH, JOHN" + std::string(19, '\0')},
      {4, 1, "  Mary Ann Smith ", "SMITH, MARY ANN" + std::string(15, '\0')},
      {4, 1, "Smith", "SMITH" + std::string(25, '\0')},
      {4, 1, "John  Smith", "SMITH, JOHN" + std::string(19, '\0')},
      {4, 1, "Ann\0 Lee"s, "LEE, ANN" + std::string(22, '\0')},
      {4, 1, "Maximilian Alexander Worthington-Smythe", "WORTHINGTON-SMYTHE, MAXIMILIAN"},
      {4, 1, "", std::string(30, '\0')},
      {6, 1, " smith  ", "SMITH" + std::string(15, '\0')},  // other names are not turned
      {6, 1, "John Smith", "JOHN SMITH" + std::string(10, '\0')},
      // Numbers line up on the units or on the point.
      {4, 2, "5", std::string(5, '\0') + "5"},
      {4, 2, "300", std::string(3, '\0') + "300"},
      {4, 2, "", std::string(6, '\0')},
      {4, 3, "7.5", std::string(6, '\0') + "7.5\0"s},
      {4, 3, "12.25", std::string(5, '\0') + "12.25"},
      {4, 3, "12", std::string(5, '\0') + "12\0\0\0"s},
      {4, 7, "-5", std::string(4, '\0') + "-5"},
      // Dates: the year first, as its place in the century window.
      {4, 5, "12-31-87", "50-12-31"},  // 1987 is place 50 of 1937..2036
      {4, 5, "01-15-00", "63-01-15"},
      {4, 6, "071245", "080712"},   // 2045 in the FullYear window
      {4, 4, "071245", "180712"},   // a date of birth: 1945, place 18 of 1927..2026
      {4, 4, "45", "45\0\0\0\0"s},  // an age stays
      {4, 8, "female", "FEMALE"},
  };
  for (const Case& c : cases) {
    ScreenTables tables = Tables();
    EXPECT_EQ(Key(tables, c.screen, c.field, c.value), c.key)
        << c.screen << "." << c.field << " " << c.value;
  }
}

// Sorting keys as whole byte strings gives the orders users expect.
TEST(SortKeys, KeysSortInTheExpectedOrder) {
  struct Case {
    int screen;
    int field;
    std::vector<std::string> ascending;
  };
  const std::vector<Case> cases = {
      {4, 2, {"5", "40", "300"}},
      {4, 3, {"7.5", "12.25", "300"}},
      {4, 5, {"12-31-87", "01-15-88", "12-31-99", "01-15-00", "06-01-26"}},
      {4, 4, {"010130", "060599", "020201", "010126"}},  // born 1930, 1999, 2001, 2026
      {4, 6, {"010137", "010199", "010136"}},            // 1937, 1999, 2036
  };
  for (const Case& c : cases) {
    ScreenTables tables = Tables();
    std::vector<std::string> keys;
    for (const std::string& value : c.ascending)
      keys.push_back(Key(tables, c.screen, c.field, value));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << c.screen << "." << c.field;
  }
  // Negative numbers compare as texts, not numerically.
  ScreenTables tables = Tables();
  EXPECT_LT(Key(tables, 4, 7, "5"), Key(tables, 4, 7, "-5"));
  // smith and SMITH give the same key.
  EXPECT_EQ(Key(tables, 6, 1, "smith"), Key(tables, 6, 1, "SMITH  "));
}

TEST(SortKeys, PartsGoToTheirStartsAndLongTextsAreCut) {
  ScreenTables tables = Tables();
  tables.field_values[6][1] = "A very long policy name indeed";
  tables.field_values[4][2] = "40";
  const SortKeys keys = MakeSortKeys({{6, 1}, {4, 2}}, tables);
  std::string record(static_cast<size_t>(keys.key_length + 2), '\0');
  record[keys.key_length] = '\x07';  // the index bytes stay
  MakeSortKey(keys, tables, Rule(tables), record);
  EXPECT_EQ(record, "A VERY LONG POLICY N"s + "\0\0\0\0"s + "40" + "\x07\0"s);
}

TEST(SortKeys, KeyYearKeepsTextsThatAreNotTwoDigits) {
  EXPECT_EQ(KeyYear("99", false, 2026), "62");
  EXPECT_EQ(KeyYear("00", false, 2026), "63");
  EXPECT_EQ(KeyYear("26", true, 2026), "99");
  EXPECT_EQ(KeyYear("27", true, 2026), "00");  // 1927
  EXPECT_EQ(KeyYear("9", false, 2026), "9");
  EXPECT_EQ(KeyYear("ab", false, 2026), "ab");
}

TEST(SortKeys, BirthDateFields) {
  const ScreenTables tables = Tables();
  const FieldSet births = BirthDateFields(tables, 6);
  EXPECT_TRUE(births[4].test(4));
  EXPECT_TRUE(births[4].test(14));
  EXPECT_TRUE(births[5].test(12));
  EXPECT_TRUE(births[3].test(9));
  EXPECT_TRUE(births[6].test(19));
  EXPECT_FALSE(births[4].test(6));
  EXPECT_FALSE(births[4].test(30));
}

}  // namespace
}  // namespace clientdb
