/*
 * Pins down how paragraph text becomes lines between two margins, and how a text is looked up in a
 * table. One parameterised test runs rows of input and expected lines through WrapParagraph. The
 * tests after it cover what a row cannot: the cap on the number of lines, the reuse of a caller's
 * vector by WrapParagraphInto, and the agreement between a paragraph that fits on one line and the
 * same text taken word by word. The bytes \xAE and \xAF enclose a code that takes no width once it
 * is closed.
 */
#include "output/paragraph_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clientdb {
namespace {

using Lines = std::vector<std::string>;

// The columns left and right count from 1 and both belong to the line, so 1 and 9 leave 9 columns.
// The indent applies to the first line alone: with left 5 and indent 2 that line starts after 4 +
// 2 = 6 blanks and the others after 4. The expected lines include these leading blanks, and an
// empty list means that no line comes out. The name ends up in the test's name, so it must be
// unique and made of letters, digits and underscores.
struct WrapCase {
  const char* name;
  std::string text;
  int left;
  int right;
  int indent;
  Alignment alignment;
  Lines expected;
};

// The instances run as Cases/WrapParagraphTest.Wraps/ plus the name of the row. The plain TEST
// further down with the same suite name derives from ::testing::Test instead, so GetParam is not
// available there.
class WrapParagraphTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapParagraphTest, Wraps) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(WrapParagraph(c.text, c.left, c.right, c.indent, c.alignment), c.expected);
}

// At 44 characters it cannot fit on one line of 20 columns, which makes it break in each test that
// uses it.
const std::string kFox = "The quick brown fox jumps over the lazy dog.";

// The kFull rows show how spare columns are dealt out. "Lisa D. Adams" is 13 wide in 16 columns,
// so 3 blanks go in one at a time from the right: second gap, first gap, second gap again, giving
// gaps of 2 and 3. Centring puts half of the spare columns in front, rounded down: 9 spare give 4.
// Literals such as "\xAE" "Bold" are split because B is a hexadecimal digit and would otherwise be
// read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapParagraphTest,
    ::testing::Values(
        WrapCase{"left",
                 kFox,
                 1,
                 20,
                 0,
                 Alignment::kLeft,
                 {"The quick brown fox", "jumps over the lazy", "dog."}},
        WrapCase{"left_margin_and_indent",
                 kFox,
                 5,
                 20,
                 2,
                 Alignment::kLeft,
                 {"      The quick", "    brown fox jumps", "    over the lazy", "    dog."}},
        WrapCase{"two_blanks_after_a_full_stop",
                 "End.   Next word",
                 1,
                 79,
                 0,
                 Alignment::kLeft,
                 {"End.  Next word"}},
        // A period after a lone letter is an initial, not a sentence end;
        // codes around it do not count, any longer word keeps the rule.
        WrapCase{"an_initial_gets_one_blank",
                 "Patrick N. Green.  Mr. and Mrs. Lisa D. Adams.",
                 1,
                 79,
                 0,
                 Alignment::kLeft,
                 {"Patrick N. Green.  Mr.  and Mrs.  Lisa D. Adams."}},
        WrapCase{"an_initial_in_codes_gets_one_blank",
                 "Lisa \xAE"
                 "Bold+\xAF"
                 "D.\xAE"
                 "Bold-\xAF Adams",
                 1,
                 79,
                 0,
                 Alignment::kLeft,
                 {"Lisa \xAE"
                  "Bold+\xAF"
                  "D.\xAE"
                  "Bold-\xAF Adams"}},
        WrapCase{"full_spreads_an_initial_like_any_gap",
                 "Lisa D. Adams and Patrick N. Green",
                 1,
                 16,
                 0,
                 Alignment::kFull,
                 {"Lisa  D.   Adams", "and  Patrick  N.", "Green"}},
        WrapCase{"right", "Hello world", 1, 20, 0, Alignment::kRight, {"         Hello world"}},
        WrapCase{"center", "Hello world", 1, 20, 0, Alignment::kCenter, {"    Hello world"}},
        WrapCase{"right_every_line",
                 "aaaa bbbb cccc",
                 1,
                 9,
                 0,
                 Alignment::kRight,
                 {"aaaa bbbb", "     cccc"}},
        // Line 1 gets its blank from the right end, line 2 from the left;
        // the last line stays as it is.
        WrapCase{"full_line_one_from_the_right_line_two_from_the_left",
                 "aa bb cc dd ee ff gg",
                 1,
                 9,
                 0,
                 Alignment::kFull,
                 {"aa bb  cc", "dd  ee ff", "gg"}},
        WrapCase{"full_passes_again_over_one_gap",
                 "aa bb cc",
                 1,
                 7,
                 0,
                 Alignment::kFull,
                 {"aa   bb", "cc"}},
        WrapCase{"full_keeps_the_full_stop_gap",
                 "Yes. Go on now",
                 1,
                 10,
                 0,
                 Alignment::kFull,
                 {"Yes.    Go", "on now"}},
        WrapCase{"full_word_without_gap_unchanged",
                 "abcdef ghi",
                 1,
                 7,
                 0,
                 Alignment::kFull,
                 {"abcdef", "ghi"}},
        WrapCase{"a_word_wider_than_the_margins_has_its_own_line",
                 "a verylongword b",
                 1,
                 5,
                 0,
                 Alignment::kLeft,
                 {"a", "verylongword", "b"}},
        WrapCase{"codes_take_no_width",
                 "\xAE"
                 "Bold+\xAFHello\xAE"
                 "Bold-\xAF world",
                 1,
                 11,
                 0,
                 Alignment::kRight,
                 {"\xAE"
                  "Bold+\xAFHello\xAE"
                  "Bold-\xAF world"}},
        WrapCase{"an_unclosed_code_is_text",
                 "\xAE"
                 "Bold abc",
                 1,
                 6,
                 0,
                 Alignment::kLeft,
                 {"\xAE"
                  "Bold",
                  "abc"}},
        // A code with a blank inside spans two words: once its end is on the
        // line it takes no width, so "cd" still fits.
        WrapCase{"a_code_over_two_words_takes_no_width_once_closed",
                 "ab \xAEX Y\xAF cd",
                 1,
                 8,
                 0,
                 Alignment::kLeft,
                 {"ab \xAEX Y\xAF cd"}},
        WrapCase{"a_code_still_open_counts_as_text",
                 "ab \xAEX Y cd",
                 1,
                 8,
                 0,
                 Alignment::kLeft,
                 {"ab \xAEX Y", "cd"}},
        WrapCase{"nothing_but_blanks", "   ", 1, 79, 0, Alignment::kLeft, {}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// Each word fills the 4 columns by itself, so 100 words would need 100 lines. The result stops at
// 67 and the remaining words are dropped, not squeezed into the last line.
TEST(WrapParagraphLimitTest, SixtySevenLinesAtMost) {
  std::string text;
  for (int n = 0; n < 100; ++n) text += "word ";
  const Lines lines = WrapParagraph(text, 1, 4, 0, Alignment::kFull);
  ASSERT_EQ(lines.size(), 67u);
  EXPECT_EQ(lines.back(), "word");
}

// The lines of an earlier, longer paragraph left in the vector are only
// room: the next paragraph's lines are exactly what WrapParagraph gives.
TEST(WrapParagraphIntoTest, ReusesTheRoomOfEarlierLines) {
  Lines lines;
  // The first call has to leave more lines behind than the next one needs, or the reuse would not
  // be put to the test.
  ASSERT_GT(WrapParagraphInto(kFox + " " + kFox, 3, 20, 4, Alignment::kFull, lines), 3u);
  const Lines fresh = WrapParagraph("Hello world", 1, 20, 0, Alignment::kRight);
  ASSERT_EQ(WrapParagraphInto("Hello world", 1, 20, 0, Alignment::kRight, lines), fresh.size());
  // The returned count, not lines.size(), tells how many lines are valid, so the comparison takes
  // just the first one.
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 1), fresh);
  // Blank text gives a count of 0 even though the vector held lines before the call.
  EXPECT_EQ(WrapParagraphInto("   ", 1, 20, 0, Alignment::kLeft, lines), 0u);
}

// A paragraph that fits on one line as it stands is taken whole; the same
// text with a blank after it goes word by word. Both must give the same
// lines, at the edge of the margin and past it, for each alignment.
TEST(WrapParagraphTest, AOneLineParagraphAsWordByWord) {
  const std::string tab = "\xAETAB:20\xAF";
  // Margins 2 and 21 leave 20 columns, so the runs of 19, 20 and 21 letters lie below, at and past
  // the edge. The last text is 14 + 1 + 7 = 22 wide when its open code counts as text, and must
  // break.
  const std::vector<std::string> texts = {"John Smith",
                                          "  John Smith",
                                          "John  Smith",
                                          "Dr. John Smith",
                                          "Ann M. Lee",
                                          "M. Lee",
                                          "\xAE"
                                          "b\xAFM. Lee",
                                          "Ann M.",
                                          "J. Smith Jr.",
                                          "ab" + tab + "cd",
                                          "\xAE"
                                          "Bold+\xAF Smith",
                                          "\xAEx y\xAF z",
                                          "\xAEopen x",
                                          "a\xAF b",
                                          std::string(19, 'x'),
                                          std::string(20, 'x'),
                                          std::string(21, 'x'),
                                          "12345678 1234567890",
                                          "12345678 12345678901",
                                          "12345678901234 \xAE"
                                          "abcdef"};  // an open code is text: the line is full
  for (const std::string& text : texts) {
    for (const Alignment alignment :
         {Alignment::kLeft, Alignment::kFull, Alignment::kRight, Alignment::kCenter}) {
      // An indent of 2 leaves 18 columns on the first line, which moves the edge: the run of 19
      // letters fits without the indent and not with it.
      for (const int indent : {0, 2}) {
        SCOPED_TRACE("\"" + text + "\" indent " + std::to_string(indent));
        EXPECT_EQ(WrapParagraph(text, 2, 21, indent, alignment),
                  WrapParagraph(text + " ", 2, 21, indent, alignment));
      }
    }
  }
}

// The result is a position counted from 1, with 0 for no match. Of two equal entries the first
// wins, and neither a different case nor a mere beginning of an entry matches.
TEST(FindTextTest, ExactMatchOnly) {
  const std::vector<std::string> table = {"Name", "Spouse Name", "Name"};
  EXPECT_EQ(FindText(table, "Name"), 1);
  EXPECT_EQ(FindText(table, "Spouse Name"), 2);
  EXPECT_EQ(FindText(table, "name"), 0);
  EXPECT_EQ(FindText(table, "Nam"), 0);
  EXPECT_EQ(FindText({}, "Name"), 0);
}

}  // namespace
}  // namespace clientdb
