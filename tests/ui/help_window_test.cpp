/*
 * Runs the help panel with scripted keys and checks its layout, its colours and how it ends. The
 * terminal holds the page presented during the wait, whereas the video page shows what is there
 * afterwards. F1 closes the panel and restores the screen, other keys are swallowed, and Alt-F10
 * leaves by an exception.
 */
#include "ui/help_window.h"

#include <gtest/gtest.h>

#include "support/headless_ui.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// A glyph takes several UTF-8 bytes, so the string constructor that repeats one char would not do.
std::string Repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

std::vector<std::string> TenLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) lines.push_back("Help line " + std::to_string(i));
  return lines;
}

// Three different colours tell the parts apart: 8 for help lines, 9 for title and prompt, 10 for
// frame and blanks.
ColorTable HelpColors() {
  ColorTable colors = DefaultColorSet(false);
  colors[8] = 0x30;
  colors[9] = 0x4F;
  colors[10] = 0x1B;
  return colors;
}

TEST(HelpWindowTest, PanelLayoutAndColoursAsShownDuringTheWait) {
  HeadlessUi h;
  h.Keys("{F1}");
  HelpWindow(h.ui, 1, 1, TenLines(), "MENU: Use the arrow keys to select an option.", HelpColors());
  const HeadlessTerminal& t = h.terminal;
  EXPECT_EQ(t.RowUtf8(1), "╔" + Repeat("═", 78) + "╗");
  EXPECT_EQ(t.RowUtf8(2),
            "║ MENU: Use the arrow keys to select an option." + std::string(32, ' ') + "║");
  EXPECT_EQ(t.RowUtf8(3), "╟" + Repeat("─", 78) + "╢");
  EXPECT_EQ(t.RowUtf8(4), "║ Help line 1" + std::string(66, ' ') + "║");
  EXPECT_EQ(t.RowUtf8(13), "║ Help line 10" + std::string(65, ' ') + "║");
  EXPECT_EQ(t.RowUtf8(14), "╟" + Repeat("─", 78) + "╢");
  EXPECT_EQ(t.RowUtf8(15), "║ Strike the [F1] key to resume work." + std::string(42, ' ') + "║");
  EXPECT_EQ(t.RowUtf8(16), "╚" + Repeat("═", 78) + "╝");
  EXPECT_EQ(t.RowUtf8(17), std::string(80, ' '));
  EXPECT_EQ(t.AttrAt(2, 3), 0x4F);
  EXPECT_EQ(t.AttrAt(4, 3), 0x30);
  EXPECT_EQ(t.AttrAt(4, 2), 0x1B);
  EXPECT_EQ(t.AttrAt(4, 20), 0x1B);
  EXPECT_EQ(t.AttrAt(15, 3), 0x4F);
  EXPECT_EQ(t.AttrAt(16, 80), 0x1B);
}

TEST(HelpWindowTest, OnlyF1ClosesAndTheMenuUnderneathComesBack) {
  HeadlessUi h;
  ClearScreen(h.ui, h.colors);
  std::vector<std::string> items = {"Print", "Search", "Sort"};
  int result = -1;
  int current = 2;
  int window_row = 2;
  h.video.Locate(5, 20);
  Menu(h.ui, items, "MENU", h.keys, h.colors, 0, 10, 0, 2, result, current, window_row);
  const CellPage before = h.video.page();
  // Five keys that must be ignored come before F1, which makes six waits.
  h.Keys("{Enter}{Esc}{PgUp}{F2}q{F1}");
  HelpWindow(h.ui, 1, 1, TenLines(), "Help", h.colors);
  EXPECT_EQ(h.terminal.keys_left(), 0u);
  EXPECT_EQ(h.terminal.presents(), 6);  // one wait per key
  EXPECT_EQ(h.video.page(), before);
  EXPECT_EQ(h.sb.open_popups(), 0);
}

TEST(HelpWindowTest, AltF10EndsTheProgramFromTheHelpPanel) {
  HeadlessUi h;
  h.Keys("{A-F10}");
  EXPECT_THROW(HelpWindow(h.ui, 1, 1, TenLines(), "Help", h.colors), EmergencyExit);
  EXPECT_EQ(h.Row(4).substr(0, 15), "║ Help line 1");
}

// Nineteen lines and the six other rows make exactly 25, the whole screen.
TEST(HelpWindowTest, NineteenLinesFillTheScreen) {
  HeadlessUi h;
  h.Keys("{F1}");
  HelpWindow(h.ui, 1, 1, std::vector<std::string>(19, "text"), "Help", h.colors);
  EXPECT_EQ(h.terminal.RowUtf8(24).substr(0, 7), "║ Str");
  EXPECT_EQ(h.terminal.RowUtf8(25), "╚" + Repeat("═", 78) + "╝");
}

}  // namespace
}  // namespace clientdb
