// Pieces shared by the search dialogs: the pop-up choice menus, the footer
// they show, and the windows that hold one or two entry fields.
#ifndef CLIENTDB_SEARCH_DIALOG_SUPPORT_H_
#define CLIENTDB_SEARCH_DIALOG_SUPPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "search/search_dialogs.h"

namespace clientdb {

inline constexpr std::string_view kHelpMenuHeader = "MENU: Use the arrow keys to select an option.";

// The footer of the condition menus: "[F1]Help ... [<arrows>]Select  [PgUp]Cancel".
std::string ConditionFooter();

// A pop-up menu with its corner at row/column, removed before it returns;
// [F1] shows help_lines under the help header and the menu goes on.
// Returns the chosen item (1 on) or 0 for [PgUp].
int PopupChoice(const SearchDialogContext& context, int row, int column, int rows, int width,
                const std::vector<std::string>& items, std::string_view header,
                const std::vector<std::string>& help_lines);

// A centred window of one or two lines, each a prefix and room for an entry
// field of width; the prefixes of the second line are as long as the
// first's, so the fields line up. Closed with WinClose.
struct EntryRows {
  int row = 0;  // the first entry field's row; the second is the row below
  int column = 0;
};
EntryRows OpenEntryRows(const SearchDialogContext& context,
                        const std::vector<std::string>& prefixes, int width);

// A message box of the lines followed by "" and the [Enter] line given.
void ShowBox(const SearchDialogContext& context, std::vector<std::string> lines,
             std::string_view enter_line);

// The entry status line: "[F1]Help ... [PgUp]Cancel".
inline constexpr std::string_view kEntryStatus =
    "[F1]Help                                                            [PgUp]Cancel";

// Edits one or two entry fields of the same kind placed at rows; returns
// true when accepted ([Enter] on the last, or [PgDn]), false on [PgUp] or
// [Shift-Tab]. [Enter], [Tab] and [Down] on the first go to the second,
// [Up] on the second back to the first.
bool EditEntries(const SearchDialogContext& context, const EntryRows& rows, int type_code,
                 const SingleFieldParams& params, std::vector<std::string>& values);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_DIALOG_SUPPORT_H_
