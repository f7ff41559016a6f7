// Print output shown on the screen (the device CONS:): bytes are written on
// the page like a teletype, line after line, scrolling at the last row.
#ifndef CLIENTDB_OUTPUT_CONSOLE_CHANNEL_H_
#define CLIENTDB_OUTPUT_CONSOLE_CHANNEL_H_

#include <cstdint>
#include <string_view>

#include "platform/devices.h"
#include "ui/video.h"

namespace clientdb {

class ConsoleChannel : public OutputChannel {
 public:
  // Writes from row 1, column 1 in attr; rows 1 to last_row scroll.
  ConsoleChannel(Video& video, uint8_t attr, int last_row = 25);

  // CR returns to column 1, LF goes to the next row, BS steps back, BEL
  // beeps, TAB goes to the next column after a multiple of 8; every other
  // byte is shown as its glyph. Never refuses.
  bool Write(std::string_view bytes) override;
  bool Close() override { return true; }
  void Abort() override {}

  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void NextRow();
  void Show(uint8_t byte);

  Video& video_;
  uint8_t attr_;
  int last_row_;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_CONSOLE_CHANNEL_H_
