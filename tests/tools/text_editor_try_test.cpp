/*
 * Checks the conversion between UTF-8 file text and the code page 437 lines of the editor, in both
 * directions, and the refusal of oversized text and bad arguments. A soft line ends in byte 0xFF
 * in the editor and in U+00A0 in the file, which is how wrapping survives a round trip.
 */
#include "text_editor_try.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clientdb {
namespace {

using Lines = std::vector<std::string>;

std::string Soft(const std::string& text) { return text + '\xFF'; }

TEST(TextEditorTryTest, FileLinesBecomeEditorLines) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // With width 10, a line breaks at a blank where it can, and "three four" just fits; a longer
  // word is cut after the tenth column. Trailing empty lines vanish, but a leading one stays.
  const Case cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"abc  \r\n", {"abc"}},
      {"x\n\n\n", {"x"}},
      {"\nx", {"", "x"}},
      {"soft\u00A0\nend\n", {Soft("soft"), "end"}},
      {"caf\u00E9 \u00BD\n", {"caf\x82 \xAB"}},
      {"one two three four\n", {Soft("one two"), "three four"}},
      {"abcdefghijklmno\n", {Soft("abcdefghij"), "klmno"}},
      {"     abcdefghijkl\n", {Soft("     abcde"), "fghijkl"}},
      {"one two three four\u00A0\nfive\n", {Soft("one two"), Soft("three four"), "five"}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(EditorLinesFromText(c.text, 10, 30, error), c.lines) << c.text;
    EXPECT_EQ(error, "");
  }
}

TEST(TextEditorTryTest, TextThatNeedsMoreLinesIsRefusedWhole) {
  std::string text;
  for (int n = 1; n <= 29; ++n) text += "line\n";
  std::string error;
  EXPECT_TRUE(EditorLinesFromText(text + "one line\n", 10, 30, error).has_value());
  EXPECT_EQ(EditorLinesFromText(text + "needs two lines\n", 10, 30, error), std::nullopt);
  EXPECT_NE(error.find("31 lines"), std::string::npos) << error;
}

TEST(TextEditorTryTest, EditedLinesAreWrittenAsUtf8WithSoftLinesKept) {
  const Lines lines = {Soft("a"), "caf\x82", "not used"};
  // The count of 2 keeps the third line out.
  const std::string text = TextFromEditorLines(lines, 2);
  EXPECT_EQ(text, "a\u00A0\ncaf\u00E9\n");
  std::string error;
  EXPECT_EQ(EditorLinesFromText(text, 64, 30, error), (Lines{Soft("a"), "caf\x82"}));
}

TEST(TextEditorTryTest, ArgumentsAreChecked) {
  std::string error;
  EXPECT_FALSE(TryTextEditorOnTerminal({}, error));
  EXPECT_EQ(error.find("usage:"), 0u);
  EXPECT_FALSE(TryTextEditorOnTerminal({"FILE", "--notes"}, error));
  EXPECT_EQ(error.find("usage:"), 0u);
}

}  // namespace
}  // namespace clientdb
