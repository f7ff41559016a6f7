/*
 * Checks the windows, titles and footer drawn over the text page, by position, characters and
 * colours. A window test usually fills the screen, keeps a copy of the page, opens a window and
 * compares the two pages. WinOpen takes column and row by reference: zeros ask for a centred
 * window, and the chosen position comes back in them. Windows nest, and WinClose puts back the
 * cells under the one opened last.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include "support/headless_ui.h"

namespace clientdb {
namespace {

// Window text and frame in different colours, so that each can be checked.
ColorTable WindowColors() {
  ColorTable colors = DefaultColorSet(false);
  // Slot 9 colours the text of a window and slot 10 its frame and the blanks around the text.
  colors[9] = 0x4E;
  colors[10] = 0x1B;
  return colors;
}

// A screen full of distinct cells to be covered and put back.
void FillScreen(HeadlessUi& h) {
  for (int row = 1; row <= 25; ++row) {
    std::string text;
    // The letter moves on by one with each row and column, so a block put back one cell off does
    // not match.
    for (int col = 1; col <= 80; ++col) text += static_cast<char>('a' + (row + col) % 26);
    h.video.Locate(row, 1);
    h.video.PutText(text, 0, static_cast<uint8_t>(row * 9));
  }
}

// Starts inside out, with top below bottom, so the first differing cell sets all four sides. If
// nothing differs it stays that way.
struct Bounds {
  int top = 26, left = 81, bottom = 0, right = 0;
};

// The rectangle of cells that differ from before.
Bounds Changed(const HeadlessUi& h, const CellPage& before) {
  Bounds b;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The frame is made of line characters and the filling of letters, so the edges of a window
      // are certain to differ.
      if (h.CellAt(row, col) == before[(row - 1) * 80 + col - 1]) continue;
      b.top = std::min(b.top, row);
      b.bottom = std::max(b.bottom, row);
      b.left = std::min(b.left, col);
      b.right = std::max(b.right, col);
    }
  }
  return b;
}

TEST(WindowTest, CentredWindowsOfTheExamples) {
  struct Case {
    std::vector<std::string> lines;
    int top, left, bottom, right;
  };
  // A window is six columns wider than its longest line and four rows taller than its text. For
  // the first case that is 17 x 7: left is (81 - 17) / 2 = 32 and top (25 - 7) / 2 = 9. Halves are
  // rounded down, as in the third case, where 41 / 2 gives 20. No lines at all still give a frame
  // of 6 x 4.
  const Case cases[] = {
      {{"first", "second line", "third"}, 9, 32, 15, 48},
      {{"One Moment Please"}, 10, 29, 14, 51},
      {{std::string(34, 'x')}, 10, 20, 14, 59},
      {{}, 10, 37, 13, 42},
  };
  for (const Case& c : cases) {
    HeadlessUi h;
    FillScreen(h);
    const CellPage before = h.video.page();
    int column = 0;
    int row = 0;
    WinOpen(h.ui, column, row, c.lines, WindowColors());
    EXPECT_EQ(row, c.top) << c.lines.size();
    EXPECT_EQ(column, c.left) << c.lines.size();
    const Bounds b = Changed(h, before);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.bottom, c.bottom);
    EXPECT_EQ(b.right, c.right);
  }
}

TEST(WindowTest, LayoutAndColoursOfAWindow) {
  HeadlessUi h;
  const ColorTable colors = WindowColors();
  int column = 5;
  int row = 3;
  WinOpen(h.ui, column, row, {"Disk full.", "", "Press the [Enter] key to continue."}, colors);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 3);
  // The longest line has 34 characters; with two blanks on either side the inside is 38 wide.
  const std::string bar = "║" + std::string(38, ' ') + "║";
  // Row leaves out trailing blanks, so an empty row compares equal to an empty string.
  EXPECT_EQ(h.Row(2), "");
  EXPECT_EQ(
      h.Row(3), "    ╔" + [] {
        std::string s;
        for (int i = 0; i < 38; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(h.Row(4), "    " + bar);
  EXPECT_EQ(h.Row(5), "    ║  Disk full." + std::string(26, ' ') + "║");
  EXPECT_EQ(h.Row(6), "    " + bar);
  EXPECT_EQ(h.Row(7), "    ║  Press the [Enter] key to continue.  ║");
  EXPECT_EQ(h.Row(8), "    " + bar);
  // Byte positions, not columns: four blanks and three line characters of three bytes each make
  // 13.
  EXPECT_EQ(h.Row(9).substr(0, 13), "    ╚══");
  EXPECT_EQ(h.Row(10), "");
  // The frame is in column 5 and two blanks follow, so text begins in column 8.
  EXPECT_EQ(h.Attr(5, 8), 0x4E);   // text
  EXPECT_EQ(h.Attr(5, 17), 0x4E);  // last character of "Disk full."
  EXPECT_EQ(h.Attr(5, 18), 0x1B);  // blanks after the text: frame colour
  EXPECT_EQ(h.Attr(5, 7), 0x1B);
  EXPECT_EQ(h.Attr(3, 5), 0x1B);
  EXPECT_EQ(h.Attr(6, 8), 0x1B);  // the empty line is not written in text colour
}

TEST(WindowTest, CloseRestoresTheCoveredAreaWithAttributes) {
  HeadlessUi h;
  FillScreen(h);
  const CellPage before = h.video.page();
  int column = 0;
  int row = 0;
  WinOpen(h.ui, column, row, {"One Moment Please"}, WindowColors());
  EXPECT_NE(h.video.page(), before);
  WinClose(h.ui);
  EXPECT_EQ(h.video.page(), before);
}

TEST(WindowTest, NestedWindowsCloseInTurn) {
  HeadlessUi h;
  FillScreen(h);
  const CellPage before = h.video.page();
  int column = 0;
  int row = 0;
  WinOpen(h.ui, column, row, {"outer window with a long line", "2", "3", "4", "5"}, WindowColors());
  const CellPage with_outer = h.video.page();
  // WinOpen has stored the outer window's position in both variables. Without the reset the inner
  // window would open there instead of being centred.
  column = 0;
  row = 0;
  WinOpen(h.ui, column, row, {"inner"}, WindowColors());
  WinClose(h.ui);
  EXPECT_EQ(h.video.page(), with_outer);
  WinClose(h.ui);
  EXPECT_EQ(h.video.page(), before);
}

TEST(WindowTest, AFullWidthWindowStaysOnTheScreen) {
  HeadlessUi h;
  int column = 0;
  int row = 0;
  // 74 characters and the six columns around them fill the 80 columns exactly, so the window has
  // to begin in column 1.
  WinOpen(h.ui, column, row, {std::string(74, 'w')}, WindowColors());
  EXPECT_EQ(column, 1);
  EXPECT_EQ(h.Row(10).substr(0, 3), "╔");
  EXPECT_EQ(h.Row(12), "║  " + std::string(74, 'w') + "  ║");
}

TEST(WindowTest, TitlesAreCentredAndFooterPadded) {
  HeadlessUi h;
  const ColorTable colors = DefaultColorSet(false);
  ClearScreen(h.ui, colors);
  const std::string long_title(80, 'T');
  DrawTitles(h.ui, long_title, "CLIENT FILE SELECTION", colors);
  DrawFooter(h.ui, "[F1]Help  [PgUp]Exit", colors);
  EXPECT_EQ(h.Row(1), long_title);
  // 21 characters leave 59 blanks, and the odd one goes to the right: 29 before the title.
  EXPECT_EQ(h.Row(2), std::string(29, ' ') + "CLIENT FILE SELECTION");
  EXPECT_EQ(h.Row(25), "[F1]Help  [PgUp]Exit");
  EXPECT_EQ(h.Attr(1, 1), 11);
  EXPECT_EQ(h.Attr(2, 80), 11);  // the blanks too
  EXPECT_EQ(h.Attr(25, 80), 14);
  EXPECT_EQ(h.Attr(12, 40), 7);  // background slot 5
}

TEST(WindowTest, ClearScreenTakesForegroundAndBackgroundFromSlotFive) {
  HeadlessUi h;
  ColorTable colors = DefaultColorSet(false);
  // One slot gives both colours: 0x1E is foreground 14 on background 1.
  colors[5] = 0x1E;
  h.video.PutText("old", 0, 0x07);
  ClearScreen(h.ui, colors);
  EXPECT_EQ(h.CellAt(1, 1), (Cell{' ', 0x1E}));
  EXPECT_EQ(h.CellAt(25, 80), (Cell{' ', 0x1E}));
}

}  // namespace
}  // namespace clientdb
