/*
 * Decides, key by key, whether a character may enter a field. AcceptsCharacter first builds the
 * value the key would make with WriteAt, then judges the character by the field's type and, for
 * numbers, file names and the separators of dates and times, the resulting value too. Values still
 * being typed must pass, so these rules check form and not completeness or limits. EditWidth gives
 * the room for the typed text, and the file name rules depend on that width.
 */
#include "screens/field_input_rules.h"

#include <algorithm>

namespace clientdb {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

int Count(std::string_view text, char ch) {
  return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

// An optional leading "-", digits with at most one ".", at most `length`
// digits before the point and `decimals` after it.
bool IsNumberInProgress(std::string_view text, int length, int decimals) {
  // No digit is required, so "-", "." and "12." pass as steps towards a number. A "-" left
  // anywhere but in front fails the digit test below, which also refuses a digit inserted before
  // the sign.
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  int integer_digits = 0;
  int decimal_digits = 0;
  bool point = false;
  for (char ch : text) {
    if (ch == '.') {
      if (point) return false;
      point = true;
    } else if (!IsDigit(ch)) {
      return false;
    } else if (point) {
      ++decimal_digits;
    } else {
      ++integer_digits;
    }
  }
  return integer_digits <= length && decimal_digits <= decimals;
}

bool AcceptsNumber(const FieldDef& def, std::string_view candidate, int p, char ch) {
  if (ch == '-' && (def.minimum >= 0 || p != 1)) return false;
  // Needed because the digit counts alone would let "12." through in a field without decimals.
  if (ch == '.' && def.decimals <= 0) return false;
  if (ch != '-' && ch != '.' && !IsDigit(ch)) return false;
  return IsNumberInProgress(candidate, def.length, std::max(def.decimals, 0));
}

bool IsFileNameCharacter(unsigned char ch) {
  static constexpr std::string_view kRefused = "\"+,/:;<=>[]\\|";
  // The unsigned code lets characters above 127 pass; as a negative char they would fail the
  // comparison.
  return ch > 32 && kRefused.find(static_cast<char>(ch)) == std::string_view::npos;
}

// A DOS name: at most one full stop, 8 characters before it, 3 after it.
bool IsDosNameInProgress(std::string_view text) {
  const size_t dot = text.find('.');
  // Without a full stop the ninth character is refused, so after "ABCDEFGH" the name can go on
  // with "." alone.
  if (dot == std::string_view::npos) return text.size() <= 8;
  return Count(text, '.') == 1 && dot <= 8 && text.size() - dot - 1 <= 3;
}

bool AcceptsFileName(int width, std::string_view candidate, char ch) {
  if (!IsFileNameCharacter(static_cast<unsigned char>(ch))) return false;
  // Width 8 takes a bare name and width 12 a name with extension (8 + 1 + 3); other widths check
  // just the character.
  if (width == 8 && ch == '.') return false;
  if (width == 12) return IsDosNameInProgress(candidate);
  return true;
}

}  // namespace

int EditWidth(const FieldDef& def, const ToggleListTable& toggle_lists) {
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed:
    case kFileName:
      return std::max(def.length, 0);
    case kNumeric:
    case kPercent:
    // Length 5 with 2 decimals and a negative minimum gives 5 + 3 + 1 = 9.
    case kZeroFilledNumber:
      return std::max(def.length, 0) + (def.decimals > 0 ? def.decimals + 1 : 0) +
             (def.minimum < 0 ? 1 : 0);
    case kToggle: {
      size_t longest = 0;
      // For a toggle, length is the number of its option list, not a width.
      for (const std::string& option : ToggleOptions(toggle_lists, def.length)) {
        longest = std::max(longest, option.size());
      }
      return static_cast<int>(longest);
    }
    case kDashedDate:
      return 8;
    case kTime:
      return 5;
    case kDateOrAge:
    case kDate:
    case kShortDateOrAge:
      return 6;
    default:
      return 0;
  }
}

std::string WriteAt(std::string_view value, int p, bool insert, char ch) {
  std::string result(value);
  const size_t at = static_cast<size_t>(std::max(p, 1) - 1);
  // A cursor beyond the end leaves no gap: "AB" with p = 9 becomes "ABx".
  if (at >= result.size()) {
    result += ch;
  } else if (insert) {
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), ch);
  } else {
    result[at] = ch;
  }
  return result;
}

bool AcceptsCharacter(const FieldDef& def, int width, std::string_view value, int p, bool insert,
                      char ch) {
  const unsigned char code = static_cast<unsigned char>(ch);
  const std::string candidate = WriteAt(value, p, insert, ch);
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed:
      return code >= 32 && code <= 126;
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return AcceptsNumber(def, candidate, p, ch);
    case kDashedDate:
      // Counting in the candidate lets a "-" be typed over an existing one when the date already
      // has two.
      return (IsDigit(ch) || ch == '-') && Count(candidate, '-') <= 2;
    case kTime:
      return (IsDigit(ch) || ch == ':') && Count(candidate, ':') <= 1;
    case kDateOrAge:
    case kDate:
    case kShortDateOrAge:
      return IsDigit(ch);
    case kFileName:
      return AcceptsFileName(width, candidate, ch);
    default:
      // Toggles end here too: they take no typed characters.
      return false;
  }
}

}  // namespace clientdb
