// The start-up logos of the installation: MLOGO.BIN (a whole 80 x 25 text
// screen for the monochrome display) and CLOGO.BIN (a 640 x 200 two-colour
// CGA picture in the packed image format of ui/packed_image.h).
//
// Monochrome logo source (UTF-8 text):
//   - Before the picture: blank lines, "#" comments, and legend lines
//     "legend X = N" that let the letter X stand for attribute N (0-255).
//   - A line "text", then exactly 25 lines: the screen as it appears, each at
//     most 80 characters that code page 437 can show (no control
//     characters); shorter rows are filled with blanks.
//   - Optionally, after blank lines or comments, a line "attributes" and at
//     most 25 lines of legend letters, one per cell. A blank, a cell past the
//     end of its row and a row that is not given have attribute 7.
// MLOGO.BIN: 25 rows of 80 cells, each the character byte, then the attribute.
//
// Colour logo source: a 640 x 200 PBM image, plain (P1) or raw (P4); a set
// (black) PBM pixel is a lit pixel of the picture.
#ifndef CLIENTDB_TOOLS_LOGOS_H_
#define CLIENTDB_TOOLS_LOGOS_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/video.h"

namespace clientdb {

inline constexpr int kMonoLogoBytes = 4000;
inline constexpr int kColorLogoWidth = 640;
inline constexpr int kColorLogoHeight = 200;

// The 4000-byte screen of a monochrome logo source. On an error returns
// nullopt and sets error to "LINE: reason".
std::optional<std::string> CompileMonoLogo(std::string_view source, std::string& error);
// A source for a 4000-byte screen; compiling it gives the screen back (a NUL
// character byte comes back as a blank).
std::optional<std::string> MonoLogoSource(std::string_view screen, std::string& error);

// A black-and-white picture, one byte per pixel (1 = lit), row by row.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

std::optional<Bitmap> ParsePbm(std::string_view data, std::string& error);
// Plain PBM (P1), one text line per pixel row.
std::string FormatPbm(const Bitmap& bitmap, std::string_view comment);

// The CGA 640 x 200 page of a 640 x 200 bitmap, and back.
std::array<uint8_t, kCgaPageBytes> CgaPageFromBitmap(const Bitmap& bitmap);
Bitmap BitmapFromCgaPage(std::span<const uint8_t, kCgaPageBytes> page);

// CLOGO.BIN from a PBM image, and the P1 source of a CLOGO.BIN.
std::optional<std::string> CompileColorLogo(std::string_view pbm, std::string& error);
std::optional<std::string> ColorLogoSource(std::string_view packed, std::string& error);

// The same on host files; errors name the file.
bool BuildMonoLogo(const std::filesystem::path& source, const std::filesystem::path& output,
                   std::string& error);
bool BuildColorLogo(const std::filesystem::path& source, const std::filesystem::path& output,
                    std::string& error);
bool DecompileMonoLogo(const std::filesystem::path& image, const std::filesystem::path& output,
                       std::string& error);
bool DecompileColorLogo(const std::filesystem::path& image, const std::filesystem::path& output,
                        std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_LOGOS_H_
