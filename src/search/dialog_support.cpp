/*
 * Provides the on-screen steps that the search dialogs share, all drawn through the Ui and colours
 * in context.defaults.edit. PopupChoice is complete in itself: it draws a menu, waits for a choice
 * and takes the box away again. Entry fields take two steps, where OpenEntryRows draws the window
 * and returns the field positions, and EditEntries must then be given those positions with one
 * value per row. EditEntries leaves the window open, so the caller still has to close it.
 */
#include "search/dialog_support.h"

#include <algorithm>

#include "screens/field_editor.h"
#include "ui/help_window.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kWindowTextRow = 2;      // rows from a window's top to its first text line
constexpr int kEntryAfterPrefix = 4;   // columns from the window's edge past a prefix
constexpr int kValueSlot = 4;          // field values
constexpr int kMenuPopupDraw = 100;    // draw, saving the screen under the box, and take keys
constexpr int kMenuPopupRemove = 103;  // put the saved screen back

}  // namespace

std::string ConditionFooter() {
  const std::string right = "[\x18\x19]Select  [PgUp]Cancel";
  std::string text = "[F1]Help";
  // The padding makes the whole line kScreenCols wide: the right part is 24 characters, so the
  // left part fills the columns before it.
  text.resize(kScreenCols - right.size(), ' ');
  return text + right;
}

int PopupChoice(const SearchDialogContext& context, int row, int column, int rows, int width,
                const std::vector<std::string>& items, std::string_view header,
                const std::vector<std::string>& help_lines) {
  Ui& ui = context.defaults.edit.ui;
  const ColorTable& colors = context.defaults.edit.colors;
  int current = 1;
  // current and window_row live outside the loop so that the menu resumes on the same item after a
  // help window.
  int window_row = 1;
  int mode = kMenuPopupDraw;
  for (;;) {
    int result = 0;
    ui.video.Locate(row, column);
    Menu(ui, items, std::string(header), context.defaults.edit.keys, colors, 0, rows, width, mode,
         result, current, window_row);
    if (result == kMenuHelp) {
      HelpWindow(ui, 1, 1, help_lines, kHelpMenuHeader, colors);
      mode = 1;
      continue;
    }
    // The removing call gets its own result variable, because the return below still needs the one
    // set by the key.
    int ignored = 0;
    // Menu is given no position and takes the cursor's, so the corner is set again before each
    // call.
    ui.video.Locate(row, column);
    Menu(ui, items, std::string(header), context.defaults.edit.keys, colors, 0, rows, width,
         kMenuPopupRemove, ignored, current, window_row);
    return result == kMenuCancelled ? 0 : current;
  }
}

EntryRows OpenEntryRows(const SearchDialogContext& context,
                        const std::vector<std::string>& prefixes, int width) {
  size_t longest = 0;
  for (const std::string& prefix : prefixes) longest = std::max(longest, prefix.size());
  std::vector<std::string> lines;
  for (const std::string& prefix : prefixes) {
    // Shorter prefixes are padded on the left so that they end in the same column: with "From:"
    // and "To:", the second line starts with two spaces.
    std::string line(longest - prefix.size(), ' ');
    line += prefix;
    line += std::string(static_cast<size_t>(width) + 2, ' ');
    lines.push_back(line);
  }
  int column = 0;
  int row = 0;
  WinOpen(context.defaults.edit.ui, column, row, lines, context.defaults.edit.colors);
  // For a window at column 20 and a longest prefix of 5, the fields start at column 20 + 5 + 4 =
  // 29.
  return {row + kWindowTextRow, column + static_cast<int>(longest) + kEntryAfterPrefix};
}

void ShowBox(const SearchDialogContext& context, std::vector<std::string> lines,
             std::string_view enter_line) {
  lines.emplace_back();
  lines.emplace_back(enter_line);
  int column = 0;
  int row = 0;
  MessageBox(context.defaults.edit.ui, column, row, lines, context.defaults.edit.colors);
}

bool EditEntries(const SearchDialogContext& context, const EntryRows& rows, int type_code,
                 const SingleFieldParams& params, std::vector<std::string>& values) {
  FieldEditContext& edit = context.defaults.edit;
  FieldEditOptions options;
  options.status_text = std::string(kEntryStatus);
  // values needs at least one entry, as the loop below reads the first at once.
  const int last = static_cast<int>(values.size()) - 1;
  // Values asked again are shown before the editing moves to them.
  for (int i = 0; i <= last; ++i) {
    edit.ui.video.Locate(rows.row + i, rows.column);
    edit.ui.video.PutText(values[static_cast<size_t>(i)], 0, Attr(edit.colors, kValueSlot));
  }
  int at = 0;
  for (;;) {
    // Only moves that have a target are allowed: down from the first of two fields, up from the
    // second, and neither when there is one field.
    const int navigation = (at < last ? kNavigateDown : 0) | (at > 0 ? kNavigateUp : 0);
    const int code = EditSingleField(edit, rows.row + at, rows.column, type_code, params,
                                     values[static_cast<size_t>(at)], 0, 0,
                                     context.defaults.tables.toggle_lists, options, navigation);
    switch (code) {
      case kExitPgUp:
      case kExitShiftTab:
        return false;
      case kExitPgDn:
        return true;
      case kExitUp:
        at = std::max(at - 1, 0);
        break;
      case kExitDown:
        at = std::min(at + 1, last);
        break;
      // Every other exit code counts as going forward, and on the last field as accepting.
      default:
        if (at == last) return true;
        ++at;
        break;
    }
  }
}

}  // namespace clientdb
