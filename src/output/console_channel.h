// Print output shown on the screen (the device CONS:): bytes are written on
// the page like a teletype, line after line, scrolling at the last row.
// With a pager, output stops before a line that has not been seen yet would
// scroll off the top, so every screenful can be read.
#ifndef CLIENTDB_OUTPUT_CONSOLE_CHANNEL_H_
#define CLIENTDB_OUTPUT_CONSOLE_CHANNEL_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/devices.h"
#include "ui/video.h"

namespace clientdb {

class ConsoleChannel : public OutputChannel {
 public:
  // Asked when the screen is full of output not yet seen; false stops the
  // output (the user chose to abort).
  using Pager = std::function<bool()>;

  // Writes from row 1, column 1 in attr; rows 1 to last_row scroll.
  ConsoleChannel(Video& video, uint8_t attr, int last_row = 25);

  void SetPager(Pager pager) { pager_ = std::move(pager); }

  // CR returns to column 1, LF goes to the next row, BS steps back, BEL
  // beeps, TAB goes to the next column after a multiple of 8; every other
  // byte is shown as its glyph. Never refuses; once stopped it drops bytes.
  bool Write(std::string_view bytes) override;
  bool Close() override { return true; }
  void Abort() override {}

  // Runs the pager when output is on the screen that it has not shown yet.
  void ShowRest();
  // Blanks rows 1 to 25 and starts again at row 1, column 1.
  void Clear();
  bool stopped() const { return stopped_; }

  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void NextRow();
  void Show(uint8_t byte);
  bool Page();

  Video& video_;
  uint8_t attr_;
  int last_row_;
  int row_ = 1;
  int column_ = 1;
  Pager pager_;
  bool stopped_ = false;
  // Lines are counted as they start; the pager has shown every line up to
  // seen_line_, and top_line_ is the line on row 1.
  long line_ = 0;
  long top_line_ = 0;
  long seen_line_ = -1;
  bool unseen_ = false;  // output since the pager last ran
};

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_CONSOLE_CHANNEL_H_
