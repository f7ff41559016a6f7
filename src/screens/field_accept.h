// The checks a field value passes before the editor lets the field go, and
// the texts of the messages they show.
#ifndef CLIENTDB_SCREENS_FIELD_ACCEPT_H_
#define CLIENTDB_SCREENS_FIELD_ACCEPT_H_

#include <string>
#include <string_view>
#include <vector>

#include "screens/field_def.h"

namespace clientdb {

// Type words a field reports after a number was clamped into its limits.
inline constexpr int kRaisedToMinimum = -1;
inline constexpr int kLoweredToMaximum = -2;

enum class AcceptVerdict {
  kAccept,        // store value and leave the field
  kStay,          // refused without a word: the key is ignored
  kRangeMessage,  // out of range: tell the user, empty the field, edit on
  kDateMessage,   // not a calendar date: tell the user, empty the field, edit on
};

struct AcceptResult {
  AcceptVerdict verdict = AcceptVerdict::kAccept;
  std::string value;  // what to store (clamped when validation is off)
  int clamped = 0;    // 0, kRaisedToMinimum or kLoweredToMaximum
};

// Runs the checks in order: an empty value or foreign text passes; then the
// form of the type (silent), the range of numbers, the calendar of dates and
// the clock of times. Without validation numbers are clamped into their
// limits and invalid dates are refused silently.
AcceptResult CheckFieldValue(const FieldDef& def, std::string_view value, bool foreign,
                             bool validate);
// The verdict of CheckFieldValue(def, value, false, true), with no copy of
// the value (a check of many stored values).
AcceptVerdict ValidateFieldValue(const FieldDef& def, std::string_view value);

// A limit of a number field in display form: decimals places, "%" for
// percent fields, no separators for zero-filled numbers.
std::string LimitText(const FieldDef& def, double limit);

std::vector<std::string> RangeMessageLines(const FieldDef& def);
std::vector<std::string> DateMessageLines();
std::vector<std::string> ReadOnlyMessageLines(std::string_view reason);

// text without its commas.
std::string StripCommas(std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_FIELD_ACCEPT_H_
