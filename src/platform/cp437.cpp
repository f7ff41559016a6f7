#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace clientdb {
namespace {

// Glyphs of the bytes 0-31 and 128-255; 32-127 are ASCII except 127.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
};

constexpr char32_t kHouse = 0x2302;  // byte 127

// Indexed by byte - 128, so the order is part of the mapping: byte 225 is entry 97. The number
// after each row is the byte of its first entry.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// Expects 0 to 255; a value outside that range would index past a table.
constexpr char32_t GlyphOf(int byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte < 127) return static_cast<char32_t>(byte);
  if (byte == 127) return kHouse;
  return kHighGlyphs[byte - 128];
}

// Other code points typed or written for the same letters.
constexpr std::array<std::pair<char32_t, uint8_t>, 7> kLookAlikes = {{
    {0x03B2, 225},  // Greek small beta for sharp s
    {0x03BC, 230},  // Greek small mu for the micro sign
    {0x2126, 234},  // ohm sign for Omega
    {0x2205, 237},  // empty set for phi
    {0x03D5, 237},  // phi symbol
    {0x2208, 238},  // element of for epsilon
    {0x2211, 228},  // n-ary summation for Sigma
}};

// The byte of every code point up to the highest glyph (U+25D9 ... U+266B
// lie near the end), 0 where there is none: one look-up per character.
constexpr char32_t kHighestGlyph = 0x266B;
using ReverseTable = std::array<uint8_t, kHighestGlyph + 1>;

constexpr ReverseTable BuildReverse() {
  ReverseTable table{};
  for (int byte = 1; byte < 256; ++byte) table[GlyphOf(byte)] = static_cast<uint8_t>(byte);
  for (const auto& [code_point, byte] : kLookAlikes) table[code_point] = byte;
  return table;
}

constexpr ReverseTable kReverse = BuildReverse();

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return GlyphOf(byte); }

std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);  // ASCII and C0 are themselves
  if (code_point > kHighestGlyph || kReverse[code_point] == 0) return std::nullopt;
  return kReverse[code_point];
}

void AppendUtf8(char32_t cp, std::string& out) {
  // Done before the length is chosen, so the replacement character takes the three-byte branch.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2502 becomes E2 94 82: the top 4 bits go into the lead byte and two groups of 6 bits
    // follow.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

Utf8Char DecodeUtf8(std::string_view text) {
  using Status = Utf8Char::Status;
  if (text.empty()) return {Status::kIncomplete, 0, 0};
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {Status::kOk, lead, 1};
  size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // C0 and C1 could only start overlong forms and F5 upward only values above U+10FFFF, so they
  // fall through to kInvalid, as do stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return {Status::kInvalid, 0, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return {Status::kIncomplete, 0, 0};
    const auto next = static_cast<uint8_t>(text[i]);
    // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: in E2
    // 41 the 41 still comes out as "A".
    if ((next & 0xC0) != 0x80) return {Status::kInvalid, 0, 1};
    cp = (cp << 6) | (next & 0x3F);
    // Reject overlong forms, surrogates and values above U+10FFFF as soon as
    // the second byte shows them, so a bad lead never waits for more bytes.
    if (i == 1) {
      // After the second byte, cp lacks 6 bits for each byte still to come, so the limits are
      // shifted to match. E0 9F gives 0x1F, below 0x800 >> 6 = 0x20; F4 90 gives 0x110, above
      // 0x10F; ED A0 gives 0x360, the first surrogate prefix.
      const char32_t low = minimum >> (6 * (length - 2));
      const char32_t high = 0x10FFFF >> (6 * (length - 2));
      if (cp < low || cp > high || (length == 3 && cp >= 0x360 && cp <= 0x37F)) {
        return {Status::kInvalid, 0, 1};
      }
    }
  }
  return {Status::kOk, cp, length};
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  // No glyph in the tables lies above U+FFFF, so three bytes for each character are enough.
  out.reserve(cp437.size() * 3);
  for (char c : cp437) AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(c)), out);
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    // A run of ASCII goes over as it is.
    const size_t ascii = static_cast<size_t>(
        std::find_if(utf8.begin(), utf8.end(),
                     [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }) -
        utf8.begin());
    out.append(utf8.substr(0, ascii));
    utf8.remove_prefix(ascii);
    if (utf8.empty()) break;
    const Utf8Char ch = DecodeUtf8(utf8);
    if (ch.status == Utf8Char::Status::kIncomplete) break;
    if (ch.status == Utf8Char::Status::kOk) {
      if (auto byte = UnicodeToCp437(ch.code_point)) out += static_cast<char>(*byte);
    }
    utf8.remove_prefix(ch.length);
  }
  return out;
}

}  // namespace clientdb
