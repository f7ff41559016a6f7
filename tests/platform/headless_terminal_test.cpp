/*
 * Runs the scripted terminal against a virtual clock, so that keys and waits are tested without
 * real time passing. PushKeys turns script text into queued DOS keys and waits, ReadKey takes them
 * off and moves the shared clock forward, and Present stores a page that is read back as text and
 * attributes. A read with -1 has no time limit; other values are limits in milliseconds.
 */
#include "platform/headless_terminal.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"

namespace clientdb {
namespace {

// Empties the queue up to its end or to the next wait, since KeyWaiting is false while a wait
// stands in front. That check also ensures that the result of ReadKey holds a key when it is
// dereferenced.
std::vector<DosKey> Drain(HeadlessTerminal& terminal) {
  std::vector<DosKey> keys;
  while (terminal.KeyWaiting()) keys.push_back(*terminal.ReadKey(-1));
  return keys;
}

TEST(HeadlessTerminalTest, ScriptTokensBecomeDosKeys) {
  VirtualClock clock;
  HeadlessTerminal terminal(clock);
  // The last three characters give two keys: "{{" stands for an opening brace, and the single "}"
  // after it stands for itself.
  ASSERT_TRUE(terminal.PushKeys("a{Enter}{Esc}{Tab}{BS}{Space}{S-Tab}{{}"));
  ASSERT_TRUE(terminal.PushKeys("{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}{Ins}{Del}"));
  ASSERT_TRUE(
      terminal.PushKeys("{F1}{F10}{A-F1}{A-F10}{C-Left}{C-Right}{C-Home}{C-End}{C-A}{C-Z}"));
  // Plain and control keys carry their character and a 0; the others carry 0 and a scan code, so
  // {C-A} is {1, 0} and {Up} is {0, 72}.
  const std::vector<DosKey> expected = {
      {'a', 0}, {13, 0},  {27, 0},  {9, 0},  {8, 0},  {32, 0},  {0, 15},  {'{', 0},
      {'}', 0}, {0, 72},  {0, 80},  {0, 75}, {0, 77}, {0, 71},  {0, 79},  {0, 73},
      {0, 81},  {0, 82},  {0, 83},  {0, 59}, {0, 68}, {0, 104}, {0, 113}, {0, 115},
      {0, 116}, {0, 119}, {0, 117}, {1, 0},  {26, 0},
  };
  EXPECT_EQ(Drain(terminal), expected);
}

TEST(HeadlessTerminalTest, BadScriptAppendsNothing) {
  VirtualClock clock;
  HeadlessTerminal terminal(clock);
  // A script is taken whole or not at all: the valid "ab" before {Bogus} must not stay in the
  // queue.
  for (const char* script : {"ab{Bogus}", "x{F11}", "{F0}", "{wait}", "{wait -5}", "{Enter"}) {
    EXPECT_FALSE(terminal.PushKeys(script)) << script;
    EXPECT_EQ(terminal.keys_left(), 0u) << script;
  }
}

TEST(HeadlessTerminalTest, WaitsPassTimeAndTimedReadsRunOutInsideThem) {
  VirtualClock clock;
  HeadlessTerminal terminal(clock);
  ASSERT_TRUE(terminal.PushKeys("{wait 1500}x"));
  EXPECT_FALSE(terminal.KeyWaiting());
  // The first read uses 1000 of the 1500 ms and gives up. The second needs only the remaining 500,
  // so the clock stops at 1500 and not at 2000.
  EXPECT_EQ(terminal.ReadKey(1000), std::nullopt);
  EXPECT_EQ(clock.MonotonicMs(), 1000);
  EXPECT_EQ(terminal.ReadKey(1000), (DosKey{'x', 0}));
  EXPECT_EQ(clock.MonotonicMs(), 1500);
  // An untimed read passes the whole wait.
  ASSERT_TRUE(terminal.PushKeys("{wait 2000}y"));
  EXPECT_EQ(terminal.ReadKey(-1), (DosKey{'y', 0}));
  EXPECT_EQ(clock.MonotonicMs(), 3500);
  EXPECT_FALSE(terminal.script_overrun());
}

TEST(HeadlessTerminalTest, UsedUpScriptEndsWithAltF10) {
  VirtualClock clock;
  HeadlessTerminal terminal(clock);
  EXPECT_EQ(terminal.ReadKey(500), std::nullopt);
  EXPECT_EQ(clock.MonotonicMs(), 500);
  EXPECT_FALSE(terminal.script_overrun());
  EXPECT_EQ(terminal.ReadKey(-1), (DosKey{0, 113}));
  EXPECT_TRUE(terminal.script_overrun());
}

TEST(HeadlessTerminalTest, EndlessPollingOnUsedUpScriptIsStopped) {
  VirtualClock clock;
  HeadlessTerminal terminal(clock);
  // The cap on polls ends the loop even if the terminal never stops it. At 1000 ms a read, the
  // expected 600,000 ms are reached after 600 of them.
  int polls = 0;
  std::optional<DosKey> key;
  while (!(key = terminal.ReadKey(1000)) && polls < 100000) ++polls;
  EXPECT_EQ(key, (DosKey{0, 113}));
  EXPECT_TRUE(terminal.script_overrun());
  EXPECT_EQ(clock.MonotonicMs(), 600'000);
}

TEST(HeadlessTerminalTest, ClockCountsOnAcrossMidnightAndMonthEnd) {
  VirtualClock clock(DateTime{2026, 2, 28, 23, 59, 30});
  clock.Advance(45'000);
  EXPECT_EQ(clock.Now(), (DateTime{2026, 3, 1, 0, 0, 15}));
  clock.Set(DateTime{2024, 12, 31, 23, 0, 0});
  clock.Advance(3'600'000);
  EXPECT_EQ(clock.Now(), (DateTime{2025, 1, 1, 0, 0, 0}));
  // Set changes the date but not the monotonic count, which is 45,000 + 3,600,000.
  EXPECT_EQ(clock.MonotonicMs(), 3'645'000);
}

TEST(HeadlessTerminalTest, PresentedPageReadsBackAsTextGlyphsAndAttributes) {
  VirtualClock clock;
  HeadlessTerminal terminal(clock, 8);
  CellPage page{};
  page[0] = Cell{201, 0x1F};
  page[1] = Cell{'A', 0x70};
  page[79] = Cell{0, 0x07};
  // Cells are stored from index 0 with 80 to a row, so this is index 1999, which is read back as
  // row 25, column 80.
  page[24 * 80 + 79] = Cell{'z', 0x4E};
  terminal.Present(page, CursorState{3, 4, true, CursorShape::kBlock});
  EXPECT_EQ(terminal.presents(), 1);
  EXPECT_EQ(terminal.ColorCount(), 8);
  EXPECT_EQ(terminal.RowText(1).substr(0, 2),
            "\xC9"
            "A");
  EXPECT_EQ(terminal.RowText(1).size(), 80u);
  // The cell in column 80 holds 0 and still shows as a space, so 78 spaces follow the two
  // characters.
  EXPECT_EQ(terminal.RowUtf8(1), "╔A" + std::string(78, ' '));
  EXPECT_EQ(terminal.CharAt(25, 80), 'z');
  EXPECT_EQ(terminal.AttrAt(25, 80), 0x4E);
  EXPECT_EQ(terminal.AttrAt(1, 1), 0x1F);
  EXPECT_EQ(terminal.cursor().row, 3);
  EXPECT_EQ(terminal.CharAt(26, 1), 0);
}

TEST(HeadlessTerminalTest, RowUtf8ShowsTheControlGlyphsAndHighHalf) {
  CellPage page{};
  const uint8_t bytes[] = {24, 25, 16, 17, 254, 174, 175, 196, 219, 223, 220, 127, 1};
  for (size_t i = 0; i < sizeof bytes; ++i) page[i].ch = bytes[i];
  EXPECT_EQ(PageRowUtf8(page, 1), "↑↓►◄■«»─█▀▄⌂☺" + std::string(67, ' '));
}

}  // namespace
}  // namespace clientdb
