/*
 * Checks a record that did not come through the field editor against the rules the editor and the
 * screens apply. CheckRecordToStore first tests each field value by its type through
 * StoredValueFault, then runs the checks made on leaving each screen. It returns the first fault
 * with its screen, field and text, or nothing when the record can be stored. The tables are only
 * read.
 */
#include "screens/stored_record_checks.h"

#include <algorithm>
#include <vector>

#include "dos/number_text.h"
#include "screens/field_accept.h"
#include "screens/leaving_checks.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

bool IsNumberType(int type) {
  return type == kNumeric || type == kPercent || type == kZeroFilledNumber;
}

// The field editor takes only printable characters; a line break, a tab or
// another control byte can reach a value only from outside.
std::optional<std::string> ControlCharacterFault(std::string_view value) {
  for (char c : value) {
    // As a signed char, a byte from 128 up could be negative and count as a control character;
    // unsigned, it passes.
    const auto code = static_cast<unsigned char>(c);
    if (code == 0) return "a NUL character cannot be stored";
    if (code == '\r' || code == '\n') return "a line break cannot be stored in a one-line field";
    if (code == '\t') return "a tab cannot be stored in a one-line field";
    if (code < 32 || code == 127) {
      return "the control character " + std::to_string(code) + " cannot be stored";
    }
  }
  return std::nullopt;
}

// A number as the editor lets it be typed: a sign only where the minimum is
// negative, at most length integer digits and decimals places.
bool HasNumberForm(const FieldDef& def, std::string_view value) {
  // Reads the first character, so the value must not be empty; StoredValueFault returns earlier
  // for empty ones.
  if (value.front() == '-') {
    if (def.minimum >= 0) return false;
    value.remove_prefix(1);
  }
  int integer = 0;
  int places = 0;
  bool point = false;
  for (char c : value) {
    // A second point, or one in a field without decimals, falls through to the refusal.
    if (c == '.' && !point && def.decimals > 0) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      (point ? places : integer)++;
    } else {
      return false;
    }
  }
  // With length 3 and 2 decimals, 123.45 and .5 pass, while 1234 and 1.234 fail. A lone sign or
  // point has no digit and fails too.
  return integer + places > 0 && integer <= std::max(def.length, 0) && places <= def.decimals;
}

bool IsDigits(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasCharactersOfType(const FieldDef& def, std::string_view value) {
  switch (def.type()) {
    case kDateOrAge:
    case kDate:
    case kShortDateOrAge:
      return IsDigits(value);
    case kDashedDate:
      // The size is tested first, so the substrings lie within the value.
      return value.size() == 8 && IsDigits(value.substr(0, 2)) && IsDigits(value.substr(3, 2)) &&
             IsDigits(value.substr(6, 2));
    case kTime:
      return value.size() == 5 && IsDigits(value.substr(0, 2)) && IsDigits(value.substr(3, 2));
    default:
      return true;
  }
}

// Prefers the text of the message file, its non-empty lines joined by single blanks. Without a
// file, a message or any text in it, the built-in wording is used, so the result is not empty.
std::string LeavingMessageText(int number, const MessageFile* messages) {
  if (messages != nullptr) {
    if (const auto lines = messages->ReadMessage(number); lines && !lines->empty()) {
      std::string text;
      for (const std::string& line : *lines) {
        if (line.empty()) continue;
        if (!text.empty()) text += ' ';
        text += line;
      }
      if (!text.empty()) return text;
    }
  }
  switch (number) {
    case kMsgNameRequired:
      return "You must enter the client's name.";
    case kMsgInvalidState:
      return "You must enter a valid two-letter state abbreviation.";
    default:
      return "The record screen refuses this record (message " + std::to_string(number) + ").";
  }
}

}  // namespace

std::string FieldTypeHint(const FieldDef& def) {
  switch (def.type()) {
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      // Limits 0 and 100 with 2 decimals give a text like: a number from 0 to 100 with at most 2
      // decimals is needed.
      return "a number from " + LimitText(def, def.minimum) + " to " + LimitText(def, def.maximum) +
             (def.decimals > 0 ? " with at most " + std::to_string(def.decimals) + " decimals"
                               : std::string()) +
             " is needed";
    case kToggle:
      return "one of the field's options is needed";
    case kDashedDate:
      return "a date MM-DD-YY is needed";
    case kTime:
      return "a time HH:MM is needed";
    case kDateOrAge:
    case kShortDateOrAge:
      return "a date MMDDYY or an age is needed";
    case kDate:
      return "a date MMDDYY is needed";
    default:
      return "the value is not accepted";
  }
}

std::optional<std::string> StoredValueFault(const FieldDef& def,
                                            const ToggleListTable& toggle_lists,
                                            std::string_view value) {
  // An empty value means no value and fits every type; whether a field may stay empty is not
  // decided here.
  if (value.empty()) return std::nullopt;
  // Comes before the switch because the text types return from it with only their length tested.
  if (auto fault = ControlCharacterFault(value)) return fault;
  const int type = def.type();
  switch (type) {
    case kAlphanumeric:
    case kConcealed:
    case kFileName:
      // A negative length sets no limit; the test also keeps it out of the comparison.
      if (def.length >= 0 && static_cast<int>(value.size()) > def.length) {
        return "at most " + std::to_string(def.length) + " characters fit in the field";
      }
      return std::nullopt;
    case kToggle:
      // For toggles, length is the number of the list, so it is no size limit.
      if (!IsToggleOption(toggle_lists, def.length, value)) return FieldTypeHint(def);
      return std::nullopt;
    default:
      break;
  }
  // The form is tested before the value, so ValidateFieldValue sees numbers with only digits, a
  // sign and a point, and dates with digits in their places.
  if (IsNumberType(type) ? !HasNumberForm(def, value) : !HasCharactersOfType(def, value)) {
    return FieldTypeHint(def);
  }
  switch (ValidateFieldValue(def, value)) {
    case AcceptVerdict::kAccept:
      return std::nullopt;
    case AcceptVerdict::kDateMessage:
      return "The date entered is not valid.";
    default:
      return FieldTypeHint(def);
  }
}

std::optional<RecordFault> CheckRecordToStore(RecordLayout layout, int first_screen,
                                              int last_screen, const ScreenTables& tables,
                                              const MessageFile* messages, bool values_checked) {
  // Both ends are brought into the table's range; if first then lies above last, neither loop runs
  // and no fault is returned.
  first_screen = std::max(first_screen, 1);
  last_screen = std::min(last_screen, kMaxScreens);
  // values_checked skips this pass only; the leaving checks below run in either case.
  for (int screen = first_screen; screen <= last_screen && !values_checked; ++screen) {
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      if (auto fault = StoredValueFault(tables.Def(screen, field), tables.toggle_lists,
                                        tables.field_values[screen][field])) {
        return RecordFault{screen, field, *fault};
      }
    }
  }
  // Runs after all values have passed, so a bad value on the second screen is reported before a
  // leaving fault on the first.
  for (int screen = first_screen; screen <= last_screen; ++screen) {
    if (const auto failure = CheckLeavingScreen(layout, first_screen, screen, tables)) {
      // The field reported is the one the screen would send the user back to.
      return RecordFault{screen, failure->resume_field,
                         LeavingMessageText(failure->message, messages)};
    }
  }
  return std::nullopt;
}

}  // namespace clientdb
