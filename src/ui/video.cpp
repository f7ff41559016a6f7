/*
 * Keeps the text page, cursor and graphics pages in memory and hands a finished picture to the
 * terminal. Drawing calls change only this state; nothing shows until Present, which sends the
 * text page or, in a graphics mode, the cells made by GraphicsCells. Writes and reads at the
 * cursor share ForCursorCells, which turns a running cell number into a page index, while the
 * offset and index calls address the page directly. Setting a mode resets the picture of that
 * mode, so it has to come before the drawing.
 */
#include "ui/video.h"

#include <algorithm>

namespace clientdb {

namespace {

constexpr int kPageBytes = kScreenCells * 2;

// The palette registers as the 640 x 350 mode sets them.
constexpr std::array<uint8_t, 16> kDefaultEgaPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                        56, 57, 58, 59, 60, 61, 62, 63};

// Views the page as alternating character and attribute bytes: offset 161 is the attribute of cell
// 80, the first cell of row 2. The const overload below serves the reads.
uint8_t& CellByte(CellPage& page, int byte_offset) {
  Cell& cell = page[byte_offset / 2];
  return byte_offset % 2 == 0 ? cell.ch : cell.attr;
}

uint8_t CellByte(const CellPage& page, int byte_offset) {
  const Cell& cell = page[byte_offset / 2];
  return byte_offset % 2 == 0 ? cell.ch : cell.attr;
}

}  // namespace

Video::Video(Terminal& terminal, bool monochrome)
    : terminal_(terminal), monochrome_(monochrome), ega_palette_(kDefaultEgaPalette) {
  page_.fill(Cell{});
}

void Video::Locate(int row, int col, int visible) {
  // 0 keeps the old value and other values are pulled into range, so the cursor always stays on
  // the page: row 30 becomes 25.
  if (row != 0) cursor_.row = std::clamp(row, 1, kScreenRows);
  if (col != 0) cursor_.col = std::clamp(col, 1, kScreenCols);
  if (visible >= 0) cursor_.visible = visible != 0;
}

void Video::SetCursorShape(CursorShape shape) { cursor_.shape = shape; }

void Video::SetColors(int foreground, int background) {
  // The background goes in the high four bits: foreground 14 on background 1 gives 1Eh. Only
  // ClearAll uses the result.
  clear_attr_ = static_cast<uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

void Video::ClearAll() {
  page_.fill(Cell{' ', clear_attr_});
  cursor_.row = 1;
  cursor_.col = 1;
}

template <typename Visit>
void Video::ForCursorCells(int count, int width, Visit visit) const {
  // row_start remembers where the current row of the block begins, so a wrap returns to the
  // cursor's column and not to column 1. With the cursor at row 2, column 10 and width 3, the
  // indexes are 89, 90, 91, then 169.
  int row_start = (cursor_.row - 1) * kScreenCols + (cursor_.col - 1);
  int index = row_start;
  int left = width;
  for (int i = 0; i < count; ++i) {
    if (index >= kScreenCells) return;
    visit(i, index);
    ++index;
    // A width of 0 fails the first test, so left is never counted down and the cells run on into
    // the next screen row.
    if (width > 0 && --left == 0) {
      row_start += kScreenCols;
      index = row_start;
      left = width;
    }
  }
}

void Video::PutText(std::string_view text, int width, uint8_t attr) {
  ForCursorCells(static_cast<int>(text.size()), width, [&](int i, int index) {
    page_[index] = Cell{static_cast<uint8_t>(text[i]), attr};
  });
}

void Video::PutTextBlanked(std::string_view text, int width, uint8_t attr) {
  PutText(text, width, attr);
}

void Video::PutCells(std::string_view cells, int width) {
  // Halving the size drops an odd last byte, which would be a character without its attribute.
  ForCursorCells(static_cast<int>(cells.size() / 2), width, [&](int i, int index) {
    page_[index] = Cell{static_cast<uint8_t>(cells[2 * i]), static_cast<uint8_t>(cells[2 * i + 1])};
  });
}

void Video::GetCells(std::string& buffer, int width) const {
  // The caller sizes the buffer beforehand; bytes for cells past the end of the page keep their
  // old contents.
  ForCursorCells(static_cast<int>(buffer.size() / 2), width, [&](int i, int index) {
    buffer[2 * i] = static_cast<char>(page_[index].ch);
    buffer[2 * i + 1] = static_cast<char>(page_[index].attr);
  });
}

void Video::PutCellsAt(std::string_view cells, int offset) {
  if (offset < 0) return;
  // The end is cut to the page, so an offset at or past it copies nothing. An odd offset starts
  // with an attribute byte.
  const int end = std::min<int>(kPageBytes, offset + static_cast<int>(cells.size()));
  for (int b = offset; b < end; ++b) CellByte(page_, b) = static_cast<uint8_t>(cells[b - offset]);
}

void Video::GetCellsAt(std::string& buffer, int offset) const {
  if (offset < 0) return;
  const int end = std::min<int>(kPageBytes, offset + static_cast<int>(buffer.size()));
  for (int b = offset; b < end; ++b) buffer[b - offset] = static_cast<char>(CellByte(page_, b));
}

void Video::PutCell(int index, Cell cell) {
  if (index >= 0 && index < kScreenCells) page_[index] = cell;
}

Cell Video::GetCell(int index) const {
  if (index >= 0 && index < kScreenCells) return page_[index];
  return Cell{};
}

void Video::ScrollUp(int top_left, int bottom_right, int lines, uint8_t attr) {
  const int top = top_left >> 8;
  const int left = top_left & 0xFF;
  // Corners are cut to the page: 184Fh is row 24, column 79, the last cell.
  const int bottom = std::min(bottom_right >> 8, kScreenRows - 1);
  const int right = std::min(bottom_right & 0xFF, kScreenCols - 1);
  if (top > bottom || left > right || lines < 0) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;  // 0 blanks the whole window
  // Goes from the top down because each row is copied from a lower one, which must be read before
  // it is overwritten. Scrolling rows 0-24 by 1 copies row 1 to row 0 and blanks row 24.
  for (int row = top; row <= bottom; ++row) {
    const int from = row + lines;
    for (int col = left; col <= right; ++col) {
      page_[row * kScreenCols + col] =
          from <= bottom ? page_[from * kScreenCols + col] : Cell{' ', attr};
    }
  }
}

void Video::ScrollDown(int top_left, int bottom_right, int lines, uint8_t attr) {
  const int top = top_left >> 8;
  const int left = top_left & 0xFF;
  const int bottom = std::min(bottom_right >> 8, kScreenRows - 1);
  const int right = std::min(bottom_right & 0xFF, kScreenCols - 1);
  if (top > bottom || left > right || lines < 0) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  // Goes from the bottom up, since the source rows now lie above; the other order would repeat the
  // top rows down the window.
  for (int row = bottom; row >= top; --row) {
    const int from = row - lines;
    for (int col = left; col <= right; ++col) {
      page_[row * kScreenCols + col] =
          from >= top ? page_[from * kScreenCols + col] : Cell{' ', attr};
    }
  }
}

void Video::SetTextMode() {
  mode_ = VideoMode::kText;
  page_.fill(Cell{});
  cursor_.row = 1;
  cursor_.col = 1;
}

int Video::DetectEga() {
  // The answer depends only on the terminal's colour count; the screen is cleared whether it is 1
  // or 0.
  const int result = terminal_.ColorCount() >= 16 ? 1 : 0;
  SetTextMode();
  return result;
}

void Video::SetGraphicsMode(VideoMode mode) {
  if (mode == VideoMode::kText) {
    SetTextMode();
    return;
  }
  // The text page and the CGA colours are left alone here, while both sets of graphics memory and
  // the EGA palette start afresh.
  mode_ = mode;
  cga_page_.fill(0);
  for (auto& plane : ega_planes_) plane.fill(0);
  ega_palette_ = kDefaultEgaPalette;
}

void Video::SetCgaColors(int background, int palette) {
  cga_background_ = background;
  cga_palette_ = palette;
}

void Video::SetEgaPalette(int index, int value) {
  // An index outside the 16 registers is ignored, and the value is cut to its low six bits.
  if (index >= 0 && index < 16) ega_palette_[index] = static_cast<uint8_t>(value & 0x3F);
}

void Video::Present() {
  if (mode_ == VideoMode::kText) {
    terminal_.Present(page_, cursor_);
    return;
  }
  // The cursor is hidden in a copy, so cursor_ keeps its own visibility for the return to text.
  CursorState hidden = cursor_;
  hidden.visible = false;
  terminal_.Present(GraphicsCells(), hidden);
}

CellPage Video::PresentedPage() const {
  return mode_ == VideoMode::kText ? page_ : GraphicsCells();
}

std::string MakeCells(std::string_view text, uint8_t attr) {
  std::string cells(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    cells[2 * i] = text[i];
    cells[2 * i + 1] = static_cast<char>(attr);
  }
  return cells;
}

void PokeCells(std::string_view text, std::string& buffer, uint8_t attr, int offset) {
  if (offset < 0) return;
  size_t at = static_cast<size_t>(offset);
  for (char c : text) {
    // The end is tested before each byte, so the last character can go in without its attribute:
    // "AB" at offset 2 of a 5-byte buffer ends with B in byte 4.
    if (at >= buffer.size()) return;
    buffer[at++] = c;
    if (at >= buffer.size()) return;
    buffer[at++] = static_cast<char>(attr);
  }
}

}  // namespace clientdb
