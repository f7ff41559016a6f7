/*
 * Decides whether an edited value may leave its field, and words the messages shown when it may
 * not. A value passes from the form of its type to the number limits, the calendar or the clock,
 * and the first failing check settles the verdict. The form comes first because the later checks
 * pick digits from fixed positions. With validation the verdict can ask for a message; without it
 * numbers are clamped and bad dates refused silently. The functions share no state and leave
 * storing the value to the caller.
 */
#include "screens/field_accept.h"

#include "dos/dates.h"
#include "dos/number_text.h"
#include "screens/record_layout.h"

namespace clientdb {

namespace {

constexpr std::string_view kResumeLine = "Press the [Enter] key to resume work.";

bool IsNumberType(int type) {
  return type == kNumeric || type == kPercent || type == kZeroFilledNumber;
}

// The two digits at 1-based position at.
int TwoDigits(std::string_view value, size_t at) {
  // Both characters must exist and be digits, so callers check the length first. In "030550"
  // position 3 gives 0 * 10 + 5 = 5.
  return (value[at - 1] - '0') * 10 + (value[at] - '0');
}

// The value must not be empty, since back() is undefined on an empty view; both callers return
// early for that. A lone "-" or a number ending in a point, such as "12.", counts as unfinished.
bool HasFormOfType(int type, std::string_view value) {
  switch (type) {
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return value != "-" && value.back() != '.';
    case kDashedDate:
      return value.size() == 8 && value[2] == '-' && value[5] == '-';
    case kTime:
      return value.size() == 5 && value[2] == ':';
    case kDateOrAge:
    case kShortDateOrAge:
      return value.size() == 1 || value.size() == 2 || value.size() == 6;
    case kDate:
      return value.size() == 6;
    default:
      return true;
  }
}

// True for a value that names no calendar day. Only full dates are checked:
// an age of a date-or-age field passes.
bool IsInvalidDate(int type, std::string_view value) {
  if (type == kDashedDate) {
    return !IsValidDate(TwoDigits(value, 1), TwoDigits(value, 4), TwoDigits(value, 7));
  }
  if (type == kDateOrAge || type == kDate || type == kShortDateOrAge) {
    if (value.size() != 6) return false;
    return !IsValidDate(TwoDigits(value, 1), TwoDigits(value, 3), TwoDigits(value, 5));
  }
  return false;
}

}  // namespace

AcceptVerdict ValidateFieldValue(const FieldDef& def, std::string_view value) {
  if (value.empty()) return AcceptVerdict::kAccept;
  const int type = def.type();
  if (!HasFormOfType(type, value)) return AcceptVerdict::kStay;
  if (IsNumberType(type)) {
    // Limits are singles: compare as singles, so that a limit such as 0.1
    // admits the value typed as 0.1.
    const float x = static_cast<float>(TextToNumber(value));
    const bool outside = x < static_cast<float>(def.minimum) || x > static_cast<float>(def.maximum);
    return outside ? AcceptVerdict::kRangeMessage : AcceptVerdict::kAccept;
  }
  if (IsInvalidDate(type, value)) return AcceptVerdict::kDateMessage;
  // The clock runs from 00:00 to 23:59; "24:00" is refused without a message.
  if (type == kTime && (TwoDigits(value, 1) > 23 || TwoDigits(value, 4) > 59)) {
    return AcceptVerdict::kStay;
  }
  return AcceptVerdict::kAccept;
}

AcceptResult CheckFieldValue(const FieldDef& def, std::string_view value, bool foreign,
                             bool validate) {
  AcceptResult result;
  // The text goes in before any check, so a refused value comes back unchanged and only clamping
  // replaces it.
  result.value = std::string(value);
  if (value.empty() || foreign) return result;
  if (validate) {
    result.verdict = ValidateFieldValue(def, value);
    return result;
  }
  const int type = def.type();
  if (!HasFormOfType(type, value)) {
    result.verdict = AcceptVerdict::kStay;
    return result;
  }
  if (IsNumberType(type)) {
    const float x = static_cast<float>(TextToNumber(value));
    const float minimum = static_cast<float>(def.minimum);
    const float maximum = static_cast<float>(def.maximum);
    if (x < minimum) {
      // With a minimum of 5, a typed 3 becomes the text of 5 and clamped is -1; the verdict stays
      // kAccept. The text is made from the limit as held in the definition, not from its single.
      result.value = NumberText(def.minimum);
      result.clamped = kRaisedToMinimum;
    } else if (x > maximum) {
      result.value = NumberText(def.maximum);
      result.clamped = kLoweredToMaximum;
    }
    return result;
  }
  // Without validation an invalid date is refused silently.
  if (IsInvalidDate(type, value)) {
    result.verdict = AcceptVerdict::kStay;
    return result;
  }
  if (type == kTime && (TwoDigits(value, 1) > 23 || TwoDigits(value, 4) > 59)) {
    result.verdict = AcceptVerdict::kStay;
  }
  return result;
}

std::string LimitText(const FieldDef& def, double limit) {
  const std::string text = NumberText(limit);
  // FormatValue puts in thousands separators, which a zero-filled number does not show, so they
  // are taken out again.
  if (def.type() == kZeroFilledNumber) return StripCommas(FormatValue(text, def.decimals, false));
  return FormatValue(text, def.decimals, def.type() == kPercent);
}

std::vector<std::string> RangeMessageLines(const FieldDef& def) {
  return {"The number entered is NOT within the allowable range.",
          "Please enter a number from " + LimitText(def, def.minimum) + " to " +
              LimitText(def, def.maximum) + " inclusive.",
          "", std::string(kResumeLine)};
}

std::vector<std::string> DateMessageLines() {
  return {"The date entered is not valid.", "", std::string(kResumeLine)};
}

std::vector<std::string> ReadOnlyMessageLines(std::string_view reason) {
  return {"This field cannot be edited.", "", std::string(reason), "", std::string(kResumeLine)};
}

std::string StripCommas(std::string_view text) {
  std::string result;
  for (char ch : text) {
    if (ch != ',') result += ch;
  }
  return result;
}

}  // namespace clientdb
