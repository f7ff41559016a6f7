/*
 * Packs and unpacks byte runs with an escape code and ties that coding to the graphics pages of a
 * Video. Encode is the one walk over unpacked bytes: PackImage turns its callbacks into bytes and
 * PackedImageSize turns them into a sum, so the two agree. The page functions hand ImageRoutine a
 * span over the page itself, and its mode decides whether the buffer fills the page or the page
 * replaces the buffer.
 */
#include "ui/packed_image.h"

#include "ui/video.h"

namespace clientdb {

namespace {

// A run count is stored in two bytes, so a longer run has to be split.
constexpr size_t kMaxRun = 0xFFFF;

// Walks the packed form of source: calls emit_byte for every byte that is
// written as itself and emit_run for every run count.
template <typename EmitByte, typename EmitRun>
void Encode(std::span<const uint8_t> source, EmitByte emit_byte, EmitRun emit_run) {
  // Has to start at 0 as in UnpackImage, because zeros at the very start are packed as a run with
  // no byte before it.
  uint8_t previous = 0;
  size_t count = 0;
  for (const uint8_t byte : source) {
    if (byte == previous && count < kMaxRun) {
      ++count;
      continue;
    }
    if (count > 0) {
      emit_run(count);
      count = 0;
    }
    // True here only after a full run: 65537 bytes of 41h give the byte, a run of 65535 and a run
    // of 1.
    if (byte == previous) {
      // The run was full: it goes on in a second run.
      count = 1;
      continue;
    }
    emit_byte(byte);
    previous = byte;
  }
  if (count > 0) emit_run(count);
}

bool DecodeMode(int mode) { return (mode & 0xFF) == 0; }
bool InvertMode(int mode) { return ((mode >> 8) & 0xFF) != 0; }

void ImageRoutine(std::span<uint8_t> page, std::string& buffer, int mode) {
  if (DecodeMode(mode)) {
    UnpackImage(buffer, page, InvertMode(mode));
  } else {
    buffer = PackImage(page);
  }
}

// EgaPlane indexes its array with the plane unchecked, so callers test the number first.
bool ValidPlane(int plane) { return plane >= 0 && plane < 4; }

}  // namespace

size_t UnpackImage(std::string_view packed, std::span<uint8_t> target, bool invert) {
  const uint8_t flip = invert ? 0xFF : 0x00;
  uint8_t previous = 0;
  size_t written = 0;
  size_t i = 0;
  while (i < packed.size() && written < target.size()) {
    const uint8_t byte = static_cast<uint8_t>(packed[i++]);
    if (byte != kPackEscape) {
      target[written++] = byte ^ flip;
      // Kept as packed, because the run loop applies flip itself.
      previous = byte;
      continue;
    }
    if (packed.size() - i < 2) break;  // an escape cut off by the end
    const size_t count = static_cast<uint8_t>(packed[i]) |
                         (static_cast<size_t>(static_cast<uint8_t>(packed[i + 1])) << 8);
    i += 2;
    if (count == 0) {
      target[written++] = kPackEscape ^ flip;
      previous = kPackEscape;
      continue;
    }
    for (size_t n = 0; n < count && written < target.size(); ++n) {
      target[written++] = previous ^ flip;
    }
  }
  return written;
}

std::string PackImage(std::span<const uint8_t> source) {
  std::string packed;
  packed.reserve(PackedImageSize(source));
  auto put = [&packed](uint8_t byte) { packed += static_cast<char>(byte); };
  auto put_count = [&put](size_t count) {
    put(static_cast<uint8_t>(count & 0xFF));
    put(static_cast<uint8_t>((count >> 8) & 0xFF));
  };
  Encode(
      source,
      [&](uint8_t byte) {
        put(byte);
        // Encode never emits a run of 0, which leaves count 0 free to mark a literal escape byte.
        if (byte == kPackEscape) put_count(0);
      },
      [&](size_t count) {
        put(kPackEscape);
        put_count(count);
      });
  return packed;
}

// Bytes 41 41 41 41 42 give 1 + 3 + 1 = 5.
size_t PackedImageSize(std::span<const uint8_t> source) {
  size_t size = 0;
  Encode(
      source, [&size](uint8_t byte) { size += byte == kPackEscape ? 3 : 1; },
      [&size](size_t) { size += 3; });
  return size;
}

void UnpackCgaImage(Video& video, std::string& buffer, int mode) {
  ImageRoutine(video.CgaPage(), buffer, mode);
}

void UnpackEgaPlane(Video& video, std::string& buffer, int plane, int mode) {
  if (!ValidPlane(plane)) return;
  ImageRoutine(video.EgaPlane(plane), buffer, mode);
}

int CgaImageSize(Video& video) { return static_cast<int>(PackedImageSize(video.CgaPage())); }

int EgaPlaneSize(Video& video, int plane) {
  if (!ValidPlane(plane)) return 0;
  return static_cast<int>(PackedImageSize(video.EgaPlane(plane)));
}

}  // namespace clientdb
