/*
 * Builds the starting key table and colour set as values the caller may change afterwards. Keys
 * are written as DosKey values, with Ascii for ordinary and Ext for extended keys, and Pattern
 * turns them into table entries. The index of an entry is its meaning: the menu reads entries by
 * fixed number, so moving one changes what its key does.
 */
#include "ui/default_tables.h"

#include <initializer_list>

#include "platform/keys.h"

namespace clientdb {

namespace {

// Joins the patterns without a separator, so one entry can hold several keys, as entry 0 does with
// [Enter] and [Tab].
std::string Pattern(std::initializer_list<DosKey> key_list) {
  std::string pattern;
  for (const DosKey& key : key_list) pattern += KeyPattern(key);
  return pattern;
}

constexpr DosKey Ascii(uint8_t code) { return DosKey{code, 0}; }
constexpr DosKey Ext(uint8_t scan) { return DosKey{0, scan}; }

}  // namespace

KeyTable DefaultKeyTable() {
  KeyTable table;
  table[0] = Pattern({Ascii(keys::kEnter), Ascii(keys::kTab)});
  // The menu cancels on entries 1 and 10. Entry 10 gets no key here, so [PgUp] is the cancelling
  // key by default.
  table[1] = Pattern({Ext(keys::kPgUp)});
  table[2] = Pattern({Ext(keys::kPgDn)});
  table[3] = Pattern({Ext(keys::kUp)});
  table[4] = Pattern({Ext(keys::kDown)});
  table[5] = Pattern({Ext(keys::kLeft)});
  table[6] = Pattern({Ext(keys::kRight)});
  table[7] = Pattern({Ext(keys::kHome)});
  table[8] = Pattern({Ext(keys::kEnd)});
  table[9] = Pattern({Ext(keys::kShiftTab)});
  table[21] = Pattern({Ext(keys::kCtrlLeft)});
  table[22] = Pattern({Ext(keys::kCtrlRight)});
  table[23] = Pattern({Ext(keys::kCtrlHome)});
  table[24] = Pattern({Ext(keys::kCtrlEnd)});
  table[25] = Pattern({Ascii(keys::kBackspace)});
  table[26] = Pattern({Ext(keys::kDel)});
  table[27] = Pattern({Ascii(keys::kEsc)});
  table[28] = Pattern({Ascii(keys::kBackspace)});
  table[29] = Pattern({Ascii(keys::kSpace)});
  table[30] = Pattern({Ext(keys::kF1)});
  table[32] = Pattern({Ext(keys::kIns)});
  table[34] = Pattern({Ascii(keys::kSpace)});
  table[36] = Pattern({Ext(keys::kUp)});
  table[37] = Pattern({Ext(keys::kDown)});
  table[38] = Pattern({Ext(keys::kHome)});
  table[39] = Pattern({Ext(keys::kEnd)});
  return table;
}

ColorTable DefaultColorSet(bool monochrome) {
  static constexpr int kMonochrome[15] = {15,  15,  7,  15, 7, 112, 15, 112,
                                          112, 112, 15, 15, 7, 112, 15};
  static constexpr int kColor[15] = {11, 14, 10, 15, 7, 112, 14, 30, 31, 31, 11, 14, 10, 112, 15};
  ColorTable colors{};
  const int* set = monochrome ? kMonochrome : kColor;
  // Slots count from 1 and the arrays from 0: slot 14, the menu's highlight, takes element 13,
  // which is 112 in both sets.
  for (int slot = 1; slot <= 15; ++slot) colors[slot] = set[slot - 1];
  return colors;
}

}  // namespace clientdb
