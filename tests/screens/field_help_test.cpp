// The help window of a field: its place by the field's row, its type line,
// scrolling and the footer that says where the hidden lines are.
#include "screens/field_help.h"

#include <gtest/gtest.h>

#include "field_editor_fixture.h"

namespace clientdb {
namespace {

// Opens the help window of a field with [F1], mostly lets the script end inside it, and reads the
// window back from the screen: its rows, type line, help lines, colours and footer. The window has
// six rows besides the help lines and lies below a field in the upper half of the screen, above
// one in the lower half, so that the field stays in sight. The last two tests call the placement
// and the type line directly, without keys.
std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Help line " + std::to_string(i) + ".");
  return lines;
}

constexpr char kTopLeft[] = "\xE2\x95\x94";  // the double-line corners as UTF-8
constexpr char kBottomLeft[] = "\xE2\x95\x9A";

class FieldHelpTest : public FieldEditorTest {
 protected:
  // Opens the help of a text field in row through [F1]; the script ends
  // inside the help window (unless keys close it).
  void OpenHelpOfFieldInRow(int row, int line_count, std::string_view more_keys = "") {
    UseHelpFile(NumberedLines(line_count));
    Define(kAlphanumeric, 10);
    info_.def.row = row;
    // The range of help lines counts from 1 and includes its last line.
    info_.def.help_first = 1;
    info_.def.help_last = line_count;
    Run(std::string("{F1}") + std::string(more_keys));
  }
  // The first and last row of the window.
  std::pair<int, int> WindowRows() const {
    // A result of 0 means that no row starts with that corner; the window is looked for at column
    // 1.
    int top = 0;
    int bottom = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      if (h_.Row(row).rfind(kTopLeft, 0) == 0) top = row;
      if (h_.Row(row).rfind(kBottomLeft, 0) == 0) bottom = row;
    }
    return {top, bottom};
  }
  // The footer is the row just above the bottom border, so a window must be open when this is
  // called.
  std::string Footer() const { return h_.RowBytes(WindowRows().second - 1); }
};

TEST_F(FieldHelpTest, FieldInRowFiveGetsTheWindowBelowEndingOnRow23) {
  OpenHelpOfFieldInRow(5, 3);
  // Three help lines and the six other rows make 9 rows, 15 to 23.
  EXPECT_EQ(WindowRows(), std::make_pair(15, 23)) << Screen();
  // The bar takes three bytes in UTF-8; the other three are two blanks and the first letter.
  EXPECT_EQ(h_.Row(16).substr(0, 3 + 3), "\xE2\x95\x91  A") << "side bar, text in column 4";
  EXPECT_EQ(h_.RowBytes(16).substr(3, 55),
            "ALPHA NUMERIC FIELD:  Enter a maximum of 10 characters.");
  EXPECT_EQ(h_.RowBytes(18).substr(3, 12), "Help line 1.");
  EXPECT_EQ(h_.RowBytes(20).substr(3, 12), "Help line 3.");
  // The text of 34 characters and 40 blanks fill the text width of 74: with no line hidden there
  // is no scroll hint.
  EXPECT_EQ(Footer().substr(3, 74), "Press the [F1] key to resume work." + std::string(40, ' '));
  EXPECT_EQ(h_.Attr(16, 4), h_.colors[9]);
  EXPECT_EQ(h_.Attr(18, 4), h_.colors[8]);
  EXPECT_EQ(h_.Attr(18, 1), h_.colors[10]);
}

TEST_F(FieldHelpTest, FieldInRowTwentyGetsTheWindowFromRowOne) {
  OpenHelpOfFieldInRow(20, 3);
  EXPECT_EQ(WindowRows(), std::make_pair(1, 9)) << Screen();
}

TEST_F(FieldHelpTest, LongHelpInRowFiveShowsTwelveLinesAndScrolls) {
  OpenHelpOfFieldInRow(5, 15);
  EXPECT_EQ(WindowRows(), std::make_pair(6, 23)) << Screen();
  EXPECT_EQ(h_.RowBytes(9).substr(3, 12), "Help line 1.");
  EXPECT_EQ(h_.RowBytes(20).substr(3, 13), "Help line 12.");
  // Each arrow has a fixed place. The four blanks at the end are where the up arrow goes once
  // lines are hidden above.
  EXPECT_EQ(Footer().substr(63, 14), "Scroll [\x19]    ");
}

TEST_F(FieldHelpTest, LongHelpInRowTwentyShowsTwelveLines) {
  OpenHelpOfFieldInRow(20, 15);
  EXPECT_EQ(WindowRows(), std::make_pair(1, 18)) << Screen();
}

TEST_F(FieldHelpTest, UpAndDownScrollWithinTheLines) {
  OpenHelpOfFieldInRow(5, 15, "{Up}{Down}");
  EXPECT_EQ(h_.RowBytes(9).substr(3, 12), "Help line 2.");
  EXPECT_EQ(h_.RowBytes(20).substr(3, 13), "Help line 13.");
  EXPECT_EQ(Footer().substr(63, 14), "Scroll [\x19] [\x18]");
  EXPECT_EQ(h_.Attr(9, 4), h_.colors[8]);

  // With 15 lines and 12 in view the text can move by 3, so the last two {Down} keys do nothing.
  // {Enter} and {Esc} neither scroll nor close the window.
  OpenHelpOfFieldInRow(5, 15, "{Down}{Down}{Down}{Down}{Down}{Enter}{Esc}");
  EXPECT_EQ(h_.RowBytes(9).substr(3, 12), "Help line 4.");
  EXPECT_EQ(h_.RowBytes(20).substr(3, 13), "Help line 15.");
  EXPECT_EQ(Footer().substr(63, 14), "Scroll     [\x18]");

  OpenHelpOfFieldInRow(5, 15, "{Down}{Up}{Up}");
  EXPECT_EQ(h_.RowBytes(9).substr(3, 12), "Help line 1.");
  EXPECT_EQ(Footer().substr(63, 14), "Scroll [\x19]    ");
}

TEST_F(FieldHelpTest, F1ClosesAndPutsBackWhatWasCovered) {
  for (int row = 1; row <= 24; ++row) {
    h_.video.Locate(row, 1);
    // Each row gets its own letter, so a row put back in the wrong place would be noticed.
    h_.video.PutText(std::string(80, static_cast<char>('A' + row)), 0, 0x13);
  }
  std::vector<std::string> before;
  for (int row = 1; row <= 24; ++row) before.push_back(h_.RowBytes(row));
  OpenHelpOfFieldInRow(20, 4, "{F1}");
  EXPECT_EQ(h_.sb.open_popups(), 0);
  for (int row = 1; row <= 24; ++row) {
    if (row == 20) continue;  // the field itself
    EXPECT_EQ(h_.RowBytes(row), before[row - 1]) << row;
    EXPECT_EQ(h_.Attr(row, 40), 0x13) << row;
  }
}

TEST_F(FieldHelpTest, PlacementByRow) {
  struct Case {
    int row;
    int lines;
    int top;
    int max_lines;
  };
  // Below the field the window ends on row 23, which leaves 17 - row help lines: 5 for row 12.
  // Above it one row stays free before the field, which leaves row - 8: 5 for row 13. Shorter help
  // makes a smaller window: 2 lines for row 12 need 8 rows, so the top is 16.
  for (const Case& c : {Case{1, 30, 2, 16}, Case{12, 2, 16, 5}, Case{12, 9, 13, 5},
                        Case{13, 9, 1, 5}, Case{24, 30, 1, 16}}) {
    const FieldHelpPlacement place = PlaceFieldHelp(c.row, c.lines);
    EXPECT_EQ(place.top_row, c.top) << c.row;
    EXPECT_EQ(place.max_lines, c.max_lines) << c.row;
  }
}

TEST(FieldTypeLineTest, EveryType) {
  struct Case {
    int type;
    int length;
    int decimals;
    double minimum;
    double maximum;
    const char* line;
  };
  // Limits are shown with the field's decimals and with separators, except for zero-filled
  // numbers, which show 99999 bare. The limit of 1e10 is more than 32 bits hold, so going through
  // a 32-bit integer would spoil that line.
  const Case cases[] = {
      {kAlphanumeric, 20, 0, 0, 0, "ALPHA NUMERIC FIELD:  Enter a maximum of 20 characters."},
      {kConcealed, 8, 0, 0, 0, "ALPHA NUMERIC FIELD:  Enter a maximum of 8 characters."},
      {kNumeric, 5, 2, -500, 50000, "NUMERIC FIELD:  Enter a number from -500.00 to 50,000.00."},
      {kNumeric, 11, 0, 0, 1e10, "NUMERIC FIELD:  Enter a number from 0 to 10,000,000,000."},
      {kZeroFilledNumber, 5, 0, 0, 99999, "NUMERIC FIELD:  Enter a number from 0 to 99999."},
      {kPercent, 3, 2, 0, 100, "PERCENT FIELD:  Enter a percentage from 0.00% to 100.00%."},
      {kToggle, 1, 0, 0, 0, "TOGGLE FIELD:  Use the space bar to select an option."},
      {kDashedDate, 0, 0, 0, 0, "DATE FIELD:  Enter a date in MM-DD-YY format."},
      {kTime, 0, 0, 0, 0, "TIME FIELD:  Enter a time in HH:MM format."},
      {kDateOrAge, 0, 0, 0, 0,
       "DATE OR AGE FIELD:  Enter a date in MMDDYY format or an age in AA format."},
      {kShortDateOrAge, 0, 0, 0, 0,
       "DATE OR AGE FIELD:  Enter a date in MMDDYY format or an age in AA format."},
      {kDate, 0, 0, 0, 0, "DATE FIELD:  Enter a date in MMDDYY format."},
      {kFileName, 12, 0, 0, 0, "FILENAME FIELD: Enter a valid filename."},
  };
  for (const Case& c : cases) {
    FieldDef def;
    def.type_code = c.type + 100;  // the alignment digit does not matter
    def.length = c.length;
    def.decimals = c.decimals;
    def.minimum = c.minimum;
    def.maximum = c.maximum;
    EXPECT_EQ(FieldTypeLine(def), c.line);
  }
}

}  // namespace
}  // namespace clientdb
