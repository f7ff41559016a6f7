#include "screens/display_text.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/field_def.h"
#include "screens/screen_tables.h"

namespace clientdb {
namespace {

TEST(DisplayTextTest, ShowsEachTypeAsTheScreensDo) {
  struct Case {
    int type_code;
    int decimals;
    const char* value;
    int year;
    const char* shown;
  };
  const Case cases[] = {
      // Ages: no leading zero, one blank after "Age".
      {kDateOrAge, 0, "45", 2026, "(Age 45)"},
      {kDateOrAge, 0, "7", 2026, "(Age 7)"},
      {kDateOrAge, 0, "07", 2026, "(Age 7)"},
      {kDateOrAge, 0, "00", 2026, "(Age 0)"},
      // A date of birth is never in the future: its year is the latest one
      // ending in its two digits that is not after the current year.
      {kDateOrAge, 0, "030550", 2026, "March 5, 1950"},
      {108, 0, "120350", 2026, "December 3, 1950"},
      {kDateOrAge, 0, "010126", 2026, "January 1, 2026"},
      {kDateOrAge, 0, "010130", 2026, "January 1, 1930"},
      {kDateOrAge, 0, "030533", 2026, "March 5, 1933"},
      {kDateOrAge, 0, "123136", 2026, "December 31, 1936"},
      {kDateOrAge, 0, "010127", 2027, "January 1, 2027"},
      // Other dates take the century from the window around the current year.
      {kDate, 0, "093099", 2026, "September 30, 1999"},
      {kDate, 0, "022900", 2026, "February 29, 2000"},
      {kDate, 0, "123136", 2026, "December 31, 2036"},
      {kDate, 0, "010137", 2026, "January 1, 1937"},
      {kDate, 0, "010137", 2027, "January 1, 2037"},
      // Not a date or an age: shown as it is.
      {kDateOrAge, 0, "133050", 2026, "133050"},
      {kDate, 0, "003050", 2026, "003050"},
      {kDateOrAge, 0, "0305", 2026, "0305"},
      {kDateOrAge, 0, "a", 2026, "a"},
      {kDate, 0, "45", 2026, "45"},
      {kDate, 0, "03-05-50", 2026, "03-05-50"},
      // Numbers.
      {kNumeric, 2, "1234567.5", 2026, "1,234,567.50"},
      {kNumeric, 0, "-1234", 2026, "-1,234"},
      {kNumeric, 2, ".5", 2026, ".50"},
      {kNumeric, 2, "3.14159", 2026, "3.14"},
      {kPercent, 1, "12", 2026, "12.0%"},
      {kNumeric, 2, "N/A", 2026, "N/A"},
      {kPercent, 1, "x5", 2026, "x5"},
      {kNumeric, 2, "", 2026, ""},
      {kZeroFilledNumber, 0, "00123", 2026, "00123"},
      // Everything else as typed.
      {kConcealed, 0, "secret", 2026, "\xFE\xFE\xFE\xFE\xFE\xFE"},
      {kShortDateOrAge, 0, "030550", 2026, "030550"},
      {kAlphanumeric, 0, "  Smith ", 2026, "  Smith "},
      {kDashedDate, 0, "03-05-50", 2026, "03-05-50"},
      {kTime, 0, "09:30", 2026, "09:30"},
      {kToggle, 0, "Male", 2026, "Male"},
  };
  const ScreenTables tables;
  for (const Case& c : cases) {
    FieldDef def;
    def.type_code = c.type_code;
    def.length = 7;
    def.decimals = c.decimals;
    EXPECT_EQ(DisplayText(def, c.value, tables, c.year), c.shown)
        << "type " << c.type_code << " value " << c.value;
  }
}

}  // namespace
}  // namespace clientdb
