/*
 * Checks the editor's window, dialogs and line table by playing key scripts against a harness. A
 * test sets lines, cursor and modified flag, plays the script and then reads the same fields back,
 * or looks at the screen after an unfinished run. Lines and columns count from 1, and a text line
 * holds 64 characters, with column 65 as the place behind them. Soft marks a line whose paragraph
 * goes on in the next one; wrapping, joining and deleting depend on that mark. Longer scripts are
 * table cases that share one parameterized test.
 */
#include "output/text_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/text_editor_harness.h"

namespace clientdb {
namespace {

using Lines = std::vector<std::string>;

// The count constructor of std::string repeats a single char, which is not enough for box glyphs,
// as they take several bytes in UTF-8.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

std::string Xs(int n) { return std::string(n, 'x'); }

// "word01 word02 ... wordNN" from word first to word last.
std::string Words(int first, int last) {
  // A word has six characters, so n words with their blanks take 7n - 1 columns: nine take 62 and
  // fit into a line of 64, ten would take 69 and do not.
  std::string text;
  for (int n = first; n <= last; ++n) {
    if (!text.empty()) text += ' ';
    text += (n < 10 ? "word0" : "word") + std::to_string(n);
  }
  return text;
}

// None of these lines is soft, so each is a paragraph of its own. A count of 30 fills the notes
// table.
Lines Numbered(int count) {
  Lines lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  return lines;
}

// A window row between the side bars: a blank, then text padded to 65.
std::string TextRow(const std::string& text) {
  // The padding counts bytes, so text must be plain single-byte characters and no longer than 65;
  // a larger size would wrap the unsigned subtraction around.
  return "     │ " + text + std::string(65 - text.size(), ' ') + "│";
}

// --- the window

TEST(TextEditorWindowTest, NotesWindowHasFrameTitleStatusFieldsAndFooter) {
  TextEditorHarness t;
  t.lines = {"Call back on Monday."};
  // An empty script leaves the window as it looks right after opening, before any key.
  t.RunUnfinished("");
  EXPECT_EQ(t.h.Row(12), "     ┌" + Repeat("─", 30) + "[Notes]" + Repeat("─", 29) + "┐");
  EXPECT_EQ(t.h.Row(13), TextRow(""));
  EXPECT_EQ(t.h.Row(14), TextRow("Call back on Monday."));
  // Rows 14 to 21 are the eight text rows; 13 and 22 stay blank as a border inside the frame.
  for (int row = 15; row <= 22; ++row) EXPECT_EQ(t.h.Row(row), TextRow("")) << row;
  // One of the 30 lines is in use, which leaves 29 free. Row and column values are padded to two
  // places, so the frame does not shift when they grow.
  EXPECT_EQ(t.h.Row(23),
            "     └──[Row: 1 ]──[Column: 1 ]────[Free: 29]────────────[Insert:  ON]──┘");
  EXPECT_EQ(t.h.Row(24), "");
  EXPECT_EQ(t.h.Row(25), "[F1]Help  [F2]Print" + std::string(52, ' ') + "[Esc]Exit");

  const ColorTable& colors = t.h.colors;
  EXPECT_EQ(t.h.Attr(12, 6), colors[1]);   // frame
  EXPECT_EQ(t.h.Attr(12, 37), colors[2]);  // title bracket
  EXPECT_EQ(t.h.Attr(12, 40), colors[2]);  // title
  EXPECT_EQ(t.h.Attr(14, 8), colors[3]);   // text
  EXPECT_EQ(t.h.Attr(14, 70), colors[3]);  // blanks of a text row
  EXPECT_EQ(t.h.Attr(23, 7), colors[1]);   // bottom frame
  EXPECT_EQ(t.h.Attr(23, 10), colors[2]);  // status label
  EXPECT_EQ(t.h.Attr(23, 43), colors[2]);  // status value
  EXPECT_EQ(t.h.Attr(25, 1), colors[7]);   // footer
  // The side bar is on column 6 and a blank on 7, so text column c stands on screen column c + 7.
  EXPECT_EQ(t.h.terminal.cursor(), (CursorState{14, 8, true, CursorShape::kUnderline}));
}

TEST(TextEditorWindowTest, LetterWindowAndStatusValuesAfterEditing) {
  TextEditorHarness t(LetterEditorLayout());
  t.lines = {"Dear Sir,", "", "thank you."};
  t.cursor_line = 3;
  t.RunUnfinished("{End}{Ins}");
  // The title starts after 30 dashes in both layouts and the right side makes up for its length:
  // 30 + 8 + 28 gives 66 here, as 30 + 7 + 29 does for the notes.
  EXPECT_EQ(t.h.Row(8), "     ┌" + Repeat("─", 30) + "[Letter]" + Repeat("─", 28) + "┐");
  EXPECT_EQ(t.h.Row(10), TextRow("Dear Sir,"));
  EXPECT_EQ(t.h.Row(12), TextRow("thank you."));
  // Three lines are used and 64 are free, so the letter table has 67 lines.
  EXPECT_EQ(t.h.Row(23),
            "     └──[Row: 3 ]──[Column: 11]────[Free: 64]────────────[Insert: OFF]──┘");
  EXPECT_EQ(t.h.terminal.cursor().row, 12);
  EXPECT_EQ(t.h.terminal.cursor().col, 18);
}

TEST(TextEditorWindowTest, FreeShowsZeroWithEveryLineInUse) {
  TextEditorHarness t;
  t.lines = Numbered(30);
  t.RunUnfinished("");
  EXPECT_NE(t.h.Row(23).find("[Free: 0 ]"), std::string::npos) << t.h.Row(23);
}

TEST(TextEditorWindowTest, WindowScrollsAtItsEdges) {
  TextEditorHarness t;
  t.lines = Numbered(30);
  t.RunUnfinished(Repeat("{Down}", 8));
  EXPECT_EQ(t.h.Row(14), TextRow("line 2"));
  EXPECT_EQ(t.h.Row(21), TextRow("line 9"));
  EXPECT_EQ(t.h.terminal.cursor().row, 21);

  TextEditorHarness end;
  end.lines = Numbered(30);
  end.RunUnfinished("{PgDn}{PgDn}{PgDn}{PgDn}");
  EXPECT_EQ(end.h.Row(14), TextRow("line 23"));
  EXPECT_EQ(end.h.Row(21), TextRow("line 30"));
  EXPECT_NE(end.h.Row(23).find("[Row: 30]"), std::string::npos) << end.h.Row(23);

  TextEditorHarness back;
  back.lines = Numbered(30);
  back.cursor_line = 30;
  back.RunUnfinished("{C-Home}");
  EXPECT_EQ(back.h.Row(14), TextRow("line 1"));
  EXPECT_EQ(back.h.terminal.cursor().row, 14);
}

TEST(TextEditorWindowTest, SoftBreakShowsAsABlank) {
  TextEditorHarness t;
  t.lines = {Soft(Xs(64)), "end"};
  t.RunUnfinished("");
  EXPECT_EQ(t.h.Row(14), TextRow(Xs(64)));
  // Screen column 72 is text column 65, right behind the 64 x's, where the mark of the soft break
  // would show if it were drawn.
  EXPECT_EQ(t.h.Char(14, 72), ' ');
}

TEST(TextEditorWindowTest, ScreenUnderTheWindowAndRow25ComeBack) {
  TextEditorHarness t;
  // Each row gets its own text, so a row put back in the wrong place is noticed too.
  for (int row = 1; row <= 25; ++row) {
    t.h.video.Locate(row, 1);
    t.h.video.PutText("underneath " + std::to_string(row) + std::string(70, '.'), 0, 0x1E);
  }
  const CellPage before = t.h.video.page();
  // The script opens and closes the help and the quit question and changes the text, so all these
  // layers have to give back what they covered.
  t.Run("typed{F1}{F1}{Esc}{Esc}{C-Y}");
  EXPECT_EQ(t.h.video.page(), before);
}

// --- help and quit

TEST(TextEditorDialogTest, HelpWindowListsTheKeysUntilF1) {
  TextEditorHarness t;
  t.RunUnfinished("{F1}");
  // Offset 0 means that the row starts with the border: the help covers the full width of the
  // screen.
  EXPECT_EQ(t.h.Row(2).find("║ HELP:  Use the [Esc] key to exit the editor."), 0u) << t.h.Row(2);
  EXPECT_NE(t.h.Row(4).find("Ctrl-E, Ctrl-X, Ctrl-S, Ctrl-D    Up, Down, Left, Right"),
            std::string::npos);
  EXPECT_NE(t.h.Row(10).find("Ctrl-C, PgDn                      Page forward"), std::string::npos);
  EXPECT_NE(t.h.Row(20).find("Ctrl-Y                            Delete line"), std::string::npos);
  EXPECT_NE(t.h.Row(22).find("Strike the [F1] key to resume work."), std::string::npos);
  EXPECT_EQ(t.h.Row(23), "╚" + Repeat("═", 78) + "╝");

  TextEditorHarness keys;
  // While the help is open, Enter, Esc and x are swallowed. The second F1 closes it, and only y
  // reaches the text.
  keys.Run("{F1}{Enter}{Esc}x{F1}y");
  EXPECT_EQ(keys.Used(), Lines{"y"});
}

TEST(TextEditorDialogTest, EscAsksBeforeQuitting) {
  TextEditorHarness t;
  t.RunUnfinished("{Esc}");
  EXPECT_NE(t.h.Row(16).find("Quit the EDITOR?"), std::string::npos) << t.h.Row(16);
  EXPECT_NE(t.h.Row(18).find("Press the [Enter] key to quit."), std::string::npos);
  EXPECT_NE(t.h.Row(19).find("Press the [Esc] key to continue."), std::string::npos);
  EXPECT_EQ(t.h.Row(14).find("╔"), t.h.Row(21).find("╚"));

  TextEditorHarness go_on;
  // The second Esc answers the question with "continue", so the letters that follow are typed as
  // usual.
  go_on.Run("{Esc}{Esc}ok");
  EXPECT_EQ(go_on.Used(), Lines{"ok"});
}

TEST(TextEditorDialogTest, ModifiedIsSetByChangesOnly) {
  TextEditorHarness moved;
  moved.lines = {"abc"};
  // The first two Ins cancel each other out. The third one turns insert mode off, because Enter
  // would otherwise split or add a line and count as a change.
  moved.Run("{Down}{Right}{Ins}{Ins}{C-Home}{C-End}{F1}{F1}{Ins}{Enter}");
  EXPECT_EQ(moved.modified, 0);

  TextEditorHarness typed;
  typed.lines = {"abc"};
  // The flag says that a change was made, not that the text differs: it stays set although the
  // backspace restores the old line.
  typed.Run("{End}x{BS}");
  EXPECT_EQ(typed.Used(), Lines{"abc"});
  EXPECT_EQ(typed.modified, 1);

  TextEditorHarness kept;
  // A flag already set by the caller survives a run without changes.
  kept.modified = 1;
  kept.Run("{Down}");
  EXPECT_EQ(kept.modified, 1);
}

TEST(TextEditorDialogTest, StartTrimsLinesAndClampsTheCursor) {
  TextEditorHarness t;
  // Trailing blanks are cut, and lines of blanks alone, soft or not, count as empty. That leaves
  // one used line.
  t.lines = {"abc   ", "", Soft("   "), "   "};
  // The vector may be longer than the table of 30 lines. Entries behind the table keep their text,
  // and the size stays the same.
  t.lines.resize(40, "");
  t.lines[35] = "past the table";
  t.cursor_line = 99;
  t.cursor_column = 99;
  t.Run("");
  EXPECT_EQ(t.Used(), Lines{"abc"});
  EXPECT_EQ(t.used_lines, 1);
  // The cursor is limited to the last table line and to column 65, not to the used text.
  EXPECT_EQ(t.cursor_line, 30);
  EXPECT_EQ(t.cursor_column, 65);
  ASSERT_EQ(t.lines.size(), 40u);
  EXPECT_EQ(t.lines[35], "past the table");
}

// --- the edge cases of wrapping and joining

TEST(TextEditorEditTest, TypingPastTheWidthCarriesTheLastWordWithTheCursor) {
  TextEditorHarness t;
  t.lines = {Xs(58) + " abcd"};
  t.cursor_column = 64;
  t.Run("efg");
  EXPECT_EQ(t.Used(), (Lines{Soft(Xs(58)), "abcdefg"}));
  EXPECT_EQ(t.cursor_line, 2);
  EXPECT_EQ(t.cursor_column, 8);
}

TEST(TextEditorEditTest, WordWithoutBlanksIsCutAtTheWidthOrAtTheCursor) {
  TextEditorHarness typed;
  typed.Run(std::string(70, 'a'));
  EXPECT_EQ(typed.Used(), (Lines{Soft(std::string(64, 'a')), std::string(6, 'a')}));
  EXPECT_EQ(typed.cursor_line, 2);
  EXPECT_EQ(typed.cursor_column, 7);

  TextEditorHarness inserted;
  inserted.lines = {std::string(64, 'a')};
  inserted.cursor_column = 10;
  inserted.Run("b");
  EXPECT_EQ(inserted.Used(), (Lines{Soft("aaaaaaaaab"), std::string(55, 'a')}));
  EXPECT_EQ(inserted.cursor_line, 1);
  EXPECT_EQ(inserted.cursor_column, 11);
}

TEST(TextEditorEditTest, SentenceEndGetsTwoBlanksBeforeTheNextWord) {
  // Carried by the wrap in front of the next line.
  TextEditorHarness wrapped;
  // The line has 63 characters, so the first y fits and the second pushes "end." down. The line
  // was soft, so the word joins the text below, with two blanks because it ends a sentence.
  wrapped.lines = {Soft(Xs(58) + " end."), "next line"};
  wrapped.Run("yy");
  EXPECT_EQ(wrapped.Used(), (Lines{Soft("yy" + Xs(58)), "end.  next line"}));

  // Pulled up after a line that ends in ".", "!", ":" or "?".
  for (const std::string end : {".", "!", ":", "?"}) {
    TextEditorHarness joined;
    joined.lines = {"Hello world" + end, "Next"};
    joined.cursor_line = 2;
    joined.Run("{BS}");
    EXPECT_EQ(joined.Used(), Lines{"Hello world" + end + "  Next"}) << end;
  }
}

TEST(TextEditorEditTest, BackspaceAtColumnOneJoinsTheLineToThePreviousOne) {
  struct Case {
    Lines lines;
    Lines expected;
    int column;  // of the cursor afterwards, on line 1
  };
  // A join adds a blank unless the upper line is empty, and the cursor goes to where the pulled
  // text starts. After 64 x's no word fits, so the line just turns soft. After 59 x's a blank and
  // "abcd" fill the 64 columns exactly, and "efgh" stays below.
  const Case cases[] = {
      {{"Hello", "world"}, {"Hello world"}, 7},
      {{"", "world"}, {"world"}, 1},
      {{Xs(64), "next"}, {Soft(Xs(64)), "next"}, 65},
      {{Xs(59), "abcd efgh"}, {Soft(Xs(59) + " abcd"), "efgh"}, 61},
  };
  for (const Case& c : cases) {
    TextEditorHarness t;
    t.lines = c.lines;
    t.cursor_line = 2;
    t.Run("{BS}");
    EXPECT_EQ(t.Used(), c.expected) << c.lines[0];
    EXPECT_EQ(t.cursor_line, 1);
    EXPECT_EQ(t.cursor_column, c.column) << c.lines[0];
  }
}

TEST(TextEditorEditTest, CtrlYOnAParagraphsLastLineEndsThatParagraphAbove) {
  TextEditorHarness last;
  last.lines = {Soft("one"), Soft("two"), "three", "four"};
  last.cursor_line = 3;
  last.cursor_column = 4;
  last.Run("{C-Y}");
  EXPECT_EQ(last.Used(), (Lines{Soft("one"), "two", "four"}));
  EXPECT_EQ(last.cursor_line, 3);
  EXPECT_EQ(last.cursor_column, 1);

  TextEditorHarness middle;
  middle.lines = {Soft("one"), Soft("two"), "three", "four"};
  middle.cursor_line = 2;
  // The paragraph still has an end below the deleted line, so "one" stays soft and runs on into
  // "three".
  middle.Run("{C-Y}");
  EXPECT_EQ(middle.Used(), (Lines{Soft("one"), "three", "four"}));

  TextEditorHarness only;
  only.lines = {"alone"};
  // The second Ctrl-Y finds an empty table and must not take the count below zero.
  only.Run("{C-Y}{C-Y}");
  EXPECT_EQ(only.used_lines, 0);
}

TEST(TextEditorEditTest, EnterInOverwriteModeMovesOnWithoutSplitting) {
  TextEditorHarness overwrite;
  overwrite.lines = {"abc def"};
  overwrite.cursor_column = 4;
  // Insert mode is on when the editor starts, so a single Ins switches to overwriting.
  overwrite.Run("{Ins}{Enter}");
  EXPECT_EQ(overwrite.Used(), Lines{"abc def"});
  EXPECT_EQ(overwrite.cursor_line, 2);
  EXPECT_EQ(overwrite.cursor_column, 1);
  EXPECT_EQ(overwrite.modified, 0);

  TextEditorHarness insert;
  insert.lines = {"abc def"};
  insert.cursor_column = 4;
  insert.Run("{Enter}");
  // The split keeps the blank at the cursor, which then leads the new line.
  EXPECT_EQ(insert.Used(), (Lines{"abc", " def"}));
  EXPECT_EQ(insert.cursor_line, 2);
  EXPECT_EQ(insert.modified, 1);
}

TEST(TextEditorEditTest, FullTableRefusesWhatWouldNeedAnotherLine) {
  struct Case {
    const char* name;
    int line;  // gets 64 x's (soft when soft is set) and the cursor at its end
    bool soft;
    const char* script;
    bool refused;
  };
  // With all 30 lines in use, a wrap or split needs a line that does not exist. It can go ahead
  // only if the overflow fits into the next line of the same paragraph. Enter in overwrite mode
  // adds no line and so is not refused.
  const Case cases[] = {
      {"wrap on the last line", 30, false, "y", true},
      {"wrap of a paragraph end", 5, false, "y", true},
      {"wrap into the soft line below", 5, true, "y", false},
      {"split in insert mode", 5, false, "{Home}{Enter}", true},
      {"enter at the end of a line", 5, false, "{Enter}", true},
      {"enter in overwrite mode", 5, false, "{Ins}{Enter}", false},
  };
  for (const Case& c : cases) {
    TextEditorHarness t;
    t.lines = Numbered(30);
    // The line is filled to 64 characters so that one more forces a wrap.
    t.lines[c.line - 1] = c.soft ? Soft(Xs(64)) : Xs(64);
    const Lines before = t.lines;
    t.cursor_line = c.line;
    t.cursor_column = 65;
    t.Run(c.script);
    EXPECT_EQ(t.h.terminal.beeps(), c.refused ? 1 : 0) << c.name;
    // A refused key leaves text, line and flag alone and beeps once. The column is not compared,
    // since the Home of one script moves it before the refusal.
    if (c.refused) {
      EXPECT_EQ(t.lines, before) << c.name;
      EXPECT_EQ(t.cursor_line, c.line) << c.name;
      EXPECT_EQ(t.modified, 0) << c.name;
    }
    EXPECT_EQ(t.used_lines, 30) << c.name;
  }

  TextEditorHarness soft;
  soft.lines = Numbered(30);
  soft.lines[4] = Soft(Xs(64));
  soft.lines[5] = "short";
  soft.cursor_line = 5;
  soft.cursor_column = 65;
  soft.Run("y");
  EXPECT_EQ(soft.lines[4], Soft(Xs(64)));
  EXPECT_EQ(soft.lines[5], "y short");
  EXPECT_EQ(soft.cursor_line, 6);
  EXPECT_EQ(soft.cursor_column, 2);
}

// --- longer edit scripts

struct ScriptCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  Lines lines;
  int line;
  int column;
  std::string script;
  // Compared with the used lines, so the empty rest of the table is left out.
  Lines expected;
  int expected_line;
  int expected_column;
};

// GoogleTest finds this function through the argument's namespace and shows the name in failures
// instead of the raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// Builds a table that is empty except for the given lines. Line numbers count from 1 and must not
// exceed count, because they index the vector directly.
Lines WithEntries(int count, std::vector<std::pair<int, std::string>> entries) {
  Lines lines(count);
  for (auto& [n, text] : entries) lines[n - 1] = text;
  return lines;
}

class TextEditorScriptTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(TextEditorScriptTest, EndsWithTheLineTable) {
  const ScriptCase& c = GetParam();
  TextEditorHarness t;
  t.lines = c.lines;
  t.cursor_line = c.line;
  t.cursor_column = c.column;
  // The start position has to be set before this call and is overwritten by it: the checks below
  // read the final cursor from the same fields.
  t.Run(c.script);
  EXPECT_EQ(t.Used(), c.expected);
  EXPECT_EQ(t.cursor_line, c.expected_line);
  EXPECT_EQ(t.cursor_column, c.expected_column);
  // These scripts are all accepted, including the blank typed behind a full last line, which is
  // dropped without a beep.
  EXPECT_EQ(t.h.terminal.beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TextEditorScriptTest,
    testing::Values(
        ScriptCase{"typed_paragraph_wraps_word_by_word",
                   {},
                   1,
                   1,
                   Words(1, 14),
                   {Soft(Words(1, 9)), Words(10, 14)},
                   2,
                   35},
        ScriptCase{"typing_at_the_front_rewraps_the_paragraph",
                   {Soft(Words(1, 9)), "word10 word11"},
                   1,
                   1,
                   "new ",
                   {Soft("new " + Words(1, 8)), "word09 word10 word11"},
                   1,
                   5},
        ScriptCase{"blank_typed_at_the_width_moves_to_the_next_line",
                   {Xs(64), "next"},
                   1,
                   65,
                   " a",
                   {Xs(64), "anext"},
                   2,
                   2},
        ScriptCase{"blank_typed_at_the_width_of_the_last_line_stays",
                   WithEntries(30, {{30, Xs(64)}}), 30, 65, " ", WithEntries(30, {{30, Xs(64)}}),
                   30, 65},
        ScriptCase{"delete_word_pulls_the_next_line_up",
                   {Soft("alpha beta gamma"), "delta epsilon"},
                   1,
                   7,
                   "{C-T}",
                   {"alpha gamma delta epsilon"},
                   1,
                   7},
        ScriptCase{"delete_word_takes_a_run_of_blanks_or_a_word_end",
                   {"one   two three"},
                   1,
                   4,
                   "{C-T}{Right}{C-T}",
                   {"onet three"},
                   1,
                   5},
        ScriptCase{"enter_splits_a_soft_line_and_refills_the_rest",
                   {Soft("one two three"), "four five"},
                   1,
                   5,
                   "{Enter}",
                   {"one", "two three four five"},
                   2,
                   1},
        ScriptCase{"del_beyond_the_text_joins_the_next_paragraph",
                   {"first", "second", "third"},
                   1,
                   1,
                   "{End}{Del}{End}{C-G}",
                   {"first second third"},
                   1,
                   13},
        ScriptCase{"del_after_the_text_starts_the_word_at_the_cursor",
                   {"first", "second"},
                   1,
                   10,
                   "{Del}",
                   {"first    second"},
                   1,
                   10},
        ScriptCase{"del_on_a_soft_line_pulls_a_word_up_to_the_exact_width",
                   {Soft(Xs(60)), "abcd efgh"},
                   1,
                   1,
                   "{Del}",
                   {Soft(Xs(59) + " abcd"), "efgh"},
                   1,
                   1},
        ScriptCase{"pulling_goes_on_through_the_soft_lines_below",
                   {Soft(Xs(60)), Soft("abcd " + std::string(58, 'y')), "zz"},
                   1,
                   1,
                   "{Del}",
                   {Soft(Xs(59) + " abcd"), std::string(58, 'y') + " zz"},
                   1,
                   1},
        ScriptCase{
            "backspace_and_ctrl_g_inside_a_line", {"abcdef"}, 1, 4, "{BS}{C-G}", {"abef"}, 1, 3},
        ScriptCase{
            "backspace_far_beyond_the_text_only_moves", {"abc"}, 1, 10, "{BS}{BS}", {"abc"}, 1, 8},
        ScriptCase{"overwrite_then_insert", {"abcdef"}, 1, 2, "{Ins}XY{Ins}Z", {"aXYZdef"}, 1, 5},
        ScriptCase{"typing_beyond_the_end_fills_with_blanks",
                   {"ab"},
                   1,
                   1,
                   "{End}{Right}{Right}{C-D}x",
                   {"ab   x"},
                   1,
                   7},
        ScriptCase{"word_right_and_left",
                   {"one two three", "four"},
                   1,
                   1,
                   "{C-F}{C-F}X{C-A}{C-A}Y",
                   {"one Ytwo Xthree", "four"},
                   1,
                   6},
        ScriptCase{"word_moves_cross_line_ends",
                   {"one", "two"},
                   1,
                   1,
                   "{C-Right}{C-Right}Z{Home}{C-Left}W",
                   {"oneW", "Ztwo"},
                   1,
                   5},
        ScriptCase{"word_right_from_a_blank_goes_to_the_next_word",
                   {"ab cd"},
                   1,
                   3,
                   "{C-F}X",
                   {"ab Xcd"},
                   1,
                   5},
        ScriptCase{"ctrl_y_in_a_paragraphs_middle_keeps_it_soft",
                   {Soft("a"), Soft("b"), "c"},
                   2,
                   1,
                   "{C-Y}",
                   {Soft("a"), "c"},
                   2,
                   1},
        ScriptCase{"typing_below_the_text", {"abc"}, 3, 1, "x{BS}{BS}", {"abc"}, 2, 1},
        ScriptCase{"ctrl_end_goes_after_the_last_line",
                   {"one", "two three", ""},
                   1,
                   1,
                   "{C-End}!",
                   {"one", "two three!"},
                   2,
                   11},
        ScriptCase{"paging_keeps_inside_the_table",
                   {},
                   1,
                   1,
                   "{PgDn}{C-C}{PgDn}{PgDn}x{PgUp}{C-R}y{C-R}{C-R}z",
                   WithEntries(30, {{1, "  z"}, {14, " y"}, {30, "x"}}),
                   1,
                   4},
        ScriptCase{"vertical_moves_keep_the_column",
                   {"abcdef", "ab"},
                   1,
                   5,
                   "{Down}{C-X}{C-E}x{Up}{Up}{C-S}{Left}{Right}y",
                   {"abcdyef", "ab  x"},
                   1,
                   6},
        ScriptCase{"letters_and_notes_survive_a_whole_rewrite",
                   {"Met on 3/4.", Soft("Wants a quote for"), "the house."},
                   2,
                   1,
                   "{C-Y}{C-Y}{C-End}{Enter}{Enter}Call again in May: she asked twice!",
                   {"Met on 3/4.", "", "Call again in May: she asked twice!"},
                   3,
                   36}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clientdb
