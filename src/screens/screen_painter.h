// Drawing a loaded screen: its template lines and the values of its fields.
#ifndef CLIENTDB_SCREENS_SCREEN_PAINTER_H_
#define CLIENTDB_SCREENS_SCREEN_PAINTER_H_

#include "screens/screen_tables.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Draw modes.
inline constexpr int kDrawBlank = 0;    // whole template lines on rows blanked in slot 5
inline constexpr int kDrawOverlay = 1;  // template text over what the screen shows

// Composes rows 1-24 in the window image and shows them: the template of
// screen (each row in the colour slot of its row class: 1 heading, 2 body,
// 3 with a field), then the display text of every field of field_screen
// that has a value, in slot 4, starting at its column (alignment 1) or
// ending there. In kDrawOverlay the rows start as the screen shows them and
// each template line is written only from its first to its last non-blank
// character. Callers pass the same screen twice unless they draw one
// screen's template with another's fields. Text is cut at the row's edges.
void DrawScreen(Ui& ui, int screen, int field_screen, int mode, const ScreenTables& tables,
                const ColorTable& colors, int current_year);

// Redraws one field on the screen after the program changed its value: its
// display-width area blanked in slot 5, then its display text in slot 4,
// both starting at the column (alignment 1) or ending there.
void DrawField(Ui& ui, int screen, int field, const ScreenTables& tables, const ColorTable& colors,
               int current_year);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_SCREEN_PAINTER_H_
