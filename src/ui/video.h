// The emulated 80 x 25 text page (and the logo graphics pages) that the
// terminal presents. All drawing of the program goes through this class.
#ifndef CLIENTDB_UI_VIDEO_H_
#define CLIENTDB_UI_VIDEO_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace clientdb {

inline constexpr int kCgaPageBytes = 16384;
inline constexpr int kEgaPlaneBytes = 28000;

enum class VideoMode {
  kText,        // 80 x 25 text
  kCga640x200,  // two colours
  kCga320x200,  // four colours
  kEga640x350,  // sixteen colours, four bit planes
};

class Video {
 public:
  // monochrome: the display has no colours (the monochrome adapter).
  Video(Terminal& terminal, bool monochrome);

  // Cursor: row 1-25, column 1-80; 0 keeps the current row or column.
  // visible < 0 keeps the current visibility.
  void Locate(int row, int col, int visible = -1);
  int CursorRow() const { return cursor_.row; }
  int CursorCol() const { return cursor_.col; }
  void SetCursorShape(CursorShape shape);
  const CursorState& cursor() const { return cursor_; }

  // Colours for following clears: foreground 0-15, background 0-7 (8-15
  // set the blink bit).
  void SetColors(int foreground, int background);
  // Fills the page with blanks in the current colours and homes the cursor.
  void ClearAll();

  // Cursor-relative writes wrapping at width cells (0 = no wrap: the cells
  // run on linearly). The cursor does not move. Cells past the end of the
  // page are dropped.
  void PutText(std::string_view text, int width, uint8_t attr);
  void PutTextBlanked(std::string_view text, int width, uint8_t attr);
  void PutCells(std::string_view cells, int width);
  // Fills buffer (its current size, two bytes per cell) from the screen.
  void GetCells(std::string& buffer, int width) const;
  // Copies at a byte offset into the 4000-byte page, without wrap.
  void PutCellsAt(std::string_view cells, int offset);
  void GetCellsAt(std::string& buffer, int offset) const;
  // One cell by its index (row - 1) * 80 + column - 1; out of the page: a
  // write is dropped and a read gives a blank.
  void PutCell(int index, Cell cell);
  Cell GetCell(int index) const;

  // BIOS window scroll: corners are row * 256 + column, 0-based.
  void ScrollUp(int top_left, int bottom_right, int lines, uint8_t attr);
  void ScrollDown(int top_left, int bottom_right, int lines, uint8_t attr);

  // Back to 80 x 25 text mode; clears the screen.
  void SetTextMode();
  // 1 when the terminal shows sixteen colours (the EGA probe), else 0.
  // Returns to text mode and clears the screen, as the probe did.
  int DetectEga();

  // Logo graphics.
  void SetGraphicsMode(VideoMode mode);
  VideoMode mode() const { return mode_; }
  std::span<uint8_t> CgaPage() { return cga_page_; }
  std::span<uint8_t> EgaPlane(int plane) { return ega_planes_[plane]; }
  // CGA 320 x 200: background colour and palette number (0 or 1).
  void SetCgaColors(int background, int palette);
  // EGA palette register i = value (0-63, rgbRGB).
  void SetEgaPalette(int index, int value);

  // Sends the current picture to the terminal: the text page, or a graphics
  // page downsampled to half-block cells. Called before every key wait.
  void Present();

  const CellPage& page() const { return page_; }
  // The picture Present() sends: the text page, or the graphics page as cells.
  CellPage PresentedPage() const;
  Terminal& terminal() { return terminal_; }
  bool monochrome() const { return monochrome_; }

 private:
  CellPage GraphicsCells() const;
  // Visits the cells from the cursor cell on, wrapping at width; stops at the
  // end of the page. visit(index) is called once per cell, count times.
  template <typename Visit>
  void ForCursorCells(int count, int width, Visit visit) const;

  Terminal& terminal_;
  bool monochrome_;
  CellPage page_{};
  CursorState cursor_{};
  VideoMode mode_ = VideoMode::kText;
  uint8_t clear_attr_ = 0x07;
  std::array<uint8_t, kCgaPageBytes> cga_page_{};
  std::array<std::array<uint8_t, kEgaPlaneBytes>, 4> ega_planes_{};
  int cga_background_ = -1;
  int cga_palette_ = -1;
  std::array<uint8_t, 16> ega_palette_{};
};

// The whole text page as it stood when made, put back on request: what a
// dialog over another screen saves before it draws and restores when it ends.
class SavedPage {
 public:
  explicit SavedPage(Video& video) : video_(video), cells_(kScreenCells * 2, '\0') {
    video_.GetCellsAt(cells_, 0);
  }
  void PutBack() { video_.PutCellsAt(cells_, 0); }

 private:
  Video& video_;
  std::string cells_;
};

// Cells of text with one attribute (two bytes per character).
std::string MakeCells(std::string_view text, uint8_t attr);
// Writes text as cells into buffer from a byte offset; stops at its end.
void PokeCells(std::string_view text, std::string& buffer, uint8_t attr, int offset);

}  // namespace clientdb

#endif  // CLIENTDB_UI_VIDEO_H_
