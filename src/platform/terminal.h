// The terminal as the program sees it: an 80 x 25 page of (character, attribute)
// cells in code page 437, a cursor, and a keyboard that yields DOS key codes.
#ifndef CLIENTDB_PLATFORM_TERMINAL_H_
#define CLIENTDB_PLATFORM_TERMINAL_H_

#include <array>
#include <cstdint>
#include <optional>

namespace clientdb {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenCols;

// One text cell: a code page 437 byte and an attribute byte
// (background in the high nibble, bit 7 = blink; foreground in the low nibble).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using CellPage = std::array<Cell, kScreenCells>;

// A key as DOS reports it: an ordinary key has its ASCII code and scan 0;
// an extended key has ascii 0 and its scan code.
struct DosKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  friend bool operator==(const DosKey&, const DosKey&) = default;
};

enum class CursorShape { kUnderline, kBlock };

struct CursorState {
  int row = 1;  // 1 to 25
  int col = 1;  // 1 to 80
  bool visible = false;
  CursorShape shape = CursorShape::kUnderline;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the page and the cursor. Implementations send only what changed.
  virtual void Present(const CellPage& page, const CursorState& cursor) = 0;

  // The next key. timeout_ms < 0 waits without limit; otherwise returns
  // nullopt when no key came within timeout_ms milliseconds.
  virtual std::optional<DosKey> ReadKey(int timeout_ms) = 0;

  // True when a key can be read without waiting.
  virtual bool KeyWaiting() = 0;

  // 16 when sixteen foreground colours can be shown, 8 for eight, 0 for a
  // monochrome display (the program then uses its monochrome colour set).
  virtual int ColorCount() const = 0;

  virtual void Beep() = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_TERMINAL_H_
