/*
 * Holds the line layout that CheckControlFile demands against the shipped settings file.
 * ShippedLines reads and splits that file anew for each use, so a test can overwrite lines freely
 * without touching another case. The first test takes the lines as they are, the second breaks one
 * at a time and looks at the start of the error, and the third makes unusual changes that must
 * still pass.
 */
#include "control_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_files.h"

namespace clientdb {
namespace {

const std::filesystem::path kShippedSource =
    std::filesystem::path(CLIENTDB_SOURCE_DIR) / "data/CONTROL.FIL";

std::vector<std::string> ShippedLines() {
  std::string error;
  const std::optional<std::string> text = ReadHostFile(kShippedSource, error);
  // ASSERT_TRUE would need a void function, so a failed read is only recorded here and the caller
  // goes on with empty text.
  EXPECT_TRUE(text) << error;
  return SplitLines(text.value_or(""));
}

TEST(ControlFileTest, ShippedFileFollowsTheLayout) {
  const std::vector<std::string> lines = ShippedLines();
  std::string error;
  EXPECT_TRUE(CheckControlFile(lines, error)) << error;
  // Stops the test on a wrong count, because the indexes below are read unchecked.
  ASSERT_EQ(lines.size(), 77u);
  EXPECT_EQ(lines[1], "Default");
  EXPECT_EQ(lines[2], "LPT1:");
  EXPECT_EQ(lines[5], "OUTPUT.FIL");
  EXPECT_EQ(lines[8], "3.4");
  EXPECT_EQ(lines[13], "15,15,7,15,7,112,15,112,112,112,15,15,7,112,15");
  EXPECT_EQ(lines[14], "11,14,10,15,7,112,14,30,31,31,11,14,10,112,15");
  // Page eject of the two printers is the form feed; the screen has no codes.
  EXPECT_EQ(lines[15 + 4], "12");
  // Printer blocks start 15 lines apart, so offset 4 gives indexes 19, 34 and 49.
  EXPECT_EQ(lines[30 + 4], "12");
  EXPECT_EQ(lines[45 + 4], "");
}

TEST(ControlFileTest, RefusesLinesThatBreakTheLayout) {
  struct Case {
    int line;  // 1-based
    std::string text;
    std::string error_start;
  };
  const Case cases[] = {
      {7, "-1", "7: expected 2 numbers"},
      {7, "-1,16", "7: \"16\""},
      {8, "yes", "8: logo inversion"},
      {9, "3,4", "9: "},
      {14, "15,15,7", "14: expected 15 numbers"},
      {15, "11,14,10,15,7,112,14,30,31,31,11,14,10,112,256", "15: \"256\""},
      {17, "27,ESC", "17: printer code item \"ESC\""},
      {3, "", "3: the port device name is empty"},
      {77, "", "77: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = ShippedLines();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    std::string error;
    EXPECT_FALSE(CheckControlFile(lines, error)) << c.line << ": " << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  }

  std::vector<std::string> short_file = ShippedLines();
  short_file.pop_back();
  std::string error;
  EXPECT_FALSE(CheckControlFile(short_file, error));
}

TEST(ControlFileTest, AcceptsLiteralTextAndFreeTextLines) {
  std::vector<std::string> lines = ShippedLines();
  lines[16] = "27,_(s3B";       // port 1, 10 pitch
  lines[17] = "300";            // any whole number: the byte is its value modulo 256
  lines[15] = "anything, 1,x";  // the free-text line of port 1
  lines[75] = "";
  std::string error;
  EXPECT_TRUE(CheckControlFile(lines, error)) << error;
}

}  // namespace
}  // namespace clientdb
