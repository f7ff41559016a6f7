/*
 * Checks modal boxes drawn over a prepared screen: which keys end them, where they are placed and
 * whether the page underneath comes back. The fixture draws titles and a footer and keeps a copy
 * of the page in before, which tests compare with the page once the box is closed. Boxes left open
 * by an exception or by OneMomentPlease are checked through the popup count.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "support/headless_ui.h"
#include "ui/window.h"

namespace clientdb {
namespace {

const std::vector<std::string> kLines = {"The client file is full.", "",
                                         "Press the [Enter] key to continue."};

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    DrawTitles(h.ui, "Client Database", "CLIENT FILE SELECTION", h.colors);
    DrawFooter(h.ui, "[F1]Help", h.colors);
    before = h.video.page();
  }
  HeadlessUi h;
  CellPage before;
};

TEST_F(MessageBoxTest, WaitsForEnterOnlyAndPutsTheScreenBack) {
  h.Keys("{Esc}x{F1}{Space}{PgUp}{Enter}");
  int column = 0;
  int row = 0;
  MessageBox(h.ui, column, row, kLines, h.colors);
  EXPECT_EQ(h.terminal.keys_left(), 0u);
  EXPECT_FALSE(h.terminal.script_overrun());
  // A corner of 0, 0 asks for centring. The longest line has 34 characters and the frame adds 6,
  // so the column is 40 - 40 / 2 = 20; three lines make a box of 7 rows, so the row is 12 - 7 / 2
  // = 9.
  EXPECT_EQ(row, 9);
  EXPECT_EQ(column, 20);
  EXPECT_EQ(h.video.page(), before);
  // The box as it was shown during the last wait.
  EXPECT_EQ(h.terminal.RowUtf8(11).substr(24, 24), "The client file is full.");
  EXPECT_EQ(h.terminal.AttrAt(11, 23), Attr(h.colors, 9));
  EXPECT_FALSE(h.terminal.cursor().visible);
}

TEST_F(MessageBoxTest, AskBoxAnswersEnterOrEscAndIgnoresTheRest) {
  struct Case {
    const char* script;
    int key;
  };
  for (const Case& c : {Case{"a{F10}{Esc}", 27}, Case{"{Tab}{Enter}", 13}}) {
    h.Keys(c.script);
    int column = 0;
    int row = 0;
    int key = -1;
    AskBox(h.ui, column, row, kLines, h.colors, key);
    EXPECT_EQ(key, c.key) << c.script;
    EXPECT_EQ(h.terminal.keys_left(), 0u) << c.script;
    EXPECT_EQ(h.video.page(), before) << c.script;
  }
}

TEST_F(MessageBoxTest, GivenCornerIsKept) {
  h.Keys("{Enter}");
  int column = 5;
  int row = 3;
  MessageBox(h.ui, column, row, kLines, h.colors);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(h.terminal.CharAt(3, 5), 201);
}

TEST_F(MessageBoxTest, AltF10EndsTheProgramWithTheBoxStillOpen) {
  h.Keys("x{A-F10}{Enter}");
  int column = 0;
  int row = 0;
  EXPECT_THROW(MessageBox(h.ui, column, row, kLines, h.colors), EmergencyExit);
  EXPECT_EQ(h.sb.open_popups(), 1);
  // The left bar takes three bytes in UTF-8, so byte offset 24 is column 23, where the text
  // starts.
  EXPECT_EQ(h.Row(11).substr(24, 24), "The client file is full.");
  EXPECT_EQ(h.terminal.keys_left(), 1u);  // the [Enter] after it is never read

  // A fresh UI is used because h still has an open popup and an unread [Enter].
  HeadlessUi ask;
  ask.Keys("{A-F10}");
  int key = 0;
  EXPECT_THROW(AskBox(ask.ui, column, row, kLines, ask.colors, key), EmergencyExit);
  EXPECT_EQ(ask.sb.open_popups(), 1);
}

TEST_F(MessageBoxTest, OneMomentPleaseStaysOpenUntilWinClose) {
  OneMomentPlease(h.ui, h.colors);
  EXPECT_EQ(h.sb.open_popups(), 1);
  EXPECT_EQ(
      h.Row(10), std::string(28, ' ') + "╔" + [] {
        std::string s;
        for (int i = 0; i < 21; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(h.Row(12), std::string(28, ' ') + "║  One Moment Please  ║");
  EXPECT_EQ(h.Row(15), "");
  WinClose(h.ui);
  EXPECT_EQ(h.video.page(), before);
}

}  // namespace
}  // namespace clientdb
