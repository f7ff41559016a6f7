// Drawing of the text editor: the framed window with its centred title and
// the four status fields (Row, Column, Free, Insert) in the bottom edge, the
// text rows, and the key help of row 25.
#ifndef CLIENTDB_OUTPUT_TEXT_EDITOR_WINDOW_H_
#define CLIENTDB_OUTPUT_TEXT_EDITOR_WINDOW_H_

#include <string>

#include "output/text_editor.h"
#include "output/text_editor_buffer.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Row 25 while the editor runs.
std::string EditorFooterText();

// Composes the whole window in the screen buffer's image: width + 4 columns
// by height + 4 rows.
void ComposeEditorWindow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                         const ColorTable& colors);
// Composes the window and shows it over the screen as a pop-up that keeps
// what it covers (closed with SbUnpop).
void OpenEditorWindow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                      const ColorTable& colors);
// Composes the window and shows it from the image.
void ShowEditorWindow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                      const ColorTable& colors);
// Writes window row 1 to height straight to the screen.
void DrawEditorRow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                   int window_row, const ColorTable& colors);
// Writes the values of the four status fields straight to the screen.
void DrawEditorStatus(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                      const ColorTable& colors);

// The text of window row r (1 to height): a blank, the line's text and
// blanks up to width + 2 characters (the soft-break byte shows as a blank).
std::string EditorRowText(const TextEditorLayout& layout, const TextEditBuffer& buffer, int r);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_TEXT_EDITOR_WINDOW_H_
