// The dialogs that ask for the conditions of a search: the search type menu
// (SelectSearchConditions) and, for each marked type, its condition: the key
// word, a date or a number (search/condition_dialogs.h), a saved default, an
// entry of a data file, or a value of the field's kind.
#ifndef CLIENTDB_SEARCH_SEARCH_DIALOGS_H_
#define CLIENTDB_SEARCH_SEARCH_DIALOGS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/data_mode.h"
#include "screens/defaults_list.h"
#include "screens/option_files.h"
#include "search/conditions.h"
#include "ui/message_file.h"

namespace clientdb {

// What the dialogs work with. The defaults context brings the terminal,
// keys and colours, the DOS services, the clock ("today"), the screen
// tables and the defaults directory.
struct SearchDialogContext {
  const DefaultsContext& defaults;
  const OptionTable& search_options;  // SearchOptions of the loaded systems
  const MessageFile& messages;
  std::string storage_location;    // where bracketed data files are ("C:.\")
  std::function<void()> show_map;  // [F9] on the search type menu
};

inline constexpr int kConditionsGiven = 0;
inline constexpr int kConditionsCancelled = 1;
inline constexpr int kNoSearchOption = -1;  // nothing was shown

inline constexpr int kItemWidth = 34;  // a search type menu item; its mark is the last character
inline constexpr char kItemMark = '\x11';

// The search type menu's items over the allowed screens, each with the
// index of its SearchOptions entry (-1 for the three fixed items): labels
// without their "[...]" part, padded with NUL bytes or cut to 34, each
// once; then the heading line, "File Key Word" and "File Date". Empty when
// no entry is on an allowed screen.
struct SearchTypeItems {
  std::vector<std::string> items;
  std::vector<int> entries;
};
SearchTypeItems BuildSearchTypeItems(const OptionTable& options, const ScreenSet& allowed);

// The search type dialog: the menu (mark with [Space], [F1] help, [F9] the
// map, [Enter] or [PgDn] to go on, [PgUp] to cancel), then the condition of
// each marked type, one group each. Cancelling a condition starts again
// with nothing marked. More conditions than a search holds are refused
// with a box, and the dialog starts again.
int SelectSearchConditions(const SearchDialogContext& context, const ScreenSet& allowed,
                           ConditionList& list);

// A data file's key text as a name: the text after the last comma, a blank
// and the text before it, each without blanks at its ends ("Smith, John"
// gives "John Smith"; a key text without a comma stays as it is).
std::string KeyTextAsName(std::string_view key_text);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_SEARCH_DIALOGS_H_
