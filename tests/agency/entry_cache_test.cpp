// The copy of a data file's entries that a database drive keeps in the home:
// what is written reads back, and a copy that is not whole and sound reads
// as none.
#include "agency/entry_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/coding.h"
#include "store/key_file.h"

namespace clientdb {
namespace {

// Builds a key file image in memory: a header whose entry count is the size of the list, then one
// entry per number, named "Client 0", "Client 1" and so on. The record numbers go in unchecked, so
// a caller can also ask for a repeated number or 0.
std::string Image(const std::vector<int>& records) {
  KeyHeader header = NewKeyHeader(3.4, 838, DateTime{2027, 1, 3, 9, 0, 0});
  header.entry_count = static_cast<int>(records.size());
  std::string image = EncodeKeyHeader(header);
  for (size_t i = 0; i < records.size(); ++i) {
    KeyEntry entry;
    entry.key_text = PaddedKeyText("Client " + std::to_string(i));
    entry.record_number = records[i];
    image += EncodeKeyEntry(entry);
  }
  return image;
}

TEST(EntryCacheTest, ACopyReadsBackAndAnUnsoundOneReadsAsNone) {
  // The record numbers 2, 1, 3 are out of order on purpose: each number may occur once, but need
  // not follow key order.
  const EntryCache copy{"agency/16384/2027-01-03 09:00:00+00/1/MASTER", "750:752:750",
                        Image({2, 1, 3})};
  const std::string bytes = EncodeEntryCache(copy);
  EntryCache read;
  ASSERT_TRUE(DecodeEntryCache(bytes, read));
  EXPECT_EQ(read.identity, copy.identity);
  EXPECT_EQ(read.snapshot, copy.snapshot);
  EXPECT_EQ(read.image, copy.image);

  std::string flipped = bytes;
  flipped[bytes.size() - 3] ^= 1;
  // Two entries follow a header that is then made to claim three.
  std::string miscounted_image = Image({1, 2});
  PutWord(miscounted_image, 0, 3);
  // The first three cases damage the encoded bytes. Those that go through EncodeEntryCache are
  // encoded normally, so the decoder has to refuse them for their contents.
  const struct {
    const char* what;
    std::string bytes;
  } unsound[] = {
      {"a byte changed", flipped},
      {"cut short", bytes.substr(0, bytes.size() - 36)},
      {"not a copy", "CDBENTRX" + bytes.substr(8)},
      {"empty", ""},
      {"a record number twice", EncodeEntryCache({copy.identity, copy.snapshot, Image({1, 1})})},
      {"record number 0", EncodeEntryCache({copy.identity, copy.snapshot, Image({0})})},
      {"a count other than its entries",
       EncodeEntryCache({copy.identity, copy.snapshot, miscounted_image})},
      {"a part of an entry", EncodeEntryCache({copy.identity, copy.snapshot, Image({1}) + "x"})},
      {"no snapshot", EncodeEntryCache({copy.identity, "", copy.image})},
  };
  for (const auto& copy_case : unsound) {
    // read still holds the good copy decoded above, so only the return value is checked.
    EXPECT_FALSE(DecodeEntryCache(copy_case.bytes, read)) << copy_case.what;
  }
}

}  // namespace
}  // namespace clientdb
