/*
 * Draws a loaded screen in two ways. A full draw composes the template rows and then the field
 * values in the window image and shows the finished rows at once, so the values land on top of the
 * template. A single-field redraw writes straight to the video cells and does not touch the image.
 * Both take their text from DisplayText, place it with StartColumn and pass it through OnRow,
 * which cuts it to the row.
 */
#include "screens/screen_painter.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dos/text.h"
#include "screens/display_text.h"
#include "screens/record_layout.h"

namespace clientdb {

namespace {

constexpr int kColorSlotHeading = 1;
constexpr int kColorSlotField = 4;
constexpr int kColorSlotBackground = 5;

bool ValidScreen(int screen) { return screen >= 1 && screen <= kMaxScreens; }

// Row classes 0 to 2 select colour slots 1 to 3, so a row with a field (2) gets slot 3; the clamp
// keeps any other class within those slots.
int RowClassSlot(int row_class) { return kColorSlotHeading + std::clamp(row_class, 0, 2); }

// First column of a text of width cells placed at def's column.
int StartColumn(const FieldDef& def, int width) {
  // Without alignment 1 the column names the last cell: column 20 with width 6 starts at 15 and
  // fills 15 to 20.
  return def.alignment() == 1 ? def.column : def.column - width + 1;
}

// Calls put(cell offset, text) for the part of text at row, column that lies
// on the row.
template <typename Put>
void OnRow(int row, int column, std::string_view text, Put put) {
  if (row < 1 || row > kScreenRows) return;
  if (column < 1) {
    // Column 1 is the first cell, so a text starting at column -2 loses its first 3 characters
    // (columns -2, -1 and 0) and continues at column 1.
    const size_t cut = static_cast<size_t>(1 - column);
    if (cut >= text.size()) return;
    text.remove_prefix(cut);
    column = 1;
  }
  if (column > kScreenCols) return;
  // Cell offsets run on from row to row, so a text not cut here would spill into the start of the
  // next row.
  text = text.substr(0, static_cast<size_t>(kScreenCols - column + 1));
  put((row - 1) * kScreenCols + (column - 1), text);
}

void PutImageText(ScreenBuffer& sb, int row, int column, std::string_view text, uint8_t attr) {
  OnRow(row, column, text,
        [&](int offset, std::string_view part) { sb.SbPutText(offset, part, attr); });
}

void PutScreenText(Video& video, int row, int column, std::string_view text, uint8_t attr) {
  OnRow(row, column, text, [&](int offset, std::string_view part) {
    for (size_t i = 0; i < part.size(); ++i) {
      video.PutCell(offset + static_cast<int>(i), Cell{static_cast<uint8_t>(part[i]), attr});
    }
  });
}

void DrawTemplate(ScreenBuffer& sb, int screen, int mode, const ScreenTables& tables,
                  const ColorTable& colors) {
  const ScreenEntry& entry = tables.screen_table[screen];
  const int rows = std::clamp(entry.line_count, 0, kTemplateRows);
  std::string line(kLineRecordBytes, ' ');
  for (int row = 1; row <= rows; ++row) {
    sb.SbFetchLine(entry.first_line + row - 1, line);
    const uint8_t attr = Attr(colors, RowClassSlot(tables.row_class[screen][row]));
    if (mode != kDrawOverlay) {
      PutImageText(sb, row, 1, line, attr);
      continue;
    }
    // Positions count from 1 and 0 means a blank line; first 3 and last 10 give substr(2, 8).
    const int first = FirstNonBlank(line);
    if (first == 0) continue;
    const int last = LastNonBlank(line);
    PutImageText(sb, row, first, std::string_view(line).substr(first - 1, last - first + 1), attr);
  }
}

void DrawValues(ScreenBuffer& sb, int field_screen, const ScreenTables& tables,
                const ColorTable& colors, int current_year) {
  const int fields = std::clamp(tables.screen_table[field_screen].field_count, 0, kMaxFields);
  const uint8_t attr = Attr(colors, kColorSlotField);
  for (int field = 1; field <= fields; ++field) {
    const std::string& value = tables.field_values[field_screen][field];
    // Skipping an empty value leaves the template text under the field visible.
    if (value.empty()) continue;
    const FieldDef def = tables.Def(field_screen, field);
    const std::string text = DisplayText(def, value, tables, current_year);
    PutImageText(sb, def.row, StartColumn(def, static_cast<int>(text.size())), text, attr);
  }
}

}  // namespace

void DrawScreen(Ui& ui, int screen, int field_screen, int mode, const ScreenTables& tables,
                const ColorTable& colors, int current_year) {
  if (!ValidScreen(screen) || !ValidScreen(field_screen)) return;
  constexpr int kRowsCells = kTemplateRows * kScreenCols;
  if (mode == kDrawOverlay) {
    // The image must hold its starting rows before anything is drawn on it: the overlay takes what
    // is on the screen, a blank draw one run of blanks covering every template row.
    ui.sb.SbCapture(0, kScreenCols, kTemplateRows);
  } else {
    ui.sb.SbPutText(0, std::string(kRowsCells, ' '), Attr(colors, kColorSlotBackground));
  }
  DrawTemplate(ui.sb, screen, mode, tables, colors);
  DrawValues(ui.sb, field_screen, tables, colors, current_year);
  ui.sb.SbShow(0, kScreenCols, kTemplateRows);
}

void DrawField(Ui& ui, int screen, int field, const ScreenTables& tables, const ColorTable& colors,
               int current_year) {
  if (!ValidScreen(screen) || field < 1 || field > kMaxFields) return;
  const FieldDef def = tables.Def(screen, field);
  int input_width = 0;
  int display_width = 0;
  FieldWidths(screen, field, tables, input_width, display_width);
  // File names and short dates or ages are not stored, so they have no
  // width on lists; on the screen they take their length and 6 cells.
  if (def.type() == kFileName) display_width = std::max(def.length, 0);
  if (def.type() == kShortDateOrAge) display_width = 6;
  // The whole display width is blanked first, since a shorter new value would leave the end of the
  // old one standing; with an empty value the blanks are all that is drawn. A negative width
  // turned into size_t would ask for a huge string, hence the lower limit of 0.
  const std::string blank(static_cast<size_t>(std::max(display_width, 0)), ' ');
  PutScreenText(ui.video, def.row, StartColumn(def, display_width), blank,
                Attr(colors, kColorSlotBackground));
  const std::string& value = tables.field_values[screen][field];
  if (value.empty()) return;
  const std::string text = DisplayText(def, value, tables, current_year);
  PutScreenText(ui.video, def.row, StartColumn(def, static_cast<int>(text.size())), text,
                Attr(colors, kColorSlotField));
}

}  // namespace clientdb
