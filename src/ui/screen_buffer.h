// The screen buffer service, in process: a window image of 80 x 25 cells in
// which windows and templates are composed off-screen, and a line store of
// numbered 80-byte records (the template lines of the loaded screen systems).
#ifndef CLIENTDB_UI_SCREEN_BUFFER_H_
#define CLIENTDB_UI_SCREEN_BUFFER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"
#include "ui/video.h"

namespace clientdb {

inline constexpr unsigned kDefaultLineStoreBytes = 65535;
inline constexpr int kLineRecordBytes = 80;

class ScreenBuffer {
 public:
  explicit ScreenBuffer(Video& video, unsigned capacity_bytes = kDefaultLineStoreBytes);

  // The in-process service is always there.
  int SbPresent() const { return 1; }
  // Line store capacity in bytes.
  unsigned SbQuery() const { return capacity_; }
  // Writes text cells into the image from a linear cell position.
  void SbPutText(int position, std::string_view text, uint8_t attr);
  // Copies the first width * height image cells (rows of width) to the screen
  // rectangle whose top-left cell is offset ((row - 1) * 80 + column - 1).
  void SbShow(int offset, int width, int height);
  // Exchanges image and screen rectangles and remembers the covered area.
  // Pop-ups nest: each SbUnpop restores the most recent one still open.
  void SbPopup(int offset, int width, int height);
  void SbUnpop();
  // Line store: slot is 0-based; records are 80 bytes.
  void SbStoreLine(int slot, std::string_view record);
  void SbFetchLine(int slot, std::string& buffer) const;
  // Copies a screen rectangle into the image (rows of width).
  void SbCapture(int offset, int width, int height);

  // Number of pop-ups not yet removed.
  int open_popups() const { return static_cast<int>(popups_.size()); }

 private:
  struct Popup {
    int offset;
    int width;
    int height;
    std::vector<Cell> covered;  // the screen cells the pop-up covers
  };
  Video& video_;
  unsigned capacity_;
  std::vector<Cell> image_;
  std::vector<std::string> lines_;
  std::vector<Popup> popups_;
};

}  // namespace clientdb

#endif  // CLIENTDB_UI_SCREEN_BUFFER_H_
