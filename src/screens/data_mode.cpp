/*
 * Works out which screens a search or print run covers. SelectDataMode starts from the master
 * screens, shows a menu when there are screen systems to add, and turns the chosen item into a
 * data mode and its system screens. The menu loop ends only with a choice or a cancel; help
 * returns to the menu.
 */
#include "screens/data_mode.h"

#include "screens/record_screen_setup.h"
#include "ui/menu.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMenuRow = 5;
constexpr int kMenuColumn = 18;
constexpr int kMenuRows = 12;
constexpr int kMenuMinWidth = 40;
constexpr int kFooterBlanks = 48;

void DrawModeScreen(const DataModeContext& context, std::string_view title1,
                    std::string_view title2) {
  ClearScreen(context.ui, context.colors);
  DrawTitles(context.ui, title1, title2, context.colors);
  DrawFooter(context.ui,
             "[F1]Help" + std::string(kFooterBlanks, ' ') + "[" + context.arrows_text +
                 "]Select  [PgUp]Cancel",
             context.colors);
}

}  // namespace

ScreenSet ScreenRange(int first, int last) {
  ScreenSet set;
  // Screen 0 is no screen, so a range that starts at 0 gives an empty set. 4 to 5 gives two
  // characters with the codes 4 and 5.
  for (int screen = first; screen <= last && screen > 0; ++screen) {
    set += static_cast<char>(screen);
  }
  return set;
}

ScreenSets MasterScreenSets(int db_mode) {
  ScreenSets sets;
  sets.master = db_mode == 1 ? ScreenRange(kOneScreenClient, kOneScreenClient)
                             : ScreenRange(kTwoScreenFirst, kTwoScreenSecond);
  return sets;
}

int SelectDataMode(const DataModeContext& context, std::string_view title1, std::string_view title2,
                   ScreenSets& sets) {
  // The choice is built in a local copy and reaches sets only when it is complete, which leaves
  // the caller's sets alone on a cancel.
  ScreenSets chosen = MasterScreenSets(context.db_mode);
  if (context.db_mode == 1 || context.systems.empty()) {
    sets = chosen;
    return kDataModeChosen;
  }
  std::vector<std::string> items = {"Client data"};
  for (const DataModeSystem& system : context.systems) {
    items.push_back("Client and " + system.title + " data");
  }
  DrawModeScreen(context, title1, title2);
  // Kept outside the loop so that the menu comes back from help with the same item and scroll
  // position.
  int current = 1;
  int window_row = 1;
  int mode = 0;
  for (;;) {
    int result = 0;
    context.ui.video.Locate(kMenuRow, kMenuColumn);
    Menu(context.ui, items, "Modes Available:", context.keys, context.colors, 0, kMenuRows,
         kMenuMinWidth, mode, result, current, window_row);
    if (result == kMenuHelp) {
      int column = 0;
      int row = 0;
      int key = 0;
      context.messages.ShowMessage(context.ui, context.colors, kMsgHelpDataMode, kMsgTypeHelp,
                                   column, row, key);
      mode = 1;  // the help panel put back the screen with the menu on it
      continue;
    }
    if (result == kMenuCancelled) return kDataModeCancelled;
    // Items count from 1 and the first is the client data alone. Item 3 gives data mode 2, which
    // is systems[1].
    chosen.data_mode = current - 1;
    if (chosen.data_mode > 0) {
      const DataModeSystem& system = context.systems[static_cast<size_t>(chosen.data_mode - 1)];
      chosen.system = ScreenRange(system.first_screen, system.last_screen);
    }
    sets = chosen;
    return kDataModeChosen;
  }
}

}  // namespace clientdb
