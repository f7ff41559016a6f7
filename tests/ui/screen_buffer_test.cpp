/*
 * Checks how ScreenBuffer moves blocks of cells between its image and the screen. The fixture
 * gives the 25 screen rows different letters and attributes and keeps that page as the background.
 * The tests then fill the image, show it or pop it up at a cell offset, and compare the result
 * with the neighbouring cells or with a saved page. Pop-ups close in the reverse order of opening.
 * The line store is tested apart, on a second buffer with a small capacity.
 */
#include "ui/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless_ui.h"

namespace clientdb {
namespace {

class ScreenBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int row = 1; row <= 25; ++row) {
      h.video.Locate(row, 1);
      // Row 1 is filled with 'A' in attribute 1 and row 25 with 'Y' in attribute 25, so a copied
      // cell tells which row it came from.
      h.video.PutText(std::string(80, static_cast<char>('A' + row - 1)), 0,
                      static_cast<uint8_t>(row));
    }
    background = h.video.page();
  }
  // Composes a width x height picture of one letter in the image.
  void Compose(char letter, int width, int height, uint8_t attr) {
    h.sb.SbPutText(0, std::string(width * height, letter), attr);
  }
  HeadlessUi h;
  CellPage background;
};

TEST_F(ScreenBufferTest, ShowCopiesTheImageInRowsOfWidth) {
  h.sb.SbPutText(0, "abcdef", 0x70);
  // Positions are 0-based cell offsets: row 3, column 10 is 2 * 80 + 9 = 169. Width 3 cuts the six
  // characters into "abc" and "def".
  h.sb.SbShow((3 - 1) * 80 + (10 - 1), 3, 2);
  EXPECT_EQ(h.Row(3).substr(8, 5), "CabcC");
  EXPECT_EQ(h.Row(4).substr(8, 5), "DdefD");
  EXPECT_EQ(h.Attr(4, 12), 0x70);
  EXPECT_EQ(h.Attr(4, 13), 4);
}

TEST_F(ScreenBufferTest, PutTextAloneLeavesTheScreenAndStopsAtTheImageEnd) {
  // The image ends at cell 1999, so five of the ten characters fit and the rest are dropped.
  h.sb.SbPutText(1995, "0123456789", 0x1F);
  EXPECT_EQ(h.video.page(), background);
  h.sb.SbShow(0, 80, 25);
  EXPECT_EQ(h.Row(25).substr(75), "01234");
}

TEST_F(ScreenBufferTest, PopupThenUnpopRestoresTheScreenExactly) {
  Compose('x', 10, 4, 0x4E);
  h.sb.SbPopup((5 - 1) * 80 + (20 - 1), 10, 4);
  EXPECT_EQ(h.Row(5).substr(18, 12), "ExxxxxxxxxxE");
  EXPECT_EQ(h.Row(8).substr(19, 10), "xxxxxxxxxx");
  EXPECT_EQ(h.Attr(8, 20), 0x4E);
  EXPECT_EQ(h.sb.open_popups(), 1);
  h.sb.SbUnpop();
  EXPECT_EQ(h.video.page(), background);
  EXPECT_EQ(h.sb.open_popups(), 0);
}

TEST_F(ScreenBufferTest, PopupExchangesSoTheImageHoldsTheCoveredCells) {
  Compose('x', 4, 1, 0x4E);
  h.sb.SbPopup(0, 4, 1);
  h.sb.SbShow(80, 4, 1);  // the image now holds what the pop-up covers
  EXPECT_EQ(h.Row(2).substr(0, 5), "AAAAB");
  EXPECT_EQ(h.Attr(2, 1), 1);
}

TEST_F(ScreenBufferTest, NestedPopupsCloseInnerFirst) {
  Compose('o', 20, 6, 0x1F);
  h.sb.SbPopup((4 - 1) * 80 + (10 - 1), 20, 6);
  const CellPage with_outer = h.video.page();
  // This overwrites the first 24 image cells, where the exchange left cells covered by the outer
  // pop-up. Closing the outer one must still restore the background, so it cannot depend on those
  // image cells.
  Compose('i', 8, 3, 0x2F);
  h.sb.SbPopup((6 - 1) * 80 + (15 - 1), 8, 3);  // overlaps the outer one
  // Columns 9 to 30: the outer pop-up covers 10-29 and the inner one 15-22, which leaves five
  // letters on its left and seven on its right.
  EXPECT_EQ(h.Row(6).substr(8, 22),
            "Foooooiiiiiiiiooooooo"
            "F");
  h.sb.SbUnpop();
  EXPECT_EQ(h.video.page(), with_outer);
  h.sb.SbUnpop();
  EXPECT_EQ(h.video.page(), background);
  h.sb.SbUnpop();  // nothing open: nothing happens
  EXPECT_EQ(h.video.page(), background);
}

TEST_F(ScreenBufferTest, CaptureCopiesAScreenRectangleIntoTheImage) {
  h.sb.SbCapture((2 - 1) * 80 + (1 - 1), 3, 2);
  h.sb.SbShow((20 - 1) * 80 + (5 - 1), 3, 2);
  EXPECT_EQ(h.Row(20).substr(3, 5), "TBBBT");
  EXPECT_EQ(h.Row(21).substr(3, 5), "UCCCU");
  EXPECT_EQ(h.Attr(21, 6), 3);
}

TEST(ScreenBufferLineStoreTest, StoresRecordsOfEightyBytesWithinTheCapacity) {
  HeadlessUi h;
  ScreenBuffer sb(h.video, 800);  // room for slots 0-9
  EXPECT_EQ(sb.SbPresent(), 1);
  EXPECT_EQ(sb.SbQuery(), 800u);
  EXPECT_EQ(h.sb.SbQuery(), kDefaultLineStoreBytes);
  sb.SbStoreLine(0, std::string(80, 'a'));
  sb.SbStoreLine(9, "short record");
  sb.SbStoreLine(10, std::string(80, 'z'));  // beyond the capacity: ignored
  // The '?' filling would show up if a fetch left part of the buffer unwritten.
  std::string buffer(80, '?');
  sb.SbFetchLine(0, buffer);
  EXPECT_EQ(buffer, std::string(80, 'a'));
  sb.SbFetchLine(9, buffer);
  EXPECT_EQ(buffer, "short record" + std::string(68, ' '));
  sb.SbFetchLine(10, buffer);
  EXPECT_EQ(buffer, std::string(80, ' '));
  // The size of the caller's buffer sets how much of the record is copied.
  std::string part(5, '?');
  sb.SbFetchLine(0, part);
  EXPECT_EQ(part, "aaaaa");
}

}  // namespace
}  // namespace clientdb
