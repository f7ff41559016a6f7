// The colour and key tables that the shell builds at start-up and passes to
// every drawing and key-reading procedure.
#ifndef CLIENTDB_UI_TABLES_H_
#define CLIENTDB_UI_TABLES_H_

#include <array>
#include <string>

namespace clientdb {

// 26 attribute values (background * 16 + foreground). Slot 0 is the logo
// inversion flag; slots 1-15 are the colours of titles, labels, values, fields,
// background, edited field, footer, help text, windows, menus; 16-25 hold 0.
using ColorTable = std::array<int, 26>;

inline constexpr int kKeyTableSize = 42;

// 42 key patterns; each is a string of keys, every key written as byte 255
// followed by its code (an extended key is written with its scan code).
using KeyTable = std::array<std::string, kKeyTableSize>;

// The attribute byte of a colour slot.
inline unsigned char Attr(const ColorTable& colors, int slot) {
  return static_cast<unsigned char>(colors[slot] & 0xFF);
}

}  // namespace clientdb

#endif  // CLIENTDB_UI_TABLES_H_
