// The pick list of the program: a framed box with a centred header, a window
// of items with a highlight bar, and a scroll line. The caller owns the list
// and the selection state and calls again to continue after acting on a result.
#ifndef CLIENTDB_UI_MENU_H_
#define CLIENTDB_UI_MENU_H_

#include <optional>
#include <string>
#include <vector>

#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Menu results besides 101-110 (F1-F10) and 111-115 (Alt-F1 to Alt-F5).
inline constexpr int kMenuChosen = 0;     // [Enter] or [Tab]
inline constexpr int kMenuCancelled = 1;  // [PgUp]
inline constexpr int kMenuPageDown = 2;   // [PgDn]
inline constexpr int kMenuHelp = 30;      // [F1]
inline constexpr int kMenuMarked = 34;    // [Space], when enabled

// Option bits: F1-F10 are bits 0-9, Alt-F1 to Alt-F5 bits 10-14, [Space] bit 15.
constexpr int MenuFunctionKeyOption(int n) { return 1 << (n - 1); }
constexpr int MenuAltFunctionKeyOption(int n) { return 1 << (9 + n); }
inline constexpr int kMenuSpaceOption = 1 << 15;

// The result of a function key enabled in options (100 + n for Fn, 110 + n
// for Alt-Fn), or nullopt. Shared by every list that takes the menu's options.
std::optional<int> MenuFunctionKeyResult(const KeyPress& press, int options);
// The result of a key that ends a list with the item chosen ([Enter]/[Tab],
// [PgUp], [PgDn], [F1] by the key table), or nullopt.
std::optional<int> MenuChoiceResult(const KeyTable& keys, const std::string& key);

// Draws and runs the menu with its top-left corner at the cursor.
// items[0] is item 1; an item whose first byte is 0 is a heading, shown
// without that byte and never highlighted. rows is the most item rows shown;
// min_width the least inner width. mode % 100 is the kind:
//   0 draw, then take keys; 1 take keys only (the box is already shown);
//   2 draw with the current item as chosen and return (result unchanged);
//   3 put back the saved area (mode >= 100) and return, or else as 0.
// mode >= 100 saves the screen under the box (one area, in ui.menu_saved)
// for a later mode 103. current (1 to items.size()) and window_row (1 to the
// rows shown) are the highlighted item and its row in the window, in and out.
// The cursor is back at the box corner on return.
void Menu(Ui& ui, const std::vector<std::string>& items, const std::string& header,
          const KeyTable& keys, const ColorTable& colors, int options, int rows, int min_width,
          int mode, int& result, int& current, int& window_row);

}  // namespace clientdb

#endif  // CLIENTDB_UI_MENU_H_
