/*
 * Exercises Video on a headless UI: writes into the 80 x 25 text page, scrolling, mode changes and
 * the drawing onto the terminal. PutText and PutCells start at the cursor, so Locate has to come
 * first. They change a page in memory, which Present turns into terminal cells. For the graphics
 * modes the tests set bits straight in the CGA or EGA memory, and Present reduces the pixels under
 * a terminal cell to an upper and a lower half. The expected values there follow from the memory
 * layout of the mode.
 */
#include "ui/video.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless_ui.h"

namespace clientdb {
namespace {

// The digits repeat in tens, so text shifted by one to nine cells no longer matches what a test
// expects.
std::string Digits(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

struct WrapCase {
  const char* name;
  int row, col, width, length;
  // Expected rows: row number, first column, text length (digits running on).
  std::vector<std::tuple<int, int, int>> pieces;
};

TEST(VideoTest, PutTextWrapsAtWidthFromTheCursorColumn) {
  // Width 0 means no wrapping at a column: the text runs on through the page in cell order. Any
  // other width starts a new row under the starting column. In the fourth case columns 75 to 80
  // take six of the ten characters and the last four are lost.
  const WrapCase cases[] = {
      {"width 0 from column 1 fills one row", 1, 1, 0, 80, {{1, 1, 80}}},
      {"width 0 from column 41 runs on into the next row", 1, 41, 0, 80, {{1, 41, 40}, {2, 1, 40}}},
      {"width 10 gives rows of 10, 10 and 5", 5, 7, 10, 25, {{5, 7, 10}, {6, 7, 10}, {7, 7, 5}}},
      {"cells past the page are dropped", 25, 75, 0, 10, {{25, 75, 6}}},
      {"wrapped rows past row 25 are dropped", 24, 3, 20, 50, {{24, 3, 20}, {25, 3, 20}}},
  };
  for (const WrapCase& c : cases) {
    // A fresh UI for each case starts from a blank page, so a cell written outside the expected
    // pieces is caught as well.
    HeadlessUi h;
    h.video.Locate(c.row, c.col);
    const std::string text = Digits(c.length);
    h.video.PutText(text, c.width, 0x1E);
    // PutText leaves the cursor where Locate put it, even when the text fills several rows.
    EXPECT_EQ(h.video.CursorRow(), c.row) << c.name;
    EXPECT_EQ(h.video.CursorCol(), c.col) << c.name;
    // Rebuild the expected page and compare every cell.
    CellPage expected;
    expected.fill(Cell{});
    // Runs on across the pieces of a case, since a wrapped row continues the text where the row
    // above stopped.
    int next = 0;
    for (const auto& [row, col, length] : c.pieces) {
      for (int i = 0; i < length; ++i) {
        expected[(row - 1) * 80 + col - 1 + i] = Cell{static_cast<uint8_t>(text[next++]), 0x1E};
      }
    }
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(h.CellAt(row, col), expected[(row - 1) * 80 + col - 1])
            << c.name << " at row " << row << " column " << col;
      }
    }
  }
}

TEST(VideoTest, EmptyTextWritesNothing) {
  HeadlessUi h;
  h.video.Locate(3, 3);
  h.video.PutText("", 0, 0x70);
  h.video.PutCells("", 5);
  EXPECT_EQ(h.video.page(), CellPage{});
}

TEST(VideoTest, GetCellsThenPutCellsRestoresTheAreaWithAttributes) {
  HeadlessUi h;
  for (int row = 1; row <= 25; ++row) {
    h.video.Locate(row, 1);
    // Multiples of 7 up to 175 fit in the attribute byte and differ from row to row.
    h.video.PutText(Digits(80), 0, static_cast<uint8_t>(row * 7));
  }
  const CellPage before = h.video.page();
  h.video.Locate(4, 70);
  // Two bytes per cell, character then attribute, for 15 columns and 6 rows: 180 bytes. The size
  // of the buffer tells GetCells how many rows to read.
  std::string saved(2 * 15 * 6, '\0');
  h.video.GetCells(saved, 15);  // 15 wide from column 70: each row runs on into the next
  // Column 70 holds digit 69 % 10 = 9, and row 4 has attribute 4 * 7 = 0x1C. The literal is split
  // because a hex escape takes in the hex digits that follow it, so the '0' would become part of
  // the escape.
  EXPECT_EQ(saved.substr(0, 4), std::string("9\x1C"
                                            "0\x1C",
                                            4));
  h.video.Locate(4, 70);
  h.video.PutText(std::string(90, '#'), 15, 0x4F);
  // Makes sure that the area really was overwritten; otherwise the last comparison would prove
  // nothing.
  EXPECT_NE(h.video.page(), before);
  h.video.Locate(4, 70);
  h.video.PutCells(saved, 15);
  EXPECT_EQ(h.video.page(), before);
}

TEST(VideoTest, CellsAtByteOffsetsCoverTheWholePageAndNoMore) {
  HeadlessUi h;
  std::string screen(4000, '\0');
  for (int i = 0; i < 2000; ++i) {
    // Even bytes are characters and odd bytes attributes, the layout of a text screen in memory.
    // The letters run in 26s and the attributes in 128s, so a slip of a few cells shows in both.
    screen[2 * i] = static_cast<char>('A' + i % 26);
    screen[2 * i + 1] = static_cast<char>(i % 128);
  }
  // The seven extra bytes lie past byte 3999 and are dropped.
  h.video.PutCellsAt(screen + "overrun", 0);
  EXPECT_EQ(h.CellAt(1, 1), (Cell{'A', 0}));
  // The last cell is number 1999: letter 23 after 'A', which is 'X', with attribute 79.
  EXPECT_EQ(h.CellAt(25, 80), (Cell{static_cast<uint8_t>('A' + 1999 % 26), 1999 % 128}));
  std::string back(4000, '\0');
  h.video.GetCellsAt(back, 0);
  EXPECT_EQ(back, screen);
  // An odd offset starts on an attribute byte.
  h.video.PutCellsAt(
      "\x1F"
      "Z",
      1);
  // The byte at offset 1 is the attribute of the first cell, which keeps its 'A'. The next byte is
  // already the character of the second cell.
  EXPECT_EQ(h.CellAt(1, 1), (Cell{'A', 0x1F}));
  EXPECT_EQ(h.CellAt(1, 2).ch, 'Z');
}

TEST(VideoTest, MakeCellsAndPokeCellsStayInsideTheBuffer) {
  EXPECT_EQ(MakeCells("ab", 0x17), std::string("a\x17"
                                               "b\x17"));
  std::string buffer(7, '.');
  // From byte 2 five bytes are left, room for two whole cells and the character of the third. Its
  // attribute no longer fits and is left out.
  PokeCells("xyz", buffer, 0x70, 2);
  EXPECT_EQ(buffer, std::string("..x\x70y\x70z"));
}

class ScrollTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int row = 1; row <= 25; ++row) {
      h.video.Locate(row, 1);
      h.video.PutText(std::string(80, static_cast<char>('a' + row - 1)), 0, 0x07);
    }
  }
  // The letters of columns 10-12 of rows 2-6, and the attribute of column 10.
  std::string Window() const {
    std::string text;
    for (int row = 2; row <= 6; ++row) {
      // Columns 9 and 13 lie just outside the scrolled window, so the row's own letter must remain
      // at both ends.
      for (int col = 9; col <= 13; ++col) text += static_cast<char>(h.Char(row, col));
      text += '|';
    }
    return text;
  }
  HeadlessUi h;
};

TEST_F(ScrollTest, ScrollUpMovesTheWindowOnlyAndBlanksTheBottom) {
  // Rows 2-6, columns 10-12 (0-based corners 1,9 and 5,11), two lines.
  h.video.ScrollUp(1 * 256 + 9, 5 * 256 + 11, 2, 0x1F);
  // The corners are packed as row * 256 + column. Rows 2-4 take over the letters d, e and f of
  // rows 4-6, and the last two rows become blank.
  EXPECT_EQ(Window(), "bdddb|ceeec|dfffd|e   e|f   f|");
  EXPECT_EQ(h.Attr(6, 10), 0x1F);
  // Moved cells keep their attribute; the given one goes to the blanked rows.
  EXPECT_EQ(h.Attr(4, 10), 0x07);
  EXPECT_EQ(h.Row(1), std::string(80, 'a'));
  EXPECT_EQ(h.Row(7), std::string(80, 'g'));
}

TEST_F(ScrollTest, ScrollDownMovesTheWindowOnlyAndBlanksTheTop) {
  h.video.ScrollDown(1 * 256 + 9, 5 * 256 + 11, 1, 0x2E);
  EXPECT_EQ(Window(), "b   b|cbbbc|dcccd|eddde|feeef|");
  EXPECT_EQ(h.Attr(2, 11), 0x2E);
}

TEST_F(ScrollTest, ZeroOrTooManyLinesBlankTheWholeWindow) {
  h.video.ScrollUp(1 * 256 + 9, 5 * 256 + 11, 0, 0x30);
  EXPECT_EQ(Window(), "b   b|c   c|d   d|e   e|f   f|");
  // Paints the rows again, as the first scroll has blanked the window.
  SetUp();
  // Nine lines are more than the five rows of the window, so nothing is left to move.
  h.video.ScrollDown(1 * 256 + 9, 5 * 256 + 11, 9, 0x30);
  EXPECT_EQ(Window(), "b   b|c   c|d   d|e   e|f   f|");
}

TEST(VideoTest, ClearAllUsesTheColoursAndHomesTheCursor) {
  HeadlessUi h;
  h.video.Locate(10, 10);
  h.video.PutText("x", 0, 0x07);
  h.video.SetColors(14, 1);
  h.video.ClearAll();
  EXPECT_EQ(h.video.CursorRow(), 1);
  EXPECT_EQ(h.video.CursorCol(), 1);
  // Foreground 14 and background 1 make the attribute 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(h.CellAt(10, 10), (Cell{' ', 0x1E}));
  EXPECT_EQ(h.CellAt(25, 80), (Cell{' ', 0x1E}));
}

TEST(VideoTest, DetectEgaNeedsSixteenColoursAndLeavesAClearTextScreen) {
  for (int colors : {16, 8, 0}) {
    HeadlessUi h(colors);
    h.video.Locate(5, 5);
    h.video.PutText("text", 0, 0x4F);
    // Starting from a graphics mode shows that DetectEga goes back to text mode itself, whichever
    // answer it gives.
    h.video.SetGraphicsMode(VideoMode::kCga640x200);
    EXPECT_EQ(h.video.DetectEga(), colors >= 16 ? 1 : 0) << colors;
    EXPECT_EQ(h.video.mode(), VideoMode::kText);
    EXPECT_EQ(h.video.page(), CellPage{});
  }
}

TEST(VideoTest, TextPageIsPresentedWithTheCursor) {
  HeadlessUi h;
  h.video.Locate(7, 9, 1);
  h.video.PutText("Hello", 0, 0x1F);
  h.video.Present();
  EXPECT_EQ(h.terminal.RowUtf8(7).substr(8, 5), "Hello");
  EXPECT_EQ(h.terminal.AttrAt(7, 9), 0x1F);
  // The cursor is still at the start of "Hello", because PutText does not move it.
  EXPECT_EQ(h.terminal.cursor(), (CursorState{7, 9, true, CursorShape::kUnderline}));
}

// Sets pixel (x, y) of the 640 x 200 two-colour page.
void SetCgaPixel(Video& video, int x, int y) {
  // Even lines lie in the first 8192 bytes and odd lines in the second, 80 bytes a line, with bit
  // 7 the leftmost pixel. Pixel (9, 3) is bit 0x40 of byte 8192 + 80 + 1 = 8273.
  video.CgaPage()[(y & 1) * 8192 + (y >> 1) * 80 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// A terminal cell covers 8 x 8 pixels, so a half has 32. It is lit from 16 set pixels on, and the
// fourth cell tests both sides of that limit.
TEST(VideoTest, CgaTwoColourPageIsPresentedAsHalfBlocks) {
  HeadlessUi h;
  h.video.SetGraphicsMode(VideoMode::kCga640x200);
  // Cell (1,1): upper half fully set. Cell (1,2): lower half fully set.
  // Cell (1,3): both. Cell (1,4): upper half with 16 of 32 pixels (lit),
  // lower half with 15 (dark). Cell (25,80): upper half, on the last lines.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      SetCgaPixel(h.video, x, y);
      SetCgaPixel(h.video, 8 + x, 4 + y);
      SetCgaPixel(h.video, 16 + x, y);
      SetCgaPixel(h.video, 16 + x, 4 + y);
      SetCgaPixel(h.video, 632 + x, 192 + y);
    }
    for (int x = 0; x < 4; ++x) SetCgaPixel(h.video, 24 + x, y);
    for (int x = 0; x < 4; ++x) SetCgaPixel(h.video, 24 + x, 4 + y);
  }
  h.video.CgaPage()[8192 + 3 * 80 + 3] &= 0x7F;  // one lower pixel of cell (1,4) cleared again
  h.video.Locate(5, 5, 1);
  h.video.Present();
  // A block character takes three bytes in UTF-8, so twelve bytes are the first four cells.
  EXPECT_EQ(h.terminal.RowUtf8(1).substr(0, 12), "▀▄█▀");
  // 223 is the upper half block in code page 437.
  EXPECT_EQ(h.terminal.CharAt(25, 80), 223);
  EXPECT_EQ(h.terminal.CharAt(12, 40), ' ');
  for (int col = 1; col <= 5; ++col) EXPECT_EQ(h.terminal.AttrAt(1, col), 0x0F) << col;
  // Locate asked for a visible cursor, but a graphics mode shows none.
  EXPECT_FALSE(h.terminal.cursor().visible);
  // The text page itself is untouched by the graphics mode.
  EXPECT_EQ(h.Char(1, 1), ' ');
}

TEST(VideoTest, CgaFourColourPageUsesPaletteAndBackground) {
  HeadlessUi h;
  h.video.SetGraphicsMode(VideoMode::kCga320x200);
  // Background colour 1, blue, and palette 0. Pixels of value 0 take the background colour.
  h.video.SetCgaColors(1, 0);
  // Cell (1,1): upper lines colour 2 (red in palette 0), lower lines colour 0.
  for (int y = 0; y < 4; ++y) h.video.CgaPage()[(y & 1) * 8192 + (y >> 1) * 80] = 0xAA;
  // Cell (1,2): all colour 3 (brown).
  for (int y = 0; y < 8; ++y) h.video.CgaPage()[(y & 1) * 8192 + (y >> 1) * 80 + 1] = 0xFF;
  h.video.Present();
  EXPECT_EQ(h.terminal.CharAt(1, 1), 223);
  EXPECT_EQ(h.terminal.AttrAt(1, 1), 0x14);  // red over the blue background
  EXPECT_EQ(h.terminal.CharAt(1, 2), ' ');
  // With both halves alike the cell is a blank, and its colour shows in the background half of the
  // attribute.
  EXPECT_EQ(h.terminal.AttrAt(1, 2) >> 4, 6);
  EXPECT_EQ(h.terminal.AttrAt(1, 3) >> 4, 1);  // background elsewhere
}

TEST(VideoTest, EgaPageCombinesPlanesThroughThePalette) {
  HeadlessUi h;
  h.video.SetGraphicsMode(VideoMode::kEga640x350);
  // With the whole palette black, a colour on the terminal can come from entries 5 and 3 alone.
  for (int i = 0; i < 16; ++i) h.video.SetEgaPalette(i, 0);
  h.video.SetEgaPalette(5, 0x3E);  // rgbRGB 111110: yellow, colour 14
  h.video.SetEgaPalette(3, 0x01);  // blue, colour 1
  // Cell (2,1) covers lines 14-27: upper half (lines 14-20) colour index 5
  // (planes 0 and 2) in 29 of 56 pixels; lower half index 3 (planes 0, 1).
  for (int y = 14; y < 21; ++y) {
    // Five pixels in the first line and four in each of the other six make 29, one more than half
    // of 56. The other 27 have index 0, black, and lose to the majority.
    const uint8_t bits = y == 14 ? 0xF8 : 0xF0;
    h.video.EgaPlane(0)[y * 80] = bits;
    h.video.EgaPlane(2)[y * 80] = bits;
  }
  for (int y = 21; y < 28; ++y) {
    h.video.EgaPlane(0)[y * 80] = 0xFF;
    h.video.EgaPlane(1)[y * 80] = 0xFF;
  }
  h.video.Present();
  EXPECT_EQ(h.terminal.CharAt(2, 1), 223);  // yellow over blue
  EXPECT_EQ(h.terminal.AttrAt(2, 1), 0x1E);
  EXPECT_EQ(h.terminal.CharAt(1, 1), ' ');
  EXPECT_EQ(h.terminal.AttrAt(1, 1) >> 4, 0);
}

}  // namespace
}  // namespace clientdb
