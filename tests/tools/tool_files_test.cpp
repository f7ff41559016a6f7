/*
 * Checks how text is split into lines and joined with CR LF, and how whole files are written, read
 * back and refused with an error.
 */
#include "tool_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

using Lines = std::vector<std::string>;

TEST(ToolFilesTest, SplitsLinesEndingInLfOrCrLf) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // Empty text has no lines, while a single LF makes one empty line. A CR without LF stays in its
  // line.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"last", {"last"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
  }
  EXPECT_EQ(JoinDosLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinDosLines({}), "");
}

TEST(ToolFilesTest, WritesAndReadsWholeFiles) {
  TempDirectory dir;
  std::string error;
  // The explicit length is needed because the text holds a zero byte.
  const std::string data("bytes\0\xFF\r\n", 9);
  ASSERT_TRUE(WriteHostFile(dir.Path("a/b/file.bin"), data, error)) << error;
  EXPECT_EQ(ReadHostFile(dir.Path("a/b/file.bin"), error), data);

  EXPECT_FALSE(ReadHostFile(dir.Path("missing"), error));
  EXPECT_EQ(error.rfind(dir.Path("missing") + ": ", 0), 0u) << error;
  // A plain file can't serve as a directory, so the write below it must fail.
  dir.Write("plain", "x");
  EXPECT_FALSE(WriteHostFile(dir.Path("plain/under"), "x", error));
}

}  // namespace
}  // namespace clientdb
