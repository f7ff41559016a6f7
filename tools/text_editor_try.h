// Tries the text editor on the real terminal with the lines of a text file,
// and writes the edited lines back when the user asks for it.
//
// The file is UTF-8 text. Its characters become code page 437 bytes (those
// without one are dropped); a line ending in a no-break space (U+00A0, the
// glyph of byte 255) is a soft line whose paragraph goes on in the next.
// Lines longer than the editor's width are split into soft lines at a blank.
#ifndef CLIENTDB_TOOLS_TEXT_EDITOR_TRY_H_
#define CLIENTDB_TOOLS_TEXT_EDITOR_TRY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/text_editor.h"

namespace clientdb {

// The editor's lines of a UTF-8 text. nullopt, with error set, when they
// need more than max_lines lines (nothing of the file is ever cut off).
std::optional<std::vector<std::string>> EditorLinesFromText(std::string_view utf8, int width,
                                                            int max_lines, std::string& error);

// The UTF-8 text of the lines in use, each ending in LF.
std::string TextFromEditorLines(const std::vector<std::string>& lines, int used_lines);

// notes-try FILE [--letter]: edits FILE in the notes window (30 lines), or
// with --letter in the letter window (67 lines). Printing goes to LPT1.PRN,
// LPT2.PRN or OUTPUT.FIL beside FILE.
bool TryTextEditorOnTerminal(const std::vector<std::string>& arguments, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_TEXT_EDITOR_TRY_H_
