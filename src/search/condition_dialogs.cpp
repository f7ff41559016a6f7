/*
 * Leads the user through pop-up menus and entry windows and turns the answers into the text and
 * kind of a search condition. A ConditionFooterScope holds the footer row during each public call
 * and puts the earlier row back on the way out. Dates go through AskDates, which repeats until
 * they are valid or the user cancels; numbers rely on the limits handed to the field editor.
 * Cancelling goes back one step, and the caller's results are written only once an answer is
 * accepted.
 */
#include "search/condition_dialogs.h"

#include <string>
#include <vector>

#include "dos/dates.h"
#include "platform/clock.h"
#include "screens/defaults_support.h"
#include "screens/field_editor.h"
#include "screens/record_layout.h"
#include "search/dialog_support.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMenuRow = 8;
constexpr int kMenuColumn = 24;
constexpr int kMenuRows = 10;
constexpr int kMenuWidth = 30;
constexpr int kAlphanumericLeft = 100 + kAlphanumeric;

// The order is fixed: PopupChoice returns the item's number from 1, and AskDateCondition uses it
// unchanged as kDateMmDdYy, kDateMmYy or kDateMmDd.
const std::vector<std::string> kFormatItems = {"Search by month, day and year",
                                               "Search by month and year only",
                                               "Search by month and day only"};
const std::vector<std::string> kFormatHelp = {
    "Month, Day and Year  - Use this option to search for a",
    "                       specific day only.",
    "",
    "Month and Year only  - Use this option to search for any",
    "                       day within a given month.",
    "",
    "Month and Day only   - Use this option to search for a",
    "                       specific day in any year."};
const std::vector<std::string> kDateModeItems = {
    "Search for today's date", "Search for a single date", "Search for a range of dates"};
const std::vector<std::string> kDateModeHelp = {
    "Select the date search mode.  If you search for a single date",
    "or a range of dates you will be asked to enter the parameters."};
const std::vector<std::string> kNumberModeItems = {"Search for a single value",
                                                   "Search for a range of values"};
const std::vector<std::string> kNumberModeHelp = {
    "Select the numeric search mode.  You will be asked",
    "to enter the number or range of numbers to search for."};
const std::vector<std::string> kDateErrorLines = {"You must enter a valid date in",
                                                  "the format previously selected."};
constexpr std::string_view kResumeLine = "Press the [Enter] key to resume.";

// Item numbers in kDateModeItems, so the two must change together; 0 stays free for a cancelled
// menu.
enum DateMode { kToday = 1, kSingleDate = 2, kDateRange = 3 };

// Row 25 replaced by the condition footer while a dialog runs.
class ConditionFooterScope {
 public:
  // saved_ takes the row while the members are initialised, before Show draws over it; drawing
  // first would make the destructor restore the condition footer itself.
  explicit ConditionFooterScope(const SearchDialogContext& context)
      : context_(context), saved_(context.defaults.edit.ui) {
    Show();
  }
  ~ConditionFooterScope() { saved_.Restore(); }
  ConditionFooterScope(const ConditionFooterScope&) = delete;
  ConditionFooterScope& operator=(const ConditionFooterScope&) = delete;

  // The menu loops call this again on each round, since the step before may have left other text
  // in the row.
  void Show() {
    DrawFooter(context_.defaults.edit.ui, ConditionFooter(), context_.defaults.edit.colors);
  }

 private:
  const SearchDialogContext& context_;
  SavedFooterRow saved_;
};

// The last two digits with a leading zero: 2027 gives "27", 4 gives "04". The second remainder
// keeps a negative number in range: -1 becomes 99.
std::string TwoDigits(int n) {
  const int v = ((n % 100) + 100) % 100;
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// 4 January 2027 gives "010427", "0127" or "0104"; a format other than the first two is taken as
// month and day.
std::string TodayDigits(const DateTime& now, int format) {
  switch (format) {
    case kDateMmDdYy:
      return TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year);
    case kDateMmYy:
      return TwoDigits(now.month) + TwoDigits(now.year);
    default:
      return TwoDigits(now.month) + TwoDigits(now.day);
  }
}

// The dates of a single date (one value) or a range (two), asked until they
// pass the date check. False when cancelled.
bool AskDates(const SearchDialogContext& context, std::string_view label, int format,
              std::vector<std::string>& dates) {
  const std::string head = std::string(label) + "  " + std::string(DateFormatText(format));
  std::vector<std::string> prefixes = {head};
  if (dates.size() == 2) prefixes = {head + "   From Date", "     To Date"};
  SingleFieldParams params;
  params.length = static_cast<int>(DateFormatText(format).size());
  params.flags = kEditDigitsOnly;  // a date of the format's digits
  for (;;) {
    const EntryRows rows = OpenEntryRows(context, prefixes, params.length);
    const bool accepted = EditEntries(context, rows, kAlphanumericLeft, params, dates);
    // The window goes before the error box appears, and the next round opens it again with the
    // same dates vector, so entries can be corrected instead of retyped.
    WinClose(context.defaults.edit.ui);
    if (!accepted) return false;
    bool valid = true;
    for (const std::string& date : dates) valid = valid && IsValidConditionDate(date, format);
    if (valid) return true;
    ShowBox(context, kDateErrorLines, kResumeLine);
  }
}

}  // namespace

bool AskDateRange(const SearchDialogContext& context, std::string_view label, std::string& from,
                  std::string& to) {
  ConditionFooterScope footer(context);
  // Edited as copies, so from and to keep their old values when the dialog is cancelled.
  std::vector<std::string> dates = {from, to};
  if (!AskDates(context, label, kDateMmDdYy, dates)) return false;
  from = dates[0];
  to = dates[1];
  return true;
}

int AskDateCondition(const SearchDialogContext& context, std::string_view label, std::string& text,
                     int& kind) {
  ConditionFooterScope footer(context);
  for (;;) {
    footer.Show();
    const int format = PopupChoice(context, kMenuRow, kMenuColumn, kMenuRows, kMenuWidth,
                                   kFormatItems, label, kFormatHelp);
    if (format == 0) return kConditionsCancelled;
    // The inner loop keeps the chosen format while the user moves between the mode menu and the
    // dates; break leaves it for the format menu.
    for (;;) {
      footer.Show();
      const int mode = PopupChoice(context, kMenuRow, kMenuColumn, kMenuRows, kMenuWidth,
                                   kDateModeItems, label, kDateModeHelp);
      if (mode == 0) break;  // back to the format menu
      // The number itself as a byte, 1 to 3, not the digit character.
      const std::string format_byte(1, static_cast<char>(format));
      if (mode == kToday) {
        kind = kConditionEqual;
        // The clock is read once, here, and the day is stored like a typed date, so the condition
        // does not move on with the calendar.
        text = format_byte + TodayDigits(context.defaults.clock.Now(), format);
        return kConditionsGiven;
      }
      std::vector<std::string> dates(mode == kDateRange ? 2 : 1);
      if (!AskDates(context, label, format, dates)) continue;  // back to the mode menu
      kind = mode == kDateRange ? kConditionRange : kConditionEqual;
      text = format_byte + (mode == kDateRange ? RangeText(dates[0], dates[1]) : dates[0]);
      return kConditionsGiven;
    }
  }
}

int AskNumberCondition(const SearchDialogContext& context, std::string_view label, int screen,
                       int field, std::string& text, int& kind) {
  ConditionFooterScope footer(context);
  const FieldDef def = context.defaults.tables.Def(screen, field);
  int width = 0;
  int display_width = 0;
  FieldWidths(def, context.defaults.tables.toggle_lists, width, display_width);
  SingleFieldParams params;
  // The searched field's own length, decimals and limits go to the editor; unlike in AskDates,
  // nothing is checked again after entry.
  params.length = def.length;
  params.decimals = def.decimals;
  params.minimum = def.minimum;
  params.maximum = def.maximum;
  for (;;) {
    footer.Show();
    const int mode = PopupChoice(context, kMenuRow, kMenuColumn, kMenuRows, kMenuWidth,
                                 kNumberModeItems, label, kNumberModeHelp);
    if (mode == 0) return kConditionsCancelled;
    const bool range = mode == 2;
    std::vector<std::string> prefixes = {std::string(label)};
    if (range) prefixes = {std::string(label) + "   From Value", "     To Value"};
    // New on each round, so values typed before a cancel or a change of mode are not carried over.
    std::vector<std::string> values(range ? 2 : 1);
    const EntryRows rows = OpenEntryRows(context, prefixes, width);
    const bool accepted = EditEntries(context, rows, 100 + def.type(), params, values);
    WinClose(context.defaults.edit.ui);
    if (!accepted) continue;  // back to the menu
    kind = range ? kConditionRange : kConditionEqual;
    text = range ? RangeText(values[0], values[1]) : values[0];
    return kConditionsGiven;
  }
}

}  // namespace clientdb
