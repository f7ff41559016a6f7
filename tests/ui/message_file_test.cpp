/*
 * Builds small scrambled message files in a temporary home directory and checks how they are
 * opened, read by message number and shown as boxes, questions, help pages or windows. A test lays
 * out the plain bytes, WriteFile scrambles and stores them, Open reads the header, and then
 * ReadMessage or ShowMessage can be called. Damaged headers, index entries and text records are
 * made by patching or cutting the plain bytes before they are written. ShowMessage results are
 * checked on the last screen the terminal showed, which outlives a closed box.
 */
#include "ui/message_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/text.h"
#include "support/headless_ui.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// A home directory with a message file built byte by byte.
class MessageFileTest : public testing::Test {
 protected:
  // The members are built in the order of their declaration, and this relies on it: drives_ needs
  // home_, and dos_ needs drives_ and the clock in h_.
  MessageFileTest()
      : home_(MakeHome()), drives_(home_.string(), HostSettings{}), dos_(drives_, h_.clock) {}
  ~MessageFileTest() override { std::filesystem::remove_all(home_); }

  static std::filesystem::path MakeHome() {
    // The test name in the path keeps tests from sharing a directory, and clearing it first drops
    // what an interrupted run left behind.
    const std::filesystem::path home =
        std::filesystem::path(testing::TempDir()) /
        ("msg_home_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
  }

  // Writes CLIENT.MSG from unscrambled bytes.
  void WriteFile(std::string plain) {
    // Scramble changes the string in place, so plain is taken by value and the caller's copy stays
    // readable for more patches.
    Scramble(plain);
    std::ofstream(home_ / "CLIENT.MSG", std::ios::binary) << plain;
  }

  static int WordAt(const std::string& bytes, size_t offset) {
    // The casts to uint8_t keep bytes of 80h and above from being sign-extended into the result.
    // The low byte comes first.
    return static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8;
  }

  static void PutWord(std::string& bytes, size_t offset, int value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
  }

  // The layout of the message file for messages of the given lines.
  static std::string Layout(const std::vector<std::vector<std::string>>& messages,
                            int record_length) {
    const int n = static_cast<int>(messages.size());
    const int words = record_length / 2;
    const size_t length = static_cast<size_t>(record_length);
    // N messages need N + 1 index entries, because the extra one marks the end of the last
    // message. Rounding down and adding 1 gives exactly enough records: 3 messages with 4 words
    // per record need 1, 4 messages need 2.
    const int index_records = n / words + 1;
    std::string plain((1 + index_records) * length, '\0');
    PutWord(plain, 0, n);
    PutWord(plain, 2, record_length);
    // Entries count text lines from 1. Entry e is the first line of message e + 1 and also the
    // line after message e, so messages of 1, 2 and 1 lines give 1, 2, 4, 5.
    int entry = 1;
    for (int e = 0; e <= n; ++e) {
      if (e > 0) entry += static_cast<int>(messages[e - 1].size());
      PutWord(plain, (1 + e / words) * length + 2 * (e % words), entry);
    }
    for (const auto& lines : messages) {
      for (std::string line : lines) {
        // Records have a fixed length: short lines are padded with blanks and longer ones would be
        // cut.
        line.resize(length, ' ');
        plain += line;
      }
    }
    return plain;
  }

  int Open() { return file_.OpenMessageFile(dos_, "CLIENT"); }

  HeadlessUi h_;
  std::filesystem::path home_;
  DriveMap drives_;
  Dos dos_;
  MessageFile file_;
};

TEST_F(MessageFileTest, TenMessagesInEightByteRecordsReadThroughTheIndex) {
  // N = 10, L = 8: W = 4, Q = 3. Message 5 takes entries 4 and 5 from words 0
  // and 1 of record 3; its lines start at record 4 + entry(4).
  std::string plain(14 * 8, '\0');
  PutWord(plain, 0, 10);
  PutWord(plain, 2, 8);
  const int entries[11] = {1, 2, 3, 4, 5, 7, 8, 8, 9, 10, 11};
  // The index records follow each other without gaps, so the entries can be written as one flat
  // array after the 8-byte header record.
  for (int e = 0; e <= 10; ++e) PutWord(plain, static_cast<size_t>(8 + 2 * e), entries[e]);
  const std::vector<std::string> lines = {"one",    "two", "three", "four", "five a",
                                          "five b", "six", "\0\0",  "nine", "ten"};
  for (size_t t = 0; t < lines.size(); ++t) {
    std::string record = lines[t];
    record.resize(8, ' ');
    // One header record and three index records come before the text, so line t, counted from 0,
    // is in record 4 + t, also counted from 0.
    plain.replace((4 + t) * 8, 8, record);
  }
  ASSERT_EQ(WordAt(plain, 2 * 8), 5);  // record 3, word 0 = entry 4
  WriteFile(plain);

  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(file_.ReadMessage(5), (std::vector<std::string>{"five a", "five b"}));
  EXPECT_EQ(file_.ReadMessage(1), (std::vector<std::string>{"one"}));
  // Entries 6 and 7 are both 8, so the message exists but is empty; that differs from nullopt,
  // which numbers outside 1 to N give.
  EXPECT_EQ(file_.ReadMessage(7), (std::vector<std::string>{}));    // no lines
  EXPECT_EQ(file_.ReadMessage(8), (std::vector<std::string>{""}));  // NULs trimmed
  EXPECT_EQ(file_.ReadMessage(10), (std::vector<std::string>{"ten"}));
  EXPECT_EQ(file_.ReadMessage(11), std::nullopt);
  EXPECT_EQ(file_.ReadMessage(0), std::nullopt);
}

TEST_F(MessageFileTest, IndexOneRecordLongerWhenNIsAMultipleOfW) {
  WriteFile(Layout({{"a"}, {"b"}, {"c"}, {"d"}}, 8));  // N = 4 = W: Q = 2
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(file_.ReadMessage(4), (std::vector<std::string>{"d"}));
  EXPECT_EQ(file_.ReadMessage(1), (std::vector<std::string>{"a"}));
}

TEST_F(MessageFileTest, OpenFailures) {
  EXPECT_EQ(Open(), kDosFileNotFound);
  // The name is set even though the open failed.
  EXPECT_EQ(file_.file_name(), "CLIENT.MSG");
  EXPECT_FALSE(file_.is_open());

  std::string plain = Layout({{"a"}}, 8);
  // Three bytes hold N and only the low byte of L.
  WriteFile(plain.substr(0, 3));  // header cut inside L
  EXPECT_EQ(Open(), 13);
  EXPECT_FALSE(file_.is_open());

  PutWord(plain, 2, 7);  // odd record length
  WriteFile(plain);
  EXPECT_EQ(Open(), 13);
  PutWord(plain, 2, 2);  // too short to hold N and L
  WriteFile(plain);
  EXPECT_EQ(Open(), 13);
}

// Nothing of an unreadable message reaches the screen; a question that could
// not be asked answers "abort", and a window left open is still a window.
TEST_F(MessageFileTest, UnreadableMessagesAreNotShown) {
  std::string plain = Layout({{"a"}, {"b", "c"}, {"d"}}, 8);
  // Entry 2 was 4. It is the end of message 2 and the start of message 3, so this one bad word
  // makes both unreadable.
  PutWord(plain, 8 + 2 * 2, 40);  // entry 2 points far past the end
  WriteFile(plain);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(file_.ReadMessage(2), std::nullopt);
  EXPECT_EQ(file_.ReadMessage(3), std::nullopt);

  struct Case {
    int number;
    int type;
    int key;
  };
  // Number 2 has the bad entry and 9 is above N. No keys are scripted, so the answer has to come
  // without a wait, and the starting value 99 shows that key is really set.
  for (const Case& c : {Case{2, 0, 13}, Case{2, 1, 27}, Case{2, 2, 0}, Case{9, 1, 27}}) {
    const CellPage before = h_.video.page();
    int column = 7;
    int row = 5;
    int key = 99;
    file_.ShowMessage(h_.ui, h_.colors, c.number, c.type, column, row, key);
    EXPECT_EQ(key, c.key) << c.number << "/" << c.type;
    EXPECT_EQ(column, 7);
    EXPECT_EQ(row, 5);
    EXPECT_TRUE(h_.video.page() == before);
    EXPECT_EQ(h_.sb.open_popups(), 0);
  }

  int column = 0;
  int row = 0;
  int key = 99;
  file_.ShowMessage(h_.ui, h_.colors, 3, kMsgTypeWindow, column, row, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(h_.sb.open_popups(), 1);
  // RowBytes has one byte per cell and column counts from 1, so offset column is the cell just
  // right of the left bar.
  EXPECT_EQ(h_.RowBytes(row + 2).substr(column, 46),
            "  Message 3 cannot be read from CLIENT.MSG.  \xBA");
  WinClose(h_.ui);
  EXPECT_EQ(h_.sb.open_popups(), 0);
}

TEST_F(MessageFileTest, FileNotOpenShowsNothing) {
  int column = 0;
  int row = 0;
  // Starts as the "yes" answer, so a call that left key alone would be noticed.
  int key = 13;
  file_.ShowMessage(h_.ui, h_.colors, 28, kMsgTypeQuestion, column, row, key);
  EXPECT_EQ(key, 27);
  EXPECT_FALSE(file_.ReadMessage(1));
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
}

TEST_F(MessageFileTest, TruncatedTextLineIsStillShownWhenItsRecordStarts) {
  const std::string plain = Layout({{"first"}, {"second"}}, 8);
  // The last record is "second" and two blanks; without its last 5 bytes "sec" remains.
  WriteFile(plain.substr(0, plain.size() - 5));  // the last record is cut
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(file_.ReadMessage(2), (std::vector<std::string>{"sec"}));
}

TEST_F(MessageFileTest, BoxesQuestionsHelpAndWindows) {
  WriteFile(Layout({{"Line one", "Line two", "Line three"},
                    {"Sure?"},
                    {"Help line 1", "Help line 2"},
                    {"Working", "", "Count:"}},
                   20));
  ASSERT_EQ(Open(), 0);

  // A box of 3 lines gets 2 more and is centred on rows 8 to 16; only [Enter]
  // ends it.
  h_.Keys("{Esc}x{Enter}");
  // Unlike MessageBox, a box shown from the file does not keep a given corner: 5, 5 is replaced by
  // the centred position.
  int column = 5;
  int row = 5;
  int key = 0;
  file_.ShowMessage(h_.ui, h_.colors, 1, kMsgTypeBox, column, row, key);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(row, 8);
  EXPECT_EQ(column, 40 - (34 + 6) / 2);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_EQ(h_.terminal.RowText(16).substr(column - 1, 3), "\xC8\xCD\xCD");
  EXPECT_NE(h_.terminal.RowUtf8(14).find("Press the [Enter] key to continue."), std::string::npos);
  EXPECT_EQ(h_.sb.open_popups(), 0);

  for (const auto& [script, answer] : {std::pair{"a{Esc}", 27}, std::pair{"{F1}{Enter}", 13}}) {
    h_.Keys(script);
    file_.ShowMessage(h_.ui, h_.colors, 2, kMsgTypeQuestion, column, row, key);
    EXPECT_EQ(key, answer);
    // Text starts two rows below the corner, so row + 5 is the fourth text line of a message that
    // has only one line of its own.
    EXPECT_NE(h_.terminal.RowUtf8(row + 5).find("Press the [Esc] key to abort."),
              std::string::npos);
  }

  // Help ends on [F1] alone; [Enter] and [Esc] are read and dropped.
  h_.Keys("{Enter}{Esc}{F1}");
  file_.ShowMessage(h_.ui, h_.colors, 3, kMsgTypeHelp, column, row, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_NE(h_.terminal.RowUtf8(2).find(std::string(kMessageHelpHeader)), std::string::npos);
  // Help has a header above the text, so its lines start at row 4, with one blank after the bar
  // where boxes have two.
  EXPECT_EQ(h_.terminal.RowText(4).substr(0, 14), "\xBA Help line 1 ");

  file_.ShowMessage(h_.ui, h_.colors, 4, kMsgTypeWindow, column, row, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(h_.sb.open_popups(), 1);
  // No lines are added to a window: 3 lines make 7 rows, and "Working" with 7 characters is the
  // widest.
  EXPECT_EQ(row, 12 - 7 / 2);
  EXPECT_EQ(column, 40 - (7 + 6) / 2);
  EXPECT_EQ(h_.RowBytes(row + 2).substr(column - 1, 13), "\xBA  Working  \xBA");
  WinClose(h_.ui);
}

TEST_F(MessageFileTest, PortHelpGetsTheDevicesOnLinesThreeToSix) {
  std::vector<std::vector<std::string>> messages(35);
  // Messages count from 1, so this is number 35. The 34 before it have no lines, which leaves
  // their index entries at 1.
  messages[34] = {"Ports:", "", "Primary:", "Secondary:", "Screen:", "Disk:", "End"};
  WriteFile(Layout(messages, 20));
  ASSERT_EQ(Open(), 0);
  file_.SetPortDevices({"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"});
  h_.Keys("{F1}");
  int column = 0;
  int row = 0;
  int key = 0;
  file_.ShowMessage(h_.ui, h_.colors, kMsgHelpOutputPort, kMsgTypeHelp, column, row, key);
  const std::vector<std::string> expected = {
      "Ports:",           "",   "Primary: LPT1:", "Secondary: LPT2:", "Screen: CONS:",
      "Disk: OUTPUT.FIL", "End"};
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string text = h_.terminal.RowText(static_cast<int>(i) + 4).substr(2);
    // For a blank line nothing is found, and npos + 1 wraps to 0, so the whole string is erased
    // and equals "".
    text.erase(text.find_last_not_of(" \xBA") + 1);
    EXPECT_EQ(text, expected[i]);
  }
}

// Lines too long or too many for the screen are cut, never drawn past it.
TEST_F(MessageFileTest, OversizedMessagesAreCutToTheScreen) {
  const std::string wide(90, 'w');
  std::vector<std::string> many(30, "row");
  many[0] = wide;
  WriteFile(Layout({many}, 100));
  ASSERT_EQ(Open(), 0);
  h_.Keys("{Enter}{F1}");
  int column = 0;
  int row = 0;
  int key = 0;
  file_.ShowMessage(h_.ui, h_.colors, 1, kMsgTypeBox, column, row, key);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(h_.terminal.RowText(25)[0], '\xC8');
  // A box as wide as the screen spends 6 of the 80 columns on bars and margins, so 74 of the 90
  // characters are left. Help needs only 4 and shows 76.
  EXPECT_EQ(h_.terminal.RowText(3).substr(3, 76), std::string(74, 'w') + "  ");
  // The text area of a full-height box ends at row 23. The prompt still gets that row, so it is
  // message lines that are dropped.
  EXPECT_NE(h_.terminal.RowText(23).find("Press the [Enter] key"), std::string::npos);
  file_.ShowMessage(h_.ui, h_.colors, 1, kMsgTypeHelp, column, row, key);
  EXPECT_EQ(h_.terminal.RowText(25)[0], '\xC8');
  EXPECT_EQ(h_.terminal.RowText(4).substr(2, 76), std::string(76, 'w'));
}

// Seen: a damaged-files box cut its fault at the frame ("...notes in i"). A
// line that a fill makes too wide goes on over more lines, with its indent.
TEST_F(MessageFileTest, AFillThatMakesALineTooWideIsShownWhole) {
  WriteFile(Layout({{"The files are damaged:", "  %1", "End."}}, 100));
  ASSERT_EQ(Open(), 0);
  h_.Keys("{Enter}");
  const std::string fault =
      "MASTER.KEY: entry 12345 \"Abcdefghij Klmnopqrst Uvwxyzabcd\" uses record 12345 of "
      "another entry";
  int column = 0;
  int row = 0;
  int key = 0;
  file_.ShowMessage(h_.ui, h_.colors, 1, kMsgTypeBox, std::vector<std::string>{fault}, column, row,
                    key);
  // The newlines between rows keep a search from matching across two rows.
  std::string shown;
  for (int r = 1; r <= 25; ++r) shown += h_.terminal.RowText(r) + "\n";
  EXPECT_NE(
      shown.find("  MASTER.KEY: entry 12345 \"Abcdefghij Klmnopqrst Uvwxyzabcd\" uses record"),
      std::string::npos)
      << shown;
  // With its indent of 2 the text up to "record" takes 72 columns; " 12345" would make it 78, over
  // the limit of 74. The four blanks are the margin of 2 and the repeated indent of 2.
  EXPECT_NE(shown.find("    12345 of another entry "), std::string::npos) << shown;
  EXPECT_NE(shown.find("End."), std::string::npos) << shown;
}

}  // namespace
}  // namespace clientdb
