// Code page 437 (the IBM PC character set) and its Unicode glyphs, with the
// UTF-8 conversions the terminal, the tests and the installation tool use.
//
// Every byte has a glyph, including the control range 1-31 (smileys, card
// suits, arrows, triangles) and 127 (a house). Byte 0 shows as a blank
// (U+0020); byte 255 is the no-break space U+00A0.
#ifndef CLIENTDB_PLATFORM_CP437_H_
#define CLIENTDB_PLATFORM_CP437_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clientdb {

// The Unicode glyph of a code page 437 byte.
char32_t Cp437ToUnicode(uint8_t byte);

// The code page 437 byte that shows the code point, if there is one. Besides
// the glyphs of the table, the C0 control code points U+0000-U+001F and U+007F
// stand for the bytes of the same value, and a few look-alike letters are
// accepted (Greek small beta for sharp s 225, micro for mu 230, the ohm sign
// for Omega 234, ...).
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// Code page 437 text as UTF-8 glyphs: byte 0 becomes a blank.
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 text as code page 437 bytes. Characters without a byte and malformed
// UTF-8 are dropped.
std::string Utf8ToCp437(std::string_view utf8);

// Appends the UTF-8 encoding of a code point (U+FFFD for one that cannot be
// encoded: a surrogate or a value above U+10FFFF).
void AppendUtf8(char32_t code_point, std::string& out);

// The first character of a UTF-8 text.
struct Utf8Char {
  enum class Status {
    kOk,          // code_point holds the character, length its bytes
    kIncomplete,  // the text ends inside a character that may still be valid
    kInvalid,     // not UTF-8: skip length (1) bytes
  };
  Status status = Status::kInvalid;
  char32_t code_point = 0;
  size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_CP437_H_
