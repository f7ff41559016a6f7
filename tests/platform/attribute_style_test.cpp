/*
 * Checks how a PC text attribute byte becomes a terminal style, and how the colour tier that
 * steers this is chosen from what the terminal offers. The same byte is tried under several tiers,
 * because fewer colours turn brightness into bold or drop it, and monochrome uses reverse,
 * underline and invisible instead of colours.
 */
#include "platform/attribute_style.h"

#include <gtest/gtest.h>

namespace clientdb {
namespace {

// Flags not set here keep their defaults, so comparing whole styles also catches an unexpected
// reverse or underline.
AttributeStyle Colors(int fg, int bg, bool bold = false) {
  AttributeStyle s;
  s.foreground = fg;
  s.background = bg;
  s.bold = bold;
  return s;
}

AttributeStyle Mono(bool bold, bool reverse, bool underline, bool invisible) {
  AttributeStyle s;
  s.bold = bold;
  s.reverse = reverse;
  s.underline = underline;
  s.invisible = invisible;
  return s;
}

TEST(AttributeStyleTest, ColourAttributes) {
  // In 0x1F the low four bits give foreground 15 and the next three background 1, PC blue, which
  // is ANSI 4. With eight colours, 15 becomes 7 plus bold. In 0x9E the top bit brightens
  // background 4 to 12, but only in the bright blink tier.
  struct Case {
    uint8_t attr;
    ColorTier tier;
    AttributeStyle style;
  };
  // ANSI numbers: 1 red, 3 yellow (PC brown), 4 blue, 6 cyan, 7 white.
  const Case cases[] = {
      {0x07, ColorTier::kSixteen, Colors(7, 0)},
      {0x1F, ColorTier::kSixteen, Colors(15, 4)},
      {0x1F, ColorTier::kEight, Colors(7, 4, true)},
      {0x06, ColorTier::kSixteen, Colors(3, 0)},
      {0x43, ColorTier::kSixteen, Colors(6, 1)},
      {0x9E, ColorTier::kSixteenBrightBlink, Colors(11, 12)},
      {0x9E, ColorTier::kSixteen, Colors(11, 4)},
      {0x9E, ColorTier::kEight, Colors(3, 4, true)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyleForAttribute(c.attr, c.tier), c.style) << "attr " << std::hex << int(c.attr);
  }
}

TEST(AttributeStyleTest, MonochromeAttributes) {
  // Foreground 1 means underline and bit 3 bold. The top bit has no effect: 0xF0 looks like 0x70,
  // and 0x88 is as invisible as 0x00.
  struct Case {
    uint8_t attr;
    AttributeStyle style;
  };
  const Case cases[] = {
      {0x07, Mono(false, false, false, false)}, {0x0F, Mono(true, false, false, false)},
      {0x70, Mono(false, true, false, false)},  {0x01, Mono(false, false, true, false)},
      {0x09, Mono(true, false, true, false)},   {0x00, Mono(false, false, false, true)},
      {0x88, Mono(false, false, false, true)},  {0xF0, Mono(false, true, false, false)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyleForAttribute(c.attr, ColorTier::kMono), c.style)
        << "attr " << std::hex << int(c.attr);
  }
}

TEST(AttributeStyleTest, TierFollowsTheTerminal) {
  // Sixteen foregrounds on sixteen backgrounds need 256 colour pairs besides the reserved one; on
  // eight backgrounds they need just 128.
  EXPECT_EQ(ChooseColorTier(false, true, 256, 65536), ColorTier::kSixteenBrightBlink);
  EXPECT_EQ(ChooseColorTier(false, true, 16, 256), ColorTier::kSixteen);  // pair 0 is not ours
  EXPECT_EQ(ChooseColorTier(false, true, 8, 64), ColorTier::kEight);
  EXPECT_EQ(ChooseColorTier(true, true, 256, 65536), ColorTier::kMono);
  EXPECT_EQ(ChooseColorTier(false, false, 0, 0), ColorTier::kMono);
  EXPECT_EQ(ColorCountOf(ColorTier::kSixteenBrightBlink), 16);
  EXPECT_EQ(ColorCountOf(ColorTier::kEight), 8);
  EXPECT_EQ(ColorCountOf(ColorTier::kMono), 0);
}

}  // namespace
}  // namespace clientdb
