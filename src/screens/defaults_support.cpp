/*
 * Finds a field's defaults file and widths, keeps a copy of the bottom screen row, and opens the
 * window for an entry field. The three pieces share no state.
 */
#include "screens/defaults_support.h"

#include "screens/record_layout.h"
#include "ui/window.h"

namespace clientdb {

namespace {

// Skips the rows above the last one, at two bytes for each cell.
constexpr int kFooterOffset = (kScreenRows - 1) * kScreenCols * 2;  // byte offset of row 25
constexpr int kWindowTextRow = 2;    // rows from the window's top to its text
constexpr int kEntryAfterLabel = 4;  // columns from the window's edge past the label

}  // namespace

// found can be partly filled when the result is false, so use it only after true.
bool FindFieldDefaults(const DefaultsContext& context, int screen, int field,
                       FieldDefaults& found) {
  std::string name;
  if (FindDefaultFile(screen, field, context.directory, name) != 0) return false;
  int display_width = 0;
  FieldWidths(screen, field, context.tables, found.value_width, display_width);
  if (found.value_width <= 0) return false;
  DefaultsFileName split = SplitLabelWidth(name);
  found.file_name = std::move(split.file_name);
  found.label_width = split.label_width;
  return true;
}

SavedFooterRow::SavedFooterRow(Ui& ui) : ui_(ui), cells_(kScreenCols * 2, '\0') {
  ui_.video.GetCellsAt(cells_, kFooterOffset);
}

void SavedFooterRow::Restore() { ui_.video.PutCellsAt(cells_, kFooterOffset); }

EntryPlace OpenEntryWindow(Ui& ui, const ColorTable& colors, const std::string& label, int width) {
  int column = 0;
  int row = 0;
  // The window's position is read back from column and row. With column 30, row 11 and the label
  // "City", the entry starts at row 13, column 38.
  WinOpen(ui, column, row, {label + std::string(static_cast<size_t>(width) + 2, ' ')}, colors);
  return {row + kWindowTextRow, column + static_cast<int>(label.size()) + kEntryAfterLabel};
}

}  // namespace clientdb
