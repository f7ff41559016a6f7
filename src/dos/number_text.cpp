/*
 * Turns numbers into plain decimal text and back. Going out, the value is narrowed to a float,
 * small whole numbers take an integer shortcut, and the rest are split into digits and an exponent
 * from which the point is placed by hand. Coming in, a run of bare digits is summed directly,
 * while other text is first filtered into a clean string for from_chars. The two directions share
 * no state.
 */
#include "dos/number_text.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <system_error>

#include "dos/text.h"

namespace clientdb {

namespace {

constexpr int kSignificantDigits = 7;

}  // namespace

std::string NumberText(double value) {
  if (std::isnan(value)) return "0";
  float single = static_cast<float>(value);
  // From here on the value is finite, which the digit code below relies on.
  if (std::isinf(single)) {
    single = std::copysign(std::numeric_limits<float>::max(), single);
  }
  // Negative zero compares equal too, so "-0" is never produced.
  if (single == 0.0f) return "0";
  // A whole number of at most seven digits is its digits (the common case:
  // ZIP codes, telephone parts, counts).
  if (std::fabs(single) < 1e7f && single == std::trunc(single)) {
    return std::to_string(static_cast<long>(single));
  }

  // Seven significant digits as d.dddddde[+-]x.
  char buffer[32];
  // The precision counts digits after the point, hence one less than the significant digits:
  // 1234.5 gives 1.234500e+03.
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(std::fabs(single)),
                    std::chars_format::scientific, kSignificantDigits - 1);
  const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  // from_chars does not accept a leading plus sign, which to_chars writes for exponents of zero
  // and above.
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // Digits before the decimal point.
  const int point = exponent + 1;
  std::string text = single < 0 ? "-" : "";
  // With digits 5 and point -1 the result is .05; with 1234568 and point 8 it is 12345680; with
  // 12345 and point 4 it is 1234.5.
  if (point <= 0) {
    text += '.';
    text.append(static_cast<size_t>(-point), '0');
    text += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    text += digits;
    text.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    text += digits.substr(0, static_cast<size_t>(point));
    text += '.';
    text += digits.substr(static_cast<size_t>(point));
  }
  return text;
}

double TextToNumber(std::string_view text) {
  // Plain digits (most values of a record) are read directly: up to 15
  // digits are an exact double, the value from_chars gives them.
  if (!text.empty() && text.size() <= 15) {
    uint64_t integer = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      integer = integer * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // A blank, sign or point stops the loop early, and the scan below then starts over from the
    // first character.
    if (i == text.size()) return static_cast<double>(integer);
  }
  bool negative = false;
  bool sign_allowed = true;
  bool point_seen = false;
  bool any_digit = false;
  bool nonzero_integer = false;
  std::string number = "0";
  for (char c : text) {
    if (IsBlank(c)) continue;
    // A sign after a digit, point or earlier sign ends the reading, so "5-3" gives 5.
    if (sign_allowed && (c == '-' || c == '+')) {
      negative = c == '-';
      sign_allowed = false;
      continue;
    }
    sign_allowed = false;
    if (c == '.' && !point_seen) {
      point_seen = true;
      number += c;
    } else if (c >= '0' && c <= '9') {
      any_digit = true;
      if (!point_seen && c != '0') nonzero_integer = true;
      number += c;
    } else {
      break;
    }
  }
  if (!any_digit) return 0.0;

  double magnitude = 0.0;
  const std::from_chars_result result =
      std::from_chars(number.data(), number.data() + number.size(), magnitude);
  // from_chars reports overflow and underflow with the same code and leaves magnitude unset. As
  // the text has no exponent, a nonzero digit before the point means too large, and none means too
  // small.
  if (result.ec == std::errc::result_out_of_range) {
    magnitude = nonzero_integer ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace clientdb
