// The full-screen text editor (NOTEPAD): edits a line table that the caller
// owns inside a framed window over the current screen, with word wrap,
// insert and overwrite, word and page movement, deletion of characters,
// words and lines, a help window, and printing to a printer or a disk file.
// It reads and writes no files of its own.
//
// The client letter uses the window at column 6, row 8, 64 x 12, 67 lines;
// the notes the window at column 6, row 12, 64 x 8, 30 lines.
#ifndef CLIENTDB_OUTPUT_TEXT_EDITOR_H_
#define CLIENTDB_OUTPUT_TEXT_EDITOR_H_

#include <string>
#include <vector>

#include "output/output_port.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Where the window stands and what it holds.
struct TextEditorLayout {
  int left_column = 6;   // screen column of the left frame edge
  int top_row = 8;       // screen row of the top frame edge
  int width = 64;        // characters per text line
  int height = 12;       // text rows shown
  int print_margin = 8;  // blanks in front of every printed line
  int max_lines = 67;    // capacity of the line table
  std::string title;     // shown in brackets in the top frame edge
};

// The device names of the editor's three print ports (as in the port table:
// the disk file with the storage path in front).
struct TextPrintPorts {
  std::string primary_name = "LPT1:";
  std::string secondary_name = "LPT2:";
  std::string disk_file_name = "OUTPUT.FIL";
};

// Layouts of the two texts of the client record screen.
TextEditorLayout LetterEditorLayout();
TextEditorLayout NotesEditorLayout();

// Runs the editor until the user quits with [Esc] and [Enter].
//   lines: the line table, lines[0] is line 1. It is made at least
//     max_lines long; entries past max_lines are left alone.
//   used_lines: out, the lines in use (trailing empty lines dropped).
//   cursor_line (1 to max_lines), cursor_column (1 to width + 1): in and out.
//   modified: set to 1 when the text was changed, else left as it was.
// The screen under the window and row 25 are as before on return. Alt-F10
// ends the program from here (EmergencyExit); the edited text is then lost.
void EditText(Ui& ui, const PrintDevices& devices, const TextEditorLayout& layout,
              const TextPrintPorts& ports, int& modified, int& cursor_column, int& cursor_line,
              std::vector<std::string>& lines, int& used_lines, const ColorTable& colors,
              const KeyTable& keys);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_TEXT_EDITOR_H_
