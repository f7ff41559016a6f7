// SORT PRIORITY SELECTION: the user marks up to eight sort options of the
// allowed screens with [Space]; the order of marking gives the priorities.
#ifndef CLIENTDB_PRINTING_SORT_PRIORITIES_H_
#define CLIENTDB_PRINTING_SORT_PRIORITIES_H_

#include <functional>
#include <string>
#include <vector>

#include "printing/sort_keys.h"
#include "screens/option_files.h"
#include "screens/screen_tables.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr int kSortItemLength = 36;
inline constexpr int kSortMarkColumn = 30;  // 1-based: character 17 here marks an item

inline constexpr int kSortChosen = 0;
inline constexpr int kSortCancelled = 1;
inline constexpr int kSortNoOption = -1;

struct SortPriorityDialog {
  Ui& ui;
  const ColorTable& colors;
  const KeyTable& keys;
  const ScreenTables& tables;
  const OptionTable& sort_options;
  // [F9]: the location map with the caller's place.
  std::function<void()> show_map;
};

// The menu item of a sort option label: cut or padded with blanks to 36.
std::string SortItemText(const std::string& label);
// The item with the mark of priority number written over characters 30-35.
void MarkSortItem(std::string& item, int priority);
bool IsSortItemMarked(const std::string& item);

// Runs the dialog over the sort options whose screen is one of
// allowed_screens. Returns kSortChosen with keys filled, kSortCancelled
// ([PgUp]), or kSortNoOption when no option belongs to the allowed screens
// (nothing is shown).
int SelectSortPriorities(const SortPriorityDialog& dialog, const std::vector<int>& allowed_screens,
                         SortKeys& keys);

}  // namespace clientdb

#endif  // CLIENTDB_PRINTING_SORT_PRIORITIES_H_
