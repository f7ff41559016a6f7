/*
 * Keeps the editor's line table, its soft-break marks and the cursor in step through movement and
 * deletion. Movement changes only the cursor line, column and window row; the first line shown
 * follows from line and window row, so scrolling needs no state of its own. DeleteChar and
 * DeleteWord rewrite the entry with SetEntry, bring used_ up to date and let PullUp refill a soft
 * line from below. InsertAfter and RemoveLine shift entries but leave the table at exactly
 * max_lines of them.
 */
#include "output/text_editor_buffer.h"

#include <algorithm>

#include "dos/text.h"

namespace clientdb {

namespace {

// Entry returns a reference, so a line number outside the table needs an object that outlives the
// call.
const std::string kNoEntry;

}  // namespace

bool EndsSentence(char byte) { return byte == '.' || byte == '!' || byte == ':' || byte == '?'; }

TextEditBuffer::TextEditBuffer(int width, int height, int max_lines,
                               const std::vector<std::string>& lines, int cursor_line,
                               int cursor_column)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      max_lines_(std::max(max_lines, 1)),
      lines_(max_lines_) {
  // The mark comes off before trimming, because trailing blanks stand in front of it, and SetEntry
  // puts it back.
  for (int n = 1; n <= max_lines_ && n <= static_cast<int>(lines.size()); ++n) {
    std::string text(lines[n - 1]);
    const bool soft = !text.empty() && text.back() == kSoftBreak;
    if (soft) text.pop_back();
    TrimRight(text);
    SetEntry(n, text, soft);
  }
  UpdateUsed();
  cursor_line_ = std::clamp(cursor_line, 1, max_lines_);
  cursor_column_ = std::clamp(cursor_column, 1, width_ + 1);
  window_row_ = std::min(cursor_line_, height_);
}

const std::string& TextEditBuffer::Entry(int n) const {
  if (n < 1 || n > max_lines_) return kNoEntry;
  return lines_[n - 1];
}

std::string_view TextEditBuffer::Text(int n) const {
  std::string_view entry = Entry(n);
  if (!entry.empty() && entry.back() == kSoftBreak) entry.remove_suffix(1);
  return entry;
}

bool TextEditBuffer::IsSoft(int n) const {
  const std::string& entry = Entry(n);
  return !entry.empty() && entry.back() == kSoftBreak;
}

// Lines, used count and cursor go back together, as each is valid only with the others. Insert
// mode is not part of a snapshot.
void TextEditBuffer::Restore(const Snapshot& snapshot) {
  lines_ = snapshot.lines;
  used_ = snapshot.used;
  cursor_line_ = snapshot.cursor_line;
  cursor_column_ = snapshot.cursor_column;
  window_row_ = snapshot.window_row;
}

void TextEditBuffer::SetEntry(int n, std::string_view text, bool soft) {
  std::string& entry = At(n);
  entry.assign(text);
  if (soft) entry += kSoftBreak;
}

void TextEditBuffer::UpdateUsed() {
  used_ = max_lines_;
  // An entry holding nothing but the soft-break byte counts as empty at the end of the table; left
  // there, it would announce a continuation that does not exist.
  while (used_ > 0 && (At(used_).empty() || At(used_) == std::string(1, kSoftBreak))) {
    At(used_).clear();
    --used_;
  }
}

bool TextEditBuffer::InsertAfter(int n, std::string entry) {
  if (used_ >= max_lines_ || n >= max_lines_) return false;
  // Index n is the place just after line n, since line n sits at index n - 1.
  lines_.insert(lines_.begin() + n, std::move(entry));
  lines_.pop_back();  // an empty entry, as the table was not full
  UpdateUsed();
  return true;
}

void TextEditBuffer::RemoveLine(int n) {
  lines_.erase(lines_.begin() + (n - 1));
  lines_.emplace_back();
  UpdateUsed();
}

// --- movement

void TextEditBuffer::LineUp() {
  --cursor_line_;
  if (window_row_ > 1) --window_row_;
}

void TextEditBuffer::LineDown() {
  ++cursor_line_;
  if (window_row_ < height_) ++window_row_;
}

void TextEditBuffer::Up() {
  if (cursor_line_ > 1) LineUp();
}

void TextEditBuffer::Down() {
  if (cursor_line_ < max_lines_) LineDown();
}

void TextEditBuffer::Left() {
  if (cursor_column_ > 1) --cursor_column_;
}

void TextEditBuffer::Right() {
  if (cursor_column_ < width_ + 1) ++cursor_column_;
}

void TextEditBuffer::Home() { cursor_column_ = 1; }

void TextEditBuffer::End() { cursor_column_ = std::min(Length(cursor_line_) + 1, width_ + 1); }

void TextEditBuffer::PageUp() {
  cursor_line_ = std::max(1, cursor_line_ - height_);
  window_row_ = std::min(window_row_, cursor_line_);
}

void TextEditBuffer::PageDown() {
  if (cursor_line_ + height_ <= max_lines_) {
    cursor_line_ += height_;
  } else {
    cursor_line_ = max_lines_;
    window_row_ = std::min(height_, max_lines_);
  }
}

void TextEditBuffer::FileStart() {
  cursor_line_ = 1;
  cursor_column_ = 1;
  window_row_ = 1;
}

void TextEditBuffer::FileEnd() {
  const int first = first_visible();
  cursor_line_ = std::max(used_, 1);
  End();
  if (cursor_line_ >= first && cursor_line_ < first + height_) {
    window_row_ = cursor_line_ - first + 1;
  } else if (cursor_line_ < first) {
    window_row_ = 1;
  } else {
    window_row_ = std::min(height_, cursor_line_);
  }
}

void TextEditBuffer::WordLeft() {
  if (cursor_column_ == 1) {
    if (cursor_line_ == 1) return;
    LineUp();
    // The column past the full width normally lies beyond the text, so the check below stops just
    // after the last character. On a line filled to the width, the scan goes on to its last word.
    cursor_column_ = width_ + 1;
  }
  const std::string_view text = Text(cursor_line_);
  const int length = static_cast<int>(text.size());
  if (cursor_column_ > length + 1) {
    cursor_column_ = length + 1;
    return;
  }
  bool passed_word = false;
  // Scans left over blanks, then over a word, and stops after the blank before it: in "ab cd",
  // column 5 goes to column 4.
  for (int p = cursor_column_ - 1; p >= 1; --p) {
    if (!IsBlank(text[p - 1])) {
      passed_word = true;
    } else if (passed_word) {
      cursor_column_ = p + 1;
      return;
    }
  }
  cursor_column_ = 1;
}

void TextEditBuffer::WordRight() {
  const std::string_view text = Text(cursor_line_);
  const int length = static_cast<int>(text.size());
  if (cursor_column_ > length) {
    if (cursor_line_ < max_lines_) {
      LineDown();
      cursor_column_ = 1;
    }
    return;
  }
  // A blank under the cursor counts as passed, so that the cursor on the
  // blank between two words goes to the start of the next one.
  bool passed_blank = false;
  for (int p = cursor_column_; p <= length; ++p) {
    if (IsBlank(text[p - 1])) {
      passed_blank = true;
    } else if (passed_blank) {
      cursor_column_ = p;
      return;
    }
  }
  cursor_column_ = std::min(length + 1, width_ + 1);
}

// --- deletion

void TextEditBuffer::DeleteChar() {
  const int line = cursor_line_;
  if (line > used_) return;
  if (cursor_column_ <= Length(line)) {
    const bool soft = IsSoft(line);
    std::string text(Text(line));
    text.erase(cursor_column_ - 1, 1);
    TrimRight(text);
    SetEntry(line, text, soft);
    UpdateUsed();
    // A line that ends its paragraph is not refilled, so deleting in it does not draw in the next
    // paragraph.
    if (soft) PullUp(line);
  } else {
    PullUp(line);  // joins the next line (and its paragraph) to this one
  }
}

void TextEditBuffer::Backspace() {
  if (cursor_column_ == 1) {
    if (cursor_line_ == 1) return;
    LineUp();
    const int length = Length(cursor_line_);
    // Length + 2 leaves one column for the blank between the joined words: a text of 10 characters
    // puts the cursor at 12. An empty or full line needs no such gap.
    cursor_column_ =
        (length == 0 || length >= width_) ? std::min(length + 1, width_ + 1) : length + 2;
    DeleteChar();
    return;
  }
  const bool at_text = cursor_column_ <= Length(cursor_line_) + 1;
  --cursor_column_;
  // Beyond the text the cursor only steps left; DeleteChar there would pull up the next line.
  if (at_text) DeleteChar();
}

void TextEditBuffer::DeleteWord() {
  const int line = cursor_line_;
  if (line > used_) return;
  const bool soft = IsSoft(line);
  std::string text(Text(line));
  const size_t at = cursor_column_ - 1;
  if (at < text.size()) {
    size_t end = at;
    if (IsBlank(text[at])) {
      while (end < text.size() && IsBlank(text[end])) ++end;
    } else {
      const bool word_start = at == 0 || IsBlank(text[at - 1]);
      while (end < text.size() && !IsBlank(text[end])) ++end;
      // From the start of a word one blank goes too, so "one two three" at column 5 becomes "one
      // three". From column 6 the blank stays: "one t three".
      if (word_start && end < text.size()) ++end;  // the blank after the word
    }
    text.erase(at, end - at);
  }
  TrimRight(text);
  SetEntry(line, text, soft);
  UpdateUsed();
  if (soft) PullUp(line);
}

void TextEditBuffer::DeleteLine() {
  const int line = cursor_line_;
  if (line > used_) return;
  const bool ended_paragraph = !IsSoft(line);
  RemoveLine(line);
  // Without its last line the paragraph must end on the line above; if that stayed soft, it would
  // run on into the next paragraph.
  if (ended_paragraph && line > 1) {
    const std::string text(Text(line - 1));
    SetEntry(line - 1, text, false);
    UpdateUsed();
  }
  cursor_column_ = 1;
}

}  // namespace clientdb
