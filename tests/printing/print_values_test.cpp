/*
 * Checks how stored client fields become the values a printed document uses. The fixture fills one
 * client's home and office fields on screens 4 and 5; a test then changes what it needs and calls
 * DeriveClientPrintValues. That call puts joined values, such as telephones and the mailing
 * address, on screen 0, and rewrites states and dates in place on their own screens. Changes must
 * therefore come before the call, and expectations after it.
 */
#include "printing/print_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/field_def.h"

namespace clientdb {
namespace {

class PrintValuesTest : public ::testing::Test {
 protected:
  PrintValuesTest() {
    tables_.screen_count = 6;
    tables_.screen_table[4].field_count = 41;
    tables_.screen_table[5].field_count = 35;
    tables_.screen_table[6].field_count = 5;
    for (int field : {4, 30, 36}) Def(4, field, kDate);
    Def(4, 5, kNumeric);
    Def(4, 14, kDateOrAge);  // the spouse's date of birth
    Def(5, 12, kDateOrAge);
    Def(6, 5, kDate);  // a policy's issue date
    Def(6, 1, kAlphanumeric);
    // The member initialiser leaves the set of birth dates empty, so it is filled here, once the
    // field definitions exist.
    rule_.birth_dates = BirthDateFields(tables_, 0);
    auto& home = tables_.field_values[4];
    home[1] = "John Smith";
    // Dates are stored as month, day, two-digit year: 07 12 45 prints as July 12, 1945.
    home[4] = "071245";
    home[21] = "12 Elm Street";
    home[22] = "Austin";
    home[23] = "TX";
    home[24] = "78701";
    home[25] = "512";
    home[26] = "555";
    home[27] = "0123";
    home[29] = "Home";
    auto& office = tables_.field_values[5];
    office[2] = "1 Main Street";
    office[3] = "Dallas";
    office[4] = "ok";
    office[5] = "75201";
    office[6] = "";
    office[7] = "555";
    office[8] = "0199";
  }
  void Def(int screen, int field, int type) {
    FieldDef def;
    def.type_code = type;
    def.length = 6;
    tables_.field_defs[screen][field] = EncodeFieldDef(def);
  }
  const std::string& Zero(int field) const { return tables_.field_values[0][field]; }

  ScreenTables tables_;
  // The reference year 2026 is fixed, so the expected centuries do not depend on the day the tests
  // run.
  DateKeyRule rule_{2026, {}, AgeRule{DateTime{2026, 1, 5}}};
  Stamp updated_{1, 5, 26, 10, 30, 0};
};

TEST_F(PrintValuesTest, HomeAddressWithTheStateWrittenOut) {
  DeriveClientPrintValues(tables_, updated_, rule_);
  EXPECT_EQ(Zero(1), "01-05-26");
  EXPECT_EQ(Zero(12), "(512) 555-0123");
  EXPECT_EQ(Zero(13), "555-0199");  // no area code: no parentheses
  const std::vector<std::string> mailing = {Zero(20), Zero(21), Zero(22), Zero(23), Zero(24)};
  EXPECT_EQ(mailing, (std::vector<std::string>{"12 Elm Street", "Austin", "Texas", "78701",
                                               "(512) 555-0123"}));
  // The state is replaced in its own field as well as in the mailing address, while the name
  // beside it stays as stored.
  EXPECT_EQ(tables_.field_values[4][23], "Texas");
  EXPECT_EQ(tables_.field_values[5][4], "Oklahoma");  // a code in small letters too
  EXPECT_EQ(tables_.field_values[4][1], "John Smith");
}

TEST_F(PrintValuesTest, AnyOtherPreferenceGivesTheOfficeAddress) {
  tables_.field_values[4][29] = "Office";
  tables_.field_values[5][4] = "Ontario";  // not a state code: stays
  DeriveClientPrintValues(tables_, updated_, rule_);
  const std::vector<std::string> mailing = {Zero(20), Zero(21), Zero(22), Zero(23), Zero(24)};
  EXPECT_EQ(mailing,
            (std::vector<std::string>{"1 Main Street", "Dallas", "Ontario", "75201", "555-0199"}));
}

TEST_F(PrintValuesTest, JoinedFieldsAreEmptyWithoutTheirFirstOrMiddlePart) {
  auto& home = tables_.field_values[4];
  home[6] = "912";
  home[7] = "34";
  home[8] = "5678";
  home[31] = "9";
  home[32] = "30";
  home[33] = "AM";
  home[38] = "15";  // a second follow-up without its hour
  // The area code 512 and the ending 0123 are still there, yet field 12 comes out empty. A missing
  // area code alone, as in the office telephone, only drops the parentheses.
  home[26] = "";    // no middle part of the home telephone
  DeriveClientPrintValues(tables_, updated_, rule_);
  EXPECT_EQ(Zero(10), "912-34-5678");
  EXPECT_EQ(Zero(11), "");
  EXPECT_EQ(Zero(12), "");
  EXPECT_EQ(Zero(14), "9:30 AM");
  EXPECT_EQ(Zero(15), "");
}

TEST_F(PrintValuesTest, LongDatesTakeTheirCenturyFromTheirWindow) {
  // Year 27 of a follow-up becomes 2027, while year 30 of a birth date becomes 1930, because a
  // birth date may not lie after 2026.
  tables_.field_values[4][30] = "010527";
  tables_.field_values[4][36] = "1399";    // not a date: stays
  tables_.field_values[4][14] = "030530";  // 1930, not 2030
  tables_.field_values[5][12] = "7";       // an age stays
  DeriveClientPrintValues(tables_, updated_, rule_);
  EXPECT_EQ(tables_.field_values[4][14], "March 5, 1930");
  EXPECT_EQ(tables_.field_values[5][12], "7");
  EXPECT_EQ(tables_.field_values[4][4], "July 12, 1945");     // a date of birth
  EXPECT_EQ(tables_.field_values[4][30], "January 5, 2027");  // a follow-up
  EXPECT_EQ(tables_.field_values[4][36], "1399");
  EXPECT_EQ(PrintLongDate("010588", false, 2026), "January 5, 1988");
  // Month 13 does not exist, so the text comes back unchanged.
  EXPECT_EQ(PrintLongDate("133088", false, 2026), "133088");
  EXPECT_EQ(PrintLongDate("", false, 2026), "");
}

TEST_F(PrintValuesTest, SystemRecordGetsItsLongDatesAndUpdateDate) {
  DeriveClientPrintValues(tables_, updated_, rule_);
  // Set after the client's values are derived, so only the second call can turn it into a long
  // date. The different stamp shows that field 5 takes the system record's update date and field 1
  // keeps the client's.
  tables_.field_values[6][5] = "030120";
  DeriveSystemPrintValues(tables_, 6, 6, Stamp{12, 31, 25, 0, 0, 0}, rule_);
  EXPECT_EQ(tables_.field_values[6][5], "March 1, 2020");
  EXPECT_EQ(Zero(5), "12-31-25");
  EXPECT_EQ(Zero(1), "01-05-26");
}

}  // namespace
}  // namespace clientdb
