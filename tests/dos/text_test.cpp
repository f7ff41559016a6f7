/*
 * Checks the helpers for fixed-size text fields, where spaces and NULs both count as blank,
 * together with the byte scrambling, the layout of numbers and the splitting of text into lines.
 * Most of the helpers change the string they are given, so the tests keep a copy or build a new
 * string where they need the old contents.
 */
#include "dos/text.h"

#include <gtest/gtest.h>

#include <string>

namespace clientdb {
namespace {

using namespace std::string_literals;

// Bytes above 0x7F must stay as they are, whatever the locale.
TEST(TextTest, UpperCaseChangesOnlyAsciiLetters) {
  std::string text = "abc xyz 09 \x84\x81 {}"s;
  UpperCase(text);
  EXPECT_EQ(text, "ABC XYZ 09 \x84\x81 {}"s);
}

// Positions count from 1, which leaves 0 to mean that the text is blank throughout. In " \0ab c\0
// " the first letter is byte 3 and the last is byte 6.
TEST(TextTest, BlankPositionsCountSpacesAndNuls) {
  struct Case {
    std::string text;
    int first;
    int last;
  };
  const Case cases[] = {
      {"", 0, 0},    {"   ", 0, 0},         {"\0\0 \0"s, 0, 0},
      {"abc", 1, 3}, {" \0ab c\0 "s, 3, 6}, {"x", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstNonBlank(c.text), c.first) << c.text;
    EXPECT_EQ(LastNonBlank(c.text), c.last) << c.text;
  }
}

TEST(TextTest, TrimsRemoveSpacesAndNulsAtTheEnds) {
  struct Case {
    std::string text;
    std::string both;
    std::string left;
    std::string right;
  };
  const Case cases[] = {
      {"\0\0\0"s, "", "", ""},
      {"", "", "", ""},
      {" \0a b\0 "s, "a b", "a b\0 "s, " \0a b"s},
      {"abc", "abc", "abc", "abc"},
      {"a\0b"s, "a\0b"s, "a\0b"s, "a\0b"s},
  };
  for (const Case& c : cases) {
    std::string both = c.text, left = c.text, right = c.text;
    TrimBoth(both);
    TrimLeft(left);
    TrimRight(right);
    EXPECT_EQ(both, c.both);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST(TextTest, FillBytesKeepsTheLength) {
  std::string text = "hello";
  FillBytes(text, '\0');
  EXPECT_EQ(text, std::string(5, '\0'));
}

TEST(TextTest, ScrambleIsAnInvolutionThatMovesEveryByte) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const uint8_t once = ScrambleByte(static_cast<uint8_t>(b));
    EXPECT_NE(once, b);
    EXPECT_EQ(ScrambleByte(once), b);
  }
}

TEST(TextTest, ScrambleTableIsStable) {
  // Stored files depend on these exact pairs.
  EXPECT_EQ(ScrambleByte(0x00), 0xA6);
  EXPECT_EQ(ScrambleByte(0x20), 0xBC);
  EXPECT_EQ(ScrambleByte(0x41), 0x6F);
  EXPECT_EQ(ScrambleByte(0xFF), 0x4C);
  // The added NUL makes sure that a zero byte inside a text is scrambled and restored like the
  // others.
  std::string text = "Client Database\r\n"s + '\0';
  const std::string original = text;
  Scramble(text);
  EXPECT_NE(text, original);
  Scramble(text);
  EXPECT_EQ(text, original);
}

// Surplus decimals are cut, not rounded: 12.75 with none gives "12" and 5.25 with one gives
// "5.2%". Absent decimals are filled with zeros, but no zero is put before the point, so an empty
// source gives ".00". The dollar sign comes before the minus, and blanks inside the source are
// dropped.
TEST(TextTest, FormatNumberForms) {
  struct Case {
    std::string source;
    bool dollar;
    bool percent;
    int decimals;
    std::string expected;
  };
  const Case cases[] = {
      {" 1234567.891", true, false, 2, "$1,234,567.89"},
      {"1234.5", false, false, 2, "1,234.50"},
      {"-1234", false, false, 0, "-1,234"},
      {"12.75", false, false, 0, "12"},
      {"12", false, false, 2, "12.00"},
      {"12.", false, false, 1, "12.0"},
      {"5.25", false, true, 1, "5.2%"},
      {"0", true, false, 0, "$0"},
      {".5", false, false, 2, ".50"},
      {"", false, false, 2, ".00"},
      {"123", false, false, 0, "123"},
      {"1234", false, false, 0, "1,234"},
      {"999999", false, false, 0, "999,999"},
      {"-1234567", true, false, 0, "$-1,234,567"},
      {"123456789012", false, false, 0, "123,456,789,012"},
      {"12345678901", false, false, 0, "12,345,678,901"},
      {"1 2 3 4", false, false, 0, "1,234"},
      {"1234.5\0\0"s, false, false, 1, "1,234.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.source, c.dollar, c.percent, c.decimals), c.expected)
        << "source '" << c.source << "' decimals " << c.decimals;
  }
}

TEST(TextTest, FormatNumberIntoATargetKeepsItsSize) {
  std::string wide(12, ' ');
  FormatNumber("1234.5", wide, true, false, 2);
  // The nine characters of the result stand at the left, and three blanks fill the target to 12.
  EXPECT_EQ(wide, "$1,234.50   ");

  std::string narrow(5, '*');
  FormatNumber("1234567", narrow, false, false, 0);
  // "1,234,567" is cut to the five characters that fit, so a narrow target shows a different
  // number without any error.
  EXPECT_EQ(narrow, "1,234");

  std::string empty;
  FormatNumber("12", empty, false, false, 0);
  EXPECT_TRUE(empty.empty());
}

TEST(TextTest, DosLinesEndAtCrLfOrLfAndTheTextAtCtrlZ) {
  EXPECT_EQ(SplitDosLines("one\r\ntwo\nthree"), (std::vector<std::string>{"one", "two", "three"}));
  // The empty line in the middle is kept, while the line end just before Ctrl-Z does not open
  // another line.
  EXPECT_EQ(SplitDosLines("a\r\n\r\nb\r\n\x1aignored\r\n"),
            (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitDosLines("").empty());
}

}  // namespace
}  // namespace clientdb
