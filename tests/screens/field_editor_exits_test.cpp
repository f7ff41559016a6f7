// The keys that leave a field, the conditions that enable them, the
// read-only field and the stand-alone field.
#include <gtest/gtest.h>

#include "field_editor_fixture.h"

namespace clientdb {
namespace {

// Checks which keys end editing, which exit code each returns and what enables it, for table
// fields and for the stand-alone field. The parameterized test varies an empty text field's
// neighbours, its position among three fields and the function-key mask. Where a key should be
// ignored, the script adds Enter, so the exit code tells which key left the field. Other tests
// cover the checks made on leaving and the read-only explanation. SingleFieldTest calls
// EditSingleField instead, passing the value directly and using navigation bits where the table
// field has neighbour numbers.
struct ExitCase {
  const char* name;
  int field;  // of three on the screen
  int up, down, left, right;
  int function_keys;
  const char* script;
  int code;
};

class ExitKeyTest : public FieldEditorTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitKeyTest, KeyLeavesOnlyWhenItsConditionHolds) {
  const ExitCase& c = GetParam();
  // The field number matters for Home and End, which depend on being first or last. Neighbours are
  // set after Define because it resets info_.
  Define(kAlphanumeric, 10, 0, 0, 0, c.field);
  info_.def.up_field = c.up;
  info_.def.down_field = c.down;
  info_.def.left_field = c.left;
  info_.def.right_field = c.right;
  options_.function_keys = c.function_keys;
  const Outcome out = Run(c.script);
  // Each script ends with a key that should leave, so running out of keys is a failure here.
  ASSERT_TRUE(out.left);
  EXPECT_EQ(out.code, c.code);
  EXPECT_EQ(out.value, "") << "an ignored exit key types nothing";
}

// Each mask also serves as the wrong mask for the other key, so an editor that let any function
// key through once some bit was set would fail.
constexpr int kF5 = FieldFunctionKey(5);
constexpr int kAltF3 = FieldAltFunctionKey(3);

// A neighbour of 0 means there is no target. The ignored Down, Left and Right cases give the other
// three directions a target, so a key that looked at the wrong neighbour would leave with its own
// code instead of kExitEnter. The F1 case has F1 in the mask and still expects it not to leave.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitKeyTest,
    testing::Values(
        ExitCase{"Enter", 1, 0, 0, 0, 0, 0, "{Enter}", kExitEnter},
        ExitCase{"Tab", 1, 0, 0, 0, 0, 0, "{Tab}", kExitEnter},
        ExitCase{"PgUp", 1, 0, 0, 0, 0, 0, "{PgUp}", kExitPgUp},
        ExitCase{"PgDn", 1, 0, 0, 0, 0, 0, "{PgDn}", kExitPgDn},
        ExitCase{"ShiftTab", 1, 0, 0, 0, 0, 0, "{S-Tab}", kExitShiftTab},
        ExitCase{"UpWithoutTargetIgnored", 1, 0, 0, 0, 0, 0, "{Up}{Enter}", kExitEnter},
        ExitCase{"Up", 1, 3, 0, 0, 0, 0, "{Up}", kExitUp},
        ExitCase{"DownWithoutTargetIgnored", 1, 3, 0, 3, 3, 0, "{Down}{Enter}", kExitEnter},
        ExitCase{"Down", 1, 0, 2, 0, 0, 0, "{Down}", kExitDown},
        ExitCase{"LeftWithoutTargetIgnored", 1, 3, 3, 0, 3, 0, "{Left}{Enter}", kExitEnter},
        ExitCase{"Left", 1, 0, 0, 2, 0, 0, "{Left}", kExitLeft},
        ExitCase{"RightWithoutTargetIgnored", 1, 3, 3, 3, 0, 0, "{Right}{Enter}", kExitEnter},
        ExitCase{"Right", 1, 0, 0, 0, 2, 0, "{Right}", kExitRight},
        ExitCase{"HomeInTheFirstFieldIgnored", 1, 0, 0, 0, 0, 0, "{Home}{Enter}", kExitEnter},
        ExitCase{"Home", 2, 0, 0, 0, 0, 0, "{Home}", kExitHome},
        ExitCase{"EndInTheLastFieldIgnored", 3, 0, 0, 0, 0, 0, "{End}{Enter}", kExitEnter},
        ExitCase{"End", 2, 0, 0, 0, 0, 0, "{End}", kExitEnd},
        ExitCase{"FunctionKeyInTheMask", 1, 0, 0, 0, 0, kF5, "{F5}", ExitFunctionKey(5)},
        ExitCase{"FunctionKeyOutsideTheMaskIgnored", 1, 0, 0, 0, 0, kAltF3, "{F5}{Enter}",
                 kExitEnter},
        ExitCase{"AltFunctionKeyInTheMask", 1, 0, 0, 0, 0, kAltF3, "{A-F3}", ExitAltFunctionKey(3)},
        ExitCase{"AltFunctionKeyOutsideTheMaskIgnored", 1, 0, 0, 0, 0, kF5, "{A-F3}{Enter}",
                 kExitEnter},
        ExitCase{"F1WithoutHelpIsNoExit", 1, 0, 0, 0, 0, FieldFunctionKey(1), "{F1}{Enter}",
                 kExitEnter}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(FieldEditorTest, EveryExitKeyRunsTheChecks) {
  Define(kNumeric, 3, 0, 0, 100);
  // 101 fits the three digits but exceeds the maximum of 100, so PgDn brings the range message
  // just as Enter would.
  EXPECT_FALSE(Run("101{PgDn}").left);
  EXPECT_TRUE(ScreenHas("Please enter a number from 0 to 100 inclusive."));

  Define(kTime);
  // F3 has to be in the mask; otherwise it would be ignored as a disabled key and the test would
  // not show that the time check stopped it.
  options_.function_keys = FieldFunctionKey(3);
  EXPECT_FALSE(Run("24:00{F3}{PgUp}").left) << "silently refused for every exit";
}

TEST_F(FieldEditorTest, ReadOnlyFieldExplainsItselfAndStillLeaves) {
  Define(kAlphanumeric, 10);
  SetValue("Smith");
  options_.read_only_reason = "The client number is given by the program.";
  // The refused key opens the explanation, and the script ends while it is still on the screen.
  EXPECT_FALSE(Run("x").left);
  const std::vector<std::string> lines = {"This field cannot be edited.",
                                          "The client number is given by the program.",
                                          "Press the [Enter] key to resume work."};
  for (const std::string& line : lines) EXPECT_TRUE(ScreenHas(line)) << Screen();
  // Five lines: a centred box of nine rows, rows 8 to 16.
  EXPECT_NE(h_.Row(8).find("\xE2\x95\x94"), std::string::npos) << Screen();
  // With the top edge on row 8, finding the bottom edge here fixes the height of the box at nine
  // rows.
  EXPECT_NE(h_.Row(16).find("\xE2\x95\x9A"), std::string::npos) << Screen();

  // Each refused key opens the explanation and the Enter after it only closes it. If one of those
  // Enters reached the field, the exit code would be kExitEnter and not kExitPgDn.
  const Outcome out = Run("x{Enter}{Esc}{Enter}{C-End}{Enter}{PgDn}");
  ASSERT_TRUE(out.left);
  EXPECT_EQ(out.code, kExitPgDn);
  EXPECT_EQ(out.value, "Smith");
}

TEST_F(FieldEditorTest, ReadOnlyFieldLeavesWithEnter) {
  Define(kAlphanumeric, 10);
  SetValue("Smith");
  options_.read_only_reason = "Locked.";
  // Enter as the first key leaves at once; it is not one of the keys that open the explanation.
  const Outcome out = Run("{Enter}");
  ASSERT_TRUE(out.left);
  EXPECT_EQ(out.code, kExitEnter);
  EXPECT_EQ(out.value, "Smith");
}

// The stand-alone field: never validated, navigation bits enable the keys.
class SingleFieldTest : public FieldEditorTest {
 protected:
  struct SingleOutcome {
    bool left = false;
    int code = -1;
    std::string value;
    int type_word = 0;
  };
  // The value is taken by copy, so callers can pass literals; the edited text comes back in the
  // outcome.
  SingleOutcome EditOne(std::string_view script, int type_code, const SingleFieldParams& params,
                        std::string value, int navigation) {
    h_.Keys(script);
    SingleOutcome out;
    try {
      out.code = EditSingleField(context_, 7, 30, type_code, params, value, 0, 0,
                                 tables_.toggle_lists, options_, navigation, &out.type_word);
      out.left = true;
    } catch (const EmergencyExit&) {
    }
    // Copied after the catch, so the text is reported even when the script ran out.
    out.value = value;
    return out;
  }
};

TEST_F(SingleFieldTest, NumberClampedAndReported) {
  // The flags come first, then the length; the last number is the maximum.
  const SingleFieldParams params{0, 3, 0, 0, 100};
  SingleOutcome out = EditOne("101{Enter}", kNumeric, params, "", 0);
  ASSERT_TRUE(out.left);
  EXPECT_EQ(out.value, "100");
  // The type word reports the clamping in place of the field type. A number within the limits,
  // like 42 below, gives back kNumeric.
  EXPECT_EQ(out.type_word, kLoweredToMaximum);
  EXPECT_FALSE(ScreenHas("allowable range"));
  // The field ends at column 30, so three digits follow 27 blanks.
  EXPECT_EQ(h_.Row(7), std::string(27, ' ') + "100");

  out = EditOne("42{Enter}", kNumeric, params, "", 0);
  EXPECT_EQ(out.value, "42");
  EXPECT_EQ(out.type_word, kNumeric);
}

TEST_F(SingleFieldTest, InvalidDateRefusedWithoutMessage) {
  const SingleFieldParams params{0, 0, 0, 0, 0};
  // February 29 does not exist in 1989. The date is still refused, but unlike a table field with
  // validation on, this one gives no message.
  const SingleOutcome out = EditOne("022989{Enter}", kDate, params, "", 0);
  EXPECT_FALSE(out.left);
  EXPECT_FALSE(ScreenHas("The date entered is not valid."));
}

TEST_F(SingleFieldTest, FlagsAreKept) {
  const SingleFieldParams params{kEditUpperCase | kEditClearOnFirstKey, 10, 0, 0, 0};
  // The caller's flags stay in force even though validation is off: the lower-case script replaces
  // OLD and comes back as NEW.
  const SingleOutcome out = EditOne("new{Enter}", kAlphanumeric, params, "OLD", 0);
  EXPECT_EQ(out.value, "NEW");
}

TEST_F(SingleFieldTest, ToggleFromTheGivenLists) {
  const SingleFieldParams params{0, 1, 0, 0, 0};
  // The fixture fills toggle list 1 with Single, Married and Divorced, so "d" has one entry to
  // select.
  const SingleOutcome out = EditOne("d{Enter}", kToggle, params, "Single", 0);
  EXPECT_EQ(out.value, "Divorced");
}

TEST_F(SingleFieldTest, NavigationBitsEnableTheirKeys) {
  struct Case {
    int navigation;
    const char* key;
    int code;
  };
  const SingleFieldParams params{0, 10, 0, 0, 0};
  for (const Case& c :
       {Case{kNavigateUp, "{Up}", kExitUp}, Case{kNavigateDown, "{Down}", kExitDown},
        Case{kNavigateLeft, "{Left}", kExitLeft}, Case{kNavigateRight, "{Right}", kExitRight},
        Case{kNavigateHome, "{Home}", kExitHome}, Case{kNavigateEnd, "{End}", kExitEnd}}) {
    SCOPED_TRACE(c.key);
    // The key stands alone in the script, so the field is left only if the key itself does it.
    SingleOutcome out = EditOne(std::string(c.key), kAlphanumeric, params, "", c.navigation);
    ASSERT_TRUE(out.left);
    EXPECT_EQ(out.code, c.code);
    // Without its bit the key is ignored.
    const int others = (kNavigateUp | kNavigateDown | kNavigateLeft | kNavigateRight |
                        kNavigateHome | kNavigateEnd) &
                       ~c.navigation;
    // The other five bits are all set, so a key wired to the wrong bit would leave with its own
    // code before Enter is read.
    out = EditOne(std::string(c.key) + "{Enter}", kAlphanumeric, params, "", others);
    ASSERT_TRUE(out.left);
    EXPECT_EQ(out.code, kExitEnter);
  }
}

}  // namespace
}  // namespace clientdb
