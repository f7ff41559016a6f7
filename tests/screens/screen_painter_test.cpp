/*
 * Draws screens and single fields on a headless video page and checks which characters and colours
 * land in which cells. The fixture first covers the page with a known character and attribute, so
 * a cell left alone can be told from one that was blanked. The tests fill the shared tables
 * through AddScreen and AddField, draw, and then read rows and attributes back. Rows and columns
 * count from 1 here, while PutCell takes a cell index from 0.
 */
#include "screens/screen_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/field_def.h"
#include "screens/screen_tables.h"
#include "support/headless_ui.h"

namespace clientdb {
namespace {

// Must differ from the five fixture colours, 0x19, 0x2A, 0x3B, 0x4C and 0x5D, or an untouched cell
// would pass for a drawn one.
constexpr uint8_t kBefore = 0x4F;  // what the page shows before drawing
constexpr int kYear = 2026;

FieldDef Def(int row, int column, int type_code, int length, int decimals = 0) {
  FieldDef def;
  def.row = row;
  def.column = column;
  def.type_code = type_code;
  def.length = length;
  def.decimals = decimals;
  return def;
}

class ScreenPainterTest : public testing::Test {
 protected:
  ScreenPainterTest() {
    // Gives each slot its own attribute, so a check tells which slot was used: slot 1 becomes 0x19
    // and slot 4 becomes 0x4C.
    for (int slot = 1; slot <= 5; ++slot) colors_[slot] = 0x10 * slot + slot + 8;
    Fill('x');
  }

  void Fill(char c) {
    for (int i = 0; i < kScreenCells; ++i) {
      h_.video.PutCell(i, Cell{static_cast<uint8_t>(c), kBefore});
    }
  }

  // A screen of template lines from first_line, with row classes as loaded.
  void AddScreen(int screen, int first_line, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string record = lines[i];
      // A stored line is a full row wide: short text is padded with blanks, longer text would be
      // cut.
      record.resize(80, ' ');
      h_.sb.SbStoreLine(first_line + static_cast<int>(i), record);
    }
    // Taking the maximum lets screens be added in any order without lowering the count.
    tables_.screen_count = std::max(tables_.screen_count, screen);
    tables_.screen_table[screen] = {first_line, static_cast<int>(lines.size()), 0};
    for (int row = 3; row <= kTemplateRows; ++row) tables_.row_class[screen][row] = kRowBody;
  }

  // Adds the next field of a screen and returns its number, counted from 1. Call it after
  // AddScreen for that screen, which sets the field count back to 0 and the rows from 3 on back to
  // kRowBody.
  int AddField(int screen, const FieldDef& def, const std::string& value) {
    const int field = ++tables_.screen_table[screen].field_count;
    tables_.field_defs[screen][field] = EncodeFieldDef(def);
    tables_.field_values[screen][field] = value;
    tables_.row_class[screen][def.row] = kRowWithField;
    return field;
  }

  uint8_t Slot(int slot) const { return static_cast<uint8_t>(colors_[slot]); }

  HeadlessUi h_;
  ScreenTables tables_;
  ColorTable colors_{};
};

TEST_F(ScreenPainterTest, BlankModeDrawsWholeLinesAndValuesOnBlankRows) {
  AddScreen(1, 0, {"Other"});
  AddScreen(2, 1, {"  Client Database", "  EDIT CLIENT", "Name:", "Premium:", "Notes"});
  // With 100 added to the type the column is the value's left edge, without it the right edge:
  // Smith starts at 7, while 1,234.50 ends at 30 and so starts at 23.
  AddField(2, Def(3, 7, 100 + kAlphanumeric, 20), "Smith");
  AddField(2, Def(4, 30, kNumeric, 6, 2), "1234.5");
  // An empty number draws nothing, not 0.00, so row 4 ends after the first amount.
  AddField(2, Def(4, 60, kNumeric, 6, 2), "");
  AddField(2, Def(6, 3, kAlphanumeric, 7), "ABCDEFG");  // cut at the row's start
  DrawScreen(h_.ui, 2, 2, kDrawBlank, tables_, colors_, kYear);

  EXPECT_EQ(h_.Row(1), "  Client Database");
  EXPECT_EQ(h_.Row(2), "  EDIT CLIENT");
  EXPECT_EQ(h_.Row(3), "Name: Smith");
  EXPECT_EQ(h_.Row(4), "Premium:" + std::string(14, ' ') + "1,234.50");
  EXPECT_EQ(h_.Row(5), "Notes");
  // Seven characters ending in column 3 would start at column -3, so just the last three reach the
  // page.
  EXPECT_EQ(h_.Row(6), "EFG");
  EXPECT_EQ(h_.Row(24), "");
  EXPECT_EQ(h_.Row(25), std::string(80, 'x'));  // the status row is not drawn

  // Slot 1 colours the heading, 2 a body row without fields, 3 the template part of a row with
  // fields, 4 the values and 5 the blanked rows.
  EXPECT_EQ(h_.Attr(1, 1), Slot(1));
  EXPECT_EQ(h_.Attr(1, 80), Slot(1));
  EXPECT_EQ(h_.Attr(3, 1), Slot(3));
  EXPECT_EQ(h_.Attr(3, 7), Slot(4));
  // Smith ends in column 11. The field is 20 long, but the value colour covers only the text.
  EXPECT_EQ(h_.Attr(3, 12), Slot(3));
  EXPECT_EQ(h_.Attr(4, 23), Slot(4));
  EXPECT_EQ(h_.Attr(4, 30), Slot(4));
  EXPECT_EQ(h_.Attr(4, 31), Slot(3));
  EXPECT_EQ(h_.Attr(5, 1), Slot(2));
  EXPECT_EQ(h_.Attr(7, 1), Slot(5));  // below the template: blanked
  EXPECT_EQ(h_.Attr(24, 80), Slot(5));
  EXPECT_EQ(h_.Attr(25, 1), kBefore);
}

TEST_F(ScreenPainterTest, OverlayModeWritesOnlyTheTextOfEachLine) {
  Fill('.');
  // Blanks at either end of a line and a wholly empty line must leave the page alone. The third
  // line puts its one visible character in column 80, the edge of the row.
  AddScreen(1, 0, {"  A  B  ", "", std::string(79, ' ') + "Z"});
  AddField(1, Def(3, 10, 100 + kAlphanumeric, 5), "val");
  DrawScreen(h_.ui, 1, 1, kDrawOverlay, tables_, colors_, kYear);

  EXPECT_EQ(h_.Row(1), "..A  B" + std::string(74, '.'));
  EXPECT_EQ(h_.Row(2), std::string(80, '.'));
  // The value covers its own 3 cells and not the 5 of its field, so the dots go on from column 13.
  EXPECT_EQ(h_.Row(3), std::string(9, '.') + "val" + std::string(67, '.') + "Z");
  EXPECT_EQ(h_.Row(4), std::string(80, '.'));
  EXPECT_EQ(h_.Attr(1, 2), kBefore);
  EXPECT_EQ(h_.Attr(1, 4), Slot(1));  // the blank inside the text is written
  EXPECT_EQ(h_.Attr(1, 7), kBefore);
  EXPECT_EQ(h_.Attr(3, 10), Slot(4));
  EXPECT_EQ(h_.Attr(3, 80), Slot(3));
  EXPECT_EQ(h_.Attr(4, 1), kBefore);
}

TEST_F(ScreenPainterTest, FieldScreenGivesTheValuesDrawnOnTheTemplate) {
  AddScreen(1, 0, {"Template one"});
  AddScreen(2, 1, {"Template two"});
  AddField(2, Def(1, 20, 100 + kAlphanumeric, 5), "two");
  // The first number picks the template and the second the screen whose fields are drawn on it.
  DrawScreen(h_.ui, 1, 2, kDrawBlank, tables_, colors_, kYear);
  EXPECT_EQ(h_.Row(1), "Template one       two");
}

TEST_F(ScreenPainterTest, DrawFieldBlanksItsDisplayWidthAndAlignsTheText) {
  // No template lines are needed here, so the screen count is set by hand instead of through
  // AddScreen.
  tables_.screen_count = 1;
  tables_.toggle_lists[1] = "Single,Married";
  tables_.toggle_count = 1;
  struct Case {
    FieldDef def;
    const char* value;
    const char* row;  // columns 1 to 60 afterwards
    // Where the first character of the value lands; 0 skips the colour check for a value that
    // draws no text.
    int value_column;
  };
  // The blanked width can differ from the length: a number of length 4 takes 5 cells to leave room
  // for the comma in 1,234, the toggle takes 7, as many as Married has, and the left-aligned date
  // or age takes 18.
  const Case cases[] = {
      {Def(1, 5, 100 + kAlphanumeric, 10), "Bob", "xxxxBob       xxxxxx", 5},
      {Def(2, 10, kNumeric, 4), "12", "xxxxx   12xxxxxxxxxx", 9},
      {Def(3, 10, kNumeric, 4), "1234", "xxxxx1,234xxxxxxxxxx", 6},
      {Def(4, 10, kToggle, 1), "Single", "xxx Singlexxxxxxxxxx", 5},
      {Def(5, 2, 100 + kDateOrAge, 6), "07", "x(Age 7)           x", 2},
      {Def(6, 3, 100 + kAlphanumeric, 4), "", "xx    xxxxxxxxxxxxxx", 0},
      // Not stored, yet blanked over their length and 6 cells.
      {Def(8, 3, 100 + kFileName, 8), "A.TXT", "xxA.TXT   xxxxxxxxxx", 3},
      {Def(9, 10, kShortDateOrAge, 6), "45", "xxxx    45xxxxxxxxxx", 9},
  };
  for (const Case& c : cases) {
    const int field = AddField(1, c.def, c.value);
    DrawField(h_.ui, 1, field, tables_, colors_, kYear);
    const int row = c.def.row;
    SCOPED_TRACE(row);
    EXPECT_EQ(h_.RowBytes(row).substr(0, 20), c.row);
    if (c.value_column > 0) {
      EXPECT_EQ(h_.Attr(row, c.value_column), Slot(4));
    }
  }
  // Blanked cells without text get slot 5, up to the edge of the width: the first field covers
  // columns 5 to 14, so column 15 keeps its old colour.
  EXPECT_EQ(h_.Attr(1, 8), Slot(5));
  EXPECT_EQ(h_.Attr(1, 15), kBefore);
  EXPECT_EQ(h_.Attr(2, 6), Slot(5));
  EXPECT_EQ(h_.Attr(2, 5), kBefore);
  EXPECT_EQ(h_.Attr(6, 3), Slot(5));
  EXPECT_EQ(h_.Row(7), std::string(80, 'x'));
}

}  // namespace
}  // namespace clientdb
