// The help window of a field: its type line, its help lines from the open
// help file (scrolling when they do not all fit) and a footer, shown until
// [F1] is pressed again.
#ifndef CLIENTDB_SCREENS_FIELD_HELP_H_
#define CLIENTDB_SCREENS_FIELD_HELP_H_

#include <string>
#include <vector>

#include "screens/field_def.h"
#include "screens/screen_loader.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr int kFieldHelpLineWidth = 74;

// The line that says what the field takes, with its limits in display form.
std::string FieldTypeLine(const FieldDef& def);

// Where the editor puts the help window of a field in field_row: below it,
// ending on row 23, for rows up to 12; from row 1, ending two rows above
// it, for rows from 13.
struct FieldHelpPlacement {
  int top_row = 1;
  int max_lines = 1;  // most help lines visible at once
};
FieldHelpPlacement PlaceFieldHelp(int field_row, int line_count);

// Shows the window (80 columns, visible lines + 6 rows) from top_row with
// at most max_lines of lines visible, exchanged with what it covers: frames
// in colour slot 10, type line and footer in slot 9, help lines in slot 8.
// [Up] and [Down] scroll when lines are hidden, [F1] closes, every other key
// is ignored.
void ShowFieldHelp(Ui& ui, const FieldDef& def, int top_row, int max_lines,
                   const std::vector<std::string>& lines, const ColorTable& colors);
// The same for the field's records help_first to help_last of the open help file.
void ShowFieldHelp(Ui& ui, const FieldDef& def, int top_row, int max_lines, const HelpFile& help,
                   const ColorTable& colors);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_FIELD_HELP_H_
