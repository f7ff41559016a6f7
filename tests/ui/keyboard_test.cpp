/*
 * Feeds scripted keystrokes through a headless terminal and checks what the keyboard waits return,
 * how they place and show the cursor, and when they give up. h.Keys supplies the input before the
 * calls that read it, and a successful wait takes the next key. Time runs on a virtual clock, so
 * delays and time-outs can be checked to the millisecond.
 */
#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include "support/headless_ui.h"

namespace clientdb {
namespace {

TEST(KeyboardTest, KeysComeBackAsStringAsciiAndScan) {
  HeadlessUi h;
  h.Keys("{F1}{Enter}a{Up}");
  std::string key;
  int ascii = -1;
  int scan = -1;
  h.keyboard.WaitKey(key, ascii, scan, 1, 1, 0);
  // The length 2 is needed because the literal starts with NUL. A key without a character comes
  // back as NUL plus its scan code as a character: F1 has scan code 59, which is ';'.
  EXPECT_EQ(key, std::string("\0;", 2));
  EXPECT_EQ(ascii, 0);
  EXPECT_EQ(scan, 59);
  h.keyboard.WaitKey(key, ascii, scan, 1, 1, 0);
  EXPECT_EQ(key, "\r");
  EXPECT_EQ(ascii, 13);
  EXPECT_EQ(scan, 0);
  EXPECT_EQ(h.keyboard.WaitKey(1, 1, 0).key, "a");
  const KeyPress up = h.keyboard.WaitKey(1, 1, 0);
  EXPECT_EQ(up.scan, 72);
  EXPECT_EQ(up.key.size(), 2u);
}

TEST(KeyboardTest, CursorIsShownDuringTheWaitAndHiddenAfterIt) {
  HeadlessUi h;
  h.video.PutText("drawn", 0, 0x1F);
  h.Keys("xy");
  // The column comes before the row here, so 12, 7 puts the cursor at row 7, column 12.
  h.keyboard.WaitKey(12, 7, 1);
  // What the terminal showed while waiting: the page and a visible cursor.
  EXPECT_EQ(h.terminal.cursor(), (CursorState{7, 12, true, CursorShape::kUnderline}));
  EXPECT_EQ(h.terminal.RowUtf8(1).substr(0, 5), "drawn");
  EXPECT_FALSE(h.video.cursor().visible);
  EXPECT_EQ(h.video.CursorRow(), 7);
  EXPECT_EQ(h.video.CursorCol(), 12);
  h.keyboard.WaitKey(1, 1, 0);
  EXPECT_FALSE(h.terminal.cursor().visible);
}

TEST(KeyboardTest, AltF10EndsEveryKindOfWait) {
  HeadlessUi h;
  h.Keys("{A-F10}");
  EXPECT_THROW(h.keyboard.WaitKey(1, 1, 0), EmergencyExit);
  h.Keys("{A-F10}");
  EXPECT_THROW(h.keyboard.WaitKeyFor(1000, 1, 1, 0), EmergencyExit);
  h.Keys("{A-F10}");
  EXPECT_THROW(h.keyboard.KeyWaiting(), EmergencyExit);
  EXPECT_FALSE(h.terminal.script_overrun());
}

TEST(KeyboardTest, WaitKeyForTimesOutOnTheVirtualClock) {
  HeadlessUi h;
  h.Keys("{wait 2500}k");
  const int64_t start = h.clock.MonotonicMs();
  EXPECT_EQ(h.keyboard.WaitKeyFor(1000, 5, 5, 1), std::nullopt);
  EXPECT_EQ(h.clock.MonotonicMs() - start, 1000);
  EXPECT_FALSE(h.video.cursor().visible);
  EXPECT_EQ(h.keyboard.WaitKeyFor(1000, 5, 5, 1), std::nullopt);
  // The key is due at 2500 and two time-outs have used 2000, so this wait ends after 500 ms, not
  // 1000.
  const std::optional<KeyPress> key = h.keyboard.WaitKeyFor(1000, 5, 5, 1);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->ascii, 'k');
  EXPECT_EQ(h.clock.MonotonicMs() - start, 2500);
}

TEST(KeyboardTest, KeyWaitingKeepsTheKeyForTheNextWait) {
  HeadlessUi h;
  EXPECT_FALSE(h.keyboard.KeyWaiting());
  h.Keys("{wait 10}q");
  EXPECT_FALSE(h.keyboard.KeyWaiting());  // the key is still ten milliseconds away
  EXPECT_EQ(h.keyboard.WaitKey(1, 1, 0).key, "q");
  h.Keys("rs");
  EXPECT_TRUE(h.keyboard.KeyWaiting());
  EXPECT_TRUE(h.keyboard.KeyWaiting());
  EXPECT_EQ(h.keyboard.WaitKey(1, 1, 0).key, "r");
  EXPECT_EQ(h.keyboard.WaitKey(1, 1, 0).key, "s");
  EXPECT_FALSE(h.keyboard.KeyWaiting());
  EXPECT_FALSE(h.terminal.script_overrun());
}

}  // namespace
}  // namespace clientdb
