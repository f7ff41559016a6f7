/*
 * Converts doubles to and from four-byte floating-point values: a 24-bit mantissa, low byte first,
 * then an exponent byte. FloatToMbf and MbfToFloat do the arithmetic, and the string functions
 * wrap them for record buffers. Encoding rounds and clamps, so a value read back can differ from
 * the one stored.
 */
#include "dos/mbf.h"

#include <cmath>

namespace clientdb {

namespace {

constexpr int kExponentBias = 129;
constexpr uint32_t kImpliedBit = 0x800000;  // bit 23 of the 24-bit mantissa
constexpr uint32_t kFractionMask = 0x7FFFFF;

// The sign takes the place of the mantissa's top bit, which is 1 in every nonzero value and is put
// back on decoding.
std::array<uint8_t, kMbfBytes> Pack(bool negative, uint32_t fraction, int exponent) {
  return {static_cast<uint8_t>(fraction & 0xFF), static_cast<uint8_t>((fraction >> 8) & 0xFF),
          static_cast<uint8_t>(((fraction >> 16) & 0x7F) | (negative ? 0x80 : 0x00)),
          static_cast<uint8_t>(exponent)};
}

// Rounds a non-negative value to the nearest whole number, ties to even,
// independent of the floating-point rounding mode.
double RoundHalfEven(double value) {
  const double whole = std::floor(value);
  const double rest = value - whole;
  if (rest > 0.5) return whole + 1;
  if (rest < 0.5) return whole;
  // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1;
}

}  // namespace

std::array<uint8_t, kMbfBytes> FloatToMbf(double value) {
  if (std::isnan(value) || value == 0.0) return {0, 0, 0, 0};
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return Pack(negative, kFractionMask, 255);

  // magnitude = m x 2^k with 0.5 <= m < 1, i.e. 1.f x 2^(k - 1).
  int k = 0;
  const double m = std::frexp(magnitude, &k);
  double mantissa = RoundHalfEven(std::ldexp(m, 24));  // 2^23 .. 2^24
  // Rounding can carry to 2^24; without this step the mask below would leave fraction 0 under the
  // old exponent, half the value.
  if (mantissa >= 16777216.0) {
    mantissa = 8388608.0;
    ++k;
  }
  // For 1.0, m is 0.5 and k is 1, so the exponent is 129 and the bytes are 00 00 00 81.
  const int exponent = k - 1 + kExponentBias;
  if (exponent > 255) return Pack(negative, kFractionMask, 255);
  // Exponent 0 means zero, so smaller magnitudes become 0.
  if (exponent < 1) return {0, 0, 0, 0};
  return Pack(negative, static_cast<uint32_t>(mantissa) & kFractionMask, exponent);
}

double MbfToFloat(std::span<const uint8_t, kMbfBytes> bytes) {
  const int exponent = bytes[3];
  if (exponent == 0) return 0.0;
  const uint32_t mantissa = kImpliedBit | (static_cast<uint32_t>(bytes[2] & 0x7F) << 16) |
                            (static_cast<uint32_t>(bytes[1]) << 8) | bytes[0];
  const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - kExponentBias - 23);
  return (bytes[2] & 0x80) != 0 ? -magnitude : magnitude;
}

std::string MbfBytes(double value) {
  const std::array<uint8_t, kMbfBytes> bytes = FloatToMbf(value);
  return std::string(bytes.begin(), bytes.end());
}

// Bytes past the end count as zero; the exponent comes last, so a value cut short reads as 0.0.
double MbfValue(std::string_view buffer, size_t offset) {
  std::array<uint8_t, kMbfBytes> bytes{};
  for (size_t i = 0; i < kMbfBytes; ++i) {
    if (offset + i < buffer.size()) bytes[i] = static_cast<uint8_t>(buffer[offset + i]);
  }
  return MbfToFloat(bytes);
}

void PutMbf(std::string& buffer, size_t offset, double value) {
  if (buffer.size() < offset + kMbfBytes) buffer.resize(offset + kMbfBytes, '\0');
  const std::array<uint8_t, kMbfBytes> bytes = FloatToMbf(value);
  for (size_t i = 0; i < kMbfBytes; ++i) buffer[offset + i] = static_cast<char>(bytes[i]);
}

}  // namespace clientdb
