/*
 * Builds and runs the help window of a field. PlaceFieldHelp turns the field's row into a top row
 * and a line limit, which the caller passes on to ShowFieldHelp; one overload reads the lines from
 * the help file and hands them to the other. That one draws the window in the screen buffer, pops
 * it up, then loops on the keyboard until [F1] and takes it off again. Scrolling changes nothing
 * but the index of the first visible line.
 */
#include "screens/field_help.h"

#include <algorithm>

#include "platform/keys.h"
#include "screens/field_accept.h"

namespace clientdb {

namespace {

constexpr int kWindowWidth = 80;
constexpr int kTextOffset = 3;  // text starts in the window's fourth column
constexpr std::string_view kFooter = "Press the [F1] key to resume work.";

std::string FrameRow(char left, char fill, char right) {
  return left + std::string(kWindowWidth - 2, fill) + right;
}

// Cuts or pads to exactly kFieldHelpLineWidth. The padding matters when scrolling: a short line
// written over a longer one has to blank out its tail.
std::string Fit(std::string_view text) {
  std::string line(text.substr(0, std::min<size_t>(text.size(), kFieldHelpLineWidth)));
  line.resize(kFieldHelpLineWidth, ' ');
  return line;
}

std::string FooterLine(bool lines_below, bool lines_above) {
  std::string footer = Fit(kFooter);
  // The marks lie beyond the 34 characters of the footer text. The last one fills offsets 71 to
  // 73, the end of the line, so a longer mark would make the line grow.
  if (lines_below || lines_above) footer.replace(60, 6, "Scroll");
  if (lines_below) footer.replace(67, 3, "[\x19]");
  if (lines_above) footer.replace(71, 3, "[\x18]");
  return footer;
}

}  // namespace

std::string FieldTypeLine(const FieldDef& def) {
  const std::string range =
      LimitText(def, def.minimum) + " to " + LimitText(def, def.maximum) + ".";
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed:
      return "ALPHA NUMERIC FIELD:  Enter a maximum of " + std::to_string(def.length) +
             " characters.";
    case kNumeric:
    case kZeroFilledNumber:
      return "NUMERIC FIELD:  Enter a number from " + range;
    case kPercent:
      return "PERCENT FIELD:  Enter a percentage from " + range;
    case kToggle:
      return "TOGGLE FIELD:  Use the space bar to select an option.";
    case kDashedDate:
      return "DATE FIELD:  Enter a date in MM-DD-YY format.";
    case kTime:
      return "TIME FIELD:  Enter a time in HH:MM format.";
    case kDateOrAge:
    case kShortDateOrAge:
      return "DATE OR AGE FIELD:  Enter a date in MMDDYY format or an age in AA format.";
    case kDate:
      return "DATE FIELD:  Enter a date in MMDDYY format.";
    case kFileName:
      return "FILENAME FIELD: Enter a valid filename.";
    default:
      return "";
  }
}

FieldHelpPlacement PlaceFieldHelp(int field_row, int line_count) {
  FieldHelpPlacement placement;
  if (field_row <= 12) {
    // The window takes 6 rows besides its help lines. For row 12 the limit is 17 - 12 = 5 lines,
    // which fill rows 13 to 23; with 2 lines the window has 8 rows and starts at row 16.
    placement.max_lines = std::max(1, 17 - field_row);
    const int visible = std::clamp(line_count, 0, placement.max_lines);
    placement.top_row = 23 - (visible + 6) + 1;
  } else {
    // Row 13 gives 5 lines, so 11 rows from row 1, and row 12 stays free above the field.
    placement.max_lines = std::max(1, field_row - 8);
    placement.top_row = 1;
  }
  return placement;
}

void ShowFieldHelp(Ui& ui, const FieldDef& def, int top_row, int max_lines,
                   const std::vector<std::string>& lines, const ColorTable& colors) {
  const int count = static_cast<int>(lines.size());
  // A negative max_lines counts as 0, which keeps the bounds of clamp in order.
  const int visible = std::clamp(count, 0, std::max(max_lines, 0));
  const uint8_t frame = Attr(colors, 10);
  const std::string side = FrameRow('\xBA', ' ', '\xBA');
  const std::string divider = FrameRow('\xC7', '\xC4', '\xB6');
  ScreenBuffer& sb = ui.sb;

  int first = 0;  // index of the first visible line
  // Captures first by reference, so the same call gives the new lines after a scroll.
  const auto row_text = [&](int r) { return Fit(lines[first + r]); };

  sb.SbPutText(0, FrameRow('\xC9', '\xCD', '\xBB'), frame);
  sb.SbPutText(kWindowWidth, side, frame);
  sb.SbPutText(kWindowWidth + kTextOffset, Fit(FieldTypeLine(def)), Attr(colors, 9));
  sb.SbPutText(2 * kWindowWidth, divider, frame);
  for (int r = 0; r < visible; ++r) {
    sb.SbPutText((r + 3) * kWindowWidth, side, frame);
    sb.SbPutText((r + 3) * kWindowWidth + kTextOffset, row_text(r), Attr(colors, 8));
  }
  sb.SbPutText((visible + 3) * kWindowWidth, divider, frame);
  sb.SbPutText((visible + 4) * kWindowWidth, side, frame);
  sb.SbPutText((visible + 4) * kWindowWidth + kTextOffset, FooterLine(visible < count, false),
               Attr(colors, 9));
  sb.SbPutText((visible + 5) * kWindowWidth, FrameRow('\xC8', '\xCD', '\xBC'), frame);
  // The 6 extra rows are two frame rows, two dividers, the type line and the footer.
  sb.SbPopup((top_row - 1) * kScreenCols, kWindowWidth, visible + 6);

  // Scrolling rewrites the lines and the footer where the window stands.
  const auto put_on_screen = [&](int r, std::string_view text, int slot) {
    ui.video.Locate(top_row + r, kTextOffset + 1);
    ui.video.PutText(text, 0, Attr(colors, slot));
  };
  for (;;) {
    const KeyPress press = ui.keyboard.WaitKey(1, 1, 0);
    if (press.ascii != 0) continue;
    if (press.scan == keys::kF1) break;
    // first stays between 0 and count - visible. With 7 lines and 5 visible it stops at 2, so
    // row_text reads no further than lines[6].
    if (press.scan == keys::kUp && first > 0) {
      --first;
    } else if (press.scan == keys::kDown && first + visible < count) {
      ++first;
    } else {
      continue;
    }
    for (int r = 0; r < visible; ++r) put_on_screen(r + 3, row_text(r), 8);
    put_on_screen(visible + 4, FooterLine(first + visible<count, first> 0), 9);
  }
  sb.SbUnpop();
}

void ShowFieldHelp(Ui& ui, const FieldDef& def, int top_row, int max_lines, const HelpFile& help,
                   const ColorTable& colors) {
  ShowFieldHelp(ui, def, top_row, max_lines, help.ReadLines(def.help_first, def.help_last), colors);
}

}  // namespace clientdb
