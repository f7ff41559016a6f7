// Toggle fields: the option keys, the first-letter search and the display.
#include <gtest/gtest.h>

#include "field_editor_fixture.h"

namespace clientdb {
namespace {

// Plays keys into a toggle field with the options Single, Married and Divorced and checks which
// option is stored and how it is drawn. The table cases start from an option or an empty value,
// play a script and leave with [Enter]. Two further tests check where the option stands on its
// row, during the edit and after it.
struct ToggleCase {
  const char* name;
  int flags;
  const char* initial;
  const char* script;
  const char* value;
};

class ToggleFieldTest : public FieldEditorTest, public testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleFieldTest, KeysPickTheOption) {
  const ToggleCase& c = GetParam();
  Define(kToggle, 1);  // Single,Married,Divorced
  info_.edit_flags = c.flags;
  SetValue(c.initial);
  const Outcome out = Run(c.script);
  ASSERT_TRUE(out.left) << Screen();
  EXPECT_EQ(out.value, c.value);
}

// Stepping goes round the list both ways, and from an empty value {Space} gives the first option
// and {BS} the last. The clear-on-first-key case relies on this: Married is emptied first, so
// {Space} gives Single, where a plain step would give Divorced. The letter search ignores case;
// "s" on Married finds nothing in Divorced and wraps to Single.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleFieldTest,
    testing::Values(ToggleCase{"SpaceNext", 0, "Single", "{Space}{Enter}", "Married"},
                    ToggleCase{"CtrlRightNext", 0, "Single", "{C-Right}{Enter}", "Married"},
                    ToggleCase{"NextWrapsToTheFirst", 0, "Divorced", "{Space}{Enter}", "Single"},
                    ToggleCase{"BackspaceWrapsToTheLast", 0, "Single", "{BS}{Enter}", "Divorced"},
                    ToggleCase{"CtrlLeftPrevious", 0, "Divorced", "{C-Left}{Enter}", "Married"},
                    ToggleCase{"CtrlHomeFirst", 0, "Divorced", "{C-Home}{Enter}", "Single"},
                    ToggleCase{"CtrlEndLast", 0, "Single", "{C-End}{Enter}", "Divorced"},
                    ToggleCase{"LetterInLowerCase", 0, "Single", "m{Enter}", "Married"},
                    ToggleCase{"LetterWithoutMatch", 0, "Single", "x{Enter}", "Single"},
                    ToggleCase{"LetterSearchWrapsAround", 0, "Married", "s{Enter}", "Single"},
                    ToggleCase{"LetterOfTheCurrentOptionStays", 0, "Single", "S{Enter}", "Single"},
                    ToggleCase{"EmptyValueNextIsTheFirst", 0, "", "{Space}{Enter}", "Single"},
                    ToggleCase{"EmptyValuePreviousIsTheLast", 0, "", "{BS}{Enter}", "Divorced"},
                    ToggleCase{"InsHasNoEffect", 0, "Single", "{Ins}{Enter}", "Single"},
                    ToggleCase{"EscDoesNotEmpty", 0, "Married", "{Esc}{Enter}", "Married"},
                    ToggleCase{"ClearOnFirstKeyThenNext", kEditClearOnFirstKey, "Married",
                               "{Space}{Enter}", "Single"}),
    [](const testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST_F(FieldEditorTest, ToggleRightAlignedAtItsColumnWhileEdited) {
  Define(kToggle, 1);
  SetValue("Single");
  Run("{Space}");
  // The area is as wide as "Divorced"; the option ends at the column.
  EXPECT_EQ(Columns(kRow, 33, 40), " Married");
  EXPECT_EQ(h_.Attr(kRow, 33), h_.colors[6]);
  // "Married" is one shorter than the area of 8, so it starts in column 34, and the cursor stands
  // on its first letter.
  EXPECT_EQ(h_.terminal.cursor().col, 34);
}

TEST_F(FieldEditorTest, ToggleStartingAtItsColumn) {
  Define(kToggle + 100, 1);
  SetValue("Single");
  // {C-End} picks Divorced and {C-Left} steps back to Married. Comparing the whole row shows that
  // no letter of the longer option stays behind.
  Run("{C-End}{C-Left}{Enter}");
  EXPECT_EQ(h_.Row(kRow), std::string(kColumn - 1, ' ') + "Married");
}

}  // namespace
}  // namespace clientdb
