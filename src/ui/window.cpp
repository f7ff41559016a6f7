/*
 * Draws pop-up windows and the title and footer rows of a full screen. WinOpen writes frame and
 * text into ui.sb, laid out in rows of the window's own width, and then has SbPopup show them;
 * WinClose undoes that with SbUnpop. ClearScreen, DrawTitles and DrawFooter write straight to
 * ui.video, so a screen is cleared first and its rows are drawn afterwards.
 */
#include "ui/window.h"

#include <algorithm>

namespace clientdb {

namespace {

constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleVertical = '\xBA';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';

// text centred in a row of 80 columns, cut at 80.
std::string CentredRow(std::string_view text) {
  const size_t shown = std::min<size_t>(text.size(), kScreenCols);
  // An odd remainder goes to the right: 5 characters get 37 blanks before them and 38 after.
  std::string row((kScreenCols - shown) / 2, ' ');
  row += text.substr(0, shown);
  row.resize(kScreenCols, ' ');
  return row;
}

}  // namespace

void WinOpen(Ui& ui, int& column, int& row, const std::vector<std::string>& lines,
             const ColorTable& colors) {
  const int count = static_cast<int>(lines.size());
  int w = 0;
  for (const std::string& line : lines) w = std::max(w, static_cast<int>(line.size()));
  // Two frame columns and four blank ones: a single line of 10 characters gives a window 16 wide
  // and 5 high, which centres at row 10, column 32.
  const int width = w + 6;
  const uint8_t frame = Attr(colors, 10);

  ui.sb.SbPutText(0, kDoubleTopLeft + std::string(w + 4, kDoubleHorizontal) + kDoubleTopRight,
                  frame);
  const std::string side_bar = kDoubleVertical + std::string(w + 4, ' ') + kDoubleVertical;
  for (int r = 1; r <= count + 2; ++r) ui.sb.SbPutText(r * width, side_bar, frame);
  ui.sb.SbPutText((count + 3) * width,
                  kDoubleBottomLeft + std::string(w + 4, kDoubleHorizontal) + kDoubleBottomRight,
                  frame);
  for (int i = 1; i <= count; ++i) {
    ui.sb.SbPutText((i + 1) * width + 3, lines[i - 1], Attr(colors, 9));
  }

  // A window as tall or as wide as the screen would start at 0: keep it on it.
  if (row == 0) row = std::max(1, 12 - (count + 4) / 2);
  if (column == 0) column = std::max(1, 40 - width / 2);
  ui.sb.SbPopup((row - 1) * kScreenCols + (column - 1), width, count + 4);
}

void WinClose(Ui& ui) { ui.sb.SbUnpop(); }

void ClearScreen(Ui& ui, const ColorTable& colors) {
  // The slot holds text and background colour in one byte: 0x1E splits into 14 and 1.
  ui.video.SetColors(colors[5] % 16, colors[5] / 16);
  ui.video.ClearAll();
}

void DrawTitles(Ui& ui, std::string_view title1, std::string_view title2,
                const ColorTable& colors) {
  ui.video.Locate(1, 1);
  ui.video.PutText(CentredRow(title1), 0, Attr(colors, 1));
  ui.video.Locate(2, 1);
  ui.video.PutText(CentredRow(title2), 0, Attr(colors, 1));
}

void DrawFooter(Ui& ui, std::string_view text, const ColorTable& colors) {
  std::string row(text.substr(0, std::min<size_t>(text.size(), kScreenCols)));
  row.resize(kScreenCols, ' ');
  ui.video.Locate(25, 1);
  ui.video.PutText(row, 0, Attr(colors, 7));
}

}  // namespace clientdb
