#include "ui/menu.h"

#include <gtest/gtest.h>

#include "support/headless_ui.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// Distinct colours for every menu slot.
ColorTable MenuColors() {
  ColorTable colors = DefaultColorSet(false);
  colors[11] = 0x1B;
  colors[12] = 0x1E;
  colors[13] = 0x17;
  colors[14] = 0x70;
  colors[15] = 0x4F;
  return colors;
}

std::string Repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

std::string Heading(const std::string& text) { return std::string(1, '\0') + text; }

class MenuTest : public testing::Test {
 protected:
  // Runs Menu with the box corner at row, col after pushing the keys.
  void Run(const std::string& script, int mode, int options = 0) {
    h.Keys(script);
    h.video.Locate(row, col);
    Menu(h.ui, items, header, h.keys, colors, options, rows, min_width, mode, result, current,
         window_row);
    EXPECT_EQ(h.terminal.keys_left(), 0u) << script;
    EXPECT_FALSE(h.terminal.script_overrun()) << script;
  }
  // The text of item row n of the window (1 to v), right-trimmed.
  std::string ItemRow(int n) const { return Inside(h.Row(row + n + 2)); }
  std::string ScrollLine(int v) const { return Inside(h.Row(row + v + 4)); }
  // The text between the side bars of a box row, without the blank margins.
  std::string Inside(const std::string& utf8_row) const {
    // The row is blank up to the box, whose left bar is three bytes.
    std::string text = utf8_row.substr(col - 1 + 3);
    const size_t bar = text.find("│");
    if (bar != std::string::npos) text.erase(bar);
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text.substr(text.empty() ? 0 : 1);
  }

  HeadlessUi h;
  ColorTable colors = MenuColors();
  std::vector<std::string> items;
  std::string header = "MENU";
  int row = 3;
  int col = 10;
  int rows = 12;
  int min_width = 0;
  int result = -1;
  int current = 1;
  int window_row = 1;
};

TEST_F(MenuTest, SmallMenuLayoutAndColours) {
  items = {"Print", "Search", "Sort", "Batch", "Exit"};
  header = "SELECT A FUNCTION";
  current = 2;
  window_row = 2;
  rows = 10;
  Run("{Enter}", 0);
  EXPECT_EQ(result, 0);
  // v = 5, w = 17 (the header): 21 wide, 11 high, rows 3 to 13.
  EXPECT_EQ(h.Row(3), std::string(9, ' ') + "┌" + Repeat("─", 19) + "┐");
  EXPECT_EQ(h.Row(4), std::string(9, ' ') + "│ SELECT A FUNCTION │");
  EXPECT_EQ(h.Row(5), std::string(9, ' ') + "│" + std::string(19, ' ') + "│");
  EXPECT_EQ(h.Row(6), std::string(9, ' ') + "│ Print             │");
  EXPECT_EQ(h.Row(10), std::string(9, ' ') + "│ Exit              │");
  EXPECT_EQ(h.Row(11), std::string(9, ' ') + "│" + std::string(19, ' ') + "│");
  EXPECT_EQ(h.Row(12), std::string(9, ' ') + "│" + std::string(19, ' ') + "│");  // no scroll text
  EXPECT_EQ(h.Row(13), std::string(9, ' ') + "└" + Repeat("─", 19) + "┘");
  EXPECT_EQ(h.Row(14), "");
  EXPECT_EQ(h.Attr(3, 10), 0x1B);
  EXPECT_EQ(h.Attr(4, 12), 0x1E);
  EXPECT_EQ(h.Attr(6, 12), 0x17);
  EXPECT_EQ(h.Attr(7, 12), 0x4F);  // chosen: slot 15, padded to the width
  EXPECT_EQ(h.Attr(7, 28), 0x4F);
  EXPECT_EQ(h.Attr(7, 29), 0x1B);
  // While it waited the item was highlighted and the cursor stood at its start.
  EXPECT_EQ(h.terminal.AttrAt(7, 12), 0x70);
  EXPECT_EQ(h.terminal.cursor(), (CursorState{7, 12, true, CursorShape::kUnderline}));
  EXPECT_EQ(h.video.CursorRow(), 3);
  EXPECT_EQ(h.video.CursorCol(), 10);
}

TEST_F(MenuTest, HeaderIsCentredAndMinimumWidthApplies) {
  items = {"a", "b"};
  header = "HDR";
  min_width = 9;
  Run("{Enter}", 0);
  EXPECT_EQ(h.Row(4), std::string(9, ' ') + "│    HDR    │");
}

class LongMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    // A-item 1 ... T-item 20, A-item 21 ... T-item 40.
    for (int i = 1; i <= 40; ++i) {
      items.push_back(std::string(1, static_cast<char>('A' + (i - 1) % 20)) + "-item " +
                      std::to_string(i));
    }
  }
  void Expect(int want_current, int want_window_row, const std::string& first_row_text,
              const std::string& scroll) {
    EXPECT_EQ(result, 30);
    EXPECT_EQ(current, want_current);
    EXPECT_EQ(window_row, want_window_row);
    EXPECT_EQ(ItemRow(1), first_row_text);
    EXPECT_EQ(ScrollLine(12), scroll);
    EXPECT_EQ(h.Attr(row + window_row + 2, col + 2), 0x4F);
  }
};

TEST_F(LongMenuTest, WalkWithArrowsHomeAndEnd) {
  Run("{F1}", 0);
  Expect(1, 1, "A-item 1", "Scroll [↓]");
  EXPECT_EQ(h.Row(20), std::string(9, ' ') + "└" + Repeat("─", 32) + "┘");

  Run("{Down}{F1}", 1);
  Expect(2, 2, "A-item 1", "Scroll [↓]");
  EXPECT_EQ(h.Attr(row + 3, col + 2), 0x17);  // the old item back in the item colour

  Run("{End}{F1}", 1);
  Expect(40, 12, "I-item 29", "Scroll     [↑]");
  EXPECT_EQ(ItemRow(12), "T-item 40");

  Run("{Down}{F1}", 1);  // nothing below the last item
  Expect(40, 12, "I-item 29", "Scroll     [↑]");

  Run("{Home}{F1}", 1);
  Expect(1, 1, "A-item 1", "Scroll [↓]");

  Run("{Up}{F1}", 1);  // nothing above item 1
  Expect(1, 1, "A-item 1", "Scroll [↓]");

  Run("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F1}", 1);
  Expect(13, 12, "B-item 2", "Scroll [↓] [↑]");

  Run("{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{F1}", 1);
  Expect(2, 1, "B-item 2", "Scroll [↓] [↑]");

  Run("{Up}{F1}", 1);
  Expect(1, 1, "A-item 1", "Scroll [↓]");
}

TEST_F(LongMenuTest, FirstLetterJumpsForwardAndWraps) {
  Run("c{F1}", 0);
  Expect(3, 3, "A-item 1", "Scroll [↓]");
  Run("C{F1}", 1);  // the next C lies below the window: it becomes the last row
  Expect(23, 12, "L-item 12", "Scroll [↓] [↑]");
  Run("a{F1}", 1);  // no A after 23: wraps to item 1, above the window
  Expect(1, 1, "A-item 1", "Scroll [↓]");
  Run("z{F1}", 1);  // no item starts with Z
  Expect(1, 1, "A-item 1", "Scroll [↓]");
  Run("{End}t{F1}", 1);  // from item 40 the next T is 20, above the window
  Expect(20, 1, "T-item 20", "Scroll [↓] [↑]");
}

TEST_F(MenuTest, HeadingsAreShownButSkipped) {
  items = {Heading("Clients"), "Alpha", "Beta", Heading("Agents"), "Gamma", "Delta"};
  current = 2;
  window_row = 2;
  rows = 10;
  Run("{Up}{Home}{F1}", 0);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(ItemRow(1), "Clients");
  EXPECT_EQ(h.Attr(row + 3, col + 2), 0x1E);
  EXPECT_EQ(h.Attr(row + 6, col + 2), 0x1E);
  Run("{Down}{Down}{F1}", 1);
  EXPECT_EQ(current, 5);
  EXPECT_EQ(window_row, 5);
  Run("{Up}{F1}", 1);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(window_row, 3);
  Run("a{F1}", 1);  // "Agents" is a heading and never matches
  EXPECT_EQ(current, 2);
  Run("{End}{F1}", 1);
  EXPECT_EQ(current, 6);
  EXPECT_EQ(window_row, 6);
  EXPECT_EQ(h.Attr(row + 8, col + 2), 0x4F);
}

TEST_F(MenuTest, HeadingsAtTheWindowEdges) {
  // 1 and 2 are headings, 3-9 items, 10 a heading, 11-20 items; 5 rows.
  items = {Heading("First"), Heading("Second")};
  for (int i = 3; i <= 20; ++i) {
    items.push_back(i == 10 ? Heading("Middle") : "Item " + std::to_string(i));
  }
  rows = 5;
  current = 3;
  window_row = 1;
  Run("{Up}{F1}", 0);  // nothing selectable above, window not at the top: as Home
  EXPECT_EQ(current, 3);
  EXPECT_EQ(window_row, 3);
  EXPECT_EQ(ItemRow(1), "First");
  Run("{Home}{F1}", 1);  // nothing selectable above and the top is visible
  EXPECT_EQ(current, 3);
  EXPECT_EQ(window_row, 3);
  Run("{Down}{Down}{Down}{Down}{Down}{Down}{F1}", 1);  // to item 9 at the last row
  EXPECT_EQ(current, 9);
  EXPECT_EQ(window_row, 5);
  Run("{Down}{F1}", 1);  // over the heading at the window edge: window ends at 11
  EXPECT_EQ(current, 11);
  EXPECT_EQ(window_row, 5);
  EXPECT_EQ(ItemRow(1), "Item 7");
  EXPECT_EQ(ItemRow(4), "Middle");
  Run("{Up}{F1}", 1);  // onto the heading, and on to item 9
  EXPECT_EQ(current, 9);
  EXPECT_EQ(window_row, 3);
}

TEST_F(MenuTest, ResultsOfTheKeysAndTheOptionMask) {
  struct Case {
    const char* script;
    int options;
    int result;
  };
  const Case cases[] = {
      {"{Enter}", 0, 0},
      {"{Tab}", 0, 0},
      {"{Esc}{PgUp}", 0, 1},
      {"{F3}{A-F2}{Space}{Ins}{PgDn}", 0, 2},
      {"{F1}", MenuFunctionKeyOption(1), 30},
      {"{F3}", MenuFunctionKeyOption(3), 103},
      {"{F10}", MenuFunctionKeyOption(10), 110},
      {"{F9}{A-F2}", MenuFunctionKeyOption(10) | MenuAltFunctionKeyOption(2), 112},
      {"{A-F5}", MenuAltFunctionKeyOption(5), 115},
      {"{Space}", kMenuSpaceOption, 34},
  };
  items = {"One", "Two", "Three"};
  for (const Case& c : cases) {
    result = -1;
    current = 2;
    window_row = 2;
    Run(c.script, 0, c.options);
    EXPECT_EQ(result, c.result) << c.script;
    EXPECT_EQ(current, 2) << c.script;
    const bool as_chosen = c.result <= 30;
    EXPECT_EQ(h.Attr(row + 4, col + 2), as_chosen ? 0x4F : 0x70) << c.script;
  }
}

TEST_F(MenuTest, EscapeOnlyJumpsToAnItemStartingWithSemicolon) {
  items = {"One", ";semi", "Three"};
  Run("{Esc}{F1}", 0);
  EXPECT_EQ(current, 2);
}

TEST_F(MenuTest, KindTwoShowsTheChosenItemAndReadsNoKey) {
  items = {"One", "Two", "Three"};
  current = 3;
  window_row = 3;
  result = 77;
  Run("", 2);
  EXPECT_EQ(result, 77);
  EXPECT_EQ(h.Attr(row + 5, col + 2), 0x4F);
  EXPECT_EQ(h.terminal.presents(), 0);
}

TEST_F(MenuTest, PopupModeSavesTheAreaUntilModeOneHundredThree) {
  for (int r = 1; r <= 25; ++r) {
    h.video.Locate(r, 1);
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>('!' + (r * 3 + c) % 90);
    h.video.PutText(text, 0, static_cast<uint8_t>(r * 5 + 1));
  }
  const CellPage before = h.video.page();
  items.clear();
  for (int i = 1; i <= 30; ++i) items.push_back("Option " + std::to_string(i));
  Run("{Down}{Enter}", 100);
  EXPECT_NE(h.video.page(), before);
  EXPECT_TRUE(h.ui.menu_saved.saved);
  Run("{End}{Enter}", 101);
  Run("{PgUp}", 100);  // drawn again over itself: the first saved area is kept
  EXPECT_EQ(current, 30);
  Run("", 103);
  EXPECT_EQ(h.video.page(), before);
  EXPECT_FALSE(h.ui.menu_saved.saved);
  // Without a saved area, 103 draws the menu (saving the area) and takes keys.
  Run("{Enter}", 103);
  EXPECT_EQ(result, 0);
  EXPECT_NE(h.video.page(), before);
  EXPECT_TRUE(h.ui.menu_saved.saved);
  Run("", 103);
  EXPECT_EQ(h.video.page(), before);
}

TEST_F(MenuTest, MenuInsideAWindowLeavesTheWindowClosable) {
  ClearScreen(h.ui, colors);
  const CellPage before = h.video.page();
  int wcol = 0;
  int wrow = 0;
  WinOpen(h.ui, wcol, wrow, {"Choose a port"}, colors);
  items = {"LPT1:", "LPT2:"};
  Run("{Enter}", 0);
  WinClose(h.ui);
  // Composing the menu in the window image did not spoil what the window covered.
  for (int r = wrow; r < wrow + 5; ++r) {
    for (int c = wcol; c < wcol + 19; ++c) {
      EXPECT_EQ(h.CellAt(r, c), before[(r - 1) * 80 + c - 1]) << r << "," << c;
    }
  }
  EXPECT_EQ(ItemRow(1), "LPT1:");
}

}  // namespace
}  // namespace clientdb
