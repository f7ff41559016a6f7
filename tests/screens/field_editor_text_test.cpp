// Text, concealed and file name fields: the editing keys, insert and
// overwrite, the edit flags and the characters each type takes.
#include <gtest/gtest.h>

#include "field_editor_fixture.h"

namespace clientdb {
namespace {

// Runs scripted keys through the field editor on text, concealed and file name fields and compares
// the stored value, the exit code and what the terminal shows. The table cases define a field, put
// a value in it, play a script and need [Enter] to leave; the single tests after them look at
// messages, colours and the cursor, some with a script that stops while the field is still being
// edited. The field and its value belong to the fixture, so a second Run in a test goes on from
// the value already stored.
struct TextCase {
  const char* name;
  int type_code;
  int length;
  int flags;
  const char* initial;
  const char* script;
  const char* value;  // stored when the field is left with [Enter]
};

class TextFieldTest : public FieldEditorTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextFieldTest, KeysMakeTheValue) {
  const TextCase& c = GetParam();
  Define(c.type_code, c.length);
  // Define takes just the type and the length, so the flags have to be set on info_ before Run.
  info_.edit_flags = c.flags;
  SetValue(c.initial);
  const Outcome out = Run(c.script);
  // A script that ends inside the field has no exit to compare, so the test stops here and prints
  // the screen.
  ASSERT_TRUE(out.left) << Screen();
  EXPECT_EQ(out.code, kExitEnter);
  EXPECT_EQ(out.value, c.value);
}

constexpr int kText = kAlphanumeric;

// Many cases differ from a wrong result by one character. {Ins}{C-Right}x on "abc" gives "axc";
// with insert still on it would be "axbc". {C-End} goes one past the last character, so at length
// 5 a key typed there is dropped, and {C-Left} is needed to overwrite the "h" of "Smith". A
// refused file name character is skipped and typing goes on: "A.B.C" loses its second dot but
// keeps the "C". The names become test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldTest,
    testing::Values(
        TextCase{"Typed", kText, 10, 0, "", "Smith{Enter}", "Smith"},
        TextCase{"CursorStartsAtTheStartInOverwrite", kText, 10, 0, "Smith", "J{Enter}", "Jmith"},
        TextCase{"InsertMode", kText, 10, 0, "Smith", "{Ins}J{Enter}", "JSmith"},
        TextCase{"InsertRefusedWhenFull", kText, 5, 0, "Smith", "{Ins}J{Enter}", "Smith"},
        TextCase{"OverwriteAtTheLastPlace", kText, 5, 0, "Smith", "{C-End}{C-Left}y{Enter}",
                 "Smity"},
        TextCase{"NothingTypedAtTheEndOfTheArea", kText, 5, 0, "Smith", "{C-End}x{Enter}", "Smith"},
        TextCase{"AppendAfterTheLastCharacter", kText, 10, 0, "Smith", "{C-End}s{Enter}", "Smiths"},
        TextCase{"CursorNotBeyondOnePastTheEnd", kText, 10, 0, "ab",
                 "{C-Right}{C-Right}{C-Right}{C-Right}c{Enter}", "abc"},
        TextCase{"CursorNotBeforeTheStart", kText, 10, 0, "ab", "{C-Left}{C-Left}x{Enter}", "xb"},
        TextCase{"CtrlHome", kText, 10, 0, "abc", "{C-End}{C-Home}x{Enter}", "xbc"},
        TextCase{"Backspace", kText, 10, 0, "Smith", "{C-End}{BS}{Enter}", "Smit"},
        TextCase{"BackspaceAtTheStartDoesNothing", kText, 10, 0, "Smith", "{BS}{Enter}", "Smith"},
        TextCase{"Delete", kText, 10, 0, "Smith", "{Del}{Enter}", "mith"},
        TextCase{"EscEmptiesTheField", kText, 10, 0, "Smith", "{C-End}{Esc}X{Enter}", "X"},
        TextCase{"EditingKeySwitchesInsertOff", kText, 10, 0, "abc", "{Ins}{C-Right}x{Enter}",
                 "axc"},
        TextCase{"ClearOnFirstKeyWithTyping", kText, 10, kEditClearOnFirstKey, "Smith", "J{Enter}",
                 "J"},
        TextCase{"ClearOnFirstKeyWithAnEditingKey", kText, 10, kEditClearOnFirstKey, "Smith",
                 "{C-Right}{Enter}", ""},
        TextCase{"ClearOnFirstKeyOnlyOnce", kText, 10, kEditClearOnFirstKey, "Smith", "Jo{Enter}",
                 "Jo"},
        TextCase{"ExitKeyDoesNotClear", kText, 10, kEditClearOnFirstKey, "Smith", "{Enter}",
                 "Smith"},
        TextCase{"UpperCase", kText, 10, kEditUpperCase, "", "abc-z{Enter}", "ABC-Z"},
        TextCase{"PrintableAsciiOnly", kText, 10, 0, "", "a\x81~{C-A}b{Enter}", "a~b"},
        TextCase{"Concealed", kConcealed, 8, 0, "", "pass{Enter}", "pass"},
        TextCase{"FileNameOfTwelve", kFileName, 12, 0, "", "REPORT.TXT{Enter}", "REPORT.TXT"},
        TextCase{"FileNameNinthCharacterBeforeTheDot", kFileName, 12, 0, "", "REPORTXYZ.TXT{Enter}",
                 "REPORTXY.TXT"},
        TextCase{"FileNameFourthCharacterAfterTheDot", kFileName, 12, 0, "", "A.TXTX{Enter}",
                 "A.TXT"},
        TextCase{"FileNameSecondDot", kFileName, 12, 0, "", "A.B.C{Enter}", "A.BC"},
        TextCase{"FileNameRefusedCharacters", kFileName, 12, 0, "", "A\"+,/:;<=>[]\\| B{Enter}",
                 "AB"},
        TextCase{"FileNameOfEightHasNoDot", kFileName, 8, 0, "", "A.B{Enter}", "AB"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(FieldEditorTest, AutoAcceptLeavesWithTheLastCharacter) {
  Define(kAlphanumeric, 2);
  info_.edit_flags = kEditAutoAccept;
  // The script has no {Enter}: the second character fills the length of 2 and leaves the field
  // with the code [Enter] would give.
  const Outcome out = Run("AB");
  ASSERT_TRUE(out.left);
  EXPECT_EQ(out.code, kExitEnter);
  EXPECT_EQ(out.value, "AB");
}

TEST_F(FieldEditorTest, AutoAcceptRunsTheChecks) {
  Define(kDate);
  info_.edit_flags = kEditAutoAccept;
  // 1989 is not a leap year, so the check started by the sixth digit refuses February 29 and the
  // field is not left.
  EXPECT_FALSE(Run("022989").left);
  EXPECT_TRUE(ScreenHas("The date entered is not valid."));
}

TEST_F(FieldEditorTest, ConcealedValueShownAsBlocks) {
  Define(kConcealed + 100, 8);  // alignment 1: starts at the column
  SetValue("abc");
  Run("{C-End}d");  // the script ends while editing
  // Four blocks stand for "abc" and the typed "d". The string index is one less than the column.
  EXPECT_EQ(h_.RowBytes(kRow).substr(kColumn - 1, 9), "\xFE\xFE\xFE\xFE     ");
  EXPECT_EQ(h_.Attr(kRow, kColumn), h_.colors[6]);
  // The unfinished edit above stored nothing: this one starts from "abc" again, otherwise the
  // value would become "abcdd".
  Run("{C-End}d{Enter}");
  EXPECT_EQ(tables_.field_values[1][1], "abcd");
  EXPECT_EQ(h_.RowBytes(kRow).substr(kColumn - 1, 5), "\xFE\xFE\xFE\xFE ");
  EXPECT_EQ(h_.Attr(kRow, kColumn), h_.colors[4]);
}

TEST_F(FieldEditorTest, CursorShapeFollowsInsertMode) {
  Define(kAlphanumeric, 10);
  SetValue("abc");
  Run("{C-Right}");
  EXPECT_TRUE(h_.terminal.cursor().visible);
  EXPECT_EQ(h_.terminal.cursor().shape, CursorShape::kUnderline);
  EXPECT_EQ(h_.terminal.cursor().row, kRow);
  // The area of 10 ends at kColumn and so starts at kColumn - 9; one step to the right is kColumn
  // - 10 + 2.
  EXPECT_EQ(h_.terminal.cursor().col, kColumn - 10 + 2);
  Run("{Ins}");
  EXPECT_EQ(h_.terminal.cursor().shape, CursorShape::kBlock);
  Run("{Ins}{Ins}{Enter}");
  EXPECT_EQ(h_.video.cursor().shape, CursorShape::kUnderline);
  EXPECT_FALSE(h_.video.cursor().visible);
}

TEST_F(FieldEditorTest, StatusTextOnRowTwentyFive) {
  Define(kAlphanumeric, 10);
  options_.status_text = "Enter the client's last name.";
  Run("{Enter}");
  EXPECT_EQ(h_.Row(25), "Enter the client's last name.");
  // The text is 29 characters long, so the colour in column 80 shows that the status colour runs
  // to the end of the row.
  EXPECT_EQ(h_.Attr(25, 80), h_.colors[7]);
}

TEST_F(FieldEditorTest, StripCommasRemovesEveryComma) {
  EXPECT_EQ(StripCommas("1,234,567.50"), "1234567.50");
  EXPECT_EQ(StripCommas(",,"), "");
  EXPECT_EQ(StripCommas("plain"), "plain");
}

}  // namespace
}  // namespace clientdb
