// Pop-up windows and the common frame of every full screen: the cleared
// background, two centred title lines and the key-help footer.
#ifndef CLIENTDB_UI_WINDOW_H_
#define CLIENTDB_UI_WINDOW_H_

#include <string>
#include <string_view>
#include <vector>

#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Opens a double-framed window around lines (at most 74 characters each):
// text in colour slot 9, frame and blanks in slot 10, one blank row above and
// below the text and two blank columns on each side. A row or column of 0
// centres the window on that axis; the top-left corner used is written back.
// The window covers the screen until WinClose.
void WinOpen(Ui& ui, int& column, int& row, const std::vector<std::string>& lines,
             const ColorTable& colors);
// Puts back what the most recently opened window (still open) covered.
void WinClose(Ui& ui);

// Clears the whole screen in the background colour (slot 5).
void ClearScreen(Ui& ui, const ColorTable& colors);
// Rows 1 and 2: the two titles centred in 80 columns, in slot 1.
void DrawTitles(Ui& ui, std::string_view title1, std::string_view title2, const ColorTable& colors);
// Row 25: text padded to 80 columns, in slot 7.
void DrawFooter(Ui& ui, std::string_view text, const ColorTable& colors);

}  // namespace clientdb

#endif  // CLIENTDB_UI_WINDOW_H_
