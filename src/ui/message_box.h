// Framed boxes that wait for an answer, and the "One Moment Please" window.
#ifndef CLIENTDB_UI_MESSAGE_BOX_H_
#define CLIENTDB_UI_MESSAGE_BOX_H_

#include <string>
#include <vector>

#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Shows lines in a window (a column or row of 0 centres it; the corner used
// is written back), waits until [Enter] is pressed, ignoring every other key,
// and closes the window.
void MessageBox(Ui& ui, int& column, int& row, const std::vector<std::string>& lines,
                const ColorTable& colors);
// The same box waiting for [Enter] or [Esc]; key is 13 or 27.
void AskBox(Ui& ui, int& column, int& row, const std::vector<std::string>& lines,
            const ColorTable& colors, int& key);
// Opens a centred "One Moment Please" window and leaves it open; the caller
// closes it with WinClose when its work is done.
void OneMomentPlease(Ui& ui, const ColorTable& colors);

}  // namespace clientdb

#endif  // CLIENTDB_UI_MESSAGE_BOX_H_
