// Saved defaults: the directory names, the defaults file as stored, the
// list with its choosing, deleting and "Other", and saving with labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defaults_fixture.h"
#include "screens/defaults_file.h"
#include "screens/defaults_list.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

// Runs saved defaults from the directory entry of a field to the bytes on disk. The directory
// gives a file name and a label width, the list offers the file's records for choosing or
// deleting, and saving inserts a value in sorted order. A file is a row of records of equal width,
// the first holding the count, so N defaults take N + 1 records. Tests end a script early to look
// at a window still waiting for a key, and run it to the end to check the result and the file.
TEST(DefaultsNamesTest, DirectoryNamesGiveFilesAndLabelWidths) {
  // Field 22 of screen 4 is listed twice to show that the search stops at the first match, and
  // field 23 is absent to show a miss.
  const std::vector<OptionEntry> directory = {
      {4, 22, "CITY"},      {1, 4, "PLAN[20]"},   {2, 7, "NOTES.TXT"},    {4, 22, "OTHER"},
      {3, 1, "MASTER.KEY"}, {3, 2, "C:CITY.DEF"}, {3, 3, "..\\CITY.DEF"}, {3, 4, "SUB\\CITY"},
      {3, 5, "NINECHARS"},  {3, 6, "city.def"},   {3, 7, "A.B.DEF"},      {3, 8, "/etc/x.DEF"},
      {3, 9, "CITY[8].DEF"}};
  struct Case {
    int screen, field;
    int status;
    std::string name, file_name;
    int label_width;
  };
  const Case cases[] = {
      {4, 22, 0, "CITY.DEF", "CITY.DEF", 0},  // the first entry of the field wins
      {1, 4, 0, "PLAN[20].DEF", "PLAN.DEF", 20},
      {4, 23, -1, "", "", 0},
      // Only a base name of at most eight characters and .DEF: a data file,
      // a drive, a path or another extension names no defaults.
      {2, 7, -1, "", "", 0},
      {3, 1, -1, "", "", 0},
      {3, 2, -1, "", "", 0},
      {3, 3, -1, "", "", 0},
      {3, 4, -1, "", "", 0},
      {3, 5, -1, "", "", 0},
      {3, 6, 0, "city.def", "city.def", 0},
      {3, 7, -1, "", "", 0},
      {3, 8, -1, "", "", 0},
      {3, 9, 0, "CITY[8].DEF", "CITY.DEF", 8},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(FindDefaultFile(c.screen, c.field, directory, name), c.status) << c.name;
    // When no file is found there is no name to split, so the remaining checks apply to found
    // entries alone.
    if (c.status != 0) continue;
    EXPECT_EQ(name, c.name);
    // The found name still carries its bracket: PLAN[20].DEF splits into the file PLAN.DEF and a
    // label width of 20. A name without a bracket has label width 0.
    const DefaultsFileName split = SplitLabelWidth(name);
    EXPECT_EQ(split.file_name, c.file_name);
    EXPECT_EQ(split.label_width, c.label_width);
  }
  // A width beyond the limit is cut down to it, not rejected.
  EXPECT_EQ(SplitLabelWidth("BIG[999].DEF").label_width, kMaxLabelWidth);
}

// Sets up two kinds of file: CITY with records of 20 bytes and no labels, and PLAN with records of
// 50, a value of 30 followed by a label of 20.
class DefaultsListTest : public DefaultsTest {
 protected:
  DefaultsListTest() {
    DefineText(4, 22, 20);
    AddDirectory(4, 22, "CITY");
    DefineText(1, 4, 30);
    AddDirectory(1, 4, "PLAN[20]");
  }
  // Replaces the whole file, in the order given and without sorting, so a test can call it again
  // to undo a deletion.
  void Cities(const std::vector<std::string>& names) {
    std::vector<StoredDefault> defaults;
    for (const std::string& name : names) defaults.push_back({name, ""});
    WriteDefaults("CITY.DEF", 20, 0, defaults);
  }
};

TEST_F(DefaultsListTest, ListPlacedByItsWidthWithFooterAndTitle) {
  Cities({"Albany", "Boston"});
  // Row 25 needs known text before the list opens, or its restoring could not be told from a blank
  // row.
  h_.video.Locate(25, 1);
  h_.video.PutText("record screen footer", 0, 0x07);
  Shown out = Show(4, 22, false, "{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(h_.Row(25), "record screen footer") << "row 25 is put back";
  EXPECT_EQ(h_.ui.sb.open_popups(), 0);

  // With no keys the script runs out at once and the list stays on the page to be measured.
  out = Show(4, 22, false, "");
  ASSERT_FALSE(out.returned);
  // 0xDA is the upper left corner of the frame. It stands half the item width plus 3 to the left
  // of column 41: 15 + 3 = 18 for a width of 30, and 26 + 3 = 29 for 53.
  EXPECT_EQ(h_.Char(7, 23), 0xDA) << Screen();  // W = 30: column 41 - 18
  EXPECT_NE(h_.Row(8).find("Available Defaults:"), std::string::npos);
  EXPECT_EQ(h_.RowBytes(10).substr(24, 6), "Albany");
  EXPECT_EQ(h_.RowBytes(25),
            "[F1]Help [F2]Delete                          [\x18\x19]Select    [Esc] or "
            "[PgUp]Cancel");

  // PLAN[20] on a field of 30: items of value, " - " and label, 53 wide.
  WriteDefaults("PLAN.DEF", 30, 20, {{"Term 10", "Ten year term"}});
  out = Show(1, 4, false, "");
  EXPECT_EQ(h_.Char(7, 12), 0xDA) << Screen();  // column 41 - 29
  // The value is padded to 30 and the label to 20, with 3 characters between them, which makes 53.
  // The text begins two columns to the right of the corner.
  EXPECT_EQ(h_.RowBytes(10).substr(13, 53),
            "Term 10" + std::string(23, ' ') + " - Ten year term" + std::string(7, ' '));
}

TEST_F(DefaultsListTest, ChoosingAndCancelling) {
  Cities({"Albany", "Boston", "Chicago"});
  struct Case {
    const char* keys;
    int status;
    std::string value;
  };
  // {PgDn} chooses as {Enter} does, a letter jumps to an item starting with it in either case, and
  // {PgUp} cancels like {Esc}. A cancelled list leaves the value empty even after the bar has
  // moved.
  const Case cases[] = {
      {"{Enter}", kDefaultsChosen, "Albany"},      {"{Down}{Enter}", kDefaultsChosen, "Boston"},
      {"{End}{PgDn}", kDefaultsChosen, "Chicago"}, {"c{Enter}", kDefaultsChosen, "Chicago"},
      {"{Down}{PgUp}", kDefaultsCancelled, ""},    {"{Down}{Esc}", kDefaultsCancelled, ""},
  };
  for (const Case& c : cases) {
    const Shown out = Show(4, 22, false, c.keys);
    ASSERT_TRUE(out.returned) << c.keys;
    EXPECT_EQ(out.status, c.status) << c.keys;
    EXPECT_EQ(out.value, c.value) << c.keys;
  }
  // Checked after both choosing and cancelling, since either way out must close the window and
  // drop the saved menu state.
  EXPECT_EQ(h_.ui.sb.open_popups(), 0);
  EXPECT_FALSE(h_.ui.menu_saved.saved);
}

TEST_F(DefaultsListTest, HelpBoxThenBackToTheList) {
  Cities({"Albany", "Boston"});
  Shown out = Show(4, 22, false, "{Down}{F1}");
  ASSERT_FALSE(out.returned);
  EXPECT_TRUE(ScreenHas("Use the arrow keys to select a default")) << Screen();
  EXPECT_TRUE(ScreenHas("and press the [Enter] key to load it."));
  EXPECT_TRUE(ScreenHas("Press [Enter] to continue"));
  // The first {Enter} closes the help box and the second chooses.
  out = Show(4, 22, false, "{Down}{F1}{Enter}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Boston") << "the bar stays where it was";
}

TEST_F(DefaultsListTest, ShowsAtMost39Defaults) {
  std::vector<std::string> names;
  // Adding 100 gives every name three digits, so the number read back tells the position: the 39th
  // item is City 139.
  for (int i = 1; i <= 45; ++i) names.push_back("City " + std::to_string(100 + i));
  Cities(names);
  const Shown out = Show(4, 22, false, "{End}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "City 139");
  // The limit applies to the list alone; showing a longer file must not shorten it.
  EXPECT_EQ(ReadDefaults("CITY.DEF", 20, 0).count, 45) << "the file keeps them all";
}

TEST_F(DefaultsListTest, DeletingMovesTheRestUp) {
  Cities({"Albany", "Boston", "Chicago"});
  Shown out = Show(4, 22, false, "{Down}{F2}");
  ASSERT_FALSE(out.returned);
  EXPECT_TRUE(ScreenHas("DELETE THE SELECTED DEFAULT")) << Screen();
  EXPECT_TRUE(ScreenHas("Press [Enter] to delete the selected default."));
  EXPECT_TRUE(ScreenHas("Press [Esc] to abort."));

  // The first {Esc} answers the question and the second closes the list.
  out = Show(4, 22, false, "{Down}{F2}{Esc}{Esc}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(Held("CITY.DEF", 20, 0).size(), 3u) << "[Esc] at the question keeps it";

  // After the deletion the list starts again from its first item.
  out = Show(4, 22, false, "{Down}{F2}{Enter}{Down}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Chicago");
  EXPECT_EQ(Held("CITY.DEF", 20, 0), (std::vector<StoredDefault>{{"Albany", ""}, {"Chicago", ""}}));
  // Two defaults and the count record make 60 bytes, so the file was really shortened from 80 and
  // not just given a lower count.
  EXPECT_EQ(home_.Read("CITY.DEF").size(), 3u * 20);
}

TEST_F(DefaultsListTest, DeletingTheOnlyDefault) {
  Cities({"Albany"});
  Shown out = Show(4, 22, false, "{F2}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.status, kDefaultsNone) << "without Other the list closes";
  EXPECT_EQ(ReadDefaults("CITY.DEF", 20, 0).count, 0);

  // With Other (the search) it goes straight to the value window.
  Cities({"Albany"});
  // With Other allowed, an emptied list still has a way to give a value, so the value window opens
  // instead of the call returning.
  out = Show(4, 22, true, "{F2}{Enter}", "Search for:");
  ASSERT_FALSE(out.returned);
  EXPECT_TRUE(ScreenHas("Search for:")) << Screen();
  EXPECT_EQ(h_.Row(25), "[F1]Help" + std::string(60, ' ') + "[PgUp]Cancel");
  // The run before this one deleted Albany before its keys ran out, so the file has to be filled
  // again.
  Cities({"Albany"});
  out = Show(4, 22, true, "{F2}{Enter}Dover{Enter}", "Search for:");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.status, kDefaultsChosen);
  EXPECT_EQ(out.value, "Dover");
}

TEST_F(DefaultsListTest, OtherItem) {
  Cities({"Albany"});
  // A line, then Other; [F2] on Other does nothing ({Up}{Enter} would
  // otherwise confirm a deletion).
  Shown out = Show(4, 22, true, "{Down}{F2}{Up}{Enter}", "Search for:");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Albany");
  EXPECT_EQ(Held("CITY.DEF", 20, 0).size(), 1u);

  out = Show(4, 22, true, "{Down}", "Search for:");
  // Albany is on row 10, the line on row 11 and Other on row 12. One {Down} leads from Albany to
  // Other, so the bar skips the line.
  EXPECT_EQ(h_.RowBytes(11).substr(24, 30), std::string(30, '\xC4')) << Screen();
  EXPECT_EQ(h_.RowBytes(12).substr(24, 5), "Other");

  // Other asks for a value; cancelling it goes back to the list.
  out = Show(4, 22, true, "{Down}{Enter}Troy{PgUp}{Up}{Enter}", "Search for:");
  // The typed Troy is dropped on cancelling, and {Up} from Other leads back to Albany.
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Albany");
  out = Show(4, 22, true, "{Down}{Enter}Troy{Enter}", "Search for:");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.status, kDefaultsChosen);
  EXPECT_EQ(out.value, "Troy");
  EXPECT_EQ(h_.ui.sb.open_popups(), 0);
}

TEST_F(DefaultsListTest, NoDefaults) {
  Shown out = Show(4, 23, false, "");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.status, kDefaultsNone) << "no directory entry";

  out = Show(4, 22, false, "");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.status, kDefaultsNone);
  // Asking for the list creates the missing file with one record of zeros, which is a count of 0.
  EXPECT_EQ(home_.Read("CITY.DEF"), std::string(20, '\0')) << "record 1 on first access";

  // No defaults but Other: the value window at once; a toggle field starts
  // at its first option.
  FieldDef toggle;
  toggle.type_code = kToggle;
  toggle.length = 1;
  Define(4, 30, toggle);
  tables_->toggle_lists[1] = "Single,Married";
  AddDirectory(4, 30, "STATUS");
  // Nothing is typed, so {Enter} accepts the option the window started with, the first of the
  // comma-separated list.
  out = Show(4, 30, true, "{Enter}", "Status:");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Single");
  out = Show(4, 30, true, "{PgUp}", "Status:");
  EXPECT_EQ(out.status, kDefaultsCancelled);
}

TEST_F(DefaultsListTest, DamagedFilesAreReadAsFarAsWholeAndRepaired) {
  // The count says 5; two records and part of a third are there.
  std::string bytes = DefaultsFileBytes(20, 0, {{"Albany", ""}, {"Boston", ""}}, 5);
  // The three bytes are too short for a record of 20, so Boston is the last item although the
  // count promises five.
  bytes += "Chi";
  home_.Write("CITY.DEF", bytes);
  Shown out = Show(4, 22, false, "{End}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Boston");

  ASSERT_TRUE(SaveDefault(context_, 4, 22, "Austin"));
  EXPECT_EQ(Held("CITY.DEF", 20, 0),
            (std::vector<StoredDefault>{{"Albany", ""}, {"Austin", ""}, {"Boston", ""}}));
  // Saving writes the true count of 3 and leaves no trace of the partial record: 4 records of 20
  // bytes.
  EXPECT_EQ(home_.Read("CITY.DEF").size(), 4u * 20);

  // Written with records of 25 bytes: read with 20, never past the end.
  home_.Write("CITY.DEF", DefaultsFileBytes(25, 0, {{"Albany", ""}, {"Boston", ""}}));
  // The file has 75 bytes, which is three whole records of 20 and 15 bytes over. The second record
  // then starts at byte 20, five bytes before Albany, so the values read are shifted and just the
  // status is checked.
  out = Show(4, 22, false, "{End}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.status, kDefaultsChosen);
  ASSERT_TRUE(SaveDefault(context_, 4, 22, "Zion"));
  const DefaultsBytes read = ReadDefaults("CITY.DEF", 20, 0);
  // Whatever was read from the shifted records, the saved file must again be whole records that
  // agree with its count.
  EXPECT_EQ(read.size, static_cast<size_t>(read.count + 1) * 20);

  // A negative count holds nothing.
  bytes = DefaultsFileBytes(20, 0, {{"Albany", ""}});
  // The count is stored low byte first and signed, so FD FF reads as -3.
  bytes[0] = '\xFD';
  bytes[1] = '\xFF';
  home_.Write("CITY.DEF", bytes);
  EXPECT_EQ(Show(4, 22, false, "").status, kDefaultsNone);
}

class SaveDefaultTest : public DefaultsListTest {
 protected:
  // Running out of keys fails the test, so a call with the default empty script also proves that
  // saving asked nothing.
  bool Save(int screen, int field, const std::string& value, std::string_view keys = "") {
    bool saved = false;
    EXPECT_TRUE(RunKeys(keys, [&] { saved = SaveDefault(context_, screen, field, value); }))
        << "a key wait ran out of keys";
    return saved;
  }
};

TEST_F(SaveDefaultTest, SortedInCapitalsWithoutDuplicates) {
  ASSERT_TRUE(Save(4, 22, "boston"));
  ASSERT_TRUE(Save(4, 22, "Albany"));
  const std::string before = home_.Read("CITY.DEF");
  // Case and outer blanks are ignored when comparing, so both calls find boston. They still report
  // success, and the file keeps its first spelling.
  ASSERT_TRUE(Save(4, 22, "BOSTON"));
  ASSERT_TRUE(Save(4, 22, "  Boston "));
  EXPECT_EQ(home_.Read("CITY.DEF"), before);
  // The count record is the byte 2 followed by zeros, and Albany stands before boston although it
  // was saved later.
  EXPECT_EQ(before, NulPadded("\x02", 20) + NulPadded("Albany", 20) + NulPadded("boston", 20));

  // Stored exactly as passed, in its place among the others.
  ASSERT_TRUE(Save(4, 22, " albany2"));
  ASSERT_TRUE(Save(4, 22, "Zion"));
  ASSERT_TRUE(Save(4, 22, "Chicago"));
  // The leading blank of albany2 is stored but does not count in sorting; otherwise it would come
  // before Albany.
  EXPECT_EQ(Held("CITY.DEF", 20, 0),
            (std::vector<StoredDefault>{
                {"Albany", ""}, {" albany2", ""}, {"boston", ""}, {"Chicago", ""}, {"Zion", ""}}));
}

TEST_F(SaveDefaultTest, SavingWindowStaysUpForASecond) {
  const int64_t start = h_.clock.MonotonicMs();
  ASSERT_TRUE(Save(4, 22, "Boston"));
  // The test clock advances by the full second without the test itself waiting.
  EXPECT_EQ(h_.clock.MonotonicMs() - start, 1000);
  // The last picture the terminal got was the window; it is gone after.
  bool presented = false;
  // The terminal's page is the last picture sent to it, while ScreenHas reads the current page, so
  // the closed window can still be found in the first and not in the second.
  for (int row = 1; row <= kScreenRows; ++row) {
    if (PageRowUtf8(h_.terminal.page(), row).find("Saving the new default.") != std::string::npos) {
      presented = true;
    }
  }
  EXPECT_TRUE(presented);
  EXPECT_FALSE(ScreenHas("Saving the new default."));
  EXPECT_EQ(h_.ui.sb.open_popups(), 0);
}

TEST_F(SaveDefaultTest, LabelsAskedAndReplaced) {
  // Asked again while empty.
  ASSERT_TRUE(Save(1, 4, "Term 10", "{Enter}Ten year{Enter}"));
  ASSERT_TRUE(Save(1, 4, "Whole Life", "Permanent{Enter}"));
  // The value matches Term 10 despite its blank and capitals, so the label is replaced and the
  // stored spelling of the value stays.
  ASSERT_TRUE(Save(1, 4, " TERM 10", "Renewable{Enter}"));
  EXPECT_EQ(Held("PLAN.DEF", 30, 20),
            (std::vector<StoredDefault>{{"Term 10", "Renewable"}, {"Whole Life", "Permanent"}}));

  // The label window, then cancelling it with [PgUp] or [Shift-Tab].
  EXPECT_FALSE(RunKeys("Uni", [&] { SaveDefault(context_, 1, 4, "Universal"); }));
  EXPECT_TRUE(ScreenHas("Label: Uni")) << Screen();
  EXPECT_FALSE(Save(1, 4, "Universal", "Uni{PgUp}"));
  EXPECT_FALSE(Save(1, 4, "Universal", "{S-Tab}"));
  // A cancelled label cancels the saving too, so Universal is not in the file.
  EXPECT_EQ(Held("PLAN.DEF", 30, 20).size(), 2u);
}

TEST_F(SaveDefaultTest, FieldWithoutDefaultsSavesNothing) {
  EXPECT_FALSE(Save(4, 23, "Boston"));
  // The clock has not moved, so the one-second saving window was never shown.
  EXPECT_EQ(h_.clock.MonotonicMs(), 0);
}

// Works without a directory entry or a file, because the window takes its length, type and limits
// from the field definition.
TEST_F(DefaultsTest, ValueWindowBuiltFromTheField) {
  FieldDef number;
  number.type_code = kNumeric;  // right-aligned on its screen; left in the window
  number.length = 3;
  number.maximum = 100;
  Define(2, 5, number);
  h_.video.Locate(25, 1);
  h_.video.PutText("footer", 0, 0x07);

  struct Case {
    const char* keys;
    int status;
    std::string value;
  };
  // {C-End} goes behind the 7, so typing 2 gives 72, while {Esc} empties the field first. Both
  // ways of cancelling leave the caller's 7 untouched, even after a 9 was typed.
  const Case cases[] = {
      {"{C-End}2{Enter}", kValueAccepted, "72"},
      {"{Esc}150{Enter}", kValueAccepted, "100"},  // clamped, no message
      {"{Esc}9{PgUp}", kValueCancelled, "7"},
      {"{S-Tab}", kValueCancelled, "7"},
  };
  for (const Case& c : cases) {
    // Set anew for each case, since an accepted value replaces it.
    std::string entered = "7";
    int status = -1;
    ASSERT_TRUE(RunKeys(c.keys, [&] { status = AskFieldValue(context_, 2, 5, "Age:", entered); }))
        << c.keys;
    EXPECT_EQ(status, c.status) << c.keys;
    EXPECT_EQ(entered, c.value) << c.keys;
  }
  EXPECT_EQ(h_.Row(25), "footer");
  EXPECT_EQ(h_.ui.sb.open_popups(), 0);

  std::string value = "7";
  ASSERT_FALSE(RunKeys("{C-End}2", [&] { AskFieldValue(context_, 2, 5, "Age:", value); }));
  // The value follows its title after one blank, which shows it aligned to the left although the
  // field is numeric.
  EXPECT_TRUE(ScreenHas("Age: 72")) << Screen();
  EXPECT_EQ(h_.Row(25), "[F1]Help" + std::string(60, ' ') + "[PgUp]Cancel");
}

}  // namespace
}  // namespace clientdb
