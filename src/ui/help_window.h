// The full-width help panel that stays until [F1] is pressed again.
#ifndef CLIENTDB_UI_HELP_WINDOW_H_
#define CLIENTDB_UI_HELP_WINDOW_H_

#include <string>
#include <string_view>
#include <vector>

#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Shows an 80-column panel of lines.size() + 6 rows with its top-left corner
// at column/row: the header (slot 9), the text lines (slot 8) and the closing
// hint (slot 9) in a frame of slot 10. Waits until [F1] is pressed, ignoring
// every other key, and puts back the screen under the panel. Lines and the
// header are cut at 76 characters; at row 1 there is room for 19 lines.
void HelpWindow(Ui& ui, int column, int row, const std::vector<std::string>& lines,
                std::string_view header, const ColorTable& colors);

}  // namespace clientdb

#endif  // CLIENTDB_UI_HELP_WINDOW_H_
