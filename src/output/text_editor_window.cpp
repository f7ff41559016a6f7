/*
 * Draws a framed text window in two ways. ComposeEditorWindow builds the full picture through
 * ui.sb, and OpenEditorWindow or ShowEditorWindow then brings that picture to the screen;
 * DrawEditorRow and DrawEditorStatus write just the changed cells through ui.video. Both ways take
 * their text from EditorRowText and their field positions from the same StatusField functions, so
 * a partial redraw lands exactly on the composed window. The partial draws write no frame or
 * labels, so the window has to be on the screen first.
 */
#include "output/text_editor_window.h"

#include <algorithm>
#include <cmath>

namespace clientdb {

namespace {

constexpr int kSlotFrame = 1;
constexpr int kSlotLabels = 2;
constexpr int kSlotText = 3;

constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

// A status field of the bottom edge: the bracket text, its label and where
// its 3-character value stands, as offsets from the left frame edge.
struct StatusField {
  int bracket;
  int inner_blanks;
  const char* label;
  int value;
};

// The bracket opens at 3, "Row:" takes 4 to 7, the value 8 to 10, and the 7 inner blanks put the
// closing bracket at 11.
StatusField RowField() { return {3, 7, "Row:", 8}; }
StatusField ColumnField() { return {14, 10, "Column:", 22}; }
StatusField FreeField() { return {30, 8, "Free:", 36}; }
// Placed from the right edge: with width 60 the bracket opens at 48, the value takes 57 to 59 and
// the bracket closes at 60, left of the frame at 63.
StatusField InsertField(int width) { return {width - 12, 11, "Insert:", width - 3}; }

// A number with a leading blank, in three characters.
std::string NumberValue(int number) {
  // The padding wipes a digit left by a longer value: 10 gives " 10" and 9 then gives " 9 ".
  // Numbers from 0 to 99 fit whole.
  std::string text = " " + std::to_string(number);
  text.resize(3, ' ');
  return text;
}

int WindowWidth(const TextEditorLayout& layout) { return layout.width + 4; }

// The picture of the window, composed at image cell 0 with rows of width + 4.
void PutPictureText(Ui& ui, const TextEditorLayout& layout, int row, int column,
                    std::string_view text, int slot, const ColorTable& colors) {
  const int picture_width = WindowWidth(layout);
  // The image is one run of cells, so text past the right edge would go on in the next row. With
  // width 60, row 2 and column 1 are cell 129, and 63 cells remain for text.
  if (column < 0 || column >= picture_width) return;
  text = text.substr(0, std::min<size_t>(text.size(), picture_width - column));
  ui.sb.SbPutText(row * picture_width + column, text, Attr(colors, slot));
}

void ComposeStatusField(Ui& ui, const TextEditorLayout& layout, const StatusField& field, int row,
                        const std::string& value, const ColorTable& colors) {
  // Label and value are written over the blanks, so the bracket has to come first.
  const std::string bracket = "[" + std::string(field.inner_blanks, ' ') + "]";
  PutPictureText(ui, layout, row, field.bracket, bracket, kSlotLabels, colors);
  PutPictureText(ui, layout, row, field.bracket + 1, field.label, kSlotLabels, colors);
  PutPictureText(ui, layout, row, field.value, value, kSlotLabels, colors);
}

// Screen writes relative to the window's top-left corner.
void PutScreenText(Ui& ui, const TextEditorLayout& layout, int row, int column,
                   std::string_view text, int slot, const ColorTable& colors) {
  // Window columns count from 0 and screen columns from 1, so left_column itself holds the frame's
  // left edge. Only the columns are clipped; the rows must fit the screen.
  const int screen_column = layout.left_column + column;
  if (screen_column < 1 || screen_column > kScreenCols) return;
  text = text.substr(0, std::min<size_t>(text.size(), kScreenCols - screen_column + 1));
  ui.video.Locate(layout.top_row + row, screen_column);
  ui.video.PutText(text, 0, Attr(colors, slot));
}

std::string InsertValue(const TextEditBuffer& buffer) {
  // Both values have three characters, so either one fully covers the other.
  return buffer.insert_mode() ? " ON" : "OFF";
}

}  // namespace

std::string EditorFooterText() {
  std::string text = "[F1]Help  [F2]Print";
  const std::string right = "[Esc]Exit";
  // The 9 characters of the exit key end at the last screen column, and the text fills the whole
  // row.
  text.resize(kScreenCols - right.size(), ' ');
  return text + right;
}

std::string EditorRowText(const TextEditorLayout& layout, const TextEditBuffer& buffer, int r) {
  const int line = buffer.first_visible() + r - 1;
  std::string text = " ";
  text += buffer.Text(line).substr(0, layout.width + 1);
  // The fixed length lets a short line overwrite a longer one drawn there before.
  text.resize(layout.width + 2, ' ');
  return text;
}

void ComposeEditorWindow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                         const ColorTable& colors) {
  const int width = layout.width;
  // Row 0 is the top edge, rows 1 and height + 2 stay blank, the text fills rows 2 to height + 1,
  // and the bottom edge is row height + 3.
  const int bottom = layout.height + 3;
  const std::string rule(width + 2, kHorizontal);
  PutPictureText(ui, layout, 0, 0, kTopLeft + rule + kTopRight, kSlotFrame, colors);
  for (int row = 1; row < bottom; ++row) {
    PutPictureText(ui, layout, row, 0, std::string(1, kVertical), kSlotFrame, colors);
    PutPictureText(ui, layout, row, 1, std::string(width + 2, ' '), kSlotText, colors);
    PutPictureText(ui, layout, row, width + 3, std::string(1, kVertical), kSlotFrame, colors);
  }
  PutPictureText(ui, layout, bottom, 0, kBottomLeft + rule + kBottomRight, kSlotFrame, colors);

  const int title_length = static_cast<int>(layout.title.size());
  // Width 60 and an 11-character title give floor(24.5 + 1) + 1 = 26 for the opening bracket. A
  // title wider than the window can give a negative result; max then keeps it off the left corner.
  const int title_column =
      std::max(1, 1 + static_cast<int>(std::floor((width - title_length) * 0.5 + 1)));
  PutPictureText(ui, layout, 0, title_column, "[" + layout.title + "]", kSlotLabels, colors);

  for (int r = 1; r <= layout.height; ++r) {
    PutPictureText(ui, layout, r + 1, 1, EditorRowText(layout, buffer, r), kSlotText, colors);
  }
  ComposeStatusField(ui, layout, RowField(), bottom, NumberValue(buffer.cursor_line()), colors);
  ComposeStatusField(ui, layout, ColumnField(), bottom, NumberValue(buffer.cursor_column()),
                     colors);
  ComposeStatusField(ui, layout, FreeField(), bottom,
                     NumberValue(buffer.max_lines() - buffer.used_lines()), colors);
  ComposeStatusField(ui, layout, InsertField(width), bottom, InsertValue(buffer), colors);
}

void OpenEditorWindow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                      const ColorTable& colors) {
  ComposeEditorWindow(ui, layout, buffer, colors);
  // The position is a 0-based cell number made from 1-based coordinates: on an 80-column screen,
  // row 5 and column 3 give 4 * 80 + 2 = 322.
  ui.sb.SbPopup((layout.top_row - 1) * kScreenCols + (layout.left_column - 1), WindowWidth(layout),
                layout.height + 4);
}

void ShowEditorWindow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                      const ColorTable& colors) {
  ComposeEditorWindow(ui, layout, buffer, colors);
  ui.sb.SbShow((layout.top_row - 1) * kScreenCols + (layout.left_column - 1), WindowWidth(layout),
               layout.height + 4);
}

void DrawEditorRow(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                   int window_row, const ColorTable& colors) {
  // The + 1 skips the blank row under the top edge. The width + 2 characters from column 1 end
  // just before the right edge, so the frame stays whole.
  PutScreenText(ui, layout, window_row + 1, 1, EditorRowText(layout, buffer, window_row), kSlotText,
                colors);
}

void DrawEditorStatus(Ui& ui, const TextEditorLayout& layout, const TextEditBuffer& buffer,
                      const ColorTable& colors) {
  const int bottom = layout.height + 3;
  const int width = layout.width;
  PutScreenText(ui, layout, bottom, RowField().value, NumberValue(buffer.cursor_line()),
                kSlotLabels, colors);
  PutScreenText(ui, layout, bottom, ColumnField().value, NumberValue(buffer.cursor_column()),
                kSlotLabels, colors);
  PutScreenText(ui, layout, bottom, FreeField().value,
                NumberValue(buffer.max_lines() - buffer.used_lines()), kSlotLabels, colors);
  PutScreenText(ui, layout, bottom, InsertField(width).value, InsertValue(buffer), kSlotLabels,
                colors);
}

}  // namespace clientdb
