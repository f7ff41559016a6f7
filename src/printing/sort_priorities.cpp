/*
 * Lets the user number sort options in a menu and turns the numbers into sort keys. The marks are
 * kept in the item texts themselves: MarkSortItem writes a number into an item, IsSortItemMarked
 * finds it, and SelectSortPriorities reads the numbers back when the choice is finished. Beside
 * the texts only a count of marks is held, and the two have to change together. MakeSortKeys then
 * gives the chosen fields their widths and positions.
 */
#include "printing/sort_priorities.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ui/help_window.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/message_file.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMenuRow = 5;
constexpr int kMenuColumn = 21;
constexpr int kMenuRows = 12;
constexpr size_t kMarkOffset = kSortMarkColumn - 1;
// Holds for one-digit numbers, which kMaxSortPriorities of 8 ensures. A two-digit number would
// make the mark 7 long, and clearing would leave its "]" behind.
constexpr size_t kMarkLength = 6;  // character 17, two blanks, "[", the number, "]"
// The digit's place: offset 29 for the mark character, then two blanks and "[" make 33. It must
// move with the layout in MarkSortItem.
constexpr size_t kNumberOffset = 33;
constexpr char kPriorityMark = '\x11';

const std::string kFooter =
    "[F1]Help [F2]Clear                [F9]Map  [\x18\x19]Select  [Space]Mark  [PgUp]Cancel";

const std::vector<std::string> kHelpLines = {
    "Select at least one option to be used for sorting the output",
    "and use the [Space] key to mark it.  Each option selected",
    "will be assigned a priority level in the sorting procedure.",
    "Press the [Enter] key or the [PgDn] key to when finished.",
};
const std::vector<std::string> kAlreadyGiven = {
    "This option has already been given a priority.",
    "",
    "NOTE: Use the [F2] key to clear all",
    "      assignments and start over.",
    "",
    "Press the [Enter] key to continue.",
};
const std::vector<std::string> kMaximumSet = {
    "The maximum number of sorting",
    "priorities have already been set.",
    "",
    "Press the [Enter] key to continue.",
};
const std::vector<std::string> kClearQuestion = {
    "Clear all priority assignments?",
    "",
    "Press the [Enter] key to clear.",
    "Press the [Esc] key to abort.",
};
const std::vector<std::string> kNoPriority = {
    "Use the space bar to set at least",
    "one sorting priority before starting.",
    "",
    "Press the [Enter] key to continue.",
};

void Box(Ui& ui, const ColorTable& colors, const std::vector<std::string>& lines) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, lines, colors);
}

}  // namespace

// The fixed length puts the mark in the same columns of every item.
std::string SortItemText(const std::string& label) {
  std::string item = label.substr(0, kSortItemLength);
  item.resize(kSortItemLength, ' ');
  return item;
}

// The item is only ever lengthened here, never cut; replace would throw if the item ended before
// the mark's offset.
void MarkSortItem(std::string& item, int priority) {
  item.resize(std::max(item.size(), static_cast<size_t>(kSortItemLength)), ' ');
  const std::string mark = std::string(1, kPriorityMark) + "  [" + std::to_string(priority) + "]";
  item.replace(kMarkOffset, mark.size(), mark);
}

// The size test comes first, so a text too short for a mark counts as unmarked.
bool IsSortItemMarked(const std::string& item) {
  return item.size() > kMarkOffset && item[kMarkOffset] == kPriorityMark;
}

// keys is written only on the way to kSortChosen; the other two results leave the caller's keys as
// they were.
int SelectSortPriorities(const SortPriorityDialog& dialog, const std::vector<int>& allowed_screens,
                         SortKeys& keys) {
  // The two lists run in parallel: options[i] is the entry behind items[i]. The pointers lead into
  // dialog.sort_options, whose entries must stay in place while the dialog runs.
  std::vector<std::string> items;
  std::vector<const OptionEntry*> options;
  for (const OptionEntry& entry : dialog.sort_options.entries) {
    if (std::find(allowed_screens.begin(), allowed_screens.end(), entry.screen) ==
        allowed_screens.end()) {
      continue;
    }
    items.push_back(SortItemText(entry.label));
    options.push_back(&entry);
  }
  if (items.empty()) return kSortNoOption;

  Ui& ui = dialog.ui;
  const ColorTable& colors = dialog.colors;
  int count = 0;
  ClearScreen(ui, colors);
  DrawTitles(ui, "Data Printing", "SORT PRIORITY SELECTION", colors);
  DrawFooter(ui, kFooter, colors);
  const int menu_options = kMenuSpaceOption | MenuFunctionKeyOption(2) | MenuFunctionKeyOption(9);
  int current = 1;
  int window_row = 1;
  // 0 for the first call and again whenever item texts have changed, otherwise 1.
  int mode = 0;
  for (;;) {
    int result = 0;
    ui.video.Locate(kMenuRow, kMenuColumn);
    Menu(ui, items, "Sort Options", dialog.keys, colors, menu_options, kMenuRows, kSortItemLength,
         mode, result, current, window_row);
    mode = 1;
    switch (result) {
      case kMenuCancelled:
        return kSortCancelled;
      case kMenuMarked: {
        std::string& item = items[static_cast<size_t>(current - 1)];
        // Tested before the limit, so a marked item gets its own message even when all 8
        // priorities are given.
        if (IsSortItemMarked(item)) {
          Box(ui, colors, kAlreadyGiven);
        } else if (count == kMaxSortPriorities) {
          Box(ui, colors, kMaximumSet);
        } else {
          // The count goes up first, so the first mark is number 1.
          MarkSortItem(item, ++count);
          mode = 0;
        }
        break;
      }
      case kMenuHelp:
        HelpWindow(ui, 1, 1, kHelpLines, kMessageHelpHeader, colors);
        break;
      // The result of [F2], as 109 below is that of [F9].
      case 102: {
        int column = 0;
        int row = 0;
        int key = 0;
        AskBox(ui, column, row, kClearQuestion, colors, key);
        // 13 is the [Enter] key; after another key the marks stay.
        if (key != 13) break;
        // Marks are removed only all at once, so the numbers in the items run from 1 to count
        // without gaps or repeats.
        count = 0;
        for (std::string& item : items) {
          if (IsSortItemMarked(item)) item.replace(kMarkOffset, kMarkLength, kMarkLength, ' ');
        }
        current = 1;
        window_row = 1;
        mode = 0;
        break;
      }
      case 109:
        if (dialog.show_map) dialog.show_map();
        break;
      case kMenuChosen:
      case kMenuPageDown: {
        // The dialog stays open until there is at least one mark, so MakeSortKeys does not get an
        // empty list here.
        if (count == 0) {
          Box(ui, colors, kNoPriority);
          break;
        }
        std::vector<std::pair<int, int>> fields(static_cast<size_t>(count));
        // Items come in menu order and the number picks the slot: if the third item was marked
        // first, it goes to fields[0].
        for (size_t i = 0; i < items.size(); ++i) {
          if (!IsSortItemMarked(items[i])) continue;
          // atoi stops at the "]" behind the digit.
          const int priority = std::atoi(items[i].c_str() + kNumberOffset);
          // Keeps the index below inside fields, which has exactly count slots.
          if (priority < 1 || priority > count) continue;
          fields[static_cast<size_t>(priority - 1)] = {options[i]->screen, options[i]->field};
        }
        keys = MakeSortKeys(fields, dialog.tables);
        return kSortChosen;
      }
      default:
        break;
    }
  }
}

}  // namespace clientdb
