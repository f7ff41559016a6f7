/*
 * Exercises the location map from the file text to the picture: parsing CLIENT.LOC, drawing its
 * boxes and paths, and giving the screen back after a key. The fixture's tests write a map into a
 * temporary home, queue a key, call Show and then read the headless terminal, which keeps the
 * picture last presented even after the map is gone. The video page, by contrast, holds what the
 * caller gets back. The parser, the date text and the shipped map are tested without the fixture.
 */
#include "shell/location_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// Two places and the path between them.
constexpr char kSmallMap[] =
    "2\r\n"
    "LIST,2,20,3\r\n"
    "\"EDIT, ONE\",1,20,8\r\n"
    "2\r\n"
    "179,2,1,20,5\r\n"
    "25,1,1,20,7\r\n";

class LocationMapTest : public testing::Test {
 protected:
  LocationMapTest() : drives_(home_.path(), HostSettings{}), dos_(drives_, h_.clock) {}

  // Where the map file can be found, a key must be queued before this call, because the map stays
  // up until one is read.
  void Show(int place, std::string release_date = "6-5-87") {
    LocationMapSource source{dos_, summary_, kLocationFileName, std::move(release_date)};
    ShowLocationMap(h_.ui, h_.colors, source, place);
  }
  // A row of the picture presented while the key was awaited.
  std::string Shown(int row) const {
    // Trailing blanks are dropped and leading ones kept, so an expected row states its starting
    // column. On a blank row find_last_not_of gives npos, npos + 1 is 0, and the whole text is
    // erased to "".
    std::string text = h_.terminal.RowUtf8(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  uint8_t ShownAttr(int row, int col) const { return h_.terminal.AttrAt(row, col); }

  // The order matters: members are built as declared, drives_ needs the path of home_, and dos_
  // needs both drives_ and the clock in h_.
  TempDirectory home_;
  HeadlessUi h_;
  DriveMap drives_;
  Dos dos_;
  // Starts without names, and then rows 23 to 25 stay blank; a test that wants status rows fills
  // it before Show.
  ClientSummary summary_;
};

TEST_F(LocationMapTest, SmallMapDrawnWithTheCurrentPlaceHighlighted) {
  // A place is name, kind, column, row, with kind 2 a menu in a double frame and kind 1 a screen
  // in a single one. A path is character, length, direction, column, row, so 179,2,1,20,5 is a bar
  // two cells long going down from row 5 in column 20.
  home_.Write("CLIENT.LOC", kSmallMap);
  h_.Keys("x");
  Show(2);
  EXPECT_EQ(Shown(1), std::string(60, ' ') + "Release Date: 6-5-87");
  // The column in the file is the middle of the box. LIST has 4 letters, so its left edge is 20 -
  // 4 / 2 - 1 = 17, after 16 blanks; EDIT, ONE has 9, giving 20 - 4 - 1 = 15.
  EXPECT_EQ(Shown(2), std::string(16, ' ') + "╔════╗");
  EXPECT_EQ(Shown(3), std::string(16, ' ') + "║LIST║");
  EXPECT_EQ(Shown(4), std::string(16, ' ') + "╚════╝");
  EXPECT_EQ(Shown(5), std::string(19, ' ') + "│");
  EXPECT_EQ(Shown(6), std::string(19, ' ') + "│");
  EXPECT_EQ(Shown(7), std::string(14, ' ') + "┌────↓────┐");  // the path overwrites the box
  EXPECT_EQ(Shown(8), std::string(14, ' ') + "│EDIT, ONE│");
  EXPECT_EQ(Shown(9), std::string(14, ' ') + "└─────────┘");
  EXPECT_EQ(Shown(22), std::string(31, ' ') + "── Screen   ══ Menu   ↓ Path   Current Location");
  for (int row : {10, 21, 23, 24, 25}) EXPECT_EQ(Shown(row), "") << row;

  const ColorTable& c = h_.colors;
  EXPECT_EQ(ShownAttr(3, 18), c[3]);  // a menu
  EXPECT_EQ(ShownAttr(8, 15), c[6]);  // the current place
  EXPECT_EQ(ShownAttr(8, 20), c[6]);
  EXPECT_EQ(ShownAttr(7, 20), c[1]);  // the path
  EXPECT_EQ(ShownAttr(5, 20), c[1]);
  EXPECT_EQ(ShownAttr(12, 40), c[5]);
  EXPECT_EQ(ShownAttr(22, 32), c[2]);
  EXPECT_EQ(ShownAttr(22, 44), c[3]);
  EXPECT_EQ(ShownAttr(22, 54), c[1]);
  EXPECT_EQ(ShownAttr(22, 63), c[6]);
  EXPECT_EQ(ShownAttr(1, 61), c[3]);  // "Release Date: "
  EXPECT_EQ(ShownAttr(1, 74), c[3]);
  EXPECT_EQ(ShownAttr(1, 75), c[4]);  // the date
  EXPECT_EQ(ShownAttr(1, 80), c[4]);
}

TEST_F(LocationMapTest, PlaceThatMatchesNoneLeavesNormalColours) {
  home_.Write("CLIENT.LOC", kSmallMap);
  // Places count from 1 and this map has two, so 0 and 3 are the nearest misses on either side.
  for (int place : {0, 3, -1, 9}) {
    SCOPED_TRACE(place);
    h_.Keys("x");
    Show(place, "");
    EXPECT_EQ(ShownAttr(3, 18), h_.colors[3]);
    EXPECT_EQ(ShownAttr(8, 15), h_.colors[2]);
    EXPECT_EQ(Shown(1), "");  // no release date
  }
}

TEST_F(LocationMapTest, StatusRowsForThePersonsPresent) {
  home_.Write("CLIENT.LOC", kSmallMap);
  summary_.client_name = "John Smith";
  summary_.client_age = 47;
  summary_.client_sex = "Male";
  summary_.agent_name = "Harold Q. Underwriter-Featherstonehaugh";  // cut to 25
  h_.Keys("x");
  Show(1);
  EXPECT_EQ(Shown(23), std::string(31, ' ') + "Current Client:   John Smith               47 M");
  EXPECT_EQ(Shown(24), std::string(31, ' ') + "Current Agent:    Harold Q. Underwriter-Fea");
  EXPECT_EQ(Shown(25), "");
  EXPECT_EQ(ShownAttr(23, 32), h_.colors[3]);
  EXPECT_EQ(ShownAttr(23, 50), h_.colors[4]);
  // Column 78 is the letter for the sex. It keeps that column whether the age has two digits, one
  // or none.
  EXPECT_EQ(ShownAttr(23, 78), h_.colors[4]);

  summary_.spouse_name = "Mary Smith";
  summary_.spouse_age = 5;
  summary_.spouse_sex = "Female";
  // An age of 0 is left blank, not printed as 0.
  summary_.client_age = 0;  // not known
  h_.Keys("x");
  Show(1);
  EXPECT_EQ(Shown(23), std::string(31, ' ') + "Current Client:   John Smith                  M");
  EXPECT_EQ(Shown(24), std::string(31, ' ') + "Current Spouse:   Mary Smith                5 F");
  // The spouse takes row 24 and pushes the agent down to row 25.
  EXPECT_EQ(Shown(25).substr(31, 14), "Current Agent:");
}

TEST_F(LocationMapTest, ScreenUnderneathComesBackExactly) {
  home_.Write("CLIENT.LOC", kSmallMap);
  // Neighbouring cells differ in character and colour, so a cell restored to the wrong position
  // shows up in the page comparison.
  for (int i = 0; i < kScreenCells; ++i) {
    h_.video.PutCell(i, Cell{static_cast<uint8_t>(i % 251 + 1), static_cast<uint8_t>(i % 127)});
  }
  h_.video.Locate(7, 33, 1);
  int column = 10;
  int row = 5;
  WinOpen(h_.ui, column, row, {"a window of the caller"}, h_.colors);
  // Taken with the caller's window already open: the map has to come off on top of it and leave
  // that window's saved screen intact.
  const CellPage before = h_.video.page();
  const int popups = h_.sb.open_popups();

  h_.Keys("{F9}");
  Show(1);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_EQ(h_.video.page(), before);
  EXPECT_EQ(h_.video.CursorRow(), 7);
  EXPECT_EQ(h_.video.CursorCol(), 33);
  EXPECT_TRUE(h_.video.cursor().visible);
  EXPECT_EQ(h_.sb.open_popups(), popups);
  EXPECT_FALSE(h_.terminal.cursor().visible);  // hidden while the map was up

  WinClose(h_.ui);  // the caller's window still closes onto its own screen
  // Row 5, column 10 is the corner where the window was opened. Its index is 4 * 80 + 9 = 329, and
  // the fill pattern gives 329 % 251 + 1 = 79.
  EXPECT_EQ(h_.video.GetCell(4 * kScreenCols + 9).ch, static_cast<uint8_t>((4 * 80 + 9) % 251 + 1));
}

TEST_F(LocationMapTest, WithoutTheFileNothingIsShown) {
  h_.video.Locate(1, 1);
  h_.video.PutText("the screen", 0, 0x1E);
  const CellPage before = h_.video.page();
  Show(1);
  EXPECT_EQ(h_.video.page(), before);
  EXPECT_EQ(h_.terminal.presents(), 0);  // no key was awaited
}

TEST_F(LocationMapTest, FoundOnADisketteDrive) {
  TempDirectory diskette;
  HostSettings settings;
  settings.drives[0] = DriveSetting{diskette.path(), false};
  // A drive map and Dos of its own, since the fixture's were built with default settings. The home
  // has no map here, and the lower-case name on the diskette must still match.
  DriveMap drives(home_.path(), settings);
  Dos dos(drives, h_.clock);
  diskette.Write("client.loc", kSmallMap);
  h_.Keys("x");
  LocationMapSource source{dos, summary_, kLocationFileName, ""};
  ShowLocationMap(h_.ui, h_.colors, source, 1);
  EXPECT_EQ(Shown(3), std::string(16, ' ') + "║LIST║");
}

TEST(ParseLocationMapTest, ItemsCountsAndShortFiles) {
  // Blanks and empty lines around items are skipped, and a comma inside quotes belongs to the
  // name. The 0x1A byte ends the text, so the last row is 6 and "9,9" is ignored. The literal is
  // split there because a hex escape would otherwise swallow the following 9.
  LocationMap map = ParseLocationMap(
      " 1 ,\n\n  \"A, B\" , 1,10,2\r\n1\n196,3,0,5,6\x1a"
      "9,9");
  ASSERT_EQ(map.places.size(), 1u);
  EXPECT_EQ(map.places[0].name, "A, B");
  EXPECT_EQ(map.places[0].column, 10);
  ASSERT_EQ(map.lines.size(), 1u);
  EXPECT_EQ(map.lines[0].character, 196);
  EXPECT_EQ(map.lines[0].length, 3);
  EXPECT_EQ(map.lines[0].row, 6);

  // More than 51 places and lines: the first 51 of each, the rest read past.
  std::string text = "53\n";
  for (int i = 1; i <= 53; ++i)
    text += "P" + std::to_string(i) + ",1," + std::to_string(i) + ",2\n";
  // This count is found only if places 52 and 53 were read past item by item; stopping after 51
  // would take "P52" for the number of lines.
  text += "52\n";
  for (int i = 1; i <= 52; ++i) text += "196,1,0," + std::to_string(i) + ",9\n";
  map = ParseLocationMap(text);
  ASSERT_EQ(map.places.size(), 51u);
  EXPECT_EQ(map.places[50].name, "P51");
  ASSERT_EQ(map.lines.size(), 51u);
  EXPECT_EQ(map.lines[50].column, 51);

  // A file that ends inside an entry keeps the entries read whole.
  map = ParseLocationMap("3\nA,1,5,5\nB,2,9");
  ASSERT_EQ(map.places.size(), 1u);
  EXPECT_TRUE(map.lines.empty());
  EXPECT_TRUE(ParseLocationMap("").places.empty());
  // Text that is no number counts as 0, 5.6 is rounded to 6, and a negative row is kept as it is;
  // cutting to the page is left to the drawing.
  map = ParseLocationMap("1\nA,x,5.6,-3\n-4\n");  // odd numbers
  ASSERT_EQ(map.places.size(), 1u);
  EXPECT_EQ(map.places[0].kind, 0);
  EXPECT_EQ(map.places[0].column, 6);
  EXPECT_EQ(map.places[0].row, -3);
}

TEST_F(LocationMapTest, BoxesAndLinesOffThePageAreCut) {
  home_.Write("CLIENT.LOC",
              "2\nLEFT EDGE,1,2,1\nRIGHT,1,80,25\n"
              "3\n196,1000000,0,-5,10\n179,1000000,1,79,-100\n65,5,0,200,3\n");
  h_.Keys("x");
  Show(0, "");
  // LEFT EDGE starts at 2 - 4 - 1 = -3, so its frame and the letters L, E and F fall off the left
  // side and T lands in column 1. Its top edge would be on row 0 and is lost.
  EXPECT_EQ(Shown(1), "T EDGE│" + std::string(71, ' ') + "│");
  EXPECT_EQ(Shown(2), "──────┘" + std::string(71, ' ') + "│");
  std::string row10;
  for (int col = 1; col <= 78; ++col) row10 += "─";
  // Lines are drawn in file order, so the vertical one in column 79 replaces the horizontal one
  // where they cross.
  EXPECT_EQ(Shown(10), row10 + "│─");
  EXPECT_EQ(Shown(24).substr(Shown(24).size() - 12), "┌─│─");  // RIGHT's top edge, cut
  EXPECT_EQ(Shown(25).substr(Shown(25).size() - 8), "│R│G");
  EXPECT_EQ(Shown(3), std::string(78, ' ') + "│");  // the line at column 200 is not drawn
}

TEST(ReleaseDateTest, MonthDayYearWithoutLeadingZeros) {
  EXPECT_EQ(ReleaseDateText(6, 5, 1987), "6-5-87");
  EXPECT_EQ(ReleaseDateText(12, 22, 2026), "12-22-26");
  // The year is taken modulo 100 and not padded, so 2005 becomes 5.
  EXPECT_EQ(ReleaseDateText(1, 9, 2005), "1-9-5");
  // The build date changes from build to build, so only its form can be checked.
  EXPECT_TRUE(std::regex_match(BuildReleaseDate(), std::regex("([1-9]|1[0-2])-[1-9][0-9]?-[0-9]+")))
      << BuildReleaseDate();
}

// The shipped map: every place of the program on the page, no box over
// another or over the legend and status rows, every path between boxes.
TEST(ShippedLocationMapTest, PlacesInOrderLaidOutClear) {
  std::ifstream in(std::string(CLIENTDB_SHARE_DIR) + "/CLIENT.LOC", std::ios::binary);
  ASSERT_TRUE(in) << "the installation holds CLIENT.LOC";
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const LocationMap map = ParseLocationMap(text);
  // The order is part of the contract: a place is chosen by its position counted from 1, so moving
  // an entry in the map file would highlight the wrong box.
  const std::vector<std::string> names = {
      "CLIENT FILE SELECTION",   "CLIENT RECORD",           "SEARCH TYPE SELECTION",
      "BATCH FUNCTIONS MENU",    "SORT PRIORITY SELECTION", "MODULE SELECTION MENU",
      "MODEM SETTINGS",          "FILE SELECTION",          "POLICY / AUTO RECORD",
      "SCREEN SYSTEM SELECTION", "PRINT MODE SELECTION",    "SEARCH MODE SELECTION",
      "OUTPUT PORT SELECTION",   "AGENDA"};
  ASSERT_EQ(map.places.size(), names.size());
  EXPECT_EQ(map.places[kPlaceModemSettings - 1].name, "MODEM SETTINGS");

  std::vector<std::string> owner(kScreenCells);  // which place or line covers a cell
  auto claim = [&](int row, int col, const std::string& who) {
    // Rows 2 to 21 lie between the release date and the legend. A failed ASSERT leaves only this
    // lambda, which keeps a bad position from indexing owner while the remaining cells are still
    // checked.
    ASSERT_TRUE(row >= 2 && row <= 21 && col >= 1 && col <= 80)
        << who << " at " << row << "," << col;
    std::string& cell = owner[(row - 1) * 80 + col - 1];
    EXPECT_EQ(cell, "") << who << " over " << cell << " at " << row << "," << col;
    cell = who;
  };
  for (size_t i = 0; i < map.places.size(); ++i) {
    const MapPlace& place = map.places[i];
    EXPECT_EQ(place.name, names[i]);
    // The same centring as the drawing, repeated here so that the frame is claimed along with the
    // name; a change to one needs the other.
    const int left = place.column - static_cast<int>(place.name.size()) / 2 - 1;
    for (int row = place.row - 1; row <= place.row + 1; ++row) {
      for (int col = left; col <= left + static_cast<int>(place.name.size()) + 1; ++col) {
        claim(row, col, place.name);
      }
    }
  }
  // Paths are claimed after the boxes and in the same grid, so a path may neither touch a frame
  // nor share a cell with another path, though the drawing itself would allow both.
  for (const MapLine& line : map.lines) {
    for (int k = 0; k < line.length; ++k) {
      claim(line.direction == 0 ? line.row : line.row + k,
            line.direction == 0 ? line.column + k : line.column,
            "line " + std::to_string(line.character));
    }
  }

  // The picture as a user sees it, for a failure message.
  HeadlessUi h;
  ClientSummary summary;
  // Composes straight into the screen buffer, so no file lookup or key is involved.
  ComposeLocationMap(h.sb, map, kPlaceModemSettings, summary, "12-22-26", h.colors);
  h.sb.SbShow(0, 80, 25);
  std::string picture;
  for (int row = 1; row <= 25; ++row) picture += h.Row(row) + "\n";
  EXPECT_NE(picture.find("║CLIENT FILE SELECTION║"), std::string::npos) << picture;
  EXPECT_NE(picture.find("│MODEM SETTINGS│"), std::string::npos) << picture;
}

}  // namespace
}  // namespace clientdb
