// Stored encoding of single field values (see record_layout.h).
#include <algorithm>
#include <array>
#include <charconv>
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

// As a stored number this would be the most negative one the format can hold, which is why
// encoding moves that value aside. The literal has a fifth byte, its closing NUL, so comparisons
// and copies pass the length kMbfBytes.
constexpr char kEmptyNumber[] = "\xFF\xFF\xFF\xFF";
// The negative number nearest to the empty marker that is still a number.
constexpr char kLowestNumber[] = "\xFE\xFF\xFF\xFF";
// The last index of kScales; more decimals than this are clamped to it.
constexpr int kMaxRoundingDecimals = 15;

// Characters [position, position + count) of value (1-based), cut by its end.
std::string_view Slice(std::string_view value, size_t position, size_t count) {
  // substr throws when its start lies beyond the end, so a part that is not there is answered here
  // as empty text.
  if (position > value.size()) return {};
  return value.substr(position - 1, count);
}

// A date or time part as a byte: not a number or negative reads 0, above 255
// is clamped.
char PartByte(std::string_view text) {
  const double number = TextToNumber(text);
  // Written as a negated test so that NaN, which compares false with everything, also gives 0.
  if (!(number > 0)) return 0;
  if (number >= 255) return static_cast<char>(255);
  return static_cast<char>(static_cast<int>(number));
}

// x rounded to decimals places, as plain text cut after those places.
std::string RoundedNumberText(double x, int decimals) {
  // The powers of ten are exact doubles up to 1e22, as pow gives them.
  static constexpr double kScales[kMaxRoundingDecimals + 1] = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const int places = std::clamp(decimals, 0, kMaxRoundingDecimals);
  const double scale = kScales[places];
  // Halves round towards the larger number: with no decimals 2.5 gives 3 and -2.5 gives -2.
  const double rounded = std::floor(x * scale + 0.5) / scale;
  // x * scale can overflow to infinity for a very large x; the unrounded x is written then.
  std::string text = NumberText(std::isfinite(rounded) ? rounded : x);
  const size_t point = text.find('.');
  if (point != std::string::npos) {
    if (places == 0) {
      text.resize(point);
    } else if (text.size() > point + 1 + static_cast<size_t>(places)) {
      text.resize(point + 1 + static_cast<size_t>(places));
    }
  }
  // Cutting at the point can leave nothing or just a sign when no digit stood before it.
  if (text.empty() || text == "-") text += '0';
  return text;
}

// Zeros after the sign until the integer part has digits digits.
void ZeroFill(std::string& text, int digits) {
  // The sign is not counted and stays in front: "-7" with three digits becomes "-007".
  const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  const size_t point = text.find('.');
  const size_t integer = (point == std::string::npos ? text.size() : point) - start;
  if (digits > 0 && integer < static_cast<size_t>(digits)) {
    text.insert(start, static_cast<size_t>(digits) - integer, '0');
  }
}

// The stored number rounded to a whole one, floor(x + 0.5), worked out on
// the MBF bits; false when it is not below 2^31 in magnitude.
bool RoundedWhole(std::string_view bytes, int64_t& whole) {
  // The last byte is the exponent, and an exponent of 0 means the number zero whatever the other
  // bytes hold.
  const int exponent = static_cast<uint8_t>(bytes[3]);
  if (exponent == 0) {
    whole = 0;
    return true;
  }
  // The top mantissa bit is not stored, because its place holds the sign; it is put back as
  // 0x800000, giving a whole number of 24 bits.
  const int64_t mantissa = 0x800000 | (static_cast<int64_t>(bytes[2] & 0x7F) << 16) |
                           (static_cast<int64_t>(static_cast<uint8_t>(bytes[1])) << 8) |
                           static_cast<uint8_t>(bytes[0]);
  const bool negative = (bytes[2] & 0x80) != 0;
  // For 1.0 the exponent is 129 and the mantissa 2^23, so shift is 23 and 2^23 / 2^23 = 1.
  const int shift = 152 - exponent;  // x = mantissa / 2^shift
  if (shift <= 0) {
    if (-shift > 7) return false;  // 2^31 and above
    whole = (negative ? -mantissa : mantissa) << -shift;
  } else if (shift > 62) {
    whole = 0;  // below a half either way
  } else {
    const int64_t half = int64_t{1} << (shift - 1);
    // The right shift of a negative number rounds down, which makes this a floor. For 2.5 shift is
    // 22: (10485760 + 2097152) >> 22 = 3; for -2.5, (2097152 - 10485760) >> 22 = -2.
    whole = (negative ? half - mantissa : mantissa + half) >> shift;  // floors
  }
  return true;
}

// Turns four stored bytes into the edit form of a number. The empty marker is tested first and
// gives empty text, which keeps an empty field apart from one holding 0.
std::string DecodeNumber(const FieldDef& def, std::string_view bytes) {
  if (bytes == std::string_view(kEmptyNumber, kMbfBytes)) return "";
  std::string text;
  int64_t whole = 0;
  if (def.decimals <= 0 && RoundedWhole(bytes, whole) && whole < 10000000 && whole > -10000000) {
    // A whole number of at most seven digits (ZIP codes, telephone parts,
    // counts): its digits, as RoundedNumberText writes them.
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, whole);
    text.assign(digits, end.ptr);
  } else {
    text = RoundedNumberText(MbfValue(bytes), def.decimals);
  }
  // For zero-filled numbers length is the count of integer digits: 501 in a field of length 5
  // becomes "00501".
  if (def.type() == kZeroFilledNumber) ZeroFill(text, def.length);
  return text;
}

// Stores an option as its place in the list, from 1, with 0 for an empty value. In the list
// "Yes,No" the value "No" gives 2. A value not in the list, or a list that is missing, gives 1.
// The field's length is the list number here. Reordering a list therefore changes what the stored
// bytes mean.
char EncodeToggle(const FieldDef& def, std::string_view value,
                  const ToggleListTable& toggle_lists) {
  if (value.empty()) return 0;
  if (def.length < 1 || def.length > kMaxToggleLists) return 1;
  std::string_view list = toggle_lists[static_cast<size_t>(def.length)];
  if (list.empty()) return 1;
  // The ordinal has to fit in one byte, so options after the 255th are not looked at.
  for (int ordinal = 1; ordinal <= 255; ++ordinal) {
    const size_t comma = list.find(',');
    // After the last comma find returns npos, and substr then takes the rest of the list as the
    // last option.
    if (list.substr(0, comma) == value) return static_cast<char>(ordinal);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return 1;
}

}  // namespace

// Unlike EncodeToggle, which falls back to 1, this tells whether the value is really listed. The
// comparison is exact, including case and blanks.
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

// Splits the list in order, so that ordinal n is element n - 1. Empty entries are kept, as
// dropping them would shift the later ordinals: "A,,B" gives three options.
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

// These sizes must agree with what EncodeFieldInto writes, because EncodeField allocates its
// result by them. A negative text length counts as 0.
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

// out must have room for FieldStoredSize(def) bytes, and no terminator is added. A type that is
// not stored leaves out untouched.
void EncodeFieldInto(const FieldDef& def, std::string_view value,
                     const ToggleListTable& toggle_lists, char* out) {
  // Writes one byte for each position and moves out along. "030550" with positions 1, 3 and 5
  // gives 3, 5 and 50; the age "07" gives 7, 0 and 0, because its later parts are missing.
  auto parts = [&](std::initializer_list<size_t> positions) {
    for (size_t position : positions) *out++ = PartByte(Slice(value, position, 2));
  };
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed: {
      const auto size = static_cast<size_t>(std::max(def.length, 0));
      const size_t kept = std::min(size, value.size());
      // Longer text is cut to the field; shorter text is filled up with NULs, which decoding uses
      // to find its end.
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
        // A number that encodes to the empty marker would read back as an empty field, so it is
        // moved to the neighbouring number.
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

namespace {

// A stored date or time byte as two digits at text[at]; above 99 shows as
// 99. Returns the position after them.
size_t PutTwoDigits(char* text, size_t at, uint8_t byte) {
  const int number = byte > 99 ? 99 : byte;
  text[at] = static_cast<char>('0' + number / 10);
  text[at + 1] = static_cast<char>('0' + number % 10);
  return at + 2;
}

}  // namespace

// value is reused to save an allocation and is cleared before the bytes are read, so bytes must
// not view value's own text. Each early return below without an assignment means an empty field.
void DecodeFieldInto(const FieldDef& def, std::string_view bytes,
                     const ToggleListTable& toggle_lists, std::string& value) {
  const size_t size = static_cast<size_t>(FieldStoredSize(def));
  // Byte i of the field; bytes past the end read as NUL.
  auto byte_at = [&](size_t i) -> uint8_t {
    return i < size && i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
  };
  value.clear();
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed: {
      const std::string_view text = bytes.substr(0, size);
      value.assign(text.substr(0, text.find('\0')));
      return;
    }
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber: {
      // When bytes ends before the field does, the missing bytes are NUL; four of them decode as
      // the number 0, not as empty.
      const char number[kMbfBytes] = {static_cast<char>(byte_at(0)), static_cast<char>(byte_at(1)),
                                      static_cast<char>(byte_at(2)), static_cast<char>(byte_at(3))};
      const std::string_view stored(number, kMbfBytes);
      int64_t whole = 0;
      if (stored != std::string_view(kEmptyNumber, kMbfBytes) && def.decimals <= 0 &&
          RoundedWhole(stored, whole) && whole < 10000000 && whole > -10000000) {
        // DecodeNumber's digits of a whole number, written in place.
        char digits[16];
        value.assign(digits, std::to_chars(digits, digits + sizeof digits, whole).ptr);
        if (def.type() == kZeroFilledNumber) ZeroFill(value, def.length);
        return;
      }
      value = DecodeNumber(def, stored);
      return;
    }
    case kToggle: {
      const size_t ordinal = byte_at(0);
      // Option ordinal of the comma-separated list, found in place.
      const int list_number = def.length;
      if (ordinal == 0 || list_number < 1 || list_number > kMaxToggleLists) return;
      const std::string_view list = toggle_lists[static_cast<size_t>(list_number)];
      size_t start = 0;
      // Skips ordinal - 1 commas: for ordinal 2 in "Yes,No" start moves to 4, the "N". A list with
      // fewer options than the ordinal leaves value empty.
      for (size_t n = 1; n < ordinal; ++n) {
        const size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) return;
        start = comma + 1;
      }
      const size_t comma = list.find(',', start);
      value.assign(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
      return;
    }
    case kDashedDate:
    case kDateOrAge:
    case kDate: {
      const uint8_t month = byte_at(0);
      const uint8_t day = byte_at(1);
      const uint8_t year = byte_at(2);
      // Three zero bytes are what an empty date encodes to.
      if (month == 0 && day == 0 && year == 0) return;
      char text[8];
      size_t length = PutTwoDigits(text, 0, month);
      if (def.type() == kDashedDate) {
        text[length++] = '-';
        length = PutTwoDigits(text, length, day);
        text[length++] = '-';
        // With day and year both 0 just the first two digits are written, so the bytes 7, 0, 0
        // read back as the age "07". A dashed date has no such short form.
        length = PutTwoDigits(text, length, year);
      } else if (day != 0 || year != 0) {  // else an age
        length = PutTwoDigits(text, length, day);
        length = PutTwoDigits(text, length, year);
      }
      value.assign(text, length);
      return;
    }
    case kTime: {
      if (byte_at(0) == 0 && byte_at(1) == 0) return;
      char text[5];
      PutTwoDigits(text, 0, byte_at(0));
      text[2] = ':';
      PutTwoDigits(text, 3, byte_at(1));
      // text has no closing NUL, so its length is passed.
      value.assign(text, sizeof text);
      return;
    }
    default:
      return;
  }
}

std::string DecodeField(const FieldDef& def, std::string_view bytes,
                        const ToggleListTable& toggle_lists) {
  std::string value;
  DecodeFieldInto(def, bytes, toggle_lists, value);
  return value;
}

}  // namespace clientdb
