// The colour and key tables that the shell builds at start-up and passes to
// every drawing and key-reading procedure.
#ifndef CLIENTDB_UI_TABLES_H_
#define CLIENTDB_UI_TABLES_H_

#include <array>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace clientdb {

// 26 attribute values (background * 16 + foreground). Slot 0 is the logo
// inversion flag; slots 1-15 are the colours of titles, labels, values, fields,
// background, edited field, footer, help text, windows, menus; 16-25 hold 0.
using ColorTable = std::array<int, 26>;

inline constexpr int kKeyTableSize = 42;

// 42 key patterns; each is a string of keys, every key written as byte 255
// followed by the key as WaitKey returns it: its ASCII byte, or byte 0 and the
// scan code of an extended key. The 0 keeps [PgUp] (0, 73) apart from "I" (73).
using KeyTable = std::array<std::string, kKeyTableSize>;

// The entries every scrolling list reads (menus, key lists, the agenda window).
inline constexpr int kKeyMark = 34;
inline constexpr int kKeyUp = 36;
inline constexpr int kKeyDown = 37;
inline constexpr int kKeyFirst = 38;
inline constexpr int kKeyLast = 39;

// The pattern of one key: byte 255 and the key string.
inline std::string KeyPattern(DosKey key) {
  std::string pattern(1, '\xFF');
  if (key.ascii == 0) {
    pattern += '\0';
    pattern += static_cast<char>(key.scan);
  } else {
    pattern += static_cast<char>(key.ascii);
  }
  return pattern;
}

// True when entry holds the key given as its key string (1 byte, or 0 and
// the scan code).
inline bool KeyInEntry(const KeyTable& keys, int entry, std::string_view key) {
  if (key.empty() || entry < 0 || entry >= kKeyTableSize) return false;
  std::string pattern(1, '\xFF');
  pattern += key;
  return keys[entry].find(pattern) != std::string::npos;
}

// The attribute byte of a colour slot.
inline unsigned char Attr(const ColorTable& colors, int slot) {
  return static_cast<unsigned char>(colors[slot] & 0xFF);
}

}  // namespace clientdb

#endif  // CLIENTDB_UI_TABLES_H_
