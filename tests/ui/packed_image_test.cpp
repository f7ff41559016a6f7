/*
 * Checks a run-length code for screen images in both directions, first on byte vectors and then on
 * the CGA and EGA pages of Video. The byte 10h is an escape followed by a 16-bit count, low byte
 * first: a count above 0 repeats the previous byte that many more times, and a count of 0 stands
 * for a literal 10h. The previous byte starts as 0. PackedImageSize has to agree with the length
 * that PackImage really produces.
 */
#include "ui/packed_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/headless_terminal.h"
#include "ui/video.h"

namespace clientdb {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Packed(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes Unpack(const Bytes& packed, size_t capacity, bool invert) {
  // The AAh filling makes bytes that were counted but not written show up in a comparison.
  Bytes target(capacity, 0xAA);
  const size_t written = UnpackImage(Packed(packed), target, invert);
  target.resize(written);
  return target;
}

TEST(PackedImageTest, DecodesRunsLiteralEscapesAndBytes) {
  struct Case {
    Bytes packed;
    Bytes plain;
  };
  // In the third case 41h is stored once and the count 0003h repeats it three times, giving four;
  // 42h then follows as a plain byte. A count of 0100h after 55h gives 1 + 256 = 257 bytes.
  const Case cases[] = {
      {{0x00, 0x10, 0x05, 0x00}, {0, 0, 0, 0, 0, 0}},
      {{0x10, 0x00, 0x00}, {0x10}},
      {{0x41, 0x10, 0x03, 0x00, 0x42}, {0x41, 0x41, 0x41, 0x41, 0x42}},
      {{0x10, 0x03, 0x00, 0x07}, {0, 0, 0, 0x07}},                       // a run of the starting 0
      {{0x10, 0x00, 0x00, 0x10, 0x02, 0x00}, {0x10, 0x10, 0x10}},        // a run of literal 10h
      {{0x41, 0x10, 0x01, 0x00, 0x10, 0x01, 0x00}, {0x41, 0x41, 0x41}},  // runs keep the byte
      {{0x55, 0x10, 0x00, 0x01}, Bytes(257, 0x55)},                      // high byte of the count
      {{}, {}},
      {{0x41, 0x10}, {0x41}},        // an escape without its count is ignored
      {{0x41, 0x10, 0x05}, {0x41}},  // an escape with half a count as well
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Unpack(c.packed, 1000, false), c.plain);
  }
}

TEST(PackedImageTest, InvertComplementsEveryStoredByte) {
  // Inversion applies to bytes as they are stored, repeats included, while escapes are recognised
  // in the packed data before it.
  EXPECT_EQ(Unpack({0x00, 0x10, 0x05, 0x00}, 100, true), Bytes(6, 0xFF));
  EXPECT_EQ(Unpack({0x10, 0x00, 0x00}, 100, true), Bytes{0xEF});
  EXPECT_EQ(Unpack({0x41, 0x10, 0x03, 0x00, 0x42}, 100, true),
            (Bytes{0xBE, 0xBE, 0xBE, 0xBE, 0xBD}));
  // 0EFh inverts to 10h but is no escape.
  EXPECT_EQ(Unpack({0xEF, 0x01}, 100, true), (Bytes{0x10, 0xFE}));
}

TEST(PackedImageTest, NeverWritesPastTheTarget) {
  Bytes guarded(8, 0xAA);
  std::span<uint8_t> window(guarded.data(), 4);
  // The run asks for 32 more bytes but only 3 fit after the first, so it is clipped and 42h is
  // dropped. The four AAh bytes behind the span must survive.
  EXPECT_EQ(UnpackImage(Packed({0x41, 0x10, 0x20, 0x00, 0x42}), window, false), 4u);
  EXPECT_EQ(guarded, (Bytes{0x41, 0x41, 0x41, 0x41, 0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(UnpackImage(Packed({0x41}), std::span<uint8_t>(), false), 0u);
}

TEST(PackedImageTest, EncodesRunsAndEscapes) {
  struct Case {
    Bytes plain;
    Bytes packed;
  };
  // Zeros at the start need no stored byte, since the previous byte is already 0: six zeros become
  // one run of 6. Elsewhere the first byte is stored and the run counts the rest, even when only
  // one repeat remains, as in 07 00 00.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, {0x10, 0x06, 0x00}},  // zeros at the start: full length
      {{0x10}, {0x10, 0x00, 0x00}},
      {{0x41, 0x41, 0x41, 0x41, 0x42}, {0x41, 0x10, 0x03, 0x00, 0x42}},
      {{0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}},
      {{0x10, 0x10, 0x10}, {0x10, 0x00, 0x00, 0x10, 0x02, 0x00}},
      {{0x07, 0x00, 0x00}, {0x07, 0x00, 0x10, 0x01, 0x00}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackImage(c.plain), Packed(c.packed));
    EXPECT_EQ(PackedImageSize(c.plain), c.packed.size());
  }
}

TEST(PackedImageTest, RunsLongerThanACountAreSplit) {
  const Bytes plain(70000, 0x33);
  const std::string packed = PackImage(plain);
  // 33h, a full run of 65535 and the remaining 4464.
  EXPECT_EQ(packed, Packed({0x33, 0x10, 0xFF, 0xFF, 0x10, 0x70, 0x11}));
  EXPECT_EQ(Unpack(Bytes(packed.begin(), packed.end()), 70000, false), plain);
}

TEST(PackedImageTest, RoundTripsAndSizesAgree) {
  std::mt19937 random(350);
  for (int trial = 0; trial < 200; ++trial) {
    // Mostly runs of a few byte values, the escape among them.
    std::uniform_int_distribution<int> value(0, trial % 2 ? 255 : 3);
    // Lengths up to 300 also exercise the high byte of the count.
    std::uniform_int_distribution<int> run(1, trial % 3 ? 5 : 300);
    Bytes plain;
    while (plain.size() < 3000) {
      const uint8_t byte = trial % 5 == 0 ? 0x10 : static_cast<uint8_t>(value(random));
      // Value 3 is replaced by 10h so that the trials with values 0 to 3 contain escapes too;
      // every fifth trial consists of 10h alone.
      plain.insert(plain.end(), static_cast<size_t>(run(random)), byte == 3 ? 0x10 : byte);
    }
    const std::string packed = PackImage(plain);
    ASSERT_EQ(PackedImageSize(plain), packed.size());
    ASSERT_EQ(Unpack(Bytes(packed.begin(), packed.end()), plain.size(), false), plain);
  }
}

TEST(PackedImageTest, PageRoutinesDecodeAndEncodeTheVideoPages) {
  VirtualClock clock;
  HeadlessTerminal terminal(clock);
  Video video(terminal, false);

  // 4Fh is 79 repeats after the stored byte, so byte 80 must stay untouched.
  std::string image = Packed({0xFF, 0x10, 0x4F, 0x00});  // one line of 80 lit bytes
  UnpackCgaImage(video, image, 0);
  EXPECT_EQ(video.CgaPage()[0], 0xFF);
  EXPECT_EQ(video.CgaPage()[79], 0xFF);
  EXPECT_EQ(video.CgaPage()[80], 0x00);

  UnpackCgaImage(video, image, 0x100);  // inverted
  EXPECT_EQ(video.CgaPage()[79], 0x00);

  std::string encoded;
  // With mode 1 the same routine works the other way and packs the page into the string.
  UnpackCgaImage(video, encoded, 1);
  EXPECT_EQ(static_cast<int>(encoded.size()), CgaImageSize(video));
  Bytes page(kCgaPageBytes, 0x55);
  EXPECT_EQ(UnpackImage(encoded, page, false), static_cast<size_t>(kCgaPageBytes));
  EXPECT_TRUE(std::equal(page.begin(), page.end(), video.CgaPage().begin()));

  std::string plane_image = Packed({0x01, 0x02});
  UnpackEgaPlane(video, plane_image, 2, 0);
  EXPECT_EQ(video.EgaPlane(2)[1], 0x02);
  EXPECT_EQ(video.EgaPlane(1)[1], 0x00);
  // The third byte differs from the 02 before it, so one 0 is stored before the run can start: 3
  // bytes and a 3-byte escape for a plane of 28000.
  EXPECT_EQ(EgaPlaneSize(video, 2), 6);  // 01 02 00, then 10h and a run of 27997
  EXPECT_EQ(EgaPlaneSize(video, 7), 0);
}

}  // namespace
}  // namespace clientdb
