/*
 * Runs the menu in which modules are marked, until a choice or a cancel ends it. Each pass of the
 * loop in PrintSelectedProposals builds the entries afresh from shared.module_table, runs Menu and
 * acts on its result. A changed mark goes to the module file first and into the table only after
 * that, so the next pass shows what was stored. The entries start at record 1, which makes the
 * menu's position equal to the table index.
 */
#include "batch/module_menu.h"

#include <algorithm>

#include "batch/module_table.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMenuRow = 5;
constexpr int kMenuColumn = 21;
constexpr int kMenuRows = 12;
constexpr int kMenuWidth = 34;
constexpr char kMarkCharacter = '\x11';

// The callers need neither the position nor the key, so the variables handed to ShowMessage are
// dropped on return.
void ShowNumbered(ModuleMenuContext& context, const ColorTable& colors, int number, int type) {
  int column = 0;
  int row = 0;
  int key = 0;
  context.messages.ShowMessage(context.ui, colors, number, type, column, row, key);
}

std::string Footer(const ModuleMenuContext& context) {
  std::string footer = kModuleMenuFooter;
  // The footer constant must keep its % sign: without one, find gives npos and replace throws.
  footer.replace(footer.find('%'), 1, context.arrows_text);
  return footer;
}

void DrawScreen(ModuleMenuContext& context, const ColorTable& colors) {
  ClearScreen(context.ui, colors);
  DrawTitles(context.ui, "Client Database", "MODULE SELECTION MENU", colors);
  DrawFooter(context.ui, Footer(context), colors);
}

// Skips record 0, so the table must not be empty; PrintSelectedProposals checks the size before
// the menu runs.
bool AnyMarked(const SharedState& shared) {
  return std::any_of(shared.module_table.begin() + 1, shared.module_table.end(),
                     [](const std::string& record) { return DecodeModuleRecord(record).marked(); });
}

// Inverts the mark of module index and writes its record to MODULES.FIL.
void ToggleMark(ModuleMenuContext& context, SharedState& shared, int index) {
  std::string& stored = shared.module_table[static_cast<size_t>(index)];
  ModuleRecord record = DecodeModuleRecord(stored);
  record.mark_word ^= 1;
  // The old bytes serve as the base, so those that ModuleRecord has no field for survive the
  // change.
  const std::string changed = EncodeModuleRecord(record, stored);
  if (!WriteModuleRecord(context.dos, context.base_directory, index, changed)) {
    int column = 0;
    int row = 0;
    MessageBox(context.ui, column, row,
               {std::string("The mark cannot be written to ") + kModulesFileName + ".", "",
                "Press the [Enter] key to continue."},
               shared.color_table);
    return;
  }
  // A failed write has returned before this point, so the menu goes on showing the old mark.
  stored = changed;
}

}  // namespace

std::string ModuleMenuEntry(std::string_view record) {
  std::string entry = "  " + DecodeModuleRecord(record).module_name;
  entry.resize(kMenuWidth, ' ');
  // Two blanks and the 32-character name make 34, so the mark, or a blank, at index 33 replaces
  // the name's last character.
  entry[kMenuWidth - 1] = DecodeModuleRecord(record).marked() ? kMarkCharacter : ' ';
  return entry;
}

bool PrintSelectedProposals(ModuleMenuContext& context, SharedState& shared) {
  const ColorTable& colors = shared.color_table;
  if (shared.entered_from_companion == 0) {
    ShowNumbered(context, colors, kMsgNotFromProposalSystem, kMsgTypeBox);
    return false;
  }
  if (shared.module_table.size() <= 1) {
    ShowNumbered(context, colors, kMsgNoModules, kMsgTypeBox);
    return false;
  }

  const int options = MenuFunctionKeyOption(9) | kMenuSpaceOption;
  // Both are kept outside the loop, so the highlight and the scroll position survive from one pass
  // to the next.
  int current = 1;
  int window_row = 1;
  bool redraw_screen = true;
  while (true) {
    if (redraw_screen) DrawScreen(context, colors);
    redraw_screen = false;
    std::vector<std::string> items;
    for (size_t i = 1; i < shared.module_table.size(); ++i) {
      items.push_back(ModuleMenuEntry(shared.module_table[i]));
    }
    int result = 0;
    context.ui.video.Locate(kMenuRow, kMenuColumn);
    Menu(context.ui, items, "Modules Available:", shared.key_table, colors, options, kMenuRows,
         kMenuWidth, 0, result, current, window_row);
    switch (result) {
      case kMenuCancelled:
        return false;
      case kMenuHelp:
        ShowNumbered(context, colors, kMsgHelpModuleSelection, kMsgTypeHelp);
        redraw_screen = true;
        break;
      case 109:
        // show_map may be unset; the key then only has the screen drawn again.
        if (context.show_map) context.show_map();
        redraw_screen = true;
        break;
      case kMenuMarked:
        ToggleMark(context, shared, current);
        break;
      case kMenuChosen:
        if (AnyMarked(shared)) return true;
        ShowNumbered(context, colors, kMsgNoModuleMarked, kMsgTypeBox);
        break;
      default:
        break;
    }
  }
}

}  // namespace clientdb
