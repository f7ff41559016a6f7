// Typing with word wrap, the refill of a paragraph after a deletion, and the
// split of a line at the cursor.
#include <algorithm>

#include "dos/text.h"
#include "output/text_editor_buffer.h"

namespace clientdb {

namespace {

// Blanks put after a word carried to or pulled onto another line.
std::string_view GapAfter(std::string_view text) {
  return !text.empty() && EndsSentence(text.back()) ? "  " : " ";
}

}  // namespace

bool TextEditBuffer::Type(char byte) {
  const Snapshot before = Save();
  const int line = cursor_line_;
  const int column = cursor_column_;
  const bool soft = IsSoft(line);
  std::string text(Text(line));
  if (column > static_cast<int>(text.size())) {
    text.resize(column - 1, ' ');
    text += byte;
  } else if (insert_mode_) {
    text.insert(text.begin() + (column - 1), byte);
  } else {
    text[column - 1] = byte;
  }
  SetEntry(line, text, soft);
  UpdateUsed();

  int carried_first = 0;
  if (!Wrap(line, column, carried_first)) {
    Restore(before);
    return false;
  }
  if (column == width_ + 1) {
    // A blank typed there carries nothing: the cursor still goes on to the
    // next line, except on the table's last line.
    if (line < max_lines_) {
      LineDown();
      cursor_column_ = carried_first + 1;
    }
  } else {
    cursor_column_ = column + 1;
  }
  return true;
}

bool TextEditBuffer::Wrap(int n, int cut_column, int& carried_first) {
  for (int line = n;; ++line) {
    const bool soft = IsSoft(line);
    std::string text(Text(line));
    TrimRight(text);
    SetEntry(line, text, soft);
    const int length = static_cast<int>(text.size());
    if (length <= width_) {
      UpdateUsed();
      return true;
    }
    // The carried text needs a next line: the table's last line has none,
    // and a paragraph's last line gets a new one only while the table has room.
    if (line >= max_lines_) return false;
    if (!soft && line < used_ && !InsertAfter(line, std::string())) return false;

    int cut = width_;
    for (int p = length - 1; p >= 1; --p) {
      if (IsBlank(text[p - 1]) || (line == n && p == cut_column)) {
        cut = p;
        break;
      }
    }
    const std::string carried = text.substr(cut);
    text.erase(cut);
    TrimRight(text);
    SetEntry(line, text, true);
    if (line == n) carried_first = static_cast<int>(carried.size());

    const bool next_soft = IsSoft(line + 1);
    std::string next = carried;
    next += GapAfter(carried);
    next += Text(line + 1);
    SetEntry(line + 1, next, next_soft);
    UpdateUsed();
  }
}

void TextEditBuffer::PullUp(int n) {
  for (int above = n; above < used_; ++above) {
    const int below = above + 1;
    const bool below_soft = IsSoft(below);
    std::string lower(Text(below));
    TrimLeft(lower);
    std::string upper(Text(above));
    bool moved = false;
    while (!lower.empty()) {
      size_t word_end = 0;
      while (word_end < lower.size() && !IsBlank(lower[word_end])) ++word_end;
      int start = upper.empty() ? 1 : static_cast<int>(upper.size() + GapAfter(upper).size()) + 1;
      if (cursor_line_ == above && cursor_column_ > start) start = cursor_column_;
      if (start + static_cast<int>(word_end) - 1 > width_) break;
      upper.resize(start - 1, ' ');
      upper.append(lower, 0, word_end);
      lower.erase(0, word_end);
      TrimLeft(lower);
      moved = true;
    }
    if (lower.empty()) {
      SetEntry(above, upper, below_soft);
      RemoveLine(below);
      return;
    }
    SetEntry(above, upper, true);
    SetEntry(below, lower, below_soft);
    UpdateUsed();
    if (!moved || !below_soft) return;
  }
}

bool TextEditBuffer::NewLine() {
  const int line = cursor_line_;
  if (insert_mode_) {
    const bool soft = IsSoft(line);
    const std::string text(Text(line));
    const size_t at = std::min<size_t>(cursor_column_ - 1, text.size());
    std::string kept = text.substr(0, at);
    TrimRight(kept);
    std::string rest = text.substr(at);
    if (line == max_lines_) {
      // The table's last line: nothing to split off is fine, text is refused.
      if (!rest.empty()) return false;
    } else {
      const Snapshot before = Save();
      SetEntry(line, kept, false);
      if (soft) rest += kSoftBreak;
      if (!InsertAfter(line, std::move(rest))) {
        Restore(before);
        return false;
      }
      if (soft) PullUp(line + 1);
    }
  }
  if (line < max_lines_) {
    LineDown();
    cursor_column_ = 1;
  }
  return true;
}

}  // namespace clientdb
