/*
 * Checks the message file from both ends: its byte layout with small generated messages, and the
 * whole way from source text to file and back with the shipped messages. ParseMessageSource yields
 * MessageText values, BuildMessageFile turns them into a scrambled image, and ReadMessageFile and
 * FormatMessageSource lead back. Layout checks first run Scramble over a copy of the image to get
 * plain bytes. The remaining tests pin down the source syntax, the line numbers in errors and the
 * refusal of damaged files.
 */
#include "message_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/text.h"
#include "tool_files.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

const std::filesystem::path kShippedSource =
    std::filesystem::path(CLIENTDB_SOURCE_DIR) / "data/messages/CLIENT.MSG.txt";

// Records count from 1 but words within a record from 0. The low byte comes first, and the casts
// to unsigned keep bytes above 127 from turning negative.
int WordAt(const std::string& plain, int record, int record_length, int word) {
  const size_t offset = static_cast<size_t>((record - 1) * record_length + 2 * word);
  return static_cast<uint8_t>(plain[offset]) | static_cast<uint8_t>(plain[offset + 1]) << 8;
}

std::string RecordAt(const std::string& plain, int record, int record_length) {
  return plain.substr(static_cast<size_t>((record - 1) * record_length),
                      static_cast<size_t>(record_length));
}

// Messages 1..n; message m has m % 3 lines "m.1", "m.2" ... (0 to 2 lines).
std::vector<MessageText> NumberedMessages(int n) {
  std::vector<MessageText> messages;
  for (int m = 1; m <= n; ++m) {
    // A negative type from MessageTypeOf is raised to 0, so that numbers without a type of their
    // own can still be used.
    MessageText message{m, std::max(MessageTypeOf(m), 0), {}};
    for (int i = 1; i <= m % 3; ++i) {
      message.lines.push_back(std::to_string(m) + "." + std::to_string(i));
    }
    messages.push_back(message);
  }
  return messages;
}

TEST(MessageFileLayout, TenMessagesInEightByteRecords) {
  std::string error;
  const std::vector<MessageText> messages = NumberedMessages(10);
  std::optional<std::string> image = BuildMessageFile(messages, 8, error);
  ASSERT_TRUE(image) << error;
  std::string plain = *image;
  // Scramble undoes itself, so the same call that hides the bytes makes them readable here.
  Scramble(plain);
  EXPECT_NE(plain, *image) << "every byte is stored scrambled";

  EXPECT_EQ(WordAt(plain, 1, 8, 0), 10);  // N
  EXPECT_EQ(WordAt(plain, 1, 8, 1), 8);   // L
  // W = 4, Q = 3: the index is records 2 to 4, entries 0 to 10.
  std::vector<int> entries;
  for (int e = 0; e <= 10; ++e) entries.push_back(WordAt(plain, 2 + e / 4, 8, e % 4));
  // Entry m - 1 is the first line of message m, counted from 1, and entry m is the line after its
  // last. Messages 1 to 10 have 1, 2, 0, 1, 2, 0, 1, 2, 0 and 1 lines. Message 3 is empty, so
  // entries 2 and 3 are both 4. The extra entry 10 closes the last message at 11.
  EXPECT_EQ(entries, (std::vector<int>{1, 2, 4, 4, 5, 7, 7, 8, 10, 10, 11}));
  // Message 5: entries 4 and 5 are words 0 and 1 of record 3, its lines start
  // at record 4 + entry(4).
  EXPECT_EQ(WordAt(plain, 3, 8, 0), 5);
  EXPECT_EQ(WordAt(plain, 3, 8, 1), 7);
  EXPECT_EQ(RecordAt(plain, 4 + 5, 8), "5.1     ");
  EXPECT_EQ(RecordAt(plain, 4 + 6, 8), "5.2     ");
  // One header record, three index records and ten text lines make 14 records, or 112 bytes.
  EXPECT_EQ(plain.size(), static_cast<size_t>((1 + 3 + 10) * 8));
}

TEST(MessageFileLayout, IndexIsOneRecordLongerWhenNIsAMultipleOfW) {
  std::string error;
  // Eight messages need nine entries, 0 to 8, because of the closing one. Two records of four
  // words would lack room for it, so the index takes 8 / 4 + 1 = 3 records.
  std::optional<std::string> image = BuildMessageFile(NumberedMessages(8), 8, error);
  ASSERT_TRUE(image) << error;
  std::string plain = *image;
  Scramble(plain);
  // W = 4: entry 8 is word 0 of record 4, which stays an index record; the
  // first text line is record 5.
  EXPECT_EQ(WordAt(plain, 4, 8, 0), 10);  // 9 lines in all
  // The rest of the last index record is filled with zeros.
  EXPECT_EQ(WordAt(plain, 4, 8, 1), 0);
  EXPECT_EQ(RecordAt(plain, 5, 8), "1.1     ");

  std::optional<std::vector<MessageText>> back = ReadMessageFile(*image, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, NumberedMessages(8));
}

TEST(MessageCompiler, ShippedSourceCompilesDecompilesAndCompilesToTheSameBytes) {
  std::string error;
  const std::optional<std::string> source = ReadHostFile(kShippedSource, error);
  ASSERT_TRUE(source) << error;
  std::optional<std::vector<MessageText>> messages = ParseMessageSource(*source, error);
  ASSERT_TRUE(messages) << error;
  ASSERT_EQ(messages->size(), static_cast<size_t>(kMessageCount));
  for (const MessageText& message : *messages) {
    // The types in the source must agree with the table in the program.
    EXPECT_EQ(message.type, MessageTypeOf(message.number)) << "message " << message.number;
    EXPECT_FALSE(message.lines.empty()) << "message " << message.number;
  }
  std::optional<std::string> image = BuildMessageFile(*messages, kMessageRecordLength, error);
  ASSERT_TRUE(image) << error;

  std::optional<std::vector<MessageText>> read = ReadMessageFile(*image, error);
  ASSERT_TRUE(read) << error;
  // The messages are compared before the bytes, so a failure shows whether reading the file or
  // writing the source text lost something.
  EXPECT_EQ(*read, *messages);
  const std::string decompiled = FormatMessageSource(*read);
  std::optional<std::vector<MessageText>> reparsed = ParseMessageSource(decompiled, error);
  ASSERT_TRUE(reparsed) << error;
  std::optional<std::string> again = BuildMessageFile(*reparsed, kMessageRecordLength, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, *image);
}

TEST(MessageCompiler, HostFileStepsRoundTripAndNameTheFileOnErrors) {
  const std::filesystem::path dir = testing::TempDir() + "message_compiler_files";
  std::filesystem::create_directories(dir);
  std::string error;
  ASSERT_TRUE(CompileMessages(kShippedSource, dir / "CLIENT.MSG", error)) << error;
  ASSERT_TRUE(DecompileMessages(dir / "CLIENT.MSG", dir / "back.txt", error)) << error;
  ASSERT_TRUE(CompileMessages(dir / "back.txt", dir / "AGAIN.MSG", error)) << error;
  EXPECT_EQ(ReadHostFile(dir / "CLIENT.MSG", error), ReadHostFile(dir / "AGAIN.MSG", error));

  ASSERT_TRUE(WriteHostFile(dir / "bad.txt", "@message 1 type 0\nno end\n", error));
  EXPECT_FALSE(CompileMessages(dir / "bad.txt", dir / "BAD.MSG", error));
  // A block that is never closed is reported at its "@message" line, not at the end of the source,
  // and the path is put in front.
  EXPECT_EQ(error, (dir / "bad.txt").string() + ":1: message 1 has no \"@end\"");
  EXPECT_FALSE(DecompileMessages(dir / "MISSING.MSG", dir / "x.txt", error));
  EXPECT_NE(error.find("MISSING.MSG"), std::string::npos) << error;
}

TEST(MessageCompiler, SourceSyntax) {
  const std::string source =
      "# comment\n"
      "\n"
      "@message 1 type 0\r\n"
      "First line   \n"
      "\n"
      "@@ at the start, # not a comment\n"
      "Arrows \xE2\x86\x91\xE2\x86\x93 and \xC3\xA9\n"  // up, down, e acute
      "@end\n"
      "@message 2 type 1\n"
      "@end\n";
  std::string error;
  std::optional<std::vector<MessageText>> messages = ParseMessageSource(source, error);
  ASSERT_TRUE(messages) << error;
  ASSERT_EQ(messages->size(), 2u);
  // Blanks at the end of a line and the carriage return are dropped, while an empty line inside a
  // block is a message line. "@@" stands for one "@", and "#" opens a comment only outside a
  // block.
  EXPECT_EQ((*messages)[0].lines,
            (std::vector<std::string>{"First line", "", "@ at the start, # not a comment",
                                      "Arrows \x18\x19 and \x82"}));
  EXPECT_TRUE((*messages)[1].lines.empty());

  // Writing the source must double the leading "@" again, or the third line would be read as a
  // directive.
  std::optional<std::vector<MessageText>> again =
      ParseMessageSource(FormatMessageSource(*messages), error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, *messages);
}

TEST(MessageCompiler, SourceErrorsNameTheirLine) {
  const std::string long_line(75, 'x');
  const std::string long_help(77, 'x');
  std::string many_help_lines;
  for (int i = 0; i < 20; ++i) many_help_lines += "line\n";
  struct Case {
    std::string source;
    std::string error;
  };
  // A line that is too long is reported where it stands, but too many lines are reported at the
  // "@message" line. The limits depend on the type: 74 characters for message 1 of type 0, 76 for
  // message 3 of type 2. Columns count characters, so the euro sign after "Euro " is at column 6.
  const std::vector<Case> cases = {
      {"hello\n", "1: text outside a message block"},
      {"@message 2 type 1\n@end\n", "1: message 2 where message 1 is due"},
      {"@message 1 type 1\n@end\n", "1: message 1 is shown as type 0, not 1"},
      {"@message 1\n@end\n", "1: expected \"@message NUMBER type TYPE\""},
      {"@message 1 type 0\ntext\n", "1: message 1 has no \"@end\""},
      {"@message 1 type 0\ntext\n@message 2 type 1\n",
       "3: unknown directive (is \"@end\" missing?)"},
      {"@message 1 type 0\nok\nEuro \xE2\x82\xAC\n@end\n",
       "3: column 6: character U+20AC has no form in code page 437"},
      {"@message 1 type 0\ntab\there\n@end\n",
       "2: column 4: character U+0009 has no form in code page 437"},
      {"@message 1 type 0\n\xFF\n@end\n", "2: column 1: not UTF-8"},
      {"@message 1 type 0\n" + long_line + "\n@end\n", "2: line of 75 characters; at most 74 fit"},
      {"@message 1 type 0\n@end\n@message 2 type 1\n@end\n@message 3 type 2\n" + long_help +
           "\n@end\n",
       "6: line of 77 characters; at most 76 fit"},
      {"@message 1 type 0\n@end\n@message 2 type 1\n@end\n@message 3 type 2\n" + many_help_lines +
           "@end\n",
       "5: message 3 has 20 lines; at most 19 fit"},
      {"@message 1 type 0\n@end\n@message 2 type 7\n@end\n", "3: type must be 0, 1, 2 or 3"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseMessageSource(c.source, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(MessageCompiler, ReadingDamagedFilesFails) {
  std::string error;
  std::optional<std::string> image = BuildMessageFile(NumberedMessages(10), 8, error);
  ASSERT_TRUE(image) << error;
  // Damages a valid image at a chosen place: the bytes are unscrambled, changed and scrambled
  // again, so that the reader sees just this one wrong value.
  auto with_plain = [&](auto change) {
    std::string plain = *image;
    Scramble(plain);
    change(plain);
    Scramble(plain);
    return plain;
  };
  struct Case {
    std::string name;
    std::string image;
  };
  // The cuts end inside the header, after two of the three index records, and before the last text
  // line. Byte 2 is the low byte of the record length. Index entries start at byte 8: entry 3
  // becomes 60 where the end is 11, and entry 2 becomes 1 although entry 1 is 2.
  const std::vector<Case> cases = {
      {"header cut", image->substr(0, 3)},
      {"index cut", image->substr(0, 8 * 3)},
      {"text cut", image->substr(0, image->size() - 8)},
      {"odd record length", with_plain([](std::string& p) { p[2] = 7; })},
      {"entry past the end", with_plain([](std::string& p) { p[8 + 2 * 3] = 60; })},
      {"entries going back", with_plain([](std::string& p) { p[8 + 2 * 2] = 1; })},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadMessageFile(c.image, error)) << c.name;
  }
  // Building has limits of its own: a record length of 7 is odd, and nine characters do not fit a
  // record of 8.
  EXPECT_FALSE(BuildMessageFile(NumberedMessages(2), 7, error));
  EXPECT_FALSE(BuildMessageFile({{1, 0, {"123456789"}}}, 8, error));
}

}  // namespace
}  // namespace clientdb
