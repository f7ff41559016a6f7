/*
 * Draws a framed pick list at the cursor and runs its highlight bar until a key yields a result.
 * Menu handles the mode, builds a short-lived MenuBox from the caller's selection, and copies the
 * selection back afterwards. TakeKeys matches each key first against the results, then against the
 * movements, and repaints as little as it can. The box holds the current item and its window row;
 * the scroll position follows from these two. The corner is read from the cursor, so each path
 * that runs a box puts the cursor back there for the next call.
 */
#include "ui/menu.h"

#include <algorithm>
#include <optional>

namespace clientdb {

namespace {

// Least inner width of a box whose list scrolls, so that the scroll line fits even above short
// items.
constexpr int kScrollLineWidth = 30;

constexpr int kSlotFrame = 11;
constexpr int kSlotHeader = 12;
constexpr int kSlotItem = 13;
constexpr int kSlotHighlight = 14;
constexpr int kSlotChosen = 15;

// KeyTable entries the menu reads.
constexpr int kKeyChoose = 0;
constexpr int kKeyCancel = 1;
constexpr int kKeyPageDown = 2;
constexpr int kKeyCancelToo = 10;
constexpr int kKeyHelp = 30;

// Keeps references to the items and colours, so both must outlive it. Rows and items count from 1;
// buffer positions count from 0.
class MenuBox {
 public:
  MenuBox(Ui& ui, const std::vector<std::string>& items, const std::string& header,
          const ColorTable& colors, int rows, int min_width, int current, int window_row)
      : ui_(ui), items_(items), colors_(colors), count_(static_cast<int>(items.size())) {
    // Needs at least one item: std::clamp is undefined when its upper bound is below its lower
    // one. Menu returns early on an empty list.
    v_ = std::clamp(rows, 1, count_);
    w_ = std::max({count_ > v_ ? kScrollLineWidth : 0, static_cast<int>(header.size()),
                   std::max(min_width, 0)});
    for (int i = 1; i <= count_; ++i) w_ = std::max(w_, static_cast<int>(Text(i).size()));
    r0_ = ui.video.CursorRow();
    c0_ = ui.video.CursorCol();
    current_ = std::clamp(current, 1, count_);
    // Keep the window on the list: it starts at item 1 or later and ends at
    // the last item or earlier.
    window_row_ = std::clamp(window_row, 1, v_);
    // With 20 items, 5 rows, current 19 and window row 1, the lower bound is 19 - 15 = 4: the
    // window becomes items 16 to 20, with the bar on row 4.
    window_row_ = std::clamp(window_row_, current_ - (count_ - v_), current_);
  }

  int current() const { return current_; }
  int window_row() const { return window_row_; }
  // Derived and not stored, so a change of the current item or its row also scrolls: item 8 on row
  // 3 puts item 6 on top.
  int first() const { return current_ - window_row_ + 1; }
  int r0() const { return r0_; }
  int c0() const { return c0_; }
  // Two frame columns and a blank on each side of the text.
  int box_width() const { return w_ + 4; }
  // Besides the items: top border, header, blank row, blank row, scroll line and bottom border.
  int box_height() const { return v_ + 6; }

  void ComposeAndShowBox(const std::string& header, bool save_area, MenuSavedArea& saved);
  void ShowItemArea();
  void WriteItem(int item, int row_in_window, int slot);
  void HighlightCurrent() { WriteItem(current_, window_row_, kSlotHighlight); }

  void Up();
  void Down();
  void Home();
  void End();
  void JumpToLetter(int code);

 private:
  bool IsHeading(int item) const {
    const std::string& text = items_[item - 1];
    return !text.empty() && text[0] == '\0';
  }
  bool Selectable(int item) const { return item >= 1 && item <= count_ && !IsHeading(item); }
  std::string Text(int item) const {
    return IsHeading(item) ? items_[item - 1].substr(1) : items_[item - 1];
  }
  // Full width makes new text cover whatever stood there before. Nothing is cut, since w_ is at
  // least the longest item and the header.
  std::string Padded(std::string text) const {
    text.resize(w_, ' ');
    return text;
  }
  std::string ScrollLine() const;
  // The item of the window's row (1 to v), blank past the end of the list.
  void PutWindowRow(int position, int row_in_window);
  uint8_t Slot(int slot) const { return Attr(colors_, slot); }
  int last_visible() const { return first() + v_ - 1; }
  std::optional<int> SelectableBefore(int item, bool nearest) const;
  std::optional<int> SelectableAfter(int item, bool nearest) const;
  void MoveTo(int item, int row_in_window) {
    current_ = item;
    window_row_ = std::clamp(row_in_window, 1, v_);
  }

  Ui& ui_;
  const std::vector<std::string>& items_;
  const ColorTable& colors_;
  int count_;
  int v_ = 1;
  int w_ = 0;
  int r0_ = 1;
  int c0_ = 1;
  int current_ = 1;
  int window_row_ = 1;
};

// Blank when the whole list fits. Otherwise the down arrow (0x19) shows while items remain below
// the window and the up arrow (0x18) while some lie above it.
std::string MenuBox::ScrollLine() const {
  if (count_ <= v_) return Padded("");
  std::string line(kScrollLineWidth, ' ');
  line.replace(0, 6, "Scroll");
  if (last_visible() < count_) line.replace(7, 3, "[\x19]");
  if (first() > 1) line.replace(11, 3, "[\x18]");
  return Padded(line);
}

void MenuBox::PutWindowRow(int position, int row_in_window) {
  const int item = first() + row_in_window - 1;
  if (item > count_) {
    ui_.sb.SbPutText(position, Padded(""), Slot(kSlotItem));
    return;
  }
  ui_.sb.SbPutText(position, Padded(Text(item)), Slot(IsHeading(item) ? kSlotHeader : kSlotItem));
}

void MenuBox::ComposeAndShowBox(const std::string& header, bool save_area, MenuSavedArea& saved) {
  const int width = box_width();
  const uint8_t frame = Slot(kSlotFrame);
  const std::string bar = '\xB3' + std::string(w_ + 2, ' ') + '\xB3';
  ScreenBuffer& sb = ui_.sb;
  sb.SbPutText(0, '\xDA' + std::string(w_ + 2, '\xC4') + '\xBF', frame);
  // The bars also blank the inside, so they must go in before the header, items and scroll line,
  // which are written over them.
  for (int row = 1; row <= v_ + 4; ++row) sb.SbPutText(row * width, bar, frame);
  sb.SbPutText(width + 2 + (w_ - static_cast<int>(header.size())) / 2, header, Slot(kSlotHeader));
  for (int row = 1; row <= v_; ++row) PutWindowRow((row + 2) * width + 2, row);
  sb.SbPutText((v_ + 4) * width + 2, ScrollLine(), Slot(kSlotHeader));
  sb.SbPutText((v_ + 5) * width, '\xC0' + std::string(w_ + 2, '\xC4') + '\xD9', frame);

  // Must run before SbShow, or the box itself would be saved. An area already held is kept, so a
  // repeated draw cannot replace the original screen with the old box.
  if (save_area && !saved.saved) {
    saved.saved = true;
    saved.row = r0_;
    saved.col = c0_;
    saved.width = width;
    // Two bytes a cell, character and colour.
    saved.cells.assign(2 * width * box_height(), '\0');
    ui_.video.Locate(r0_, c0_);
    ui_.video.GetCells(saved.cells, width);
  }
  sb.SbShow((r0_ - 1) * kScreenCols + (c0_ - 1), width, box_height());
}

// Repaints just the inside from the first item row to the scroll line, leaving frame and header
// alone. The buffer is laid out with rows of w_ cells here, not of the box width.
void MenuBox::ShowItemArea() {
  for (int row = 1; row <= v_; ++row) PutWindowRow((row - 1) * w_, row);
  ui_.sb.SbPutText(v_ * w_, Padded(""), Slot(kSlotFrame));
  ui_.sb.SbPutText((v_ + 1) * w_, ScrollLine(), Slot(kSlotHeader));
  ui_.sb.SbShow((r0_ + 2) * kScreenCols + (c0_ + 1), w_, v_ + 2);
}

void MenuBox::WriteItem(int item, int row_in_window, int slot) {
  ui_.video.Locate(r0_ + row_in_window + 2, c0_ + 2);
  ui_.video.PutText(Padded(Text(item)), 0, Slot(slot));
}

// With nearest, searches upwards from item; without it, from the top of the list, which gives the
// farthest one. Up uses the first way, Home the second.
std::optional<int> MenuBox::SelectableBefore(int item, bool nearest) const {
  if (nearest) {
    for (int i = item - 1; i >= 1; --i) {
      if (Selectable(i)) return i;
    }
  } else {
    for (int i = 1; i < item; ++i) {
      if (Selectable(i)) return i;
    }
  }
  return std::nullopt;
}

std::optional<int> MenuBox::SelectableAfter(int item, bool nearest) const {
  if (nearest) {
    for (int i = item + 1; i <= count_; ++i) {
      if (Selectable(i)) return i;
    }
  } else {
    for (int i = count_; i > item; --i) {
      if (Selectable(i)) return i;
    }
  }
  return std::nullopt;
}

// Inside the window the bar walks up row by row, passing over headings. On row 1 it goes straight
// to the next selectable item and the list scrolls. The check for an item above ensures that the
// walk never ends on a heading.
void MenuBox::Up() {
  for (;;) {
    if (current_ == 1) return;
    const std::optional<int> above = SelectableBefore(current_, true);
    if (!above) {
      // Just headings remain above: scroll them into view while the current item stays selected.
      if (first() != 1) Home();
      return;
    }
    if (window_row_ == 1) {
      MoveTo(*above, 1);
      return;
    }
    MoveTo(current_ - 1, window_row_ - 1);
    if (!IsHeading(current_)) return;
  }
}

void MenuBox::Down() {
  for (;;) {
    if (current_ == count_) return;
    const std::optional<int> below = SelectableAfter(current_, true);
    if (!below) {
      if (last_visible() < count_) End();
      return;
    }
    if (window_row_ == v_) {
      MoveTo(*below, v_);
      return;
    }
    MoveTo(current_ + 1, window_row_ + 1);
    if (!IsHeading(current_)) return;
  }
}

void MenuBox::Home() {
  if (current_ == 1) return;
  const std::optional<int> target = SelectableBefore(current_, false);
  if (!target && first() == 1) return;
  const int item = target.value_or(current_);
  // Row equal to item number puts item 1 on top: item 3 goes to row 3. Beyond the window height
  // MoveTo limits the row to v_.
  MoveTo(item, item);
}

void MenuBox::End() {
  if (current_ == count_) return;
  const std::optional<int> target = SelectableAfter(current_, false);
  if (!target && last_visible() >= count_) return;
  const int item = target.value_or(current_);
  // Puts the last item on the bottom row: item 18 of 20 in 5 rows goes to row 3, showing 16 to 20.
  MoveTo(item, v_ - (count_ - item));
}

void MenuBox::JumpToLetter(int code) {
  // Clearing bit 0x20 makes 'a' (0x61) equal 'A' (0x41). Extended keys (code 0) and the blank
  // (0x20) become 0 and are ignored.
  const int letter = code & 0xDF;
  if (letter == 0) return;
  auto matches = [&](int i) {
    const std::string& text = items_[i - 1];
    return !IsHeading(i) && !text.empty() && (static_cast<uint8_t>(text[0]) & 0xDF) == letter;
  };
  std::optional<int> found;
  // Searches below the current item first, then wraps to the top, so repeated presses cycle
  // through the items with that letter.
  for (int i = current_ + 1; i <= count_ && !found; ++i) {
    if (matches(i)) found = i;
  }
  for (int i = 1; i < current_ && !found; ++i) {
    if (matches(i)) found = i;
  }
  if (!found) return;
  if (*found < first()) {
    MoveTo(*found, 1);
  } else if (*found > last_visible()) {
    MoveTo(*found, v_);
  } else {
    MoveTo(*found, *found - first() + 1);
  }
}

int TakeKeys(Ui& ui, MenuBox& box, const KeyTable& keys, int options) {
  for (;;) {
    box.HighlightCurrent();
    const KeyPress press = ui.keyboard.WaitKey(box.c0() + 2, box.r0() + box.window_row() + 2, 1);
    // Comes before the function keys: a key in the help entry gives 30 even if options enable it
    // as well.
    if (const std::optional<int> result = MenuChoiceResult(keys, press.key)) {
      box.WriteItem(box.current(), box.window_row(), kSlotChosen);
      return *result;
    }
    if ((options & kMenuSpaceOption) != 0 && KeyInEntry(keys, kKeyMark, press.key)) {
      return kMenuMarked;
    }
    if (const std::optional<int> result = MenuFunctionKeyResult(press, options)) return *result;

    const int old_current = box.current();
    const int old_row = box.window_row();
    const int old_first = box.first();
    if (KeyInEntry(keys, kKeyUp, press.key)) {
      box.Up();
    } else if (KeyInEntry(keys, kKeyDown, press.key)) {
      box.Down();
    } else if (KeyInEntry(keys, kKeyFirst, press.key)) {
      box.Home();
    } else if (KeyInEntry(keys, kKeyLast, press.key)) {
      box.End();
    } else {
      box.JumpToLetter(press.ascii);
    }
    // Compares the top item, since scrolling changes every row. Otherwise restoring the old item
    // is enough; the next pass paints the new highlight.
    if (box.first() != old_first) {
      box.ShowItemArea();
    } else if (box.current() != old_current) {
      box.WriteItem(old_current, old_row, kSlotItem);
    }
  }
}

}  // namespace

// The result of a function key enabled in options, or nullopt.
std::optional<int> MenuFunctionKeyResult(const KeyPress& press, int options) {
  if (press.ascii != 0) return std::nullopt;
  for (int i = 1; i <= 10; ++i) {
    // Scan codes 59 to 68 are F1 to F10: scan 60 with bit 1 set gives 102. A key not enabled gives
    // no result.
    if (press.scan == 58 + i && (options & MenuFunctionKeyOption(i)) != 0) return 100 + i;
  }
  for (int i = 1; i <= 5; ++i) {
    // Scan codes 104 to 108 are Alt-F1 to Alt-F5: 105 gives 112.
    if (press.scan == 103 + i && (options & MenuAltFunctionKeyOption(i)) != 0) return 110 + i;
  }
  return std::nullopt;
}

// The result of a key that ends the menu with the item as chosen, or nullopt.
std::optional<int> MenuChoiceResult(const KeyTable& keys, const std::string& key) {
  if (KeyInEntry(keys, kKeyChoose, key)) return kMenuChosen;
  if (KeyInEntry(keys, kKeyCancel, key) || KeyInEntry(keys, kKeyCancelToo, key)) {
    return kMenuCancelled;
  }
  if (KeyInEntry(keys, kKeyPageDown, key)) return kMenuPageDown;
  if (KeyInEntry(keys, kKeyHelp, key)) return kMenuHelp;
  return std::nullopt;
}

void Menu(Ui& ui, const std::vector<std::string>& items, const std::string& header,
          const KeyTable& keys, const ColorTable& colors, int options, int rows, int min_width,
          int mode, int& result, int& current, int& window_row) {
  const int kind = mode % 100;
  const bool wants_saved_area = mode >= 100;
  MenuSavedArea& saved = ui.menu_saved;
  // Restores and forgets the area, leaving result and selection untouched. With nothing saved,
  // mode 103 goes on to draw, save and take keys.
  if (kind == 3 && wants_saved_area && saved.saved) {
    ui.video.Locate(saved.row, saved.col);
    ui.video.PutCells(saved.cells, saved.width);
    saved = MenuSavedArea{};
    return;
  }
  if (items.empty()) return;

  MenuBox box(ui, items, header, colors, rows, min_width, current, window_row);
  if (kind != 1) box.ComposeAndShowBox(header, wants_saved_area, saved);
  if (kind == 2) {
    box.WriteItem(box.current(), box.window_row(), kSlotChosen);
  } else {
    // Alt-F10 throws out of the key wait, in which case result, current and window_row keep the
    // caller's values.
    result = TakeKeys(ui, box, keys, options);
  }
  current = box.current();
  window_row = box.window_row();
  ui.video.Locate(box.r0(), box.c0());
}

}  // namespace clientdb
