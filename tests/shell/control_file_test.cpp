/*
 * Checks the reading of the settings file: DecodeCodeLine turns one line of printer codes into
 * bytes, and ReadControlFile fills a SharedState from the whole text. SampleFile builds a complete
 * file that the reader tests use whole or change in one place. The file is read strictly by
 * position, so a test tells where reading stopped by the line number in the result, and what was
 * read by which fields of the state have changed.
 */
#include "shell/control_file.h"

#include <gtest/gtest.h>

#include <string>

namespace clientdb {
namespace {

// Strings, not char pointers, because the expected bytes may include zeros.
struct CodeCase {
  std::string line;
  std::string bytes;
};

class DecodeCodeLineTest : public testing::TestWithParam<CodeCase> {};

TEST_P(DecodeCodeLineTest, GivesTheBytes) {
  EXPECT_EQ(DecodeCodeLine(GetParam().line), GetParam().bytes);
}

// Numbers keep only their low byte: 300 - 256 is 44, hex 2c, and -1 gives 255. An underscore makes
// the rest up to the comma literal text, spaces around a number don't count, and 38.9 is cut to
// 38, the character &. The escape and "E" are separate literals because E would be read as a
// further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeCodeLineTest,
    testing::Values(CodeCase{"27,69", "\x1b\x45"}, CodeCase{"27,_(s3B", "\x1b(s3B"},
                    CodeCase{"27,_E",
                             "\x1b"
                             "E"},
                    CodeCase{"300", std::string(1, '\x2c')}, CodeCase{"", ""},
                    CodeCase{"12", "\x0c"},
                    CodeCase{"27,abc,69", std::string("\x1b\0\x45", 3)},  // not a number: byte 0
                    CodeCase{"_a,b", std::string("a\0", 2)},  // literal text, then a non-number
                    CodeCase{"-1", "\xff"}, CodeCase{" 27 , 38.9", "\x1b&"}));

// A complete file as the installation writes it, with changed values.
std::string SampleFile() {
  std::string text =
      "Client Database settings\r\n"
      "B:\r\n"
      "LPT2:\r\nLPT1:\r\nCONS:\r\nLETTERS.TXT\r\n"
      "1,0\r\n"
      "Yes\r\n"
      "3.5\r\n"
      "66\r\n"
      "1\r\n1\r\n1\r\n"
      "15,15,7,15,7,112,15,112,112,112,15,15,7,112,15\r\n"
      "11,14,10,15,7,112,14,30,31,31,\r\n11,14,10,112,15\r\n";  // a group across two lines
  for (int port = 1; port <= 4; ++port) {
    text += "Port " + std::to_string(port) + " codes\r\n";
    for (int code = 0; code < kPrinterCodeCount; ++code) {
      // Only port 1 gets codes, 27 and 64 plus the index; the other ports have empty lines, which
      // must still be counted.
      text += port == 1 ? "27," + std::to_string(64 + code) + "\r\n" : "\r\n";
    }
  }
  text += "Options\r\n1\r\n";
  return text;
}

TEST(ReadControlFileTest, ReadsEveryItemInOrder) {
  SharedState state;
  ControlFileResult result = ReadControlFile(SampleFile(), state);
  ASSERT_TRUE(result.complete) << result.failed_line;
  EXPECT_EQ(result.storage_text, "B:");
  EXPECT_EQ(state.port_devices[0], "LPT2:");
  EXPECT_EQ(state.port_devices[3], "LETTERS.TXT");
  EXPECT_EQ(state.cga_logo_background, 1);
  EXPECT_EQ(state.cga_logo_palette, 0);
  EXPECT_EQ(state.logo_invert, "Yes");
  EXPECT_FLOAT_EQ(state.file_version, 3.5f);
  EXPECT_EQ(state.auto_help, 1);
  EXPECT_EQ(state.upper_case_entry, 1);
  EXPECT_EQ(state.age_nearest, 1);
  EXPECT_EQ(state.monochrome_set[5], 112);
  EXPECT_EQ(state.color_set[9], 31);
  EXPECT_EQ(state.color_set[14], 15);
  // Index 0 is written as "27,64", the escape and @. The M below is 77, so it comes from index 13.
  EXPECT_EQ(state.printer_codes[0][kCodeInitialise], "\x1b@");
  EXPECT_EQ(state.printer_codes[0][kCodeItalicOff], "\x1bM");
  EXPECT_EQ(state.printer_codes[2][kCodePageEject], "");
  // This is the last line of the file, so a right value shows that no line before it was skipped
  // or read twice.
  EXPECT_EQ(state.show_insurer_name, 1);
}

TEST(ReadControlFileTest, PlainLineEndsWork) {
  std::string text = SampleFile();
  std::string unix_text;
  for (char c : text) {
    // Dropping the carriage returns leaves lines that end in a line feed alone.
    if (c != '\r') unix_text += c;
  }
  SharedState state;
  EXPECT_TRUE(ReadControlFile(unix_text, state).complete);
  EXPECT_EQ(state.show_insurer_name, 1);
}

TEST(ReadControlFileTest, LowerCaseYesIsNotYes) {
  std::string text = SampleFile();
  text.replace(text.find("Yes"), 3, "yes");
  SharedState state;
  ReadControlFile(text, state);
  // The reader keeps the text as written and doesn't change its case.
  EXPECT_EQ(state.logo_invert, "yes");
}

TEST(ReadControlFileTest, EarlyEndKeepsWhatWasReadAndNamesTheLine) {
  std::string text = SampleFile();
  text = text.substr(0, text.find("66\r\n"));  // ends after the version (line 9)
  SharedState state;
  state.auto_help = 7;  // stands for a default
  ControlFileResult result = ReadControlFile(text, state);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.failed_line, 10);
  EXPECT_FLOAT_EQ(state.file_version, 3.5f);
  EXPECT_EQ(state.port_devices[3], "LETTERS.TXT");
  // The whole file would have set 1; the 7 shows that items after the stop keep their earlier
  // value.
  EXPECT_EQ(state.auto_help, 7);
}

TEST(ReadControlFileTest, MalformedNumberStopsAtItsLine) {
  std::string text = SampleFile();
  text.replace(text.find("3.5"), 3, "three");
  SharedState state;
  // Set beforehand to show that the malformed number leaves the field alone instead of setting it
  // to zero.
  state.file_version = 3.4f;
  ControlFileResult result = ReadControlFile(text, state);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.failed_line, 9);
  EXPECT_FLOAT_EQ(state.file_version, 3.4f);
  EXPECT_EQ(state.logo_invert, "Yes");
}

TEST(ReadControlFileTest, EmptyFileReadsNothing) {
  SharedState state;
  state.port_devices[0] = "LPT1:";
  ControlFileResult result = ReadControlFile("", state);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.failed_line, 1);
  EXPECT_EQ(result.storage_text, "");
  EXPECT_EQ(state.port_devices[0], "LPT1:");
}

}  // namespace
}  // namespace clientdb
