// Number fields: the characters they take, the range message and the
// clamping without validation, foreign text.
#include <gtest/gtest.h>

#include "field_editor_fixture.h"

namespace clientdb {
namespace {

// Checks how a number field treats typed characters, limits, decimals and text that is not a
// number. Each case defines a field, stores an initial text, plays a script and compares the
// stored value and the ten columns ending at the field. The two can differ: 123.5 is stored as
// typed but shown as 123.50. Separate tests check how clamping is reported through the type code
// and where the edit and display forms stand, with their colours.
struct NumberCase {
  const char* name;
  int type_code;
  int length;
  int decimals;
  double minimum;
  double maximum;
  int flags;
  const char* initial;
  const char* script;
  bool left;            // the field was left (else editing went on to the end of the script)
  const char* value;    // stored value when left
  const char* shown;    // the row's text from column 31 to 40 afterwards (trailing blanks cut)
  const char* message;  // a line on the screen when the script ran out, or ""
};

class NumberFieldTest : public FieldEditorTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberFieldTest, TypedValueIsCheckedStoredAndShown) {
  const NumberCase& c = GetParam();
  Define(c.type_code, c.length, c.decimals, c.minimum, c.maximum);
  // Must follow Define, which clears the flags along with the rest of info_.
  info_.edit_flags = c.flags;
  SetValue(c.initial);
  const Outcome out = Run(c.script);
  ASSERT_EQ(out.left, c.left) << Screen();
  // The stored value is compared only after a real exit. For a script that ran out, the case
  // leaves it empty and relies on the screen.
  if (c.left) {
    EXPECT_EQ(out.code, kExitEnter);
    EXPECT_EQ(out.value, c.value);
  }
  // Leading blanks are kept because they show the alignment. The edit form starts at the left of
  // its area: with three digits and two decimals the area is 3 + 1 + 2 = 6 columns, so "12."
  // starts at column 35. A negative minimum adds a column for the sign. The display form ends at
  // column 40 instead.
  std::string shown = Columns(kRow, 31, 40);
  // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole text is
  // erased and compares equal to "".
  shown.erase(shown.find_last_not_of(' ') + 1);
  EXPECT_EQ(shown, c.shown) << Screen();
  // An empty message means that nothing is checked, not that the screen must be free of messages.
  if (*c.message != '\0') {
    EXPECT_TRUE(ScreenHas(c.message)) << Screen();
  }
}

constexpr int kNoCheck = kEditNoValidation;
constexpr const char* kRange0To100 = "Please enter a number from 0 to 100 inclusive.";

// A refused character is dropped and the script goes on: in "1234.5" the 4 is a fourth integer
// digit, but the point and the 5 still fit, giving 123.5. A lone minus or a trailing point cannot
// be accepted, yet typing may continue, so "12." followed by 5 becomes 12.5. After a range message
// one Enter closes it and empties the field, and the next accepts the empty field. A typed .1 must
// pass a maximum of 0.1, so the comparison must not trip over rounding.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFieldTest,
    testing::Values(
        // 0 to 100, three digits, no decimals.
        NumberCase{"MinusRefusedWhenMinimumIsNotNegative", kNumeric, 3, 0, 0, 100, 0, "",
                   "-5{Enter}", true, "5", "         5", ""},
        NumberCase{"UpperLimitAccepted", kNumeric, 3, 0, 0, 100, 0, "", "100{Enter}", true, "100",
                   "       100", ""},
        NumberCase{"AboveRangeShowsTheRangeMessage", kNumeric, 3, 0, 0, 100, 0, "", "101{Enter}",
                   false, "", "       101", kRange0To100},
        NumberCase{"RangeMessageEmptiesTheField", kNumeric, 3, 0, 0, 100, 0, "",
                   "101{Enter}{Enter}{Enter}", true, "", "", ""},
        NumberCase{"EditingGoesOnAfterTheRangeMessage", kNumeric, 3, 0, 0, 100, 0, "",
                   "101{Enter}{Enter}42{Enter}", true, "42", "        42", ""},
        NumberCase{"FourthDigitRefused", kNumeric, 3, 0, 0, 1000, 0, "", "1234{Enter}", true, "123",
                   "       123", ""},
        NumberCase{"WithoutValidationAboveIsLowered", kNumeric, 3, 0, 0, 100, kNoCheck, "",
                   "101{Enter}", true, "100", "       100", ""},
        NumberCase{"WithoutValidationBelowIsRaised", kNumeric, 3, 0, 10, 100, kNoCheck, "",
                   "5{Enter}", true, "10", "        10", ""},
        // Three digits and two decimals.
        NumberCase{"DecimalsLimited", kNumeric, 3, 2, 0, 999, 0, "", "123.456{Enter}", true,
                   "123.45", "    123.45", ""},
        NumberCase{"PointThenFourthIntegerDigitRefused", kNumeric, 3, 2, 0, 999, 0, "",
                   "1234.5{Enter}", true, "123.5", "    123.50", ""},
        NumberCase{"SecondPointRefused", kNumeric, 3, 2, 0, 999, 0, "", "1.2.3{Enter}", true,
                   "1.23", "      1.23", ""},
        NumberCase{"TrailingPointCannotBeAccepted", kNumeric, 3, 2, 0, 999, 0, "", "12.{Enter}",
                   false, "", "    12.", ""},
        NumberCase{"TrailingPointThenADigit", kNumeric, 3, 2, 0, 999, 0, "", "12.{Enter}5{Enter}",
                   true, "12.5", "     12.50", ""},
        NumberCase{"PointRefusedWithoutDecimals", kNumeric, 3, 0, 0, 999, 0, "", "1.5{Enter}", true,
                   "15", "        15", ""},
        // A negative minimum: the sign only first, only once.
        NumberCase{"NegativeNumber", kNumeric, 4, 0, -5000, 5000, 0, "", "-1234{Enter}", true,
                   "-1234", "    -1,234", ""},
        NumberCase{"MinusOnlyAtTheStart", kNumeric, 3, 0, -100, 100, 0, "", "5-{Enter}", true, "5",
                   "         5", ""},
        NumberCase{"MinusAloneCannotBeAccepted", kNumeric, 3, 0, -100, 100, 0, "", "-{Enter}",
                   false, "", "      -", ""},
        NumberCase{"MinusInsertedBeforeTheDigits", kNumeric, 3, 0, -100, 100, 0, "",
                   "5{C-Home}{Ins}-{Enter}", true, "-5", "        -5", ""},
        NumberCase{"DigitNotInsertedBeforeTheSign", kNumeric, 3, 0, -100, 100, 0, "-5",
                   "{Ins}7{Enter}", true, "-5", "        -5", ""},
        NumberCase{"MinusOverwritesTheSign", kNumeric, 3, 0, -100, 100, 0, "-5", "-{Enter}", true,
                   "-5", "        -5", ""},
        NumberCase{"NegativeRangeMessage", kNumeric, 3, 0, -100, 100, 0, "", "-101{Enter}", false,
                   "", "      -101", "Please enter a number from -100 to 100 inclusive."},
        // Display forms and the limits of the message in display form.
        NumberCase{"PercentShownWithItsSign", kPercent, 3, 1, 0, 100, 0, "", "12{Enter}", true,
                   "12", "     12.0%", ""},
        NumberCase{"PercentRangeMessage", kPercent, 3, 1, 0, 100, 0, "", "150{Enter}", false, "",
                   "     150", "Please enter a number from 0.0% to 100.0% inclusive."},
        NumberCase{"SeparatorsInTheRangeMessage", kNumeric, 5, 0, 0, 50000, 0, "", "60000{Enter}",
                   false, "", "     60000", "Please enter a number from 0 to 50,000 inclusive."},
        NumberCase{"ZeroFilledMessageWithoutSeparators", kZeroFilledNumber, 5, 0, 0, 50000, 0, "",
                   "60000{Enter}", false, "", "     60000",
                   "Please enter a number from 0 to 50000 inclusive."},
        NumberCase{"LimitOfSinglePrecisionAccepted", kNumeric, 1, 1, 0, 0.1, 0, "", ".1{Enter}",
                   true, ".1", "        .1", ""},
        // Foreign text: shown as it is, accepted unchecked, cleared by the first key.
        NumberCase{"ForeignTextKeptOnEnter", kNumeric, 3, 0, 0, 100, 0, "N/A", "{Enter}", true,
                   "N/A", "       N/A", ""},
        NumberCase{"ForeignTextClearedByTyping", kNumeric, 3, 0, 0, 100, 0, "N/A", "7{Enter}", true,
                   "7", "         7", ""}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// The editor writes the result of clamping into info_.def.type_code, overwriting the field type.
// Each part therefore calls Define again before it runs.
TEST_F(FieldEditorTest, ClampingReportsItselfInTheTypeWord) {
  Define(kNumeric, 3, 0, 10, 100);
  info_.edit_flags = kEditNoValidation;
  EXPECT_EQ(Run("101{Enter}").value, "100");
  EXPECT_EQ(info_.def.type_code, kLoweredToMaximum);

  Define(kNumeric, 3, 0, 10, 100);
  info_.edit_flags = kEditNoValidation;
  // The run above stored "100". Without this reset the next script would start from that text and
  // not from an empty field.
  SetValue("");
  EXPECT_EQ(Run("5{Enter}").value, "10");
  EXPECT_EQ(info_.def.type_code, kRaisedToMinimum);

  Define(kNumeric, 3, 0, 10, 100);
  info_.edit_flags = kEditNoValidation;
  SetValue("");
  EXPECT_EQ(Run("50{Enter}").value, "50");
  // A number within the limits leaves the type code as it was, so a caller can tell it from a
  // clamped one.
  EXPECT_EQ(info_.def.type_code, kNumeric);
}

TEST_F(FieldEditorTest, EditedValueInSlotSixAcceptedValueInSlotFour) {
  Define(kNumeric, 4, 0, 0, 9999);
  SetValue("1234");
  // The display form "1,234" and one column more are erased; the edit form
  // stands from the start of the four-column area.
  h_.video.Locate(kRow, 34);
  // X lands in column 34, Y in 35 and the number in 36 to 40. Y stands in the extra column that
  // must be erased, and X just outside it must survive.
  h_.video.PutText("XY1,234", 0, h_.colors[4]);
  Run("");
  // Columns 35 and 36 are now blank and the four digits fill 37 to 40.
  EXPECT_EQ(Columns(kRow, 34, 40), "X  1234");
  // The erased column takes colour slot 5, while the edit area, which starts at column 37, takes
  // slot 6.
  EXPECT_EQ(h_.Attr(kRow, 35), h_.colors[5]);
  EXPECT_EQ(h_.Attr(kRow, 37), h_.colors[6]);
  // The first run stored nothing new, so the value is still 1234 and Enter accepts it unchanged.
  // The separator returns with the display form, in slot 4.
  Run("{Enter}");
  EXPECT_EQ(Columns(kRow, 35, 40), " 1,234");
  EXPECT_EQ(h_.Attr(kRow, 40), h_.colors[4]);
}

}  // namespace
}  // namespace clientdb
