// The run-length packed images of the logo files (CLOGO.BIN, ELOGO.B/.G/.R/.I)
// and the graphics pages they fill.
//
// Packed format: a byte stream in which 10h is an escape followed by a
// 2-byte little-endian count n. Decoding keeps a "previous byte", 0 at the
// start:
//   - a byte other than 10h is stored and becomes the previous byte;
//   - 10h with n = 0 stores a literal 10h, which becomes the previous byte;
//   - 10h with n > 0 stores n more copies of the previous byte, which stays.
// So a run of k equal bytes packs as the byte, 10h and k - 1, and a run of
// zero bytes at the very start as 10h and its full length:
//   00 10 05 00     -> 00 00 00 00 00 00
//   10 00 00        -> 10
//   41 10 03 00 42  -> 41 41 41 41 42
// With the invert flag every stored byte is complemented (escapes are
// recognised in the packed bytes, before complementing).
//
// CGA page (16384 bytes): 200 scan lines of 80 bytes, the even lines from
// offset 0 and the odd lines from offset 8192, so line y starts at
// (y % 2) * 8192 + (y / 2) * 80. In 640 x 200 two-colour mode each byte holds
// 8 pixels, bit 7 the leftmost, 1 = foreground; in 320 x 200 four-colour mode
// 4 pixels of 2 bits, bits 7-6 the leftmost.
// EGA plane (28000 bytes): 350 lines of 80 bytes, line y at y * 80, bit 7
// the leftmost pixel; planes 0-3 are the blue, green, red and intensity bits
// of the pixel's colour number.
#ifndef CLIENTDB_UI_PACKED_IMAGE_H_
#define CLIENTDB_UI_PACKED_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace clientdb {

class Video;

inline constexpr uint8_t kPackEscape = 0x10;

// Decodes packed into target and returns the bytes written. Never writes
// past the end of target; stops when the packed bytes are used up; an escape
// without its full count at the end is ignored.
size_t UnpackImage(std::string_view packed, std::span<uint8_t> target, bool invert);

// Encodes source in the packed format.
std::string PackImage(std::span<const uint8_t> source);

// The size PackImage would return, without building it.
size_t PackedImageSize(std::span<const uint8_t> source);

// The image routines over the pages of the video layer. mode: low byte 0
// decodes buffer into the page (the high byte non-zero inverts the bytes);
// low byte non-zero encodes the page into buffer instead.
void UnpackCgaImage(Video& video, std::string& buffer, int mode);
void UnpackEgaPlane(Video& video, std::string& buffer, int plane, int mode);
// Packed sizes of the current page or plane.
int CgaImageSize(Video& video);
int EgaPlaneSize(Video& video, int plane);

}  // namespace clientdb

#endif  // CLIENTDB_UI_PACKED_IMAGE_H_
