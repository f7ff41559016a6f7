// A whole drawing and key context on a headless terminal: the page, the
// screen buffer, the key wait and the default tables, ready for screen tests.
//
//   HeadlessUi h;                 // 16 colours; HeadlessUi h(0) is monochrome
//   h.Keys("abc{Enter}");         // scripted keys (fails the test on a bad token)
//   MessageBox(h.ui, col, row, lines, h.colors);
//   EXPECT_EQ(h.Row(12), "...");  // the current page, UTF-8, right-trimmed
//   EXPECT_EQ(h.Attr(12, 30), 0x1F);
#ifndef CLIENTDB_TESTS_SUPPORT_HEADLESS_UI_H_
#define CLIENTDB_TESTS_SUPPORT_HEADLESS_UI_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/headless_terminal.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/tables.h"
#include "ui/ui.h"
#include "ui/video.h"

namespace clientdb {

struct HeadlessUi {
  // color_count 0 gives a monochrome display with the monochrome colour set.
  explicit HeadlessUi(int color_count = 16)
      : terminal(clock, color_count),
        video(terminal, color_count == 0),
        sb(video),
        keyboard(video),
        ui{video, sb, keyboard},
        colors(DefaultColorSet(color_count == 0)),
        keys(DefaultKeyTable()) {}

  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  // Appends scripted keys (syntax in platform/headless_terminal.h).
  void Keys(std::string_view script) {
    if (!terminal.PushKeys(script)) ADD_FAILURE() << "bad key script: " << script;
  }

  // Row 1-25 of the current page (not only what was last presented) as UTF-8,
  // with trailing blanks removed.
  std::string Row(int row) const {
    std::string text = PageRowUtf8(video.page(), row);
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
  }
  // The whole current page, rows 1-25 as Row gives them, each ended by "\n".
  std::string Screen() const {
    std::string all;
    for (int row = 1; row <= kScreenRows; ++row) all += Row(row) + "\n";
    return all;
  }
  // True when some row of the current page holds text.
  bool ScreenHas(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Row 1-25 as the 80 code page 437 bytes of the current page.
  std::string RowBytes(int row) const {
    std::string text;
    for (int col = 1; col <= kScreenCols; ++col) text += static_cast<char>(Char(row, col));
    return text;
  }
  uint8_t Attr(int row, int col) const { return CellAt(row, col).attr; }
  uint8_t Char(int row, int col) const { return CellAt(row, col).ch; }
  Cell CellAt(int row, int col) const { return video.GetCell((row - 1) * kScreenCols + (col - 1)); }

  VirtualClock clock;
  HeadlessTerminal terminal;
  Video video;
  ScreenBuffer sb;
  Keyboard keyboard;
  Ui ui;
  ColorTable colors;
  KeyTable keys;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SUPPORT_HEADLESS_UI_H_
