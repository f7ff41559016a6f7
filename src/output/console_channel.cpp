/*
 * Plays a byte stream onto the screen, handling control bytes and pausing before unseen lines
 * scroll away. Write feeds Show and NextRow, which track the cursor and count lines; Page records
 * what has been seen and asks the pager whether to go on.
 */
#include "output/console_channel.h"

#include <algorithm>

namespace clientdb {

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr int kTabStop = 8;

}  // namespace

ConsoleChannel::ConsoleChannel(Video& video, uint8_t attr, int last_row)
    : video_(video), attr_(attr), last_row_(std::clamp(last_row, 1, kScreenRows)) {}

bool ConsoleChannel::Write(std::string_view bytes) {
  for (const char c : bytes) {
    // After a stop the remaining output is dropped but still reported as written.
    if (stopped_) return true;
    const uint8_t byte = static_cast<uint8_t>(c);
    switch (byte) {
      case kCarriageReturn:
        column_ = 1;
        break;
      case kLineFeed:
        NextRow();
        break;
      case kBackspace:
        if (column_ > 1) --column_;
        break;
      case kBell:
        video_.terminal().Beep();
        break;
      case kTab:
        do {
          Show(' ');
        } while ((column_ - 1) % kTabStop != 0);
        break;
      default:
        Show(byte);
    }
  }
  return true;
}

void ConsoleChannel::ShowRest() {
  if (unseen_ && !stopped_) Page();
}

void ConsoleChannel::Clear() {
  video_.ScrollUp(0, (kScreenRows - 1) * 256 + (kScreenCols - 1), 0, attr_);
  row_ = 1;
  column_ = 1;
  top_line_ = line_;
  // Marks the current line as unseen, so it cannot scroll off without a pause.
  seen_line_ = line_ - 1;
  unseen_ = false;
}

bool ConsoleChannel::Page() {
  seen_line_ = line_;
  unseen_ = false;
  if (pager_ && !pager_()) stopped_ = true;
  return !stopped_;
}

void ConsoleChannel::Show(uint8_t byte) {
  video_.PutCell((row_ - 1) * kScreenCols + (column_ - 1), Cell{byte, attr_});
  unseen_ = true;
  // Wraps at once, so a line feed after a full row leaves a blank row.
  if (++column_ > kScreenCols) {
    column_ = 1;
    NextRow();
  }
}

void ConsoleChannel::NextRow() {
  if (row_ < last_row_) {
    ++row_;
    ++line_;
    return;
  }
  // The line on row 1 is about to scroll away: stop first if it is unseen.
  if (pager_ && top_line_ > seen_line_ && !Page()) return;
  video_.ScrollUp(0, (last_row_ - 1) * 256 + (kScreenCols - 1), 1, attr_);
  ++top_line_;
  ++line_;
}

}  // namespace clientdb
