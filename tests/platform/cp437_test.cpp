/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions, first for
 * single characters and then for UTF-8 strings. Text going to the code page loses what has no byte
 * there as well as malformed sequences, while the characters around them stay. The UTF-8 decoder
 * and encoder beneath are tested by themselves at the end.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace clientdb {
namespace {

// Byte 0 is left out because it is shown as a blank, and a blank converts back to 32.
std::string AllBytesFrom1() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(Cp437Test, EveryByteWithAGlyphRoundTrips) {
  // The counter is an int, since a uint8_t would wrap to 0 before reaching 256 and the loop would
  // not end.
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(UnicodeToCp437(glyph), b)
        << "byte " << b << " glyph U+" << std::hex << static_cast<uint32_t>(glyph);
  }
  const std::string bytes = AllBytesFrom1();
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(bytes)), bytes);
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
    const char* utf8;
  };
  const Case cases[] = {
      {201, U'╔', "╔"}, {205, U'═', "═"}, {179, U'│', "│"}, {254, U'■', "■"},
      {24, U'↑', "↑"},  {25, U'↓', "↓"},  {16, U'►', "►"},  {17, U'◄', "◄"},
      {174, U'«', "«"}, {175, U'»', "»"}, {1, U'☺', "☺"},   {127, U'⌂', "⌂"},
      {130, U'é', "é"}, {225, U'ß', "ß"}, {65, U'A', "A"},  {255, 0x00A0, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte " << int(c.byte);
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte " << int(c.byte);
  }
}

TEST(Cp437Test, NulShowsAsBlank) {
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  // The explicit length keeps the NUL in the string; without it the text would end after the A.
  EXPECT_EQ(Cp437ToUtf8(std::string("A\0B", 3)), "A B");
}

TEST(Cp437Test, ReverseMapExtras) {
  // C0 controls stand for themselves, so line breaks survive a conversion.
  EXPECT_EQ(UnicodeToCp437(U'\n'), 10);
  // Byte 127 has two sources: this control character and the house glyph it is displayed as.
  EXPECT_EQ(UnicodeToCp437(0x7F), 127);
  EXPECT_EQ(Utf8ToCp437("a\r\nb"), "a\r\nb");
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);  // look-alike of sharp s
  EXPECT_EQ(UnicodeToCp437(U'μ'), 230);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'😀'), std::nullopt);
}

TEST(Cp437Test, Utf8ToCp437DropsWhatHasNoByteAndMalformedInput) {
  // Some literals are split behind a hex escape, because a following b or A is a hex digit and
  // would be read as part of it.
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"unmapped characters", "a€b😀c", "abc"},
      {"stray continuation and invalid bytes",
       "a\x80\xff"
       "b",
       "ab"},
      {"overlong slash",
       "a\xc0\xaf"
       "b",
       "ab"},
      {"surrogate",
       "a\xed\xa0\x80"
       "b",
       "ab"},
      {"above U+10FFFF",
       "a\xf4\x90\x80\x80"
       "b",
       "ab"},
      {"bad continuation keeps the next character",
       "\xe2"
       "A",
       "A"},
      {"cut off at the end", "ab\xe2\x95", "ab"},
      {"box drawing", "╔═╗", "\xc9\xcd\xbb"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.name;
}

TEST(Cp437Test, DecodeUtf8Status) {
  using Status = Utf8Char::Status;
  // Both bytes are a valid start of a three-byte character, so more input could still complete it.
  // Empty input counts as incomplete for the same reason.
  EXPECT_EQ(DecodeUtf8("\xe2\x95").status, Status::kIncomplete);
  EXPECT_EQ(DecodeUtf8("").status, Status::kIncomplete);
  // The lead byte calls for a continuation, but 0x41 is a plain A. A length of 1 skips just the
  // lead byte, so the A is decoded next.
  const Utf8Char bad = DecodeUtf8("\xe2\x41");
  EXPECT_EQ(bad.status, Status::kInvalid);
  EXPECT_EQ(bad.length, 1u);
  // An impossible second byte is reported at once, not as incomplete.
  EXPECT_EQ(DecodeUtf8("\xe0\x80").status, Status::kInvalid);
  const Utf8Char four = DecodeUtf8("\xf0\x9f\x98\x80!");
  EXPECT_EQ(four.status, Status::kOk);
  EXPECT_EQ(four.code_point, 0x1F600u);
  // The length covers the four bytes of the character and not the "!" behind it.
  EXPECT_EQ(four.length, 4u);
}

TEST(Cp437Test, AppendUtf8) {
  std::string out;
  AppendUtf8(0x1F600, out);
  AppendUtf8(0xD800, out);  // a surrogate cannot be encoded
  // The last three bytes are U+FFFD, the replacement character, written in place of the surrogate.
  EXPECT_EQ(out, "\xf0\x9f\x98\x80\xef\xbf\xbd");
}

}  // namespace
}  // namespace clientdb
