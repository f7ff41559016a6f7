#include "store/key_list.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dos/text.h"
#include "store/store_messages.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace clientdb {

namespace {

constexpr int kInnerWidth = kKeyListRowLength;
constexpr int kBoxWidth = kInnerWidth + 4;
constexpr int kScrollTextWidth = 14;
constexpr int kFirstRowScreenRow = kKeyListTop + 3;
constexpr int kRowColumn = kKeyListLeft + 2;

constexpr int kSlotFrame = 11;
constexpr int kSlotHeader = 12;
constexpr int kSlotRow = 13;
constexpr int kSlotHighlight = 14;

// Letters typed within this time of each other narrow the jump.
constexpr int kTypeAheadMs = 1000;

// What narrows a jump: letters, digits and the characters inside names.
bool IsTypedLetter(int ascii) { return ascii > ' ' && ascii < 127; }

// The result has exactly width characters: longer text is cut, so it cannot run on into the cells
// that follow it in the screen buffer.
std::string Padded(std::string_view text, int width) {
  std::string padded(text.substr(0, std::min<size_t>(text.size(), width)));
  padded.resize(width, ' ');
  return padded;
}

// The list over an open data file for the length of one call.
class KeyListBox {
 public:
  KeyListBox(Ui& ui, DataFile& file, const ColorTable& colors, KeyListState& state, bool marking,
             std::string_view header, bool popup)
      : ui_(ui),
        file_(file),
        colors_(colors),
        state_(state),
        marking_(marking),
        header_(header),
        popup_(popup) {
    count_ = file.entry_count();
    v_ = std::min(kKeyListRows, count_);
  }

  int count() const { return count_; }
  bool read_only() const { return file_.read_only(); }
  bool others_change_it() const { return file_.others_change_it(); }
  bool TakeChanges() { return file_.TakeOthersChanges(); }

  void PlaceForDrawing();
  void KeepInRange();
  void FillView();
  void ShowBox(bool save_area);
  // The view made to agree with the entries as they are now (others changed
  // them), redrawn when what it shows changed; false when no entry is left.
  bool FollowChanges();
  void ShowRows();
  void WriteRow(int row, int slot);
  void Highlight();

  void ToggleMark();
  void Up();
  void Down();
  void Home();
  void End();
  void JumpToLetter(char letter);
  // Moves to the first entry that begins with prefix; false when none does.
  bool JumpToPrefix(std::string_view prefix);

 private:
  int first() const { return state_.current - state_.window_row + 1; }
  int last_in_view() const { return first() + v_ - 1; }
  uint8_t Slot(int slot) const { return Attr(colors_, slot); }
  std::string ScrollLine() const {
    return Padded(KeyListScrollLine(last_in_view() < count_, first() > 1), kInnerWidth);
  }
  void SetRow(int row, const KeyEntry* entry);
  void ReadRow(int row, int position);
  // Moves the highlight within the view: the old row back in slot 13.
  void MoveInView(int position, int row);
  // Moves to an entry with the view refilled and redrawn around it.
  void MoveAndRefill(int position, int row);
  // Makes the entry at position current (nothing for 0 or the current one).
  void MoveTo(int position);
  // The position of the highlighted entry in the entries as they are now:
  // the same record, else the first entry after its key text.
  int HighlightedNow() const;
  // Keeps the screen under the box, rows high, in area.
  void SaveArea(MenuSavedArea& area, int rows);

  Ui& ui_;
  DataFile& file_;
  const ColorTable& colors_;
  KeyListState& state_;
  bool marking_;
  std::string header_;
  bool popup_;
  int count_ = 0;
  int v_ = 0;
};

// Starts at entry 1 unless position_text finds another. With 12 rows, found entry 5 is put in row
// 5 and entry 20 in row 12, so the view starts at 1 and at 9.
void KeyListBox::PlaceForDrawing() {
  state_.current = 1;
  state_.window_row = 1;
  if (state_.position_text.empty()) return;
  if (const int found = FindPositionEntry(file_, state_.position_text)) {
    state_.current = found;
    state_.window_row = std::min(found, v_);
  }
}

void KeyListBox::KeepInRange() {
  state_.current = std::clamp(state_.current, 1, count_);
  state_.window_row = std::clamp(state_.window_row, 1, v_);
  // Keeps the view inside the file: the upper bound stops it starting before entry 1, the lower
  // one stops it ending past the last. With 20 entries, 12 rows and current 18, row 2 becomes 18 -
  // 8 = 10, which shows entries 9 to 20.
  state_.window_row = std::clamp(state_.window_row, state_.current - (count_ - v_), state_.current);
}

// Text and record number are set together, because current_record() reads the number by window
// row. A row without an entry gets blanks and record 0.
void KeyListBox::SetRow(int row, const KeyEntry* entry) {
  if (entry == nullptr) {
    state_.row_texts[row] = std::string(kKeyListRowLength, ' ');
    state_.row_records[row] = 0;
    return;
  }
  state_.row_texts[row] = KeyListRowText(*entry, marking_);
  state_.row_records[row] = entry->record_number;
}

void KeyListBox::ReadRow(int row, int position) {
  KeyEntry entry;
  SetRow(row, file_.ReadEntry(position, entry) ? &entry : nullptr);
}

void KeyListBox::FillView() {
  std::vector<KeyEntry> entries;
  if (!file_.ReadEntries(first(), v_, entries)) entries.clear();
  // Runs over all twelve places, not just v_, so rows left from a longer list are blanked. A
  // failed or short read also ends in blank rows.
  for (int row = 1; row <= kKeyListRows; ++row) {
    const bool shown = row <= v_ && row <= static_cast<int>(entries.size());
    SetRow(row, shown ? &entries[row - 1] : nullptr);
  }
}

void KeyListBox::ShowBox(bool save_area) {
  ScreenBuffer& sb = ui_.sb;
  const uint8_t frame = Slot(kSlotFrame);
  const std::string bar = '\xB3' + std::string(kInnerWidth + 2, ' ') + '\xB3';
  const std::string_view header = header_;
  const std::string shown_header(header.substr(0, std::min<size_t>(header.size(), kInnerWidth)));
  sb.SbPutText(0, '\xDA' + std::string(kInnerWidth + 2, '\xC4') + '\xBF', frame);
  for (int row = 1; row <= v_ + 4; ++row) sb.SbPutText(row * kBoxWidth, bar, frame);
  sb.SbPutText(kBoxWidth + 2 + (kInnerWidth - static_cast<int>(shown_header.size())) / 2,
               shown_header, Slot(kSlotHeader));
  for (int row = 1; row <= v_; ++row) {
    sb.SbPutText((row + 2) * kBoxWidth + 2, state_.row_texts[row], Slot(kSlotRow));
  }
  sb.SbPutText((v_ + 4) * kBoxWidth + 2, ScrollLine(), Slot(kSlotHeader));
  sb.SbPutText((v_ + 5) * kBoxWidth, '\xC0' + std::string(kInnerWidth + 2, '\xC4') + '\xD9', frame);

  // The screen under the largest box, put back when another agent's change
  // makes the box smaller.
  if (!popup_ && others_change_it() && !state_.under.saved) SaveArea(state_.under, kKeyListRows);
  if (save_area && !state_.saved.saved) SaveArea(state_.saved, v_);
  sb.SbShow((kKeyListTop - 1) * kScreenCols + (kKeyListLeft - 1), kBoxWidth, v_ + 6);
}

void KeyListBox::SaveArea(MenuSavedArea& area, int rows) {
  area.saved = true;
  area.row = kKeyListTop;
  area.col = kKeyListLeft;
  area.width = kBoxWidth;
  area.cells.assign(2 * kBoxWidth * (rows + 6), '\0');
  ui_.video.Locate(kKeyListTop, kKeyListLeft);
  ui_.video.GetCells(area.cells, kBoxWidth);
}

int KeyListBox::HighlightedNow() const {
  const int record = state_.current_record();
  if (record > 0) {
    if (const int same = file_.FindRecordEntry(record)) return same;
  }
  bool equal = false;
  const std::string key_text = state_.row_texts[state_.window_row].substr(0, kKeyTextLength);
  return std::min(file_.FindKey(key_text, equal), count_);
}

bool KeyListBox::FollowChanges() {
  const int old_v = v_;
  const auto old_texts = state_.row_texts;
  const auto old_records = state_.row_records;
  const std::string old_scroll = ScrollLine();
  count_ = file_.entry_count();
  v_ = std::min(kKeyListRows, count_);
  if (count_ <= 0) return false;
  state_.current = HighlightedNow();
  KeepInRange();
  FillView();
  if (v_ != old_v) {
    // The box changes its height: what it covered comes back first.
    MenuSavedArea& behind = popup_ ? state_.saved : state_.under;
    if (behind.saved) {
      ui_.video.Locate(behind.row, behind.col);
      ui_.video.PutCells(behind.cells, behind.width);
      if (popup_) behind = MenuSavedArea{};
    }
    ShowBox(popup_);
  } else if (state_.row_texts != old_texts || state_.row_records != old_records ||
             ScrollLine() != old_scroll) {
    // The rows stay when an entry comes or goes outside the view, but the
    // scroll line then says whether entries precede or follow it.
    ShowRows();
  }
  return true;
}

// Repaints only the inside from the first row text to the scroll line. The buffer is laid out 34
// wide here, not 38 as in ShowBox, so frame and header on the screen stay untouched.
void KeyListBox::ShowRows() {
  ScreenBuffer& sb = ui_.sb;
  for (int row = 1; row <= v_; ++row) {
    sb.SbPutText((row - 1) * kInnerWidth, state_.row_texts[row], Slot(kSlotRow));
  }
  sb.SbPutText(v_ * kInnerWidth, std::string(kInnerWidth, ' '), Slot(kSlotFrame));
  sb.SbPutText((v_ + 1) * kInnerWidth, ScrollLine(), Slot(kSlotHeader));
  sb.SbShow((kFirstRowScreenRow - 1) * kScreenCols + (kRowColumn - 1), kInnerWidth, v_ + 2);
}

void KeyListBox::WriteRow(int row, int slot) {
  ui_.video.Locate(kFirstRowScreenRow + row - 1, kRowColumn);
  ui_.video.PutText(state_.row_texts[row], 0, Slot(slot));
}

// Runs before each wait for a key, so the move methods need not paint the new bar, and
// position_text matches the highlighted row whenever TakeKeys returns.
void KeyListBox::Highlight() {
  WriteRow(state_.window_row, kSlotHighlight);
  state_.position_text = PositionText(state_.row_texts[state_.window_row]);
}

void KeyListBox::ToggleMark() {
  KeyEntry entry;
  if (!file_.ReadEntry(state_.current, entry)) return;
  const int flag = entry.batch_flag ^ 1;
  // The mark is shown only once it is in the file.
  if (Status written = file_.WriteBatchFlag(state_.current, flag); !written.ok()) {
    ShowChangeNotWritten(ui_, colors_, written);
    return;
  }
  std::string& text = state_.row_texts[state_.window_row];
  text.resize(kKeyListRowLength, ' ');
  text[kKeyListRowLength - 1] = flag != 0 ? kMarkCharacter : ' ';
}

// The old row has to be repainted before window_row changes; the next Highlight paints the new
// one.
void KeyListBox::MoveInView(int position, int row) {
  WriteRow(state_.window_row, kSlotRow);
  state_.current = position;
  state_.window_row = row;
}

// Position and row are set first because FillView works out the first entry to read from them.
void KeyListBox::MoveAndRefill(int position, int row) {
  state_.current = position;
  state_.window_row = row;
  FillView();
  ShowRows();
}

void KeyListBox::Up() {
  if (state_.current <= 1) return;
  if (state_.window_row > 1) {
    MoveInView(state_.current - 1, state_.window_row - 1);
    return;
  }
  --state_.current;
  // The bar stays in row 1 while the view slides up by one entry. Copying from the bottom keeps
  // each row from being overwritten before it is moved, and only one entry has to be read.
  for (int row = v_; row > 1; --row) {
    state_.row_texts[row] = state_.row_texts[row - 1];
    state_.row_records[row] = state_.row_records[row - 1];
  }
  ReadRow(1, state_.current);
  ShowRows();
}

void KeyListBox::Down() {
  if (state_.current >= count_) return;
  if (state_.window_row < v_) {
    MoveInView(state_.current + 1, state_.window_row + 1);
    return;
  }
  ++state_.current;
  // The mirror of Up: the bar stays in the last row, and copying from the top preserves the rows
  // still to be moved.
  for (int row = 1; row < v_; ++row) {
    state_.row_texts[row] = state_.row_texts[row + 1];
    state_.row_records[row] = state_.row_records[row + 1];
  }
  ReadRow(v_, state_.current);
  ShowRows();
}

void KeyListBox::Home() {
  if (state_.current == 1) return;
  // When the first entry is already in view, moving the bar is enough and no entries are read.
  if (first() == 1) {
    MoveInView(1, 1);
  } else {
    MoveAndRefill(1, 1);
  }
}

void KeyListBox::End() {
  if (state_.current == count_) return;
  if (last_in_view() == count_) {
    MoveInView(count_, v_);
  } else {
    MoveAndRefill(count_, v_);
  }
}

void KeyListBox::JumpToLetter(char letter) {
  MoveTo(FindFirstLetterEntry(file_, letter, state_.current));
}

// Returns true even if the match is already current and nothing moves, so the typed prefix can
// keep growing on the same entry.
bool KeyListBox::JumpToPrefix(std::string_view prefix) {
  const int found = FindPrefixEntry(file_, prefix);
  MoveTo(found);
  return found != 0;
}

void KeyListBox::MoveTo(int found) {
  if (found == 0 || found == state_.current) return;
  // The row the entry would have if the view stood still. With current 20 in row 5 of 12, entry 23
  // falls in row 8 and only the bar moves; entry 40 gives 25, so it is shown in the last row;
  // entry 10 gives -5, so it is shown in the first.
  const int row = state_.window_row + (found - state_.current);
  if (row < 1) {
    MoveAndRefill(found, 1);
  } else if (row > v_) {
    MoveAndRefill(found, v_);
  } else {
    MoveInView(found, row);
  }
}

// How long the next key is awaited: without limit, unless letters typed
// are to be forgotten or others' changes looked for.
int WaitLimit(const KeyListBox& box, const std::string& typed, int idle_ms) {
  if (!typed.empty()) {
    const int left = std::max(kTypeAheadMs - idle_ms, 1);
    return box.others_change_it() ? std::min(left, kKeyListPollMs) : left;
  }
  return box.others_change_it() ? kKeyListPollMs : -1;
}

int TakeKeys(Ui& ui, KeyListBox& box, KeyListState& state, const KeyTable& keys, int options) {
  const bool marking = (options & kMenuSpaceOption) != 0;
  // The letters typed so far, each within kTypeAheadMs of the one before.
  std::string typed;
  int idle_ms = 0;  // waited since the last key
  for (;;) {
    box.Highlight();
    const int limit = WaitLimit(box, typed, idle_ms);
    const std::optional<KeyPress> waited =
        ui.keyboard.WaitKeyFor(limit, kRowColumn, kFirstRowScreenRow + state.window_row - 1, 1);
    if (!waited) {
      idle_ms += limit;
      if (idle_ms >= kTypeAheadMs) typed.clear();
      if (box.others_change_it() && box.TakeChanges() && !box.FollowChanges()) {
        return kKeyListEmpty;
      }
      continue;
    }
    idle_ms = 0;
    const KeyPress& press = *waited;
    if (!IsTypedLetter(press.ascii)) typed.clear();
    if (const std::optional<int> result = MenuChoiceResult(keys, press.key)) return *result;
    if (marking && KeyInEntry(keys, kKeyMark, press.key)) {
      if (box.read_only()) return kKeyListMarkRefused;
      box.ToggleMark();
    } else if (KeyInEntry(keys, kKeyUp, press.key)) {
      box.Up();
    } else if (KeyInEntry(keys, kKeyDown, press.key)) {
      box.Down();
    } else if (KeyInEntry(keys, kKeyFirst, press.key)) {
      box.Home();
    } else if (KeyInEntry(keys, kKeyLast, press.key)) {
      box.End();
    } else if (const std::optional<int> result = MenuFunctionKeyResult(press, options)) {
      return *result;
    } else if (press.ascii != 0) {
      std::string letter(1, static_cast<char>(press.ascii));
      UpperCase(letter);
      // A letter alone jumps to the next entry that begins with it; typed
      // soon after others it narrows the jump to the first entry that
      // begins with all of them ("MU"), or starts again when none does.
      if (!IsTypedLetter(press.ascii) || typed.empty() || !box.JumpToPrefix(typed + letter)) {
        typed.clear();
        box.JumpToLetter(letter[0]);
      }
      if (IsTypedLetter(press.ascii)) typed += letter;
    }
  }
}

}  // namespace

std::string KeyListRowText(const KeyEntry& entry, bool marking) {
  std::string text = Padded(entry.key_text, kKeyTextLength);
  text.resize(kKeyListRowLength, ' ');
  if (marking && entry.batch_flag != 0) text[kKeyListRowLength - 1] = kMarkCharacter;
  return text;
}

// Cutting to 32 characters leaves out the mark in character 34, so marking an entry does not
// change the text it is found by.
std::string PositionText(std::string_view row_text) {
  std::string text(row_text.substr(0, std::min<size_t>(row_text.size(), kPositionTextLength)));
  UpperCase(text);
  return text;
}

// Each part replaces as many characters as it writes, so the line keeps its 14 characters and the
// arrows their places. The all-blank line matters too: it wipes an earlier one.
std::string KeyListScrollLine(bool entries_follow, bool entries_precede) {
  std::string line(kScrollTextWidth, ' ');
  if (!entries_follow && !entries_precede) return line;
  line.replace(0, 6, "Scroll");
  if (entries_follow) line.replace(7, 3, "[\x19]");
  if (entries_precede) line.replace(11, 3, "[\x18]");
  return line;
}

void KeyList(Ui& ui, DataFile& file, std::string_view header, const KeyTable& keys,
             const ColorTable& colors, int options, int mode, int& result, KeyListState& state) {
  const int kind = mode % 100;
  if (kind == kKeyListRemove) {
    MenuSavedArea& saved = state.saved;
    if (saved.saved) {
      ui.video.Locate(saved.row, saved.col);
      ui.video.PutCells(saved.cells, saved.width);
      saved = MenuSavedArea{};
    }
    return;
  }
  const bool popup = mode >= kKeyListPopup;
  KeyListBox box(ui, file, colors, state, (options & kMenuSpaceOption) != 0, header, popup);
  if (box.count() <= 0) {
    result = kKeyListEmpty;
    return;
  }
  if (kind == kKeyListTakeKeys) {
    // Others may have changed the entries since the list was drawn.
    if (box.others_change_it()) {
      if (!box.FollowChanges()) {
        result = kKeyListEmpty;
        return;
      }
    } else {
      box.KeepInRange();
    }
  } else {
    if (!popup) state.under = MenuSavedArea{};
    box.PlaceForDrawing();
    box.FillView();
    box.ShowBox(popup);
    if (kind == kKeyListDrawOnly) return;
  }
  result = TakeKeys(ui, box, state, keys, options);
}

}  // namespace clientdb
