// The colour logo: a PBM picture packed into the CGA 640 x 200 page.
#include <cctype>

#include "logos.h"
#include "tool_files.h"
#include "ui/packed_image.h"

namespace clientdb {

namespace {

// 640 pixels at eight to a byte.
constexpr int kBytesPerLine = 80;
// Where the odd lines begin: the page keeps the even lines in its first half and the odd ones in
// its second.
constexpr int kOddLines = 8192;

// Gives the byte that holds a pixel; the bit within it is x % 8, counted from bit 7. The last
// pixel (639, 199) is in byte 8192 + 99 * 80 + 79 = 16191, inside the 16384 bytes of the page.
size_t CgaOffset(int x, int y) {
  return static_cast<size_t>((y % 2) * kOddLines + (y / 2) * kBytesPerLine + x / 8);
}

// Reads the PBM header: skips blanks and "#" comments before each number.
class PbmReader {
 public:
  // Keeps a view and no copy, so the data must outlive the reader.
  explicit PbmReader(std::string_view data) : data_(data) {}

  void SkipBlanksAndComments() {
    while (pos_ < data_.size()) {
      const char c = data_[pos_];
      // Stops at the line end, which the next round skips as a blank. A comment may run to the end
      // of the data.
      if (c == '#') {
        while (pos_ < data_.size() && data_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        break;
      }
    }
  }

  // Stops right behind the last digit and does not skip what follows. ParsePbm relies on this,
  // because in a P4 picture one blank separates the height from the raster, and later bytes that
  // look like blanks are pixels.
  std::optional<int> Number() {
    SkipBlanksAndComments();
    int value = 0;
    size_t digits = 0;
    while (pos_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[pos_]))) {
      // Tested before the multiplication, so the value cannot pass 1000009 and int does not
      // overflow.
      if (value > 100000) return std::nullopt;
      value = value * 10 + (data_[pos_++] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
  }

  std::string_view rest() const { return data_.substr(pos_); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace

// Reads both forms into one byte per pixel, row by row from the top, 1 for a set pixel. On failure
// error is set and nothing is returned.
std::optional<Bitmap> ParsePbm(std::string_view data, std::string& error) {
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '4')) {
    error = "not a PBM image (P1 or P4)";
    return std::nullopt;
  }
  const bool plain = data[1] == '1';
  PbmReader reader(data.substr(2));
  const std::optional<int> width = reader.Number();
  const std::optional<int> height = reader.Number();
  if (!width || !height || *width <= 0 || *height <= 0) {
    error = "the PBM header has no valid width and height";
    return std::nullopt;
  }
  Bitmap bitmap{*width, *height, {}};
  // Multiplied as size_t, since two large sides would overflow an int.
  const size_t count = static_cast<size_t>(*width) * static_cast<size_t>(*height);
  bitmap.pixels.reserve(count);
  if (plain) {
    for (const char c : reader.rest()) {
      // Whatever follows the last pixel is ignored, even characters that would be refused before
      // it.
      if (bitmap.pixels.size() == count) break;
      // Digits need no blanks between them: "101" and "1 0 1" give the same three pixels.
      if (c == '0' || c == '1') {
        bitmap.pixels.push_back(c == '1' ? 1 : 0);
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        error = "the PBM image holds a character other than 0, 1 and blanks";
        return std::nullopt;
      }
    }
  } else {
    // One blank after the height, then rows of whole bytes, bit 7 leftmost.
    const std::string_view raster = reader.rest().substr(reader.rest().empty() ? 0 : 1);
    // Rows are padded to whole bytes: a width of 10 takes two bytes, and the last six bits are not
    // used.
    const size_t row_bytes = static_cast<size_t>((*width + 7) / 8);
    if (raster.size() < row_bytes * static_cast<size_t>(*height)) {
      error = "the PBM image is cut short";
      return std::nullopt;
    }
    for (int y = 0; y < *height; ++y) {
      for (int x = 0; x < *width; ++x) {
        const uint8_t byte = static_cast<uint8_t>(
            raster[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 8)]);
        // For x = 10 this takes byte 1 of the row and shifts it by 5.
        bitmap.pixels.push_back((byte >> (7 - x % 8)) & 1);
      }
    }
  }
  // Catches a P1 picture with too few digits; the P4 branch has either returned or added exactly
  // count pixels.
  if (bitmap.pixels.size() != count) {
    error = "the PBM image is cut short";
    return std::nullopt;
  }
  return bitmap;
}

// Writes the P1 form, one text line per picture row, which ParsePbm can read back. The comment
// must not contain a line end, or its rest would be read as part of the header.
std::string FormatPbm(const Bitmap& bitmap, std::string_view comment) {
  std::string text = "P1\n";
  if (!comment.empty()) text += "# " + std::string(comment) + "\n";
  text += std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + "\n";
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      text += bitmap.pixels[static_cast<size_t>(y * bitmap.width + x)] != 0 ? '1' : '0';
    }
    text += '\n';
  }
  return text;
}

std::array<uint8_t, kCgaPageBytes> CgaPageFromBitmap(const Bitmap& bitmap) {
  // Cleared at the start because pixels are added bit by bit with OR. Where the bitmap is smaller
  // than the logo the page stays dark; what is larger is cut off.
  std::array<uint8_t, kCgaPageBytes> page{};
  for (int y = 0; y < kColorLogoHeight && y < bitmap.height; ++y) {
    for (int x = 0; x < kColorLogoWidth && x < bitmap.width; ++x) {
      if (bitmap.pixels[static_cast<size_t>(y * bitmap.width + x)] != 0) {
        page[CgaOffset(x, y)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return page;
}

// The reverse of CgaPageFromBitmap. The picture uses 8000 bytes of each 8192-byte half, so the
// contents of the remaining 192 are not carried over.
Bitmap BitmapFromCgaPage(std::span<const uint8_t, kCgaPageBytes> page) {
  Bitmap bitmap{kColorLogoWidth, kColorLogoHeight, {}};
  bitmap.pixels.reserve(static_cast<size_t>(kColorLogoWidth * kColorLogoHeight));
  for (int y = 0; y < kColorLogoHeight; ++y) {
    for (int x = 0; x < kColorLogoWidth; ++x) {
      bitmap.pixels.push_back((page[CgaOffset(x, y)] >> (7 - x % 8)) & 1);
    }
  }
  return bitmap;
}

std::optional<std::string> CompileColorLogo(std::string_view pbm, std::string& error) {
  const std::optional<Bitmap> bitmap = ParsePbm(pbm, error);
  if (!bitmap) return std::nullopt;
  // Checked here because CgaPageFromBitmap would cut or fill up a picture of another size without
  // a word.
  if (bitmap->width != kColorLogoWidth || bitmap->height != kColorLogoHeight) {
    error = "the colour logo must be 640 x 200 pixels, not " + std::to_string(bitmap->width) +
            " x " + std::to_string(bitmap->height);
    return std::nullopt;
  }
  const std::array<uint8_t, kCgaPageBytes> page = CgaPageFromBitmap(*bitmap);
  return PackImage(page);
}

std::optional<std::string> ColorLogoSource(std::string_view packed, std::string& error) {
  std::array<uint8_t, kCgaPageBytes> page{};
  // An image that unpacks to another length is refused, so no half-filled page is turned into a
  // picture.
  if (UnpackImage(packed, page, false) != page.size()) {
    error = "the packed image does not fill the 16384 bytes of the CGA page";
    return std::nullopt;
  }
  return FormatPbm(BitmapFromCgaPage(page), "Colour start-up logo, 640 x 200, 1 = lit");
}

// Reads, packs and writes in turn. The output file is not touched unless the source has been read
// and accepted.
bool BuildColorLogo(const std::filesystem::path& source, const std::filesystem::path& output,
                    std::string& error) {
  const std::optional<std::string> pbm = ReadHostFile(source, error);
  if (!pbm) return false;
  const std::optional<std::string> packed = CompileColorLogo(*pbm, error);
  if (!packed) {
    // The messages of CompileColorLogo do not name the file, so its path is put in front.
    error = source.string() + ": " + error;
    return false;
  }
  return WriteHostFile(output, *packed, error);
}

// Goes the other way, from the packed image to an editable PBM, with the same handling of errors.
bool DecompileColorLogo(const std::filesystem::path& image, const std::filesystem::path& output,
                        std::string& error) {
  const std::optional<std::string> packed = ReadHostFile(image, error);
  if (!packed) return false;
  const std::optional<std::string> pbm = ColorLogoSource(*packed, error);
  if (!pbm) {
    error = image.string() + ": " + error;
    return false;
  }
  return WriteHostFile(output, *pbm, error);
}

}  // namespace clientdb
