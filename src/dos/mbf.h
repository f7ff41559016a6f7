// Microsoft Binary Format (MBF) single-precision reals, the stored form of
// every real of the data files (the file version, numeric fields, sort keys).
//
// Layout of the 4 bytes:
//   byte 0..2  mantissa, little-endian, 23 bits below an implied leading 1;
//              bit 7 of byte 2 is the sign (1 = negative)
//   byte 3     exponent e, bias 129: value = 1.mmm... x 2^(e - 129)
//              (equivalently 0.1mmm... x 2^(e - 128)); e = 0 means zero
// Examples: 1.0 = 00 00 00 81, -1.0 = 00 00 80 81, 0.5 = 00 00 00 80,
// 3.4 = 9A 99 59 82. The range is about 2.9e-39 to 1.7e38 in magnitude.
#ifndef CLIENTDB_DOS_MBF_H_
#define CLIENTDB_DOS_MBF_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace clientdb {

inline constexpr size_t kMbfBytes = 4;

// Rounds to the nearest MBF single (ties to even). Zero (of either sign) and
// NaN give 00 00 00 00; a magnitude below the smallest MBF value gives zero;
// one above the largest (infinity included) gives the largest, signed.
std::array<uint8_t, kMbfBytes> FloatToMbf(double value);

// The exact value of an MBF single; exponent byte 0 is zero whatever the
// mantissa holds.
double MbfToFloat(std::span<const uint8_t, kMbfBytes> bytes);

// The same over byte strings.
std::string MbfBytes(double value);
// Reads 4 bytes of buffer from offset; missing bytes count as 0.
double MbfValue(std::string_view buffer, size_t offset = 0);
// Writes the 4 bytes of value into buffer from offset, growing it if needed.
void PutMbf(std::string& buffer, size_t offset, double value);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_MBF_H_
