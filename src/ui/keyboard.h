// The one key wait of the program, with its emergency exit on Alt-F10.
#ifndef CLIENTDB_UI_KEYBOARD_H_
#define CLIENTDB_UI_KEYBOARD_H_

#include <optional>
#include <string>

#include "platform/terminal.h"
#include "ui/video.h"

namespace clientdb {

// Thrown by every key wait on Alt-F10. It unwinds to main, which closes what
// is open on the way (destructors), clears the screen, restores the terminal
// and ends the program. Nothing is saved. Never caught anywhere else.
struct EmergencyExit {};

// A key as returned three ways: its string (1 byte, or 0 and the scan code),
// its ASCII code (0 for extended keys) and its scan code (0 for ordinary keys).
struct KeyPress {
  std::string key;
  int ascii = 0;
  int scan = 0;
};

class Keyboard {
 public:
  explicit Keyboard(Video& video);

  // Places the cursor at row/column (visible when cursor = 1), presents the
  // page, waits for a key and hides the cursor again when cursor = 1.
  void WaitKey(std::string& key, int& ascii, int& scan, int column, int row, int cursor);
  KeyPress WaitKey(int column, int row, int cursor);
  // The same wait with a time limit; nullopt when no key came in time.
  std::optional<KeyPress> WaitKeyFor(int timeout_ms, int column, int row, int cursor);
  // True when a key is waiting; never blocks. An Alt-F10 waiting is taken
  // and ends the program. The page is presented first, so that a long task
  // that polls for a key keeps the screen current.
  bool KeyWaiting();

 private:
  std::optional<DosKey> NextKey(int timeout_ms);

  Video& video_;
  std::optional<DosKey> pending_;  // a key that KeyWaiting took from the terminal
};

}  // namespace clientdb

#endif  // CLIENTDB_UI_KEYBOARD_H_
