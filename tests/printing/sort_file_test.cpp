/*
 * Checks the sorting of the print work file, a header followed by fixed-length records that end in
 * their index words. Random files are sorted by a plain bubble sort in memory and by SortWorkFile
 * on disk, and the bytes must agree. Smaller tests pin down the header, the index bytes, files
 * with nothing to sort and the window shown while sorting. Each disk test writes SORT.$$$ into a
 * temporary home directory, sorts it through the DOS layer and reads it back.
 */
#include "printing/sort_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "store/key_file.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

// The sort as the work file's format defines it: a bubble sort over the
// records that shortens each pass to its last exchange.
std::string BubbleSorted(std::string file) {
  // The header holds the record count at byte 0 and the record length at byte 2. It fills one
  // record's space, so record i starts at i * length, counting from 1.
  const size_t length = static_cast<size_t>(GetWord(file, 2));
  const int count = GetWord(file, 0);
  auto record = [&](int i) { return file.substr(static_cast<size_t>(i) * length, length); };
  int limit = count;
  while (limit > 0) {
    int last_swap = 0;
    for (int i = 1; i <= limit - 1; ++i) {
      const std::string first = record(i);
      const std::string second = record(i + 1);
      // std::string compares char_traits<char>, which orders as unsigned bytes.
      if (first > second) {
        // Both records were copied out above, so the first replacement cannot spoil the second.
        // Their lengths are equal, so no other record moves.
        file.replace(static_cast<size_t>(i) * length, length, second);
        file.replace(static_cast<size_t>(i + 1) * length, length, first);
        last_swap = i;
      }
    }
    // Records after the last exchange are already in place. A pass without an exchange gives 0 and
    // ends the loop.
    limit = last_swap;
  }
  return file;
}

class SortFileTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the bytes are on disk before a
  // sort opens the file.
  void Write(const std::string& bytes) {
    std::ofstream(home_.Path("SORT.$$$"), std::ios::binary) << bytes;
  }
  std::string Read() {
    std::ifstream in(home_.Path("SORT.$$$"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A random work file: keys from a small alphabet so that many are equal,
  // bytes above 127 included, indexes 1..count.
  static std::string RandomFile(std::mt19937& random, int count, int key_length, bool system) {
    const int length = SortRecordLength(key_length, system);
    std::string file = SortHeaderRecord(count, length);
    std::uniform_int_distribution<int> pick(0, 3);
    const char alphabet[] = {'\0', 'A', 'b', '\xE9'};
    for (int i = 1; i <= count; ++i) {
      std::string record;
      for (int k = 0; k < key_length; ++k) record += alphabet[pick(random)];
      // Pads the key up to the index words. An empty key without a system index still has a 4-byte
      // record, so two NULs come before the index.
      record.resize(static_cast<size_t>(length - (system ? 4 : 2)), '\0');
      if (system) PutWord(record, record.size(), i * 7 % 300);
      // The index i differs in every record, so no two records are equal as a whole and only one
      // sorted order is possible, even among equal keys.
      PutWord(record, record.size(), i);
      file += record;
    }
    return file;
  }

  // The order of these members matters: drives_ is built from home_, and dos_ from drives_ and
  // clock_.
  TempDirectory home_;
  VirtualClock clock_;
  DriveMap drives_{home_.path(), HostSettings{}};
  Dos dos_{drives_, clock_};
};

TEST_F(SortFileTest, RandomFilesEndAsTheBubbleSortLeavesThem) {
  std::mt19937 random(20260612);
  for (int trial = 0; trial < 60; ++trial) {
    const int count = std::uniform_int_distribution<int>(0, 400)(random);
    const int key_length = std::uniform_int_distribution<int>(0, 5)(random);
    const bool system = trial % 2 == 1;
    const std::string file = RandomFile(random, count, key_length, system);
    const std::string expected = BubbleSorted(file);
    // In memory, and by the external merge with runs of a few records.
    for (size_t memory : {kSortMemoryBytes, size_t{40}, size_t{300}}) {
      // The sort works in place, so the unsorted file is written again for each memory size.
      Write(file);
      ASSERT_TRUE(SortWorkFile(dos_, "SORT.$$$", memory));
      ASSERT_EQ(Read(), expected) << "trial " << trial << " count " << count << " memory "
                                  << memory;
    }
  }
  // The external merge leaves no run files behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home_.path())) {
    (void)entry;
    ++files;
  }
  // Only SORT.$$$ itself may remain.
  EXPECT_EQ(files, 1);
}

TEST_F(SortFileTest, EqualKeysFollowTheirIndexBytesLowByteFirst) {
  const int length = SortRecordLength(2, false);
  std::string file = SortHeaderRecord(3, length);
  for (int index : {1, 256, 2}) {
    std::string record = "KK";
    PutWord(record, 2, index);
    file += record;
  }
  Write(file);
  ASSERT_TRUE(SortWorkFile(dos_, "SORT.$$$"));
  const std::string sorted = Read();
  std::vector<int> order;
  // Records are 4 bytes long here, two of key and two of index, and the header takes the first 4.
  for (int i = 1; i <= 3; ++i) order.push_back(SortMasterIndex(sorted.substr(i * 4, 4)));
  EXPECT_EQ(order, (std::vector<int>{256, 1, 2}));  // 00 01 before 01 00 before 02 00
}

TEST_F(SortFileTest, OneRecordOrNoneIsLeftAsItIs) {
  // The extra bytes lie beyond the one record the header counts; they show that the file is
  // neither rewritten nor shortened.
  const std::string one = SortHeaderRecord(1, 4) + "ZZ\x01\0"s + "trailing";
  Write(one);
  ASSERT_TRUE(SortWorkFile(dos_, "SORT.$$$"));
  EXPECT_EQ(Read(), one);
  EXPECT_FALSE(SortWorkFile(dos_, "MISSING.$$$"));
}

TEST_F(SortFileTest, HeaderAndIndexes) {
  EXPECT_EQ(SortRecordLength(30, false), 32);
  EXPECT_EQ(SortRecordLength(30, true), 34);
  EXPECT_EQ(SortRecordLength(0, false), 4);  // the header always holds N and R
  // 300 is 0x012C, stored as 2C 01; the length 6 follows as 06 00, and two NULs fill the header up
  // to one record.
  EXPECT_EQ(SortHeaderRecord(300, 6), "\x2C\x01\x06\0\0\0"s);
  // The last word, 09 01, is the master index 0x109, and the word before it, 05 00, is the system
  // index 5.
  const std::string record = "KEY\x05\x00\x09\x01"s;
  EXPECT_EQ(SortMasterIndex(record), 0x109);
  EXPECT_EQ(SortSystemIndex(record), 5);
}

TEST_F(SortFileTest, SortingWindowIsClosedAfterwards) {
  HeadlessUi h;
  Write(SortHeaderRecord(2, 4) + "B\0\x01\0"s + "A\0\x02\0"s);
  // Row 12 is saved before the sort, to show that the window gives back the screen beneath it.
  const std::string before = h.Row(12);
  ASSERT_TRUE(SortFile(h.ui, h.colors, dos_, "SORT.$$$"));
  EXPECT_EQ(h.Row(12), before);
  EXPECT_EQ(Read().substr(4), "A\0\x02\0"s + "B\0\x01\0"s);
}

}  // namespace
}  // namespace clientdb
