// The text editor's line table and cursor without the screen: every editing
// and movement command of the editor, the word wrap and the refill of
// paragraphs. The screen side (window, keys, printing) is text_editor.h.
//
// Line table: entry n (1 to max_lines) holds at most width characters with
// trailing blanks removed. An entry ending in the soft-break byte 255 is a
// soft line: its paragraph goes on in the next entry; any other entry ends
// its paragraph. The byte 255 is not counted in the width. used_lines is the
// last entry that is not empty; the entries after it are empty, but the
// cursor may stand on them.
#ifndef CLIENTDB_OUTPUT_TEXT_EDITOR_BUFFER_H_
#define CLIENTDB_OUTPUT_TEXT_EDITOR_BUFFER_H_

#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

inline constexpr char kSoftBreak = '\xFF';

class TextEditBuffer {
 public:
  // lines[0] is line 1; entries past max_lines are not taken, missing ones
  // are empty. Every entry loses its trailing blanks. width, height and
  // max_lines are at least 1. The cursor is kept inside the table and the
  // columns 1 to width + 1; its window row is cursor_line, at most height.
  TextEditBuffer(int width, int height, int max_lines, const std::vector<std::string>& lines,
                 int cursor_line, int cursor_column);

  int width() const { return width_; }
  int height() const { return height_; }
  int max_lines() const { return max_lines_; }
  int used_lines() const { return used_; }
  // The whole table, entry n at index n - 1 (max_lines entries).
  const std::vector<std::string>& lines() const { return lines_; }
  // Entry n as stored (byte 255 included); empty for n outside the table.
  const std::string& Entry(int n) const;
  // Entry n without its soft-break byte.
  std::string_view Text(int n) const;
  int Length(int n) const { return static_cast<int>(Text(n).size()); }
  bool IsSoft(int n) const;

  int cursor_line() const { return cursor_line_; }
  int cursor_column() const { return cursor_column_; }
  // Row of the cursor in the window, 1 to height; the window shows the lines
  // from first_visible() on.
  int window_row() const { return window_row_; }
  int first_visible() const { return cursor_line_ - window_row_ + 1; }
  bool insert_mode() const { return insert_mode_; }
  void ToggleInsert() { insert_mode_ = !insert_mode_; }

  // Movement. A move beyond line 1, line max_lines, column 1 or column
  // width + 1 does nothing; the window scrolls when the cursor leaves it.
  void Up();
  void Down();
  void Left();
  void Right();
  void Home();  // column 1
  void End();   // just after the line's text
  void PageUp();
  void PageDown();
  void FileStart();  // line 1, column 1, first window row
  void FileEnd();    // after the last line in use
  void WordLeft();
  void WordRight();

  // Types a byte at the cursor (inserting or overwriting) and wraps the
  // paragraph. False, with table and cursor unchanged, when the wrap would
  // need a line beyond max_lines.
  bool Type(char byte);
  // [Del]: the character at the cursor, or the next line pulled up when the
  // cursor stands beyond the text.
  void DeleteChar();
  // [Backspace]: the character left of the cursor; at column 1 the line is
  // joined to the previous one.
  void Backspace();
  // Ctrl-T: the word or the blanks at the cursor.
  void DeleteWord();
  // Ctrl-Y: the cursor's line.
  void DeleteLine();
  // [Enter]: in insert mode splits the line at the cursor; in both modes the
  // cursor goes to column 1 of the next line. False, with nothing changed,
  // when the split would need a line beyond max_lines.
  bool NewLine();

 private:
  struct Snapshot {
    std::vector<std::string> lines;
    int used;
    int cursor_line;
    int cursor_column;
    int window_row;
  };
  Snapshot Save() const { return {lines_, used_, cursor_line_, cursor_column_, window_row_}; }
  void Restore(const Snapshot& snapshot);

  std::string& At(int n) { return lines_[n - 1]; }
  // Replaces entry n: text (trailing blanks are the caller's) and its state.
  void SetEntry(int n, std::string_view text, bool soft);
  // used_lines becomes the last entry with text; an empty soft entry at the
  // end is emptied on the way.
  void UpdateUsed();
  // Inserts entry after line n (the lines below move down). False when that
  // would push a line in use past max_lines.
  bool InsertAfter(int n, std::string entry);
  // Removes line n; the lines below move up.
  void RemoveLine(int n);

  // Wraps from line n on; cut_column is the typed character's column on
  // line n. carried_first gets the length of the text carried off line n.
  bool Wrap(int n, int cut_column, int& carried_first);
  // Refills line n with the words of the lines below it.
  void PullUp(int n);

  void LineUp();    // cursor one line up, scrolling at the first row
  void LineDown();  // cursor one line down, scrolling at the last row

  int width_;
  int height_;
  int max_lines_;
  std::vector<std::string> lines_;
  int used_ = 0;
  int cursor_line_ = 1;
  int cursor_column_ = 1;
  int window_row_ = 1;
  bool insert_mode_ = true;
};

// True for the bytes after which a sentence ends: ".", "!", ":" and "?".
bool EndsSentence(char byte);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_TEXT_EDITOR_BUFFER_H_
