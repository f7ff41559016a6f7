/*
 * Runs the text editor's key loop over a TextEditBuffer and hands the edited lines back to the
 * caller. EditText clamps the layout, builds the buffer, opens the window and lets EditorSession
 * take keys until quitting is confirmed. Each key goes from Run to Act, which passes keys without
 * a character to ActExtended, printable bytes to the buffer and other codes to ActControl. Run
 * compares the table and the visible rows from before and after a key, so the commands themselves
 * report neither changes nor redraws. The caller's lines and cursor are written only after the
 * session ends.
 */
#include "output/text_editor.h"

#include <algorithm>

#include "output/text_editor_buffer.h"
#include "output/text_editor_print.h"
#include "output/text_editor_window.h"
#include "platform/keys.h"
#include "ui/help_window.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace clientdb {

namespace {

// The Ctrl-letter alternatives of the editor's keys.
constexpr int kCtrlA = 1;   // word left
constexpr int kCtrlC = 3;   // page forward
constexpr int kCtrlD = 4;   // right
constexpr int kCtrlE = 5;   // up
constexpr int kCtrlF = 6;   // word right
constexpr int kCtrlG = 7;   // delete character
constexpr int kCtrlR = 18;  // page backward
constexpr int kCtrlS = 19;  // left
constexpr int kCtrlT = 20;  // delete word
constexpr int kCtrlX = 24;  // down
constexpr int kCtrlY = 25;  // delete line

// Only bytes 32 to 126 count as text, so the soft-break byte 255 cannot be typed into a line and
// be taken for a wrap.
constexpr int kFirstTyped = 32;
constexpr int kLastTyped = 126;

const std::vector<std::string>& HelpLines() {
  static const std::vector<std::string> kLines = {
      "Ctrl-E, Ctrl-X, Ctrl-S, Ctrl-D    Up, Down, Left, Right",
      "",
      "Ctrl-A, Ctrl-Left                 Word left",
      "Ctrl-F, Ctrl-Right                Word right",
      "",
      "Ctrl-R, PgUp                      Page backward",
      "Ctrl-C, PgDn                      Page forward",
      "",
      "Home                              Front of line",
      "End                               End of line",
      "",
      "Ctrl-Home                         Front of file",
      "Ctrl-End                          End of file",
      "",
      "Ctrl-G, Del                       Delete character",
      "Ctrl-T                            Delete word",
      "Ctrl-Y                            Delete line",
  };
  return kLines;
}

// What Run has to draw before it waits for the next key: nothing, the row in redraw_row_, or the
// whole window.
enum class Redraw { kNone, kLine, kWindow };

// The session keeps references only, so the buffer, layout and tables passed in must outlive it.
class EditorSession {
 public:
  EditorSession(Ui& ui, const PrintDevices& devices, const TextEditorLayout& layout,
                const TextPrintPorts& ports, TextEditBuffer& buffer, const ColorTable& colors,
                const KeyTable& keys)
      : ui_(ui),
        devices_(devices),
        layout_(layout),
        ports_(ports),
        buffer_(buffer),
        colors_(colors),
        keys_(keys) {}

  // Takes keys until the user confirms quitting.
  void Run();
  bool modified() const { return modified_; }

 private:
  std::vector<std::string> VisibleRows() const;
  void RedrawChanged(const std::vector<std::string>& before);
  // Acts on one key; false when the editor is to end.
  bool Act(const KeyPress& key);
  bool ActExtended(int scan);
  void ActControl(int ascii);
  bool ConfirmQuit();
  void Refuse() { ui_.video.terminal().Beep(); }

  Ui& ui_;
  const PrintDevices& devices_;
  const TextEditorLayout& layout_;
  const TextPrintPorts& ports_;
  TextEditBuffer& buffer_;
  const ColorTable& colors_;
  const KeyTable& keys_;
  Redraw redraw_ = Redraw::kNone;
  int redraw_row_ = 1;
  // Set once and not cleared again: a letter typed and then deleted still leaves it true.
  bool modified_ = false;
};

std::vector<std::string> EditorSession::VisibleRows() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= layout_.height; ++r) rows.push_back(EditorRowText(layout_, buffer_, r));
  return rows;
}

// A command that changed one row asks for that row, more for the window.
void EditorSession::RedrawChanged(const std::vector<std::string>& before) {
  const std::vector<std::string> after = VisibleRows();
  int changed = 0;
  for (int r = 1; r <= layout_.height; ++r) {
    if (before[r - 1] == after[r - 1]) continue;
    ++changed;
    // Holds the last differing row, which matters only when it is the single one. Typing in row 3
    // gives kLine with row 3; a scroll that alters several rows gives kWindow.
    redraw_row_ = r;
  }
  redraw_ = changed == 0 ? Redraw::kNone : changed == 1 ? Redraw::kLine : Redraw::kWindow;
}

void EditorSession::Run() {
  for (;;) {
    // The first pass draws no text, because EditText has opened the window with this buffer before
    // calling Run.
    if (redraw_ == Redraw::kWindow) ShowEditorWindow(ui_, layout_, buffer_, colors_);
    if (redraw_ == Redraw::kLine) DrawEditorRow(ui_, layout_, buffer_, redraw_row_, colors_);
    redraw_ = Redraw::kNone;
    DrawEditorStatus(ui_, layout_, buffer_, colors_);
    // The cursor stands inside the frame: with the letter layout (6, 8), column 1 in window row 1
    // gives 8 and 10.
    const KeyPress key = ui_.keyboard.WaitKey(layout_.left_column + 1 + buffer_.cursor_column(),
                                              layout_.top_row + 1 + buffer_.window_row(), 1);
    // Both copies must be taken before Act. lines() returns a reference to the live table, so
    // without a copy the comparison below would find no change.
    const std::vector<std::string> rows = VisibleRows();
    const std::vector<std::string> lines = buffer_.lines();
    if (!Act(key)) return;
    // The stored entries are compared with their soft-break bytes, so a changed wrap counts as a
    // change too, while cursor movement does not.
    if (buffer_.lines() != lines) modified_ = true;
    RedrawChanged(rows);
  }
}

bool EditorSession::Act(const KeyPress& key) {
  // A key without a character has ascii 0 and is told apart by its scan code alone.
  if (key.ascii == 0) return ActExtended(key.scan);
  if (key.ascii == keys::kEsc) return !ConfirmQuit();
  if (key.ascii >= kFirstTyped && key.ascii <= kLastTyped) {
    if (!buffer_.Type(static_cast<char>(key.ascii))) Refuse();
    return true;
  }
  ActControl(key.ascii);
  return true;
}

bool EditorSession::ActExtended(int scan) {
  switch (scan) {
    case keys::kF1:
      // Dialogs leave the text rows equal, so RedrawChanged asks for nothing after them; whatever
      // they cover has to be put back by the dialog itself.
      HelpWindow(ui_, 1, 1, HelpLines(), "HELP:  Use the [Esc] key to exit the editor.", colors_);
      break;
    case keys::FunctionKey(2):
      PrintEditorText(ui_, devices_, layout_, ports_, buffer_, colors_, keys_);
      break;
    case keys::kUp:
      buffer_.Up();
      break;
    case keys::kDown:
      buffer_.Down();
      break;
    case keys::kLeft:
      buffer_.Left();
      break;
    case keys::kRight:
      buffer_.Right();
      break;
    case keys::kHome:
      buffer_.Home();
      break;
    case keys::kEnd:
      buffer_.End();
      break;
    case keys::kPgUp:
      buffer_.PageUp();
      break;
    case keys::kPgDn:
      buffer_.PageDown();
      break;
    case keys::kCtrlHome:
      buffer_.FileStart();
      break;
    case keys::kCtrlEnd:
      buffer_.FileEnd();
      break;
    case keys::kCtrlLeft:
      buffer_.WordLeft();
      break;
    case keys::kCtrlRight:
      buffer_.WordRight();
      break;
    case keys::kIns:
      buffer_.ToggleInsert();
      break;
    case keys::kDel:
      buffer_.DeleteChar();
      break;
    default:
      break;
  }
  return true;
}

// Enter and Backspace arrive here as well, since their codes lie below 32. Codes without a case
// are ignored without a beep.
void EditorSession::ActControl(int ascii) {
  switch (ascii) {
    case kCtrlE:
      buffer_.Up();
      break;
    case kCtrlX:
      buffer_.Down();
      break;
    case kCtrlS:
      buffer_.Left();
      break;
    case kCtrlD:
      buffer_.Right();
      break;
    case kCtrlR:
      buffer_.PageUp();
      break;
    case kCtrlC:
      buffer_.PageDown();
      break;
    case kCtrlA:
      buffer_.WordLeft();
      break;
    case kCtrlF:
      buffer_.WordRight();
      break;
    case kCtrlG:
      buffer_.DeleteChar();
      break;
    case keys::kBackspace:
      buffer_.Backspace();
      break;
    case kCtrlT:
      buffer_.DeleteWord();
      break;
    case kCtrlY:
      buffer_.DeleteLine();
      break;
    case keys::kEnter:
      if (!buffer_.NewLine()) Refuse();
      break;
    default:
      break;
  }
}

bool EditorSession::ConfirmQuit() {
  int column = 0;
  int row = layout_.top_row + 2;
  int key = 0;
  AskBox(ui_, column, row,
         {"Quit the EDITOR?", "", "Press the [Enter] key to quit.",
          "Press the [Esc] key to continue."},
         colors_, key);
  // Any key other than Enter that ends the box counts as going on; Act turns the answer round, as
  // its false ends the loop.
  return key == keys::kEnter;
}

}  // namespace

TextEditorLayout LetterEditorLayout() { return {6, 8, 64, 12, 8, 67, "Letter"}; }

TextEditorLayout NotesEditorLayout() { return {6, 12, 64, 8, 8, 30, "Notes"}; }

void EditText(Ui& ui, const PrintDevices& devices, const TextEditorLayout& layout,
              const TextPrintPorts& ports, int& modified, int& cursor_column, int& cursor_line,
              std::vector<std::string>& lines, int& used_lines, const ColorTable& colors,
              const KeyTable& keys) {
  // The buffer raises its sizes to 1 in the same way. Window and session use this copy, so that
  // their row count agrees with the buffer's.
  TextEditorLayout shown = layout;
  shown.width = std::max(shown.width, 1);
  shown.height = std::max(shown.height, 1);
  shown.max_lines = std::max(shown.max_lines, 1);
  TextEditBuffer buffer(shown.width, shown.height, shown.max_lines, lines, cursor_line,
                        cursor_column);

  // Byte offset of the last screen row at two bytes a cell: 24 * 80 * 2 = 3840 on a screen of 25
  // rows by 80 columns.
  constexpr int kFooterOffset = (kScreenRows - 1) * kScreenCols * 2;
  std::string footer(kScreenCols * 2, '\0');
  // The row must be read before DrawFooter overwrites it; it is saved apart from the window and
  // put back apart from it below.
  ui.video.GetCellsAt(footer, kFooterOffset);
  OpenEditorWindow(ui, shown, buffer, colors);
  DrawFooter(ui, EditorFooterText(), colors);

  EditorSession session(ui, devices, shown, ports, buffer, colors, keys);
  session.Run();

  ui.sb.SbUnpop();
  ui.video.PutCellsAt(footer, kFooterOffset);

  // The table is only ever lengthened, so entries past max_lines keep their contents. The copy
  // below writes max_lines entries and would run past the end of a shorter table.
  if (static_cast<int>(lines.size()) < shown.max_lines) lines.resize(shown.max_lines);
  std::copy(buffer.lines().begin(), buffer.lines().end(), lines.begin());
  used_lines = buffer.used_lines();
  cursor_line = buffer.cursor_line();
  cursor_column = buffer.cursor_column();
  // The flag is never reset here, so a 1 set by the caller or by an earlier edit survives a
  // session without changes.
  if (session.modified()) modified = 1;
}

}  // namespace clientdb
