// The pick list over a key file: a framed box at row 6, column 21 showing the
// entries in key order, twelve at most, with a highlight bar, first-letter
// jumps and optional marking of entries for the batch functions. Only the
// rows in view are held; entries are read from the key file as the view moves.
//
// Box (38 columns wide, v + 6 rows high, v = the smaller of 12 and the entry
// count), rows from 0:
//   0        frame                                          slot 11
//   1        header centred in 34 columns                   slot 12
//   2        blank                                          slot 11
//   3..v+2   row texts                                      slot 13 (highlight 14)
//   v+3      blank                                          slot 11
//   v+4      scroll line: "Scroll" at 1, "[" 25 "]" at 8    slot 12
//            when entries follow the view, "[" 24 "]" at 12
//            when entries precede it
//   v+5      frame                                          slot 11
// A row text is 34 characters: the 26-character key text and blanks; with
// marking enabled, character 34 is byte 17 for a marked entry.
#ifndef CLIENTDB_STORE_KEY_LIST_H_
#define CLIENTDB_STORE_KEY_LIST_H_

#include <array>
#include <string>
#include <string_view>

#include "store/key_file.h"
#include "store/key_search.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr int kKeyListRows = 12;
inline constexpr int kKeyListRowLength = 34;
inline constexpr int kKeyListTop = 6;
inline constexpr int kKeyListLeft = 21;
inline constexpr char kMarkCharacter = '\x11';
inline constexpr int kKeyListPollMs = 300;

// Results besides 0 [Enter]/[Tab], 1 [PgUp], 2 [PgDn], 30 [F1] and 100 + i,
// 110 + i for enabled function keys (the option bits of ui/menu.h).
inline constexpr int kKeyListEmpty = -1;  // the file has no entries; nothing drawn
// [Space] with marking enabled on a file opened for reading only: nothing is
// marked, and the caller says why.
inline constexpr int kKeyListMarkRefused = 34;

// Modes: mode % 100 is the kind; mode >= 100 saves the screen under the box
// when drawing and puts it back on kind 3.
inline constexpr int kKeyListDrawAndTake = 0;
inline constexpr int kKeyListTakeKeys = 1;
inline constexpr int kKeyListDrawOnly = 2;
inline constexpr int kKeyListRemove = 3;
inline constexpr int kKeyListPopup = 100;

// Everything the list carries from one call to the next; owned by the caller.
struct KeyListState {
  int current = 1;     // position of the highlighted entry (1 = first)
  int window_row = 1;  // its row in the view, 1 to v
  // Places 1 to 12: the row text and record number of each row in view.
  std::array<std::string, kKeyListRows + 1> row_texts{};
  std::array<int, kKeyListRows + 1> row_records{};
  // On return: the highlighted row text cut to 32 characters, in capitals.
  // When not empty on a call that draws, the entry with that text is
  // highlighted (in the last row of the view when further down than v).
  std::string position_text;
  MenuSavedArea saved{};  // the screen under a pop-up list
  // The screen under the tallest box, for a list over a file that others
  // change: it shrinks and grows while it is shown.
  MenuSavedArea under{};

  // The record number of the highlighted entry.
  int current_record() const { return row_records[window_row]; }
};

// Draws and/or runs the list over the entries of file (its key file open).
// With options bit 15 set, [Space] marks and unmarks the highlighted entry,
// writing its batch flag to the key file at once, and the list goes on.
// Over a file that others change (a database drive), the list looks for
// their changes whenever no key came for kKeyListPollMs and shows them: the
// highlight stays on the same entry (by record number), or on the entry that
// followed it when it was deleted, in the same row of the view if it can.
void KeyList(Ui& ui, DataFile& file, std::string_view header, const KeyTable& keys,
             const ColorTable& colors, int options, int mode, int& result, KeyListState& state);

// The row text of an entry (34 characters).
std::string KeyListRowText(const KeyEntry& entry, bool marking);
// The position text of a row text: cut to 32 characters, a-z made A-Z.
std::string PositionText(std::string_view row_text);
// The 14-character scroll line.
std::string KeyListScrollLine(bool entries_follow, bool entries_precede);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_KEY_LIST_H_
