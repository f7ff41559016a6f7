#include "platform/attribute_style.h"

namespace clientdb {
namespace {

// The PC's colour order (blue, green, cyan, red, magenta, brown, grey)
// in the terminal's ANSI numbering.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kSixteenPairs = 16 * 16;
constexpr int kSixteenByEightPairs = 16 * 8;

AttributeStyle MonoStyle(uint8_t attr) {
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  AttributeStyle style;
  style.bold = (attr & 0x08) != 0;
  if (bg != 0 && (fg == 0 || bg == 7)) {
    style.reverse = true;
  } else if (bg == 0 && fg == 0) {
    style.invisible = true;
    style.bold = false;
  } else if (bg == 0 && fg == 1) {
    style.underline = true;
  }
  return style;
}

}  // namespace

ColorTier ChooseColorTier(bool mono_requested, bool has_colors, int colors, int pairs) {
  if (mono_requested || !has_colors) return ColorTier::kMono;
  // Pairs are numbered from 1 (pair 0 is the terminal's own default colours),
  // so n combinations need more than n pairs.
  if (colors >= 16 && pairs > kSixteenPairs) return ColorTier::kSixteenBrightBlink;
  if (colors >= 16 && pairs > kSixteenByEightPairs) return ColorTier::kSixteen;
  return ColorTier::kEight;
}

int ColorCountOf(ColorTier tier) {
  switch (tier) {
    case ColorTier::kMono:
      return 0;
    case ColorTier::kEight:
      return 8;
    case ColorTier::kSixteen:
    case ColorTier::kSixteenBrightBlink:
      return 16;
  }
  return 0;
}

AttributeStyle StyleForAttribute(uint8_t attr, ColorTier tier) {
  if (tier == ColorTier::kMono) return MonoStyle(attr);
  const bool bright_fg = (attr & 0x08) != 0;
  const bool blink = (attr & 0x80) != 0;
  AttributeStyle style;
  style.foreground = kPcToAnsi[attr & 0x07];
  style.background = kPcToAnsi[(attr >> 4) & 0x07];
  if (bright_fg) {
    if (tier == ColorTier::kEight) {
      style.bold = true;
    } else {
      style.foreground += 8;
    }
  }
  if (blink && tier == ColorTier::kSixteenBrightBlink) style.background += 8;
  return style;
}

}  // namespace clientdb
