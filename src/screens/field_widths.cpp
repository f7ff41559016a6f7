// Input and display widths of fields, and the display form of numbers.
#include <algorithm>
#include <cstddef>

#include "dos/text.h"
#include "screens/record_layout.h"

namespace clientdb {

namespace {

// Unlike EditWidth, this gives a percent field one more place. Length 3, 2 decimals and a negative
// minimum make 3 + 2 + 1 + 1 + 1 = 8, enough for "-100.00%".
int NumberInputWidth(const FieldDef& def) {
  const int decimals = std::max(def.decimals, 0);
  int width = std::max(def.length, 0) + decimals;
  if (def.minimum < 0) ++width;
  if (decimals > 0) ++width;  // the point
  if (def.type() == kPercent) ++width;
  return width;
}

int ThousandsSeparators(const FieldDef& def) {
  if (def.type() == kZeroFilledNumber || def.length <= 1) return 0;
  // One separator for each full group of three digits behind the first digit: length 3 gives 0, 4
  // gives 1, 7 gives 2. Zero-filled numbers have none.
  return (def.length - 1) / 3;
}

}  // namespace

// Each branch sets both widths, so callers need not initialise them. They differ for numbers, by
// the separators, and for dates shown with the month spelled out.
void FieldWidths(const FieldDef& def, const ToggleListTable& toggle_lists, int& input_width,
                 int& display_width) {
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed:
      input_width = display_width = std::max(def.length, 0);
      return;
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      input_width = NumberInputWidth(def);
      display_width = input_width + ThousandsSeparators(def);
      return;
    case kToggle: {
      size_t longest = 0;
      for (const std::string& option : ToggleOptions(toggle_lists, def.length)) {
        longest = std::max(longest, option.size());
      }
      input_width = display_width = static_cast<int>(longest);
      return;
    }
    case kDashedDate:
      input_width = display_width = 8;
      return;
    case kTime:
      input_width = display_width = 5;
      return;
    case kDateOrAge:
    case kDate:
      input_width = 6;
      display_width = 18;  // "September 30, 1999"
      return;
    default:  // FileName, ShortDateOrAge and unknown types
      input_width = display_width = 0;
      return;
  }
}

void FieldWidths(int screen, int field, const ScreenTables& tables, int& input_width,
                 int& display_width) {
  // Numbers out of range report 0 for both widths, and the test comes before Def is asked for the
  // field.
  input_width = display_width = 0;
  if (screen < 1 || screen > kMaxScreens || field < 1 || field > kMaxFields) return;
  FieldWidths(tables.Def(screen, field), tables.toggle_lists, input_width, display_width);
}

std::string FormatValue(std::string_view text, int decimals, bool percent) {
  std::string form = FormatNumber(text, /*dollar=*/false, percent, decimals);
  // Cuts from the right, so an overlong number loses its last characters; shorter forms are not
  // padded.
  if (form.size() > static_cast<size_t>(kFormatValueWidth)) form.resize(kFormatValueWidth);
  return form;
}

}  // namespace clientdb
