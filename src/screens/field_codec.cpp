// Stored encoding of single field values (see record_layout.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "dos/mbf.h"
#include "dos/number_text.h"
#include "screens/record_layout.h"

namespace clientdb {

namespace {

constexpr char kEmptyNumber[] = "\xFF\xFF\xFF\xFF";
// The negative number nearest to the empty marker that is still a number.
constexpr char kLowestNumber[] = "\xFE\xFF\xFF\xFF";
constexpr int kMaxRoundingDecimals = 15;

// Characters [position, position + count) of value (1-based), cut by its end.
std::string_view Slice(std::string_view value, size_t position, size_t count) {
  if (position > value.size()) return {};
  return value.substr(position - 1, count);
}

// A date or time part as a byte: not a number or negative reads 0, above 255
// is clamped.
char PartByte(std::string_view text) {
  const double number = TextToNumber(text);
  if (!(number > 0)) return 0;
  if (number >= 255) return static_cast<char>(255);
  return static_cast<char>(static_cast<int>(number));
}

// A stored date or time byte as two digits; above 99 shows as 99.
std::string TwoDigits(char byte) {
  int number = static_cast<uint8_t>(byte);
  if (number > 99) number = 99;
  return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

// x rounded to decimals places, as plain text cut after those places.
std::string RoundedNumberText(double x, int decimals) {
  // The powers of ten are exact doubles up to 1e22, as pow gives them.
  static constexpr double kScales[kMaxRoundingDecimals + 1] = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const int places = std::clamp(decimals, 0, kMaxRoundingDecimals);
  const double scale = kScales[places];
  const double rounded = std::floor(x * scale + 0.5) / scale;
  std::string text = NumberText(std::isfinite(rounded) ? rounded : x);
  const size_t point = text.find('.');
  if (point != std::string::npos) {
    if (places == 0) {
      text.resize(point);
    } else if (text.size() > point + 1 + static_cast<size_t>(places)) {
      text.resize(point + 1 + static_cast<size_t>(places));
    }
  }
  if (text.empty() || text == "-") text += '0';
  return text;
}

// Zeros after the sign until the integer part has digits digits.
void ZeroFill(std::string& text, int digits) {
  const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  const size_t point = text.find('.');
  const size_t integer = (point == std::string::npos ? text.size() : point) - start;
  if (digits > 0 && integer < static_cast<size_t>(digits)) {
    text.insert(start, static_cast<size_t>(digits) - integer, '0');
  }
}

std::string DecodeNumber(const FieldDef& def, std::string_view bytes) {
  if (bytes == std::string_view(kEmptyNumber, kMbfBytes)) return "";
  std::string text = RoundedNumberText(MbfValue(bytes), def.decimals);
  if (def.type() == kZeroFilledNumber) ZeroFill(text, def.length);
  return text;
}

char EncodeToggle(const FieldDef& def, std::string_view value,
                  const ToggleListTable& toggle_lists) {
  if (value.empty()) return 0;
  if (def.length < 1 || def.length > kMaxToggleLists) return 1;
  std::string_view list = toggle_lists[static_cast<size_t>(def.length)];
  if (list.empty()) return 1;
  for (int ordinal = 1; ordinal <= 255; ++ordinal) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == value) return static_cast<char>(ordinal);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return 1;
}

std::string DecodeToggle(const FieldDef& def, char byte, const ToggleListTable& toggle_lists) {
  const size_t ordinal = static_cast<uint8_t>(byte);
  if (ordinal == 0) return "";
  // Option ordinal of the comma-separated list, found in place.
  const int list_number = def.length;
  if (list_number < 1 || list_number > kMaxToggleLists) return "";
  const std::string_view list = toggle_lists[static_cast<size_t>(list_number)];
  if (list.empty()) return "";
  size_t start = 0;
  for (size_t n = 1; n < ordinal; ++n) {
    const size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) return "";
    start = comma + 1;
  }
  const size_t comma = list.find(',', start);
  return std::string(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
}

std::string DecodeDate(int type, std::string_view bytes) {
  const std::string month = TwoDigits(bytes[0]);
  const std::string day = TwoDigits(bytes[1]);
  const std::string year = TwoDigits(bytes[2]);
  if (month == "00" && day == "00" && year == "00") return "";
  if (type == kDashedDate) return month + "-" + day + "-" + year;
  if (day == "00" && year == "00") return month;  // an age
  return month + day + year;
}

}  // namespace

bool IsToggleOption(const ToggleListTable& toggle_lists, int list_number, std::string_view value) {
  if (list_number < 1 || list_number > kMaxToggleLists) return false;
  std::string_view list = toggle_lists[static_cast<size_t>(list_number)];
  if (list.empty()) return false;
  for (;;) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == value) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

std::vector<std::string> ToggleOptions(const ToggleListTable& toggle_lists, int list_number) {
  std::vector<std::string> options;
  if (list_number < 1 || list_number > kMaxToggleLists) return options;
  const std::string& list = toggle_lists[static_cast<size_t>(list_number)];
  if (list.empty()) return options;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    options.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return options;
}

int FieldStoredSize(const FieldDef& def) {
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed:
      return std::max(def.length, 0);
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return static_cast<int>(kMbfBytes);
    case kToggle:
      return 1;
    case kDashedDate:
    case kDateOrAge:
    case kDate:
      return 3;
    case kTime:
      return 2;
    default:  // FileName, ShortDateOrAge and unknown types are not stored
      return 0;
  }
}

int FieldStoredSize(int screen, int field, const ScreenTables& tables) {
  if (screen < 1 || screen > kMaxScreens || field < 1 || field > kMaxFields) return 0;
  return FieldStoredSize(tables.Def(screen, field));
}

void EncodeFieldInto(const FieldDef& def, std::string_view value,
                     const ToggleListTable& toggle_lists, char* out) {
  auto parts = [&](std::initializer_list<size_t> positions) {
    for (size_t position : positions) *out++ = PartByte(Slice(value, position, 2));
  };
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed: {
      const auto size = static_cast<size_t>(std::max(def.length, 0));
      const size_t kept = std::min(size, value.size());
      std::memcpy(out, value.data(), kept);
      std::memset(out + kept, '\0', size - kept);
      return;
    }
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber: {
      std::array<uint8_t, kMbfBytes> bytes{0xFF, 0xFF, 0xFF, 0xFF};  // empty
      if (!value.empty()) {
        bytes = FloatToMbf(TextToNumber(value));
        if (std::memcmp(bytes.data(), kEmptyNumber, kMbfBytes) == 0) {
          std::memcpy(bytes.data(), kLowestNumber, kMbfBytes);
        }
      }
      std::memcpy(out, bytes.data(), kMbfBytes);
      return;
    }
    case kToggle:
      *out = EncodeToggle(def, value, toggle_lists);
      return;
    case kDashedDate:
      return parts({1, 4, 7});
    case kDateOrAge:
    case kDate:
      return parts({1, 3, 5});
    case kTime:
      return parts({1, 4});
    default:
      return;
  }
}

std::string EncodeField(const FieldDef& def, std::string_view value,
                        const ToggleListTable& toggle_lists) {
  std::string bytes(static_cast<size_t>(FieldStoredSize(def)), '\0');
  EncodeFieldInto(def, value, toggle_lists, bytes.data());
  return bytes;
}

std::string DecodeField(const FieldDef& def, std::string_view bytes,
                        const ToggleListTable& toggle_lists) {
  const size_t size = static_cast<size_t>(FieldStoredSize(def));
  if (def.type() == kAlphanumeric || def.type() == kConcealed) {
    const std::string_view text = bytes.substr(0, size);
    return std::string(text.substr(0, text.find('\0')));
  }
  std::string padded(bytes.substr(0, size));
  padded.resize(size, '\0');
  switch (def.type()) {
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return DecodeNumber(def, padded);
    case kToggle:
      return DecodeToggle(def, padded[0], toggle_lists);
    case kDashedDate:
    case kDateOrAge:
    case kDate:
      return DecodeDate(def.type(), padded);
    case kTime: {
      const std::string hour = TwoDigits(padded[0]);
      const std::string minute = TwoDigits(padded[1]);
      if (hour == "00" && minute == "00") return "";
      return hour + ":" + minute;
    }
    default:
      return "";
  }
}

}  // namespace clientdb
