/*
 * Drives start-up logos through the compilers and back again. The monochrome tests turn text rows
 * and attribute letters into a 4000-byte screen of 25 rows of 80 cells and read single cells of it
 * with CharAt and AttrAt. The colour tests go from PBM text to a Bitmap, then to an interleaved
 * CGA page and its packed form. Failing sources must give an empty result, and many of them also a
 * message with a line number.
 */
#include "logos.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "ui/packed_image.h"

namespace clientdb {
namespace {

std::string Rows(int count, const std::string& row) {
  std::string text;
  for (int i = 0; i < count; ++i) text += row + "\n";
  return text;
}

// Rows and columns count from 1, and a cell is its character byte followed by its attribute byte.
// Row 25, column 80 is cell 24 * 80 + 79 = 1999, so its character is byte 3998 and its attribute
// byte 3999.
uint8_t CharAt(const std::string& screen, int row, int col) {
  return static_cast<uint8_t>(screen[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2)]);
}
uint8_t AttrAt(const std::string& screen, int row, int col) {
  return static_cast<uint8_t>(screen[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2 + 1)]);
}

TEST(MonoLogoTest, CompilesTextAndAttributes) {
  // The text block needs exactly 25 rows: 1 + 23 empty + 1. The attribute block may stop early; a
  // cell with a blank or no letter gets attribute 7.
  const std::string source =
      "# a comment\n"
      "legend W = 15\n"
      "legend I = 112\n"
      "text\n"
      "╔═╗ Hi\n" +
      Rows(23, "") +
      "└\n"
      "attributes\n"
      "WWW II\n";
  std::string error;
  const std::optional<std::string> screen = CompileMonoLogo(source, error);
  ASSERT_TRUE(screen) << error;
  ASSERT_EQ(screen->size(), 4000u);
  EXPECT_EQ(CharAt(*screen, 1, 1), 0xC9);  // the double corner in code page 437
  EXPECT_EQ(CharAt(*screen, 1, 2), 0xCD);
  EXPECT_EQ(CharAt(*screen, 1, 5), 'H');
  EXPECT_EQ(CharAt(*screen, 1, 7), ' ');  // filled with blanks
  EXPECT_EQ(CharAt(*screen, 25, 1), 0xC0);
  EXPECT_EQ(AttrAt(*screen, 1, 1), 15);
  EXPECT_EQ(AttrAt(*screen, 1, 4), 7);
  EXPECT_EQ(AttrAt(*screen, 1, 5), 112);
  EXPECT_EQ(AttrAt(*screen, 1, 7), 7);
  EXPECT_EQ(AttrAt(*screen, 25, 80), 7);
}

TEST(MonoLogoTest, ReportsTheLineOfAnError) {
  struct Case {
    std::string source;
    std::string error_start;
  };
  const Case cases[] = {
      {"text\n" + Rows(24, "x"), "25: the text block needs 25 rows"},
      {"legend\ntext\n" + Rows(25, ""), "1: expected \"legend X = N\""},
      {"legend W = 300\ntext\n" + Rows(25, ""), "1: the attribute"},
      {"hello\ntext\n" + Rows(25, ""), "1: expected a legend line"},
      {Rows(3, ""), "3: no \"text\" line"},
      {"text\n" + std::string(81, 'x') + "\n" + Rows(24, ""), "2: the row has 81 cells"},
      {"text\nx\ty\n" + Rows(24, ""), "2: control characters"},
      {"text\n\xE2\x82\xAC\n" + Rows(24, ""), "2: a character has no form"},  // the euro sign
      {"text\n" + Rows(25, "") + "attributes\nZ\n", "28: the letter Z"},
      {"text\n" + Rows(25, "") + "more\n", "27: expected \"attributes\""},
      {"text\n" + Rows(25, "") + "attributes\n" + Rows(26, "x"), "28: the letter x"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CompileMonoLogo(c.source, error)) << c.source;
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  }
}

TEST(MonoLogoTest, SourceOfAScreenCompilesBackToIt) {
  std::string screen(4000, '\0');
  for (size_t i = 0; i < screen.size(); i += 2) {
    screen[i] = static_cast<char>(1 + (i / 2) % 255);     // every byte but 0
    screen[i + 1] = static_cast<char>((i / 2) % 7 * 16);  // a few attributes, 7 among none
  }
  // Cell 79 is row 1, column 80, so this blank ends a row and must come back even if the source
  // text does not spell it out.
  screen[2 * 79] = ' ';  // a trailing blank of the default attribute
  screen[2 * 79 + 1] = 7;
  std::string error;
  const std::optional<std::string> source = MonoLogoSource(screen, error);
  ASSERT_TRUE(source) << error;
  const std::optional<std::string> again = CompileMonoLogo(*source, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, screen);
  EXPECT_FALSE(MonoLogoSource("short", error));
}

TEST(ColorLogoTest, PlainAndRawPbmGiveTheSamePicture) {
  // 10 x 2: a lit pixel at (0,0) and (9,1).
  const std::string plain = "P1\n# comment\n10 2\n1000000000\n0 0 0 0 0 0 0 0 0 1\n";
  // A row of 10 pixels takes two bytes, the leftmost pixel in the high bit, so 0x40 in the second
  // byte is x = 9. The bytes are appended as single characters because a NUL inside the literal
  // would end it.
  const std::string raw = std::string("P4 10\n# comment\n2\n") + '\x80' + '\x00' + '\x00' + '\x40';
  std::string error;
  const std::optional<Bitmap> a = ParsePbm(plain, error);
  ASSERT_TRUE(a) << error;
  const std::optional<Bitmap> b = ParsePbm(raw, error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->pixels[0], 1);
  EXPECT_EQ(a->pixels[19], 1);
  EXPECT_EQ(ParsePbm(FormatPbm(*a, "again"), error), a);

  EXPECT_FALSE(ParsePbm("P2\n1 1\n1\n", error));
  EXPECT_FALSE(ParsePbm("P1\n2 2\n1 0 1\n", error));
  EXPECT_FALSE(ParsePbm("P1\n2 2\n1 0 2 1\n", error));
  EXPECT_FALSE(ParsePbm("P4\n16 2\n\x01\x02\x03", error));
  EXPECT_FALSE(ParsePbm("P1\nx 2\n", error));
}

TEST(ColorLogoTest, CgaPageInterleavesTheScanLines) {
  Bitmap bitmap{640, 200, std::vector<uint8_t>(640 * 200, 0)};
  auto set = [&bitmap](int x, int y) { bitmap.pixels[static_cast<size_t>(y * 640 + x)] = 1; };
  set(0, 0);
  set(9, 1);
  set(639, 2);
  set(7, 199);
  const std::array<uint8_t, kCgaPageBytes> page = CgaPageFromBitmap(bitmap);
  EXPECT_EQ(page[0], 0x80);
  EXPECT_EQ(page[8192 + 1], 0x40);
  EXPECT_EQ(page[80 + 79], 0x01);
  EXPECT_EQ(page[8192 + 99 * 80], 0x01);
  int lit_bytes = 0;
  for (uint8_t byte : page) lit_bytes += byte != 0;
  // Four pixels in four different bytes: a higher count would mean stray bits, for instance in the
  // unused bytes behind the 8000 of a bank.
  EXPECT_EQ(lit_bytes, 4);
  EXPECT_EQ(BitmapFromCgaPage(page), bitmap);
}

TEST(ColorLogoTest, PackedLogoFillsTheCgaPage) {
  Bitmap bitmap{640, 200, std::vector<uint8_t>(640 * 200, 0)};
  for (int x = 0; x < 640; ++x) bitmap.pixels[static_cast<size_t>(100 * 640 + x)] = 1;
  std::string error;
  const std::optional<std::string> packed = CompileColorLogo(FormatPbm(bitmap, ""), error);
  ASSERT_TRUE(packed) << error;
  std::array<uint8_t, kCgaPageBytes> page{};
  EXPECT_EQ(UnpackImage(*packed, page, false), page.size());
  EXPECT_EQ(page, CgaPageFromBitmap(bitmap));
  EXPECT_EQ(ColorLogoSource(*packed, error),
            FormatPbm(bitmap, "Colour start-up logo, 640 x 200, 1 = lit"));

  const Bitmap small{8, 8, std::vector<uint8_t>(64, 0)};
  EXPECT_FALSE(CompileColorLogo(FormatPbm(small, ""), error));
  EXPECT_EQ(error, "the colour logo must be 640 x 200 pixels, not 8 x 8");
  EXPECT_FALSE(ColorLogoSource("\x01\x02", error));
}

}  // namespace
}  // namespace clientdb
