#include "store/notes_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/free_space.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

class NotesFileTest : public StoreTest {
 protected:
  NotesHeader Header() { return DecodeNotesHeader(root_.Read("home/NOTES.DTA").substr(0, 68)); }
  // Chain record r as stored: its link and its text up to the first zero.
  std::pair<int, std::string> Record(int r) {
    const std::string record = root_.Read("home/NOTES.DTA").substr(static_cast<size_t>(r) * 68, 68);
    std::string text = record.substr(2);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return {GetWord(record, 0), text};
  }
  static std::vector<std::string> Lines(int count, const std::string& stem = "line ") {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(stem + std::to_string(i));
    return lines;
  }
};

void ExpectHeader(const NotesHeader& header, int used, int free, int next) {
  EXPECT_EQ(header.used_count, used);
  EXPECT_EQ(header.free_count, free);
  EXPECT_EQ(header.next_record, next);
}

TEST_F(NotesFileTest, ThreeLinesFreedThenFiveLinesWalkTheChains) {
  EXPECT_EQ(WriteNotes(env_, kHome, Lines(3)), 1);
  ExpectHeader(Header(), 3, 0, 4);
  EXPECT_EQ(root_.Read("home/NOTES.DTA").size(), 4u * 68);
  EXPECT_EQ(Record(1), std::make_pair(2, std::string("line 1")));
  EXPECT_EQ(Record(2), std::make_pair(3, std::string("line 2")));
  EXPECT_EQ(Record(3), std::make_pair(0, std::string("line 3")));

  ASSERT_TRUE(FreeNotes(dos_, kHome, 1));
  ExpectHeader(Header(), 0, 3, 1);
  EXPECT_EQ(Record(1), std::make_pair(2, std::string()));
  EXPECT_EQ(Record(3), std::make_pair(4, std::string()));  // links to the lowest never used

  EXPECT_EQ(WriteNotes(env_, kHome, Lines(5, "new ")), 1);
  ExpectHeader(Header(), 5, 0, 6);
  std::vector<std::string> read;
  EXPECT_EQ(ReadNotes(dos_, kHome, 1, kMaxNoteLines, read), 5);
  EXPECT_EQ(read, Lines(5, "new "));
  EXPECT_EQ(Record(5), std::make_pair(0, std::string("new 5")));
}

TEST_F(NotesFileTest, LinesAreCutAt66AndKeepTheSoftBreak) {
  const std::string long_line(70, 'x');
  const std::string soft = "wrapped here\xFF";
  EXPECT_EQ(WriteNotes(env_, kHome, {long_line, soft, ""}), 1);
  std::vector<std::string> read;
  EXPECT_EQ(ReadNotes(dos_, kHome, 1, kMaxNoteLines, read), 3);
  EXPECT_EQ(read, (std::vector<std::string>{std::string(66, 'x'), soft, ""}));
}

TEST_F(NotesFileTest, ChainLongerThanTheTableIsReadOnlyThatFar) {
  EXPECT_EQ(WriteNotes(env_, kHome, Lines(35)), 1);
  std::vector<std::string> read;
  EXPECT_EQ(ReadNotes(dos_, kHome, 1, kMaxNoteLines, read), 30);
  EXPECT_EQ(read.back(), "line 30");
  // A chain that runs in a circle also stops at the table's end.
  std::string file = root_.Read("home/NOTES.DTA");
  PutWord(file, 35 * 68, 1);  // the last record links back to the first
  root_.Write("home/NOTES.DTA", file);
  EXPECT_EQ(ReadNotes(dos_, kHome, 1, kMaxNoteLines, read), 30);
}

TEST_F(NotesFileTest, NothingIsWrittenWhenTheLinesDoNotFit) {
  EXPECT_EQ(WriteNotes(env_, kHome, Lines(2)), 1);
  const std::string before = root_.Read("home/NOTES.DTA");
  // One 512-byte cluster free after the one held back.
  env_.free_space = [](int) { return DosFreeSpaceInfo{2, 100, 512, 1}; };
  // 8 new records are 544 bytes: two clusters, one free.
  EXPECT_EQ(WriteNotes(env_, kHome, Lines(8)), 0);
  EXPECT_EQ(root_.Read("home/NOTES.DTA"), before);
  // 7 records are 476 bytes: one cluster.
  EXPECT_EQ(WriteNotes(env_, kHome, Lines(7)), 3);
  ExpectHeader(Header(), 9, 0, 10);
}

TEST_F(NotesFileTest, ReplaceKeepsTheOldChainWhenTheNewOneDoesNotFit) {
  int link = WriteNotes(env_, kHome, Lines(3, "old "));
  ASSERT_EQ(link, 1);
  env_.free_space = [](int) { return DosFreeSpaceInfo{1, 100, 512, 1}; };  // nothing free
  // Three records come back from the old chain, so three lines always fit.
  int new_link = 0;
  EXPECT_TRUE(ReplaceNotes(env_, kHome, link, Lines(3, "new "), new_link));
  EXPECT_EQ(new_link, 1);
  ExpectHeader(Header(), 3, 0, 4);
  const std::string before = root_.Read("home/NOTES.DTA");
  EXPECT_FALSE(ReplaceNotes(env_, kHome, new_link, Lines(4, "more "), link));
  EXPECT_EQ(link, new_link);
  EXPECT_EQ(root_.Read("home/NOTES.DTA"), before);
  // No lines: the chain is freed and the link becomes 0.
  EXPECT_TRUE(ReplaceNotes(env_, kHome, new_link, {}, link));
  EXPECT_EQ(link, 0);
  ExpectHeader(Header(), 0, 3, 1);
}

// Seen: NOTES.DTA's nextRecord set to 1 on a file of 211 records in use, and
// the next client's new notes were written over another client's first line.
TEST_F(NotesFileTest, AHeaderThatWouldHandOutRecordsInUseIsNamedAndNothingIsWritten) {
  struct Case {
    NotesHeader header;
    const char* fault;  // empty: sound
  };
  const Case cases[] = {
      {{3, 0, 4}, ""},
      {{1, 2, 2}, ""},
      {{3, 0, 1}, "NOTES.DTA: nextRecord 1 lies among the 3 records in use, none of them freed"},
      {{3, 1, 1}, "NOTES.DTA: usedCount 3 and freeCount 1 count more records than the file's 3"},
      {{1, 2, 0}, "NOTES.DTA: nextRecord 0, the first freed record, lies outside 1..3"},
      {{1, 2, 4}, "NOTES.DTA: nextRecord 4, the first freed record, lies outside 1..3"},
  };
  for (const Case& c : cases) {
    root_.Write("home/NOTES.DTA", "");
    ASSERT_EQ(WriteNotes(env_, kHome, Lines(3, "old ")), 1);
    if (c.header.free_count > 0) {
      ASSERT_TRUE(FreeNotes(dos_, kHome, 2));  // frees records 2 and 3
    }
    std::string bytes = root_.Read("home/NOTES.DTA");
    bytes.replace(0, 68, EncodeNotesHeader(c.header));
    root_.Write("home/NOTES.DTA", bytes);
    EXPECT_EQ(NotesHeaderFault(dos_, kHome), c.fault);
    if (*c.fault == '\0') continue;
    EXPECT_EQ(WriteNotes(env_, kHome, Lines(1, "new ")), 0);
    int link = 0;
    EXPECT_FALSE(ReplaceNotes(env_, kHome, 1, Lines(1, "new "), link));
    EXPECT_EQ(link, 1);
    EXPECT_EQ(root_.Read("home/NOTES.DTA"), bytes);
  }
}

// Seen: a directory in place of NOTES.DTA was named as "access denied".
TEST_F(NotesFileTest, ANotesFileThatIsADirectoryIsNamedSo) {
  std::filesystem::create_directories(root_.Path("home/NOTES.DTA"));
  std::vector<std::string> read;
  std::string fault;
  EXPECT_EQ(ReadNotes(dos_, kHome, 1, kMaxNoteLines, read, &fault), 0);
  EXPECT_EQ(fault, "NOTES.DTA is a directory, not a file, but a client links to notes in it");
  EXPECT_EQ(NotesHeaderFault(dos_, kHome), "NOTES.DTA is a directory, not a file");
}

}  // namespace
}  // namespace clientdb
