/*
 * Trims, capitalizes, scrambles and formats byte strings, and splits text into lines. The trimming
 * functions rest on the two that find the first and last non-blank byte. The scramble table is
 * built and checked at compile time, so scrambling at run time is one lookup per byte. No function
 * keeps state between calls.
 */
#include "dos/text.h"

#include <array>
#include <cstddef>

#include "platform/drives.h"

namespace clientdb {

namespace {

// Builds the scramble table by the rule written in text.h.
constexpr std::array<uint8_t, 256> MakeScrambleTable() {
  std::array<uint8_t, 256> order{};
  for (int i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  uint32_t x = 0x0C1D;
  for (int i = 255; i >= 1; --i) {
    // Unsigned 32-bit arithmetic wraps, which supplies the mod 2^32 of the rule.
    x = x * 1103515245u + 12345u;
    const uint32_t r = (x >> 16) & 0x7FFF;
    const int j = static_cast<int>(r % static_cast<uint32_t>(i + 1));
    const uint8_t held = order[i];
    order[i] = order[j];
    order[j] = held;
  }
  std::array<uint8_t, 256> table{};
  // The shuffled order holds each byte value once, so the 128 pairs fill the whole table, and
  // storing both directions makes it its own inverse.
  for (int k = 0; k < 128; ++k) {
    const uint8_t a = order[2 * k];
    const uint8_t b = order[2 * k + 1];
    table[a] = b;
    table[b] = a;
  }
  return table;
}

constexpr std::array<uint8_t, 256> kScrambleTable = MakeScrambleTable();

constexpr bool IsInvolutionWithoutFixedPoint(const std::array<uint8_t, 256>& table) {
  for (int b = 0; b < 256; ++b) {
    if (table[b] == b || table[table[b]] != b) return false;
  }
  return true;
}
// The build stops if the pairing is broken. A different table that is still self-inverse would
// pass, so this does not guard the stored format.
static_assert(IsInvolutionWithoutFixedPoint(kScrambleTable));

}  // namespace

void UpperCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

int FirstNonBlank(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsBlank(text[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

int LastNonBlank(std::string_view text) {
  size_t length = text.size();
  while (length > 0 && IsBlank(text[length - 1])) --length;
  return static_cast<int>(length);
}

void TrimRight(std::string& text) { text.resize(static_cast<size_t>(LastNonBlank(text))); }

void TrimLeft(std::string& text) {
  const int first = FirstNonBlank(text);
  if (first == 0) {
    text.clear();
  } else {
    // The position is 1-based: two blanks before "AB" give 3, and two bytes go.
    text.erase(0, static_cast<size_t>(first - 1));
  }
}

void TrimBoth(std::string& text) {
  TrimRight(text);
  TrimLeft(text);
}

void FillBytes(std::string& text, char byte) {
  for (char& c : text) c = byte;
}

uint8_t ScrambleByte(uint8_t byte) { return kScrambleTable[byte]; }

void Scramble(std::string& text) {
  for (char& c : text) {
    c = static_cast<char>(ScrambleByte(static_cast<uint8_t>(c)));
  }
}

// Works on characters alone, so surplus decimals are cut, not rounded: "1.999" with two decimals
// gives "1.99". "1234567.5" with a dollar sign and two decimals has seven integer digits, takes
// commas when six and three are left, and ends as "$1,234,567.50". A minus sign comes after the
// dollar sign.
std::string FormatNumber(std::string_view source, bool dollar, bool percent, int decimals) {
  if (decimals < 0) decimals = 0;

  // Integer digits: what stands before the first "." apart from blanks and "-".
  int integer_digits = 0;
  bool has_point = false;
  for (char c : source) {
    if (c == '.') {
      has_point = true;
      break;
    }
    if (!IsBlank(c) && c != '-') ++integer_digits;
  }

  std::string out;
  if (dollar) out += '$';
  for (char c : source) {
    if (IsBlank(c)) continue;
    if (c == '.') {
      if (decimals == 0) break;
      out += c;
      continue;
    }
    out += c;
    if (c == '-') continue;
    if (integer_digits > 0) {
      --integer_digits;
      // A comma before every group of three digits still to come.
      if (integer_digits > 0 && integer_digits % 3 == 0) out += ',';
    } else {
      --decimals;
      if (decimals == 0) break;
    }
  }
  // Reached with decimals left over when the source has too few; a source without a point gets one
  // first, so "5" becomes "5.00".
  if (decimals > 0) {
    if (!has_point) out += '.';
    out.append(static_cast<size_t>(decimals), '0');
  }
  if (percent) out += '%';
  return out;
}

void FormatNumber(std::string_view source, std::string& target, bool dollar, bool percent,
                  int decimals) {
  const std::string form = FormatNumber(source, dollar, percent, decimals);
  // When the form is shorter than target, the bytes after it keep their old contents.
  const size_t count = form.size() < target.size() ? form.size() : target.size();
  target.replace(0, count, form, 0, count);
}

std::vector<std::string> SplitDosLines(std::string_view text) {
  if (const size_t eof = text.find('\x1a'); eof != std::string_view::npos)
    text = text.substr(0, eof);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // Without a further LF, end is the text size and this ends the loop. Text that ends in LF also
    // stops here, so it adds no empty last line.
    start = end + 1;
  }
  return lines;
}

}  // namespace clientdb
