/*
 * Composes the panel row by row in the screen buffer, pops it up over the page, waits for [F1] and
 * takes it away again. Each row is first painted whole with its frame and then gets its text from
 * the third column on; the other order would wipe out the text.
 */
#include "ui/help_window.h"

#include <algorithm>

#include "platform/keys.h"

namespace clientdb {

namespace {

constexpr int kPanelWidth = 80;
// The panel width less a border and a blank on each side: 80 - 4 = 76.
constexpr int kTextWidth = 76;

std::string FrameRow(char left, char fill, char right) {
  return left + std::string(kPanelWidth - 2, fill) + right;
}

std::string_view Cut(std::string_view text) {
  return text.substr(0, std::min<size_t>(text.size(), kTextWidth));
}

}  // namespace

void HelpWindow(Ui& ui, int column, int row, const std::vector<std::string>& lines,
                std::string_view header, const ColorTable& colors) {
  const int count = static_cast<int>(lines.size());
  const uint8_t frame = Attr(colors, 10);
  const std::string blank_row = FrameRow('\xBA', ' ', '\xBA');
  const std::string divider = FrameRow('\xC7', '\xC4', '\xB6');
  ScreenBuffer& sb = ui.sb;

  sb.SbPutText(0, FrameRow('\xC9', '\xCD', '\xBB'), frame);
  sb.SbPutText(1 * kPanelWidth, blank_row, frame);
  sb.SbPutText(1 * kPanelWidth + 2, Cut(header), Attr(colors, 9));
  sb.SbPutText(2 * kPanelWidth, divider, frame);
  for (int i = 1; i <= count; ++i) {
    sb.SbPutText((i + 2) * kPanelWidth, blank_row, frame);
    sb.SbPutText((i + 2) * kPanelWidth + 2, Cut(lines[i - 1]), Attr(colors, 8));
  }
  sb.SbPutText((count + 3) * kPanelWidth, divider, frame);
  sb.SbPutText((count + 4) * kPanelWidth, blank_row, frame);
  sb.SbPutText((count + 4) * kPanelWidth + 2, "Strike the [F1] key to resume work.",
               Attr(colors, 9));
  sb.SbPutText((count + 5) * kPanelWidth, FrameRow('\xC8', '\xCD', '\xBC'), frame);

  sb.SbPopup((row - 1) * kScreenCols + (column - 1), kPanelWidth, count + 6);
  // Ordinary keys carry scan 0, so testing the scan code alone is enough.
  while (ui.keyboard.WaitKey(1, 1, 0).scan != keys::kF1) {
  }
  sb.SbUnpop();
}

}  // namespace clientdb
