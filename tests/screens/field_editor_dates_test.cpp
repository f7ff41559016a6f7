// Date, dashed date, time and date-or-age fields: their characters, the form
// checks that refuse silently, the calendar message and the clock check.
#include <gtest/gtest.h>

#include "field_editor_fixture.h"

namespace clientdb {
namespace {

// Plays scripted keystrokes into date, dashed-date, time and date-or-age fields and compares what
// is stored, what is shown and whether the calendar message appears. Each case goes through one
// parameterized test, which defines the field, sets its edit flags, runs the script and then
// branches on whether the editor returned. The expected value has two meanings: the stored text
// when the field was left, and the text still being edited when it was not. A separate test
// follows the long form of a date as it gives way to the edit form and comes back.
struct DateCase {
  const char* name;
  int type_code;
  int flags;
  const char* script;
  bool left;          // the field was left (else editing went on to the end of the script)
  const char* value;  // stored value when left; else the edit form on the screen
  const char* shown;  // display text at the end of row 5 when left
  bool date_message;  // the calendar message is on the screen
};

class DateFieldTest : public FieldEditorTest, public testing::WithParamInterface<DateCase> {};

TEST_P(DateFieldTest, TypedValueIsCheckedStoredAndShown) {
  const DateCase& c = GetParam();
  Define(c.type_code);
  // Define replaces info_ with a fresh FieldInfo, so flags set before that call would be lost.
  info_.edit_flags = c.flags;
  const Outcome out = Run(c.script);
  // Stops the case on a mismatch, because the meaning of c.value below depends on whether the
  // field was left.
  ASSERT_EQ(out.left, c.left) << Screen();
  EXPECT_EQ(ScreenHas("The date entered is not valid."), c.date_message) << Screen();
  if (!c.left) {
    // Nothing was stored before the run, so a refused entry must leave the table value empty.
    EXPECT_TRUE(out.value.empty());
    EXPECT_NE(h_.Row(kRow).find(c.value), std::string::npos) << Screen();
    return;
  }
  EXPECT_EQ(out.code, kExitEnter);
  EXPECT_EQ(out.value, c.value);
  const std::string row = h_.Row(kRow);
  // Comparing the whole row checks the alignment too: "(Age 7)" has 7 characters, so 33 blanks
  // precede it and it ends at column 40.
  EXPECT_EQ(row, std::string(kColumn - std::string(c.shown).size(), ' ') + c.shown);
}

constexpr int kNoCheck = kEditNoValidation;

// A wrong form is refused without a word, while a well-formed date missing from the calendar
// brings the message: "0229" is silent, "022989" is not, since 1989 has no February 29. In the
// case that starts again, the first Enter raises the message, the second closes it, and the third
// accepts 120350.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateFieldTest,
    testing::Values(
        DateCase{"DateLeapDay", kDate, 0, "022988{Enter}", true, "022988", "February 29, 1988",
                 false},
        DateCase{"DateLeapDayOfACommonYear", kDate, 0, "022989{Enter}", false, "022989", "", true},
        DateCase{"DateMonthThirteen", kDate, 0, "130188{Enter}", false, "130188", "", true},
        DateCase{"DateMonthZero", kDate, 0, "003188{Enter}", false, "003188", "", true},
        DateCase{"DateDayZero", kDate, 0, "040088{Enter}", false, "040088", "", true},
        DateCase{"DateAfterTheMessageStartsAgain", kDate, 0, "022989{Enter}{Enter}120350{Enter}",
                 true, "120350", "December 3, 1950", false},
        DateCase{"DateNeedsSixDigits", kDate, 0, "0229{Enter}", false, "0229", "", false},
        DateCase{"DateTakesDigitsOnly", kDate, 0, "03-05/50{Enter}", true, "030550",
                 "March 5, 1950", false},
        DateCase{"DateWithoutValidationRefusedSilently", kDate, kNoCheck, "022989{Enter}", false,
                 "022989", "", false},
        DateCase{"DashedDate", kDashedDate, 0, "02-28-88{Enter}", true, "02-28-88", "02-28-88",
                 false},
        DateCase{"DashedDateNotInTheCalendar", kDashedDate, 0, "02-30-88{Enter}", false, "02-30-88",
                 "", true},
        DateCase{"DashedDateOutOfFormRefusedSilently", kDashedDate, 0, "0230-88{Enter}", false,
                 "0230-88", "", false},
        DateCase{"DashedDateThirdDashIgnored", kDashedDate, 0, "02-28--88{Enter}", true, "02-28-88",
                 "02-28-88", false},
        DateCase{"TimeLastMinuteOfTheDay", kTime, 0, "23:59{Enter}", true, "23:59", "23:59", false},
        DateCase{"TimeHourTwentyFourRefusedSilently", kTime, 0, "24:00{Enter}", false, "24:00", "",
                 false},
        DateCase{"TimeMinuteSixtyRefusedSilently", kTime, 0, "12:60{Enter}", false, "12:60", "",
                 false},
        DateCase{"TimeSecondColonIgnored", kTime, 0, "12::30{Enter}", true, "12:30", "12:30",
                 false},
        DateCase{"TimeOutOfForm", kTime, 0, "1230{Enter}", false, "1230", "", false},
        DateCase{"DateOrAgeOneDigitAge", kDateOrAge, 0, "7{Enter}", true, "7", "(Age 7)", false},
        DateCase{"DateOrAgeTwoDigitAge", kDateOrAge, 0, "65{Enter}", true, "65", "(Age 65)", false},
        DateCase{"DateOrAgeDate", kDateOrAge, 0, "061549{Enter}", true, "061549", "June 15, 1949",
                 false},
        DateCase{"DateOrAgeThreeDigitsRefused", kDateOrAge, 0, "123{Enter}", false, "123", "",
                 false},
        DateCase{"DateOrAgeBadDate", kDateOrAge, 0, "023188{Enter}", false, "023188", "", true},
        DateCase{"ShortDateOrAgeShownAsTyped", kShortDateOrAge, 0, "061549{Enter}", true, "061549",
                 "061549", false},
        DateCase{"ShortDateOrAgeRefusesFourDigits", kShortDateOrAge, 0, "0615{Enter}", false,
                 "0615", "", false}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST_F(FieldEditorTest, LongDateErasedBeforeEditing) {
  // Eighteen columns ending at the field's column hold the longest long date.
  Define(kDate);
  // This value survives the first Run, which ends without storing anything, so the second Run
  // edits the same date.
  SetValue("093099");
  h_.video.Locate(kRow, 18);
  h_.video.PutText("Born:September 30, 1999", 0, h_.colors[4]);
  const std::string label = std::string(17, ' ') + "Born:";
  // An empty script ends the run at the first key wait, which leaves the edit form on the screen.
  Run("");
  // The label ends at column 22. The 18 columns after it held the long date and now hold 12 blanks
  // and six digits, so the erasing must stop short of the label.
  EXPECT_EQ(h_.Row(kRow), label + std::string(12, ' ') + "093099");
  Run("{Enter}");
  EXPECT_EQ(h_.Row(kRow), label + "September 30, 1999");
}

}  // namespace
}  // namespace clientdb
