/*
 * Runs the scrolling list of keys on a text screen and checks its rows, colors, movement, marks
 * and results, and then the searches beneath it. A test makes a data file, calls RunList with
 * options, a mode and a key script, and reads the screen cells, result_ and state_. state_ carries
 * the position from one call to the next: a first call draws the list, and later ones take keys on
 * the list already shown. Scripts therefore end with a key that makes the list return. The last
 * test compares the searches with a plain scan of the entries.
 */
#include "store/key_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dos/text.h"
#include "store/client_list_fixture.h"
#include "store/key_search.h"
#include "ui/keyboard.h"
#include "ui/menu.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

// The option bit that lets [Space] set and remove marks; tests that pass 0 have no mark column.
constexpr int kMarking = kMenuSpaceOption;

// Builds the text of one list row: the key filled with blanks to the full width, with the mark, if
// there is one, in the last column.
std::string Row(std::string_view key, bool marked = false) {
  std::string text(key);
  text.resize(kKeyListRowLength, ' ');
  if (marked) text.back() = kMarkCharacter;
  return text;
}

std::string Repeat(std::string_view key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// The key file bytes of entry i (1-based) as stored on the disk.
int StoredBatchFlag(const TempDirectory& home, int entry) {
  const std::string bytes = home.Read("MASTER.KEY");
  // The header takes up the place of entry 0, so a 1-based entry number gives the offset directly.
  // The flag follows 26 bytes of key text and 2 of record number; with 36 bytes to an entry, the
  // flag of entry 2 is at 72 + 28 = 100.
  const size_t offset = static_cast<size_t>(entry) * kKeyRecordLength + 28;
  return static_cast<uint8_t>(bytes.at(offset)) | (static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

class KeyListTest : public ClientListTest {};

TEST_F(KeyListTest, FiveClientsFillFiveRowsWithAnEmptyScrollLine) {
  DataFile master;
  MakeDataFile(master, "MASTER",
               {"Stone, Ann", "Baker, Tom", "Adams, Joe", "Young, Amy", "Lee, Kim"});
  RunList(master, kMarking, kKeyListDrawAndTake, "{PgUp}");

  EXPECT_EQ(result_, kMenuCancelled);
  // The empty rows 5 and 17 show that the box covers just rows 6 to 16 and grows with the number
  // of entries.
  EXPECT_EQ(h_.Row(5), "");
  EXPECT_EQ(BoxRow(6), Frame(true));
  EXPECT_EQ(BoxRow(7), Line("        Clients Available:"));
  EXPECT_EQ(BoxRow(8), Line(""));
  const std::vector<std::string> in_order = {"Adams, Joe", "Baker, Tom", "Lee, Kim", "Stone, Ann",
                                             "Young, Amy"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(BoxRow(9 + i), Line(Row(in_order[i]))) << i;
  EXPECT_EQ(BoxRow(14), Line(""));
  EXPECT_EQ(BoxRow(15), Line(""));
  EXPECT_EQ(BoxRow(16), Frame(false));
  EXPECT_EQ(h_.Row(17), "");
  // Rows in slot 13, the highlight in slot 14, frame 11, header and scroll line 12.
  EXPECT_EQ(h_.Attr(9, 23), Attr(h_.colors, 14));
  EXPECT_EQ(h_.Attr(10, 23), Attr(h_.colors, 13));
  EXPECT_EQ(h_.Attr(6, 21), Attr(h_.colors, 11));
  EXPECT_EQ(h_.Attr(7, 31), Attr(h_.colors, 12));
  EXPECT_EQ(h_.Attr(15, 23), Attr(h_.colors, 12));
  EXPECT_EQ(state_.current, 1);
  EXPECT_EQ(state_.window_row, 1);
  EXPECT_EQ(state_.row_records[1], 3);  // Adams was the third client added
  // The position text is the start of the row in capitals, cut to 32 characters. It is what finds
  // the entry again when the list is opened later.
  EXPECT_EQ(state_.position_text, Row("ADAMS, JOE").substr(0, 32));
}

TEST_F(KeyListTest, TwentyClientsScrollWithTwelveRows) {
  DataFile master;
  MakeDataFile(master, "MASTER", NumberedNames(20));
  // The bytes 0x19 and 0x18 show as a down and an up arrow in the PC character set. up_only has
  // blanks where the down arrow would be, so the up arrow stays in its column.
  const std::string down_only = "Scroll [\x19]";
  const std::string both = "Scroll [\x19] [\x18]";
  const std::string up_only = "Scroll     [\x18]";

  RunList(master, kMarking, kKeyListDrawAndTake, "{Enter}");
  EXPECT_EQ(BoxRow(9), Line(Row("Client 01")));
  EXPECT_EQ(BoxRow(20), Line(Row("Client 12")));
  EXPECT_EQ(BoxRow(21), Line(""));
  EXPECT_EQ(BoxRow(22), Line(down_only));
  EXPECT_EQ(BoxRow(23), Frame(false));

  // Twelve steps down scroll the view by one: entries 2 to 13.
  RunList(master, kMarking, kKeyListTakeKeys, Repeat("{Down}", 12) + "{Enter}");
  EXPECT_EQ(state_.current, 13);
  EXPECT_EQ(state_.window_row, 12);
  EXPECT_EQ(BoxRow(9), Line(Row("Client 02")));
  EXPECT_EQ(BoxRow(20), Line(Row("Client 13")));
  EXPECT_EQ(BoxRow(22), Line(both));
  EXPECT_EQ(h_.Attr(20, 23), Attr(h_.colors, 14));
  EXPECT_EQ(h_.Attr(19, 23), Attr(h_.colors, 13));

  RunList(master, kMarking, kKeyListTakeKeys, "{End}{Enter}");
  EXPECT_EQ(state_.current, 20);
  // The last twelve of 20 entries begin at 20 - 12 + 1 = 9.
  EXPECT_EQ(BoxRow(9), Line(Row("Client 09")));
  EXPECT_EQ(BoxRow(20), Line(Row("Client 20")));
  EXPECT_EQ(BoxRow(22), Line(up_only));
  // The names were added in key order, so here the record number of an entry equals its index.
  EXPECT_EQ(state_.row_records[state_.window_row], 20);

  // Up from the top row of the view scrolls back by one.
  RunList(master, kMarking, kKeyListTakeKeys, Repeat("{Up}", 12) + "{Enter}");
  // The highlight was on row 12 at entry 20. Eleven steps up bring it to row 1 at entry 9, and the
  // twelfth moves the view to entry 8.
  EXPECT_EQ(state_.current, 8);
  EXPECT_EQ(state_.window_row, 1);
  EXPECT_EQ(BoxRow(9), Line(Row("Client 08")));
  EXPECT_EQ(BoxRow(22), Line(both));

  RunList(master, kMarking, kKeyListTakeKeys, "{Home}{Enter}");
  EXPECT_EQ(state_.current, 1);
  EXPECT_EQ(BoxRow(9), Line(Row("Client 01")));
  EXPECT_EQ(BoxRow(22), Line(down_only));
}

TEST_F(KeyListTest, UpOnTheFirstAndDownOnTheLastDoNothing) {
  DataFile master;
  MakeDataFile(master, "MASTER", NumberedNames(3));
  RunList(master, 0, kKeyListDrawAndTake, "{Up}{Home}{Enter}");
  EXPECT_EQ(state_.current, 1);
  EXPECT_EQ(state_.window_row, 1);
  RunList(master, 0, kKeyListTakeKeys, "{End}{Down}{Down}{Enter}");
  EXPECT_EQ(state_.current, 3);
  EXPECT_EQ(state_.window_row, 3);
  EXPECT_EQ(BoxRow(11), Line(Row("Client 03")));
  EXPECT_EQ(h_.Attr(11, 23), Attr(h_.colors, 14));
  EXPECT_EQ(h_.Attr(9, 23), Attr(h_.colors, 13));
}

TEST_F(KeyListTest, FirstLetterMovesToTheNextEntryAndWraps) {
  DataFile master;
  MakeDataFile(master, "MASTER",
               {"Adams, Joe", "Sato, Kei", "Baker, Tom", "smith, ann", "Stone, Ann", "Taylor, Bo"});
  // Key order: Adams 1, Baker 2, Sato 3, smith 4, Stone 5, Taylor 6.
  struct Step {
    const char* keys;
    int current;
  };
  const Step steps[] = {
      {"s", 3}, {"s", 4}, {"S", 5}, {"s", 3},  // wraps past the end
      {"t", 6}, {"q", 6},                      // no entry with Q: nothing happens
      {"a", 1}, {"b", 2}, {"b", 2},            // the only B stays
  };
  // This call only draws the list. The steps after it go on from the entry where the step before
  // them ended, so their order matters.
  RunList(master, 0, kKeyListDrawAndTake, "{Enter}");
  for (const Step& step : steps) {
    RunList(master, 0, kKeyListTakeKeys, std::string(step.keys) + "{Enter}");
    EXPECT_EQ(state_.current, step.current) << step.keys;
    EXPECT_EQ(state_.window_row, step.current) << step.keys;
    // Entry 1 is on screen row 9. All six entries fit into the view, so the row of the highlight
    // is 8 plus the index.
    EXPECT_EQ(h_.Attr(8 + step.current, 23), Attr(h_.colors, 14)) << step.keys;
  }
  EXPECT_EQ(result_, kMenuChosen);
}

TEST_F(KeyListTest, LettersTypedWithinASecondNarrowTheJump) {
  DataFile master;
  MakeDataFile(master, "MASTER",
               {"Adams, Joe", "Mason, Al", "Miller, Bo", "Moore, Cy", "Murphy, Di", "Myers, Ed",
                "Sato, Kei", "Smith, Ann"});
  // Key order: Adams 1, Mason 2, Miller 3, Moore 4, Murphy 5, Myers 6,
  // Sato 7, Smith 8.
  struct Step {
    const char* keys;
    int current;
  };
  const Step steps[] = {
      {"mu", 5},             // the first name beginning with Mu
      {"MY", 6},             // capitals or not
      {"m{wait 1100}u", 2},  // a pause: "u" alone finds nothing after Mason
      {"mi", 3},             // a second jump from anywhere
      {"ss", 8},             // "SS" begins no name: the next S after Sato
      {"mo{wait 500}o", 4},  // "MOO" still within the second
      {"mz", 5},             // no "MZ": "z" starts again and finds nothing
  };
  RunList(master, 0, kKeyListDrawAndTake, "{Enter}");
  // The steps build on each other. From Myers, "m" wraps round to Mason; after the pause "u"
  // stands alone, finds no name and leaves the highlight there. From Moore, "m" goes to Murphy,
  // and "z" finds nothing either as "MZ" or alone.
  for (const Step& step : steps) {
    RunList(master, 0, kKeyListTakeKeys, std::string(step.keys) + "{Enter}");
    EXPECT_EQ(state_.current, step.current) << step.keys;
  }
  EXPECT_EQ(result_, kMenuChosen);
}

TEST_F(KeyListTest, FirstLetterJumpsOutOfTheViewRefillIt) {
  std::vector<std::string> names;
  // The s suffix makes the text a std::string. A loop over the plain literal would also visit its
  // closing NUL and add a name for it.
  for (char letter : "ABCDEFGHIJKLMNOPQRST"s) names.push_back(std::string(1, letter) + " name");
  DataFile master;
  MakeDataFile(master, "MASTER", names);
  RunList(master, 0, kKeyListDrawAndTake, "r{Enter}");
  EXPECT_EQ(state_.current, 18);
  EXPECT_EQ(state_.window_row, 12);  // moving down out of the view: the last row
  // R is entry 18 and goes to the last of twelve rows, so the view begins at 18 - 12 + 1 = 7,
  // which is G.
  EXPECT_EQ(BoxRow(9), Line(Row("G name")));
  EXPECT_EQ(BoxRow(20), Line(Row("R name")));
  RunList(master, 0, kKeyListTakeKeys, "p{Enter}");  // inside the view
  EXPECT_EQ(state_.current, 16);
  // P is entry 16 in a view that begins at 7, which puts it on row 16 - 7 + 1 = 10 without
  // scrolling.
  EXPECT_EQ(state_.window_row, 10);
  // The row the highlight has left must get the plain row color back.
  EXPECT_EQ(h_.Attr(20, 23), Attr(h_.colors, 13));
  RunList(master, 0, kKeyListTakeKeys, "b{Enter}");  // moving up out of it: the first row
  EXPECT_EQ(state_.current, 2);
  EXPECT_EQ(state_.window_row, 1);
  EXPECT_EQ(BoxRow(9), Line(Row("B name")));
  EXPECT_EQ(BoxRow(20), Line(Row("M name")));
}

TEST_F(KeyListTest, MarkIsWrittenBeforeTheListReturns) {
  DataFile master;
  MakeDataFile(master, "MASTER", NumberedNames(4), {0, 0, 1, 0});
  h_.Keys("{Down}{Space}");  // then the script runs out: Alt-F10
  // The exception leaves KeyList in the middle of taking keys. The flag found in the file
  // afterwards shows that [Space] itself writes the mark, without waiting for the list to return.
  EXPECT_THROW(KeyList(h_.ui, master, "Clients Available:", h_.keys, h_.colors, kMarking,
                       kKeyListDrawAndTake, result_, state_),
               EmergencyExit);
  EXPECT_EQ(StoredBatchFlag(home_, 2), 1);
  EXPECT_EQ(BoxRow(10), Line(Row("Client 02", true)));
  EXPECT_EQ(BoxRow(11), Line(Row("Client 03", true)));  // marked before
  EXPECT_EQ(state_.row_texts[2], Row("Client 02", true));

  // A second [Space] removes the mark; Client 03 is unmarked the same way.
  RunList(master, kMarking, kKeyListTakeKeys, "{Space}{Down}{Space}{PgUp}");
  EXPECT_EQ(StoredBatchFlag(home_, 2), 0);
  EXPECT_EQ(StoredBatchFlag(home_, 3), 0);
  EXPECT_EQ(BoxRow(10), Line(Row("Client 02")));
  EXPECT_EQ(BoxRow(11), Line(Row("Client 03")));
}

TEST_F(KeyListTest, SpaceWithoutMarkingChangesNothing) {
  DataFile master;
  // Client 02 starts out marked, so the test shows that [Space] neither sets a mark on an entry
  // without one nor removes an existing one.
  MakeDataFile(master, "MASTER", NumberedNames(2), {0, 1});
  RunList(master, 0, kKeyListDrawAndTake, "{Space}{Down}{Space}{Enter}");
  EXPECT_EQ(StoredBatchFlag(home_, 1), 0);
  EXPECT_EQ(StoredBatchFlag(home_, 2), 1);
  EXPECT_EQ(BoxRow(10), Line(Row("Client 02")));  // no mark column without marking
  EXPECT_EQ(state_.current, 2);
}

TEST_F(KeyListTest, PositionTextReopensTheListOnTheLastEntry) {
  DataFile master;
  MakeDataFile(master, "MASTER", NumberedNames(20));
  struct Case {
    int chosen;
    int window_row;
    const char* first_in_view;
  };
  // An entry among the first twelve comes back on its own row with the view at the top. A later
  // one is put on the last row: for entry 15 the view begins at 15 - 12 + 1 = 4.
  const Case cases[] = {{5, 5, "Client 01"}, {15, 12, "Client 04"}, {20, 12, "Client 09"}};
  for (const Case& c : cases) {
    state_ = KeyListState{};
    RunList(master, kMarking, kKeyListDrawAndTake, Repeat("{Down}", c.chosen - 1) + "{Enter}");
    ASSERT_EQ(state_.current, c.chosen);
    // A fresh draw keeps only the position text.
    const std::string position = state_.position_text;
    EXPECT_EQ(position.size(), 32u);
    state_ = KeyListState{};
    state_.position_text = position;
    RunList(master, kMarking, kKeyListDrawAndTake, "{Enter}");
    EXPECT_EQ(state_.current, c.chosen);
    EXPECT_EQ(state_.window_row, c.window_row);
    EXPECT_EQ(BoxRow(9), Line(Row(c.first_in_view)));
    EXPECT_EQ(h_.Attr(8 + c.window_row, 23), Attr(h_.colors, 14));
  }
  // A text that matches no entry opens the list at the top.
  state_ = KeyListState{};
  state_.position_text = "NOBODY";
  RunList(master, kMarking, kKeyListDrawAndTake, "{Enter}");
  EXPECT_EQ(state_.current, 1);
}

TEST_F(KeyListTest, PopupRestoresTheScreenExactly) {
  // The character repeats after 26 cells and the attribute after 256, so the pair repeats only
  // after 3328, more than the 2000 cells of the screen. No two cells are alike, and one restored
  // to a different place would show.
  for (int i = 0; i < 25 * 80; ++i) {
    h_.video.PutCell(i, Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 256)});
  }
  const CellPage before = h_.video.page();
  DataFile master;
  MakeDataFile(master, "AGENT", NumberedNames(15));
  // The popup flag is added to the mode in each of the calls. The screen beneath the list is kept
  // in state_.saved between them, until the remove call puts it back.
  RunList(master, 0, kKeyListDrawAndTake + kKeyListPopup, "{Down}{Enter}", "Files Available:");
  EXPECT_NE(h_.video.page(), before);
  EXPECT_EQ(BoxRow(7), Line("         Files Available:"));
  RunList(master, 0, kKeyListTakeKeys + kKeyListPopup, "{End}{Enter}");
  RunList(master, 0, kKeyListRemove + kKeyListPopup, "");
  EXPECT_EQ(h_.video.page(), before);
  EXPECT_FALSE(state_.saved.saved);
  // Removing again, with nothing saved, changes nothing.
  RunList(master, 0, kKeyListRemove + kKeyListPopup, "");
  EXPECT_EQ(h_.video.page(), before);
}

TEST_F(KeyListTest, ResultsOfTheKeysThatReturn) {
  DataFile master;
  MakeDataFile(master, "MASTER", NumberedNames(3));
  const int options = 0x851E;  // F2-F5, F9, Alt-F1 and marking
  struct Case {
    const char* keys;
    int result;
  };
  // The enabled function keys return 100 plus their number, and Alt-F1 returns 111. [F1] returns
  // 30 although the options do not list it. In the last case the keys before [Enter] must be
  // passed over, or the result would not be 0.
  const Case cases[] = {
      {"{Enter}", 0},
      {"{Tab}", 0},
      {"{PgUp}", 1},
      {"{PgDn}", 2},
      {"{F1}", 30},
      {"{F2}", 102},
      {"{F9}", 109},
      {"{A-F1}", 111},
      {"{F6}{F10}{A-F2}{Esc}{Left}{Enter}", 0},  // not enabled, or no entry begins so
  };
  RunList(master, options, kKeyListDrawAndTake, "{Enter}");
  for (const Case& c : cases) {
    RunList(master, options, kKeyListTakeKeys, c.keys);
    EXPECT_EQ(result_, c.result) << c.keys;
    EXPECT_EQ(state_.current, 1) << c.keys;
  }
}

TEST_F(KeyListTest, EmptyFileReturnsMinusOneAndDrawsNothing) {
  DataFile master;
  MakeDataFile(master, "MASTER", {});
  const CellPage before = h_.video.page();
  for (int mode : {0, 1, 2, 100}) {
    // result_ is set to another value before each call, so a result left over from the mode before
    // cannot pass for a new one.
    result_ = 5;
    RunList(master, kMarking, mode, "");
    EXPECT_EQ(result_, kKeyListEmpty) << mode;
  }
  EXPECT_EQ(h_.video.page(), before);
  EXPECT_FALSE(h_.terminal.script_overrun());
}

TEST_F(KeyListTest, DrawOnlyReturnsWithoutReadingKeys) {
  DataFile master;
  MakeDataFile(master, "MASTER", NumberedNames(2));
  // The 7 must still be there afterwards: drawing alone does not touch the result.
  result_ = 7;
  RunList(master, 0, kKeyListDrawOnly, "");
  EXPECT_EQ(result_, 7);
  EXPECT_EQ(BoxRow(10), Line(Row("Client 02")));
  EXPECT_FALSE(h_.terminal.script_overrun());
}

// The searches agree with reading every entry in order, in both key orders,
// for keys with lower-case and unusual first characters.
TEST_F(KeyListTest, SearchesAgreeWithAPlainScan) {
  std::mt19937 random(7);
  const std::string first_chars = "AaBbMmSsZz019-'\x8E\x99 ";
  std::vector<std::string> keys;
  std::vector<std::string> seen;
  while (keys.size() < 700) {
    std::string key(1, first_chars[random() % first_chars.size()]);
    for (int i = 0; i < 6; ++i) key += static_cast<char>('a' + random() % 26);
    std::string normal = NormalizedKey(key, KeyOrder::kName);
    // Keys that differ just in capitals or outer blanks count as equal in name order. Leaving them
    // out gives each entry a key of its own, so a search for a position has one right answer.
    if (std::find(seen.begin(), seen.end(), normal) != seen.end()) continue;
    seen.push_back(normal);
    keys.push_back(key);
  }
  // The same keys are stored under both base names because the name decides the key order: MASTER
  // sorts as names, POLICY as client records.
  for (const char* base : {"MASTER", "POLICY"}) {
    DataFile file;
    MakeDataFile(file, base, keys);
    std::vector<KeyEntry> all;
    ASSERT_TRUE(file.ReadEntries(1, file.entry_count(), all));
    const int count = static_cast<int>(all.size());
    auto first_char = [&](int i) {
      std::string text = all[i - 1].key_text.substr(0, 1);
      UpperCase(text);
      return text[0];
    };
    for (char letter : "AMSZ0-'\x8E\x99Q "s) {
      for (int current : {1, 2, 350, count - 1, count}) {
        int expected = 0;
        for (int step = 1; step < count && expected == 0; ++step) {
          // Starts at the entry after current and goes round the end: with current equal to count,
          // step 1 gives entry 1. The loop stops before it is back at current, so a letter that
          // begins the current entry alone gives 0.
          const int i = (current - 1 + step) % count + 1;
          if (first_char(i) == letter) expected = i;
        }
        EXPECT_EQ(FindFirstLetterEntry(file, letter, current), expected)
            << base << " letter " << int(letter) << " from " << current;
      }
    }
    for (int i : {1, 2, 345, count}) {
      // Goes the way a reopened list does: from the entry to its row text, to the position text,
      // and back to the same index.
      EXPECT_EQ(FindPositionEntry(file, PositionText(KeyListRowText(all[i - 1], true))), i) << base;
    }
    for (int i : {1, 2, 345, count}) {
      for (size_t length : {1u, 2u, 3u}) {
        std::string prefix = all[i - 1].key_text.substr(0, length);
        UpperCase(prefix);
        int expected = 0;
        // The plain scan takes the first match in file order, so the search must return the first
        // entry of a group with the same prefix, not just one of them.
        for (int j = 1; j <= count && expected == 0; ++j) {
          std::string key = all[j - 1].key_text.substr(0, length);
          UpperCase(key);
          if (key == prefix) expected = j;
        }
        EXPECT_EQ(FindPrefixEntry(file, prefix), expected) << base << " prefix " << prefix;
      }
    }
    // The keys have seven characters, so eight times Z matches none of them, although some begin
    // with Z; 0 stands for no entry.
    EXPECT_EQ(FindPositionEntry(file, "ZZZZZZZZ"), 0) << base;
  }
}

}  // namespace
}  // namespace clientdb
