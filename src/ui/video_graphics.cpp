// The graphics pages of the logo shown on a text terminal: every 80 x 25 cell
// stands for a block of pixels, split into an upper and a lower half, and is
// drawn with the half-block glyphs in the colours of the two halves.
#include <array>

#include "ui/video.h"

namespace clientdb {

namespace {

constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kLowerHalf = 220;
constexpr uint8_t kFullBlock = 219;

constexpr int kCgaOddBank = 8192;
constexpr int kBytesPerLine = 80;

// The sixteen text colours as 6-bit rgbRGB palette values.
constexpr std::array<uint8_t, 16> kTextColorsAsEga = {0,  1,  2,  3,  4,  5,  20, 7,
                                                      56, 57, 58, 59, 60, 61, 62, 63};

// CGA 320 x 200 colours 1-3 of palettes 0 and 1.
constexpr std::array<std::array<uint8_t, 3>, 2> kCgaPalettes = {{{2, 4, 6}, {3, 5, 7}}};

// A channel level 0-3 of a 6-bit palette value: primary bit worth 2, secondary 1.
int Level(int value, int primary_bit) {
  return ((value >> primary_bit) & 1) * 2 + ((value >> (primary_bit + 3)) & 1);
}

uint8_t NearestTextColor(int ega_value) {
  int best = 0;
  int best_distance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    int distance = 0;
    for (int bit = 0; bit < 3; ++bit) {
      const int d = Level(ega_value, bit) - Level(kTextColorsAsEga[i], bit);
      distance += d * d;
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

// A cell whose upper half shows colour upper and lower half colour lower.
// Only colours 0-7 can be a background, so the glyph is chosen to put a dark
// colour behind a bright one.
Cell HalfBlockCell(uint8_t upper, uint8_t lower) {
  if (upper == lower) {
    if (upper < 8) return Cell{' ', static_cast<uint8_t>((upper << 4) | 0x0F)};
    return Cell{kFullBlock, upper};
  }
  if (lower < 8) return Cell{kUpperHalf, static_cast<uint8_t>((lower << 4) | upper)};
  if (upper < 8) return Cell{kLowerHalf, static_cast<uint8_t>((upper << 4) | lower)};
  return Cell{kUpperHalf, static_cast<uint8_t>(((lower & 7) << 4) | upper)};
}

// The most frequent of the colours counted; the lowest colour wins a tie.
uint8_t Majority(const std::array<int, 16>& counts) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return static_cast<uint8_t>(best);
}

int CgaLineOffset(int line) { return (line & 1) * kCgaOddBank + (line >> 1) * kBytesPerLine; }

int BitCount(uint8_t byte) {
  int n = 0;
  for (; byte != 0; byte &= byte - 1) ++n;
  return n;
}

}  // namespace

CellPage Video::GraphicsCells() const {
  CellPage cells;
  cells.fill(Cell{' ', 0x0F});
  std::array<uint8_t, 16> ega_colors{};
  for (int i = 0; i < 16; ++i) ega_colors[i] = NearestTextColor(ega_palette_[i]);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      std::array<uint8_t, 2> half_colors{};
      for (int half = 0; half < 2; ++half) {
        std::array<int, 16> counts{};
        if (mode_ == VideoMode::kCga640x200) {
          // 8 x 8 pixels, one byte per line; a half is lit when at least half
          // of its 32 pixels are set.
          int lit = 0;
          for (int l = 0; l < 4; ++l) {
            lit += BitCount(cga_page_[CgaLineOffset(row * 8 + half * 4 + l) + col]);
          }
          half_colors[half] = lit >= 16 ? 15 : 0;
          continue;
        }
        if (mode_ == VideoMode::kCga320x200) {
          // 4 x 8 pixels of two bits, one byte per line.
          const int background = cga_background_ < 0 ? 0 : cga_background_ & 0x0F;
          const auto& palette = kCgaPalettes[cga_palette_ == 0 ? 0 : 1];
          for (int l = 0; l < 4; ++l) {
            const uint8_t byte = cga_page_[CgaLineOffset(row * 8 + half * 4 + l) + col];
            for (int p = 0; p < 4; ++p) {
              const int value = (byte >> (6 - 2 * p)) & 3;
              ++counts[value == 0 ? background : palette[value - 1]];
            }
          }
        } else {
          // 8 x 14 pixels, one byte per line in each of the four planes.
          for (int l = 0; l < 7; ++l) {
            const int offset = (row * 14 + half * 7 + l) * kBytesPerLine + col;
            for (int bit = 7; bit >= 0; --bit) {
              int index = 0;
              for (int plane = 0; plane < 4; ++plane) {
                index |= ((ega_planes_[plane][offset] >> bit) & 1) << plane;
              }
              ++counts[ega_colors[index]];
            }
          }
        }
        half_colors[half] = Majority(counts);
      }
      cells[row * kScreenCols + col] = HalfBlockCell(half_colors[0], half_colors[1]);
    }
  }
  return cells;
}

}  // namespace clientdb
