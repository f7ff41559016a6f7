#include "dos/mbf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace clientdb {
namespace {

using Bytes = std::array<uint8_t, 4>;

TEST(MbfTest, KnownPatterns) {
  struct Case {
    double value;
    Bytes bytes;
  };
  const Case cases[] = {
      {1.0, {0x00, 0x00, 0x00, 0x81}},  {-1.0, {0x00, 0x00, 0x80, 0x81}},
      {0.5, {0x00, 0x00, 0x00, 0x80}},  {2.0, {0x00, 0x00, 0x00, 0x82}},
      {3.4, {0x9A, 0x99, 0x59, 0x82}},  {1200.5, {0x00, 0x10, 0x16, 0x8B}},
      {10.0, {0x00, 0x00, 0x20, 0x84}}, {-0.75, {0x00, 0x00, 0xC0, 0x80}},
      {0.0, {0x00, 0x00, 0x00, 0x00}},  {-0.0, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToMbf(c.value), c.bytes) << c.value;
  }
  // 3.4 is not exact: it comes back as the nearest single.
  EXPECT_EQ(MbfToFloat(Bytes{0x9A, 0x99, 0x59, 0x82}), static_cast<double>(3.4f));
  EXPECT_EQ(MbfToFloat(Bytes{0x00, 0x10, 0x16, 0x8B}), 1200.5);
  EXPECT_EQ(MbfToFloat(Bytes{0x00, 0x00, 0xC0, 0x80}), -0.75);
}

TEST(MbfTest, ExponentZeroIsZeroWhateverTheMantissa) {
  EXPECT_EQ(MbfToFloat(Bytes{0xFF, 0xFF, 0xFF, 0x00}), 0.0);
  EXPECT_EQ(MbfToFloat(Bytes{0x12, 0x34, 0x56, 0x00}), 0.0);
}

TEST(MbfTest, ExtremeExponents) {
  const double largest = std::ldexp(16777215.0, 126 - 23);  // (2 - 2^-23) x 2^126
  const double smallest = std::ldexp(1.0, -128);
  EXPECT_EQ(MbfToFloat(Bytes{0xFF, 0xFF, 0x7F, 0xFF}), largest);
  EXPECT_EQ(MbfToFloat(Bytes{0x00, 0x00, 0x00, 0x01}), smallest);
  EXPECT_EQ(FloatToMbf(largest), (Bytes{0xFF, 0xFF, 0x7F, 0xFF}));
  EXPECT_EQ(FloatToMbf(smallest), (Bytes{0x00, 0x00, 0x00, 0x01}));

  // Beyond the range: clamp to the largest magnitude, or give zero.
  EXPECT_EQ(FloatToMbf(1e39), (Bytes{0xFF, 0xFF, 0x7F, 0xFF}));
  EXPECT_EQ(FloatToMbf(-1e39), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(FloatToMbf(std::numeric_limits<double>::infinity()), (Bytes{0xFF, 0xFF, 0x7F, 0xFF}));
  EXPECT_EQ(FloatToMbf(std::ldexp(1.0, -129)), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(FloatToMbf(-1e-45), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(FloatToMbf(std::numeric_limits<double>::quiet_NaN()), (Bytes{0, 0, 0, 0}));
  // Just below the smallest value rounds up to it.
  EXPECT_EQ(FloatToMbf(smallest * (1 - std::ldexp(1.0, -30))), (Bytes{0x00, 0x00, 0x00, 0x01}));
}

TEST(MbfTest, RoundsToNearestWithTiesToEven) {
  const double ulp = std::ldexp(1.0, -23);                              // spacing just above 1.0
  EXPECT_EQ(FloatToMbf(1.0 + ulp / 2), FloatToMbf(1.0));                // tie, down to even
  EXPECT_EQ(FloatToMbf(1.0 + 3 * ulp / 2), FloatToMbf(1.0 + 2 * ulp));  // tie, up to even
  EXPECT_EQ(FloatToMbf(1.0 + ulp * 0.51), FloatToMbf(1.0 + ulp));
  EXPECT_EQ(FloatToMbf(1.0 + ulp * 0.49), FloatToMbf(1.0));
  // Rounding up out of the mantissa carries into the exponent.
  EXPECT_EQ(FloatToMbf(2.0 - std::ldexp(1.0, -25)), (Bytes{0x00, 0x00, 0x00, 0x82}));
  EXPECT_EQ(FloatToMbf(0.1), FloatToMbf(static_cast<double>(0.1f)));
}

// An IEEE single and an MBF single hold the same mantissa; the exponent
// differs by 2 and the sign moves from bit 31 to bit 23.
Bytes FromIeee(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t exponent = ((bits >> 23) & 0xFF) + 2;
  return {static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
          static_cast<uint8_t>(((bits >> 16) & 0x7F) | ((bits >> 24) & 0x80)),
          static_cast<uint8_t>(exponent)};
}

TEST(MbfTest, RoundTripsEverySingleInRange) {
  std::mt19937 random(1987);
  std::uniform_int_distribution<uint32_t> any_bits;
  int checked = 0;
  while (checked < 20000) {
    const uint32_t bits = any_bits(random);
    const uint32_t ieee_exponent = (bits >> 23) & 0xFF;
    if (ieee_exponent == 0 || ieee_exponent > 253) continue;  // outside the MBF range
    const float value = std::bit_cast<float>(bits);
    const Bytes bytes = FloatToMbf(value);
    ASSERT_EQ(bytes, FromIeee(value)) << value;
    ASSERT_EQ(MbfToFloat(bytes), static_cast<double>(value)) << value;
    ++checked;
  }
}

TEST(MbfTest, ByteStringHelpers) {
  EXPECT_EQ(MbfBytes(1.0), std::string("\x00\x00\x00\x81", 4));
  std::string record = "ab";
  PutMbf(record, 4, -1.0);
  EXPECT_EQ(record, std::string("ab\0\0\x00\x00\x80\x81", 8));
  EXPECT_EQ(MbfValue(record, 4), -1.0);
  PutMbf(record, 0, 0.5);
  EXPECT_EQ(MbfValue(record), 0.5);
  EXPECT_EQ(record.size(), 8u);
  // A short buffer reads its missing bytes as 0 (here: exponent 0, zero).
  EXPECT_EQ(MbfValue(std::string("\x00\x00\x00", 3)), 0.0);
}

}  // namespace
}  // namespace clientdb
