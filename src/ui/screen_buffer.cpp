/*
 * Composes windows in an off-screen cell image, moves rectangles between it and the Video page,
 * and keeps a separate store of fixed-length records. In the image a rectangle lies row after row
 * from cell 0, while on the page its rows are kScreenCols apart; ScreenIndex maps one to the
 * other. SbPopup and SbUnpop share a stack of covered cells, so the last pop-up opened is the
 * first one restored.
 */
#include "ui/screen_buffer.h"

#include <algorithm>

namespace clientdb {

namespace {

// The screen cell of image cell k of a width-wide rectangle at offset.
int ScreenIndex(int offset, int width, int k) {
  // With offset 85 and width 10, k = 23 is 2 rows down and 3 cells in: 85 + 160 + 3 = 248.
  return offset + (k / width) * kScreenCols + k % width;
}

int RectangleCells(int width, int height) {
  // No cells makes the callers' loops do nothing; the cap below keeps k inside image_.
  if (width <= 0 || height <= 0) return 0;
  return std::min(width * height, kScreenCells);
}

}  // namespace

ScreenBuffer::ScreenBuffer(Video& video, unsigned capacity_bytes)
    : video_(video), capacity_(capacity_bytes), image_(kScreenCells, Cell{}) {}

void ScreenBuffer::SbPutText(int position, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int k = position + static_cast<int>(i);
    // Only the part before the image is lost: "ABC" at position -2 puts C in cell 0.
    if (k < 0) continue;
    if (k >= kScreenCells) return;
    image_[k] = Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

void ScreenBuffer::SbShow(int offset, int width, int height) {
  const int cells = RectangleCells(width, height);
  for (int k = 0; k < cells; ++k) video_.PutCell(ScreenIndex(offset, width, k), image_[k]);
}

void ScreenBuffer::SbPopup(int offset, int width, int height) {
  const int cells = RectangleCells(width, height);
  Popup popup{offset, width, height, std::vector<Cell>(cells)};
  for (int k = 0; k < cells; ++k) {
    const int index = ScreenIndex(offset, width, k);
    const Cell covered = video_.GetCell(index);
    video_.PutCell(index, image_[k]);
    image_[k] = covered;
    // A second copy, since the image may be redrawn before SbUnpop restores the screen.
    popup.covered[k] = covered;
  }
  popups_.push_back(std::move(popup));
}

void ScreenBuffer::SbUnpop() {
  if (popups_.empty()) return;
  const Popup& popup = popups_.back();
  for (size_t k = 0; k < popup.covered.size(); ++k) {
    video_.PutCell(ScreenIndex(popup.offset, popup.width, static_cast<int>(k)), popup.covered[k]);
  }
  popups_.pop_back();
}

void ScreenBuffer::SbStoreLine(int slot, std::string_view record) {
  // With 65535 bytes slot 818 is the last accepted (819 * 80 = 65520).
  if (slot < 0 || static_cast<unsigned>(slot + 1) * kLineRecordBytes > capacity_) return;
  if (lines_.size() <= static_cast<size_t>(slot)) {
    lines_.resize(slot + 1, std::string(kLineRecordBytes, ' '));
  }
  std::string& line = lines_[slot];
  // Blanks the slot first so that a shorter record leaves no tail of the old one.
  line.assign(kLineRecordBytes, ' ');
  line.replace(0, std::min<size_t>(record.size(), kLineRecordBytes),
               record.substr(0, kLineRecordBytes));
}

void ScreenBuffer::SbFetchLine(int slot, std::string& buffer) const {
  const bool stored = slot >= 0 && static_cast<size_t>(slot) < lines_.size();
  // The buffer is never resized, and its bytes past the record length stay as they were.
  const size_t n = std::min<size_t>(buffer.size(), kLineRecordBytes);
  for (size_t i = 0; i < n; ++i) buffer[i] = stored ? lines_[slot][i] : ' ';
}

void ScreenBuffer::SbCapture(int offset, int width, int height) {
  const int cells = RectangleCells(width, height);
  for (int k = 0; k < cells; ++k) image_[k] = video_.GetCell(ScreenIndex(offset, width, k));
}

}  // namespace clientdb
