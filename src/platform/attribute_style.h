// How a text attribute byte (background in the high nibble, bit 7 blink;
// foreground in the low nibble) is shown on a terminal with a given number
// of colours. Pure, so the choices can be tested without a terminal.
#ifndef CLIENTDB_PLATFORM_ATTRIBUTE_STYLE_H_
#define CLIENTDB_PLATFORM_ATTRIBUTE_STYLE_H_

#include <cstdint>

namespace clientdb {

enum class ColorTier {
  kMono,                // no colours: reverse, underline, bold
  kEight,               // 8 colours; bright foregrounds as bold
  kSixteen,             // 16 foreground colours, 8 backgrounds, blink ignored
  kSixteenBrightBlink,  // 16 foregrounds; blink shown as a bright background
};

// The tier for a terminal: colors and pairs as terminfo reports them.
ColorTier ChooseColorTier(bool mono_requested, bool has_colors, int colors, int pairs);

// 0, 8 or 16: what Terminal::ColorCount reports for the tier.
int ColorCountOf(ColorTier tier);

struct AttributeStyle {
  // Terminal colour numbers 0-15 in the ANSI order (0 black, 1 red, 2 green,
  // 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; +8 bright). Unused in kMono.
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // show a blank whatever the character
  friend bool operator==(const AttributeStyle&, const AttributeStyle&) = default;
};

AttributeStyle StyleForAttribute(uint8_t attr, ColorTier tier);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_ATTRIBUTE_STYLE_H_
