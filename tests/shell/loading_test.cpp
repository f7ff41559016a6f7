/*
 * Checks how the program loads its screen systems at the start, takes the added ones out again,
 * and ends when a piece is missing. Some tests call the steps themselves on a shell from
 * MasterLoaded: LoadSubSystems appends the systems named in CLIENT.SUB behind the master one, and
 * UnloadSubSystems cuts the tables back to the master counts kept in the shell's state. Others
 * change files in the home directory and start the whole program through Run, which returns true
 * when the program ended and false when it was still waiting for a key.
 */
#include "shell/loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screen_loader.h"
#include "shell_fixture.h"

namespace clientdb {
namespace {

std::vector<std::string> Texts(const OptionTable& table) {
  std::vector<std::string> texts;
  for (const OptionEntry& entry : table.entries) texts.push_back(entry.Text());
  return texts;
}

class LoadingTest : public ShellTest {
 protected:
  // A shell with the master system loaded and MASTER open, as the loading
  // leaves it before the CLIENT.SUB systems.
  Shell& MasterLoaded() {
    // The old shell goes first: otherwise make_unique would build the new one while the old still
    // lived, and both would hold h_.ui and dos_ for a moment.
    shell_.reset();
    shell_ = std::make_unique<Shell>(h_.ui, dos_);
    shell_->shared.key_table = DefaultKeyTable();
    shell_->shared.color_table = DefaultColorSet(false);
    EXPECT_TRUE(LoadMasterSystem(*shell_));
    return *shell_;
  }
};

TEST_F(LoadingTest, UnloadingTheAppendedSystemsRestoresTheMasterTables) {
  Shell& shell = MasterLoaded();
  // A full copy, because loading and unloading change shell.tables in place.
  const ScreenTables master = shell.tables;
  const std::vector<std::string> search = Texts(shell.options.search);
  const std::vector<std::string> defaults = Texts(shell.options.defaults);
  const std::vector<std::string> sort = Texts(shell.options.sort);
  EXPECT_EQ(shell.state.master_screen_count, 5);
  EXPECT_EQ(shell.state.master_toggle_count, master.toggle_count);

  ASSERT_TRUE(LoadSubSystems(shell));
  // Five master screens put the first appended system at screen 6 and the end of the second at
  // screen 7.
  ASSERT_EQ(shell.state.sub_system_count, 2);
  EXPECT_EQ(shell.state.sub_system_title[0], "POLICY");
  EXPECT_EQ(shell.state.sub_system_first_screen[0], 6);
  EXPECT_EQ(shell.state.sub_system_last_screen[1], 7);
  EXPECT_GT(shell.options.search.count(), static_cast<int>(search.size()));
  EXPECT_GT(shell.options.sort.count(), static_cast<int>(sort.size()));
  const ScreenTables appended = shell.tables;
  // Both appended screens get a value, so that the empty strings expected after the unloading show
  // that it clears them.
  shell.tables.field_values[6][1] = "P-1";
  shell.tables.field_values[7][1] = "Car";

  UnloadSubSystems(shell.tables, shell.options, shell.state);
  EXPECT_EQ(shell.tables.screen_count, 5);
  EXPECT_EQ(shell.tables.toggle_lists, master.toggle_lists);
  EXPECT_EQ(shell.tables.field_values[6][1], "");
  EXPECT_EQ(shell.tables.field_values[7][1], "");
  EXPECT_EQ(Texts(shell.options.search), search);
  EXPECT_EQ(Texts(shell.options.defaults), defaults);
  EXPECT_EQ(Texts(shell.options.sort), sort);
  EXPECT_EQ(shell.state.sub_system_count, 0);
  EXPECT_EQ(shell.state.sub_system_title[0], "");
  EXPECT_EQ(shell.state.sub_system_name[1], "");

  // Loading them again takes the same places: the removed screens are overwritten.
  ASSERT_TRUE(LoadSubSystems(shell));
  EXPECT_EQ(shell.tables.screen_count, 7);
  for (int screen = 1; screen <= 7; ++screen) {
    EXPECT_EQ(shell.tables.screen_table[screen].first_line,
              appended.screen_table[screen].first_line);
    EXPECT_EQ(shell.tables.screen_table[screen].field_count,
              appended.screen_table[screen].field_count);
  }
  EXPECT_EQ(shell.tables.toggle_lists, appended.toggle_lists);
  EXPECT_EQ(shell.tables.field_defs, appended.field_defs);
}

// The first number of an entry is its screen. With 5 master screens, search keeps the entries of
// screens 4 and 5 and is cut at index 2, where screen 6 appears; sort begins with screen 7 and is
// emptied.
TEST_F(LoadingTest, UnloadingCutsEachOptionTableAtTheFirstAppendedEntry) {
  OptionTables options;
  ScreenTables tables;
  tables.screen_count = 7;
  ShellState state;
  state.master_screen_count = 5;
  state.sub_system_count = 1;
  options.search.entries = {{4, 1, "Name"}, {5, 2, "City"}, {6, 1, "Policy"}, {4, 3, "Sex"}};
  options.sort.entries = {{7, 1, "Car"}};
  UnloadSubSystems(tables, options, state);
  EXPECT_EQ(options.search.count(), 2);  // the entry after the first appended one goes too
  EXPECT_EQ(options.sort.count(), 0);
  EXPECT_EQ(options.defaults.count(), 0);
}

TEST(LoadErrorLinesTest, NameTheBufferFault) {
  EXPECT_EQ(LoadErrorLines(kLoadNoService, ""),
            (std::vector<std::string>{"ERROR:", "", "The screen system buffer is not loaded.",
                                      "Program aborted."}));
  EXPECT_EQ(LoadErrorLines(kLoadBufferTooSmall, ""),
            (std::vector<std::string>{"ERROR:", "", "The screen system buffer is too small.",
                                      "Program aborted."}));
  // For a bad definition the detail passed in becomes the third line; the two buffer faults have a
  // fixed text there.
  EXPECT_EQ(LoadErrorLines(kLoadBadDefinition, "CLIENT.FLD: the file is cut short")[2],
            "CLIENT.FLD: the file is cut short");
}

TEST_F(LoadingTest, AMasterSystemThatCannotBeLoadedEndsTheProgramWithItsError) {
  std::filesystem::remove(home_.Path("CLIENT.FLD"));
  EXPECT_TRUE(Run(""));  // ends without waiting for a key
  EXPECT_EQ(h_.Row(1), "ERROR:");
  EXPECT_EQ(h_.Row(2), "");
  EXPECT_NE(h_.Row(3).find("CLIENT.FLD"), std::string::npos) << Page();
  EXPECT_EQ(h_.Row(4), "Program aborted.");
  EXPECT_EQ(shell_->exit_report.size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(home_.Path("MASTER.KEY")));  // no data file opened
}

TEST_F(LoadingTest, AMissingMessageFileEndsTheProgram) {
  std::filesystem::remove(home_.Path("CLIENT.MSG"));
  EXPECT_TRUE(Run(""));
  EXPECT_EQ(h_.Row(1), "ERROR:");
  EXPECT_EQ(h_.Row(3), "The message file CLIENT.MSG cannot be read.");
  EXPECT_EQ(h_.Row(4), "Program aborted.");
}

TEST_F(LoadingTest, AListedSystemThatCannotBeLoadedShowsMessage1AndEnds) {
  AddClient("John Doe");
  // The second line is the one that fails, and the report names it by both parts of that line, the
  // title and then the system in brackets.
  home_.Write("CLIENT.SUB", "POLICY,POLICY\r\nBOATS,BOAT\r\n");
  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(Shows("A screen system listed in CLIENT.SUB could not be loaded.")) << Page();
  // Run starts the program from the beginning again, so the same box comes up and {Enter} answers
  // it.
  EXPECT_TRUE(Run("{Enter}"));
  ASSERT_EQ(shell_->exit_report.size(), 1u);
  EXPECT_NE(shell_->exit_report[0].find("BOATS (BOAT): "), std::string::npos)
      << shell_->exit_report[0];
  EXPECT_FALSE(shell_->master.is_open());  // the exit path closed the files
}

TEST_F(LoadingTest, NoSystemsAreLoadedInDbMode1) {
  AddClient("John Doe");
  // The length is given because the second byte is zero; without it the string would end after the
  // first. These two bytes give db_mode 1, and the client itself is still counted.
  home_.Write("CLIENT.DB", std::string("\x01\x00", 2));
  EXPECT_FALSE(Run(""));
  EXPECT_EQ(shell_->state.db_mode, 1);
  EXPECT_EQ(shell_->state.sub_system_count, 0);
  EXPECT_EQ(shell_->tables.screen_count, 5);
  EXPECT_EQ(shell_->state.client_count, 1);
}

TEST_F(LoadingTest, AStorageDriveThatIsNotThereTakesTheExitPath) {
  std::string control = home_.Read("CONTROL.FIL");
  const size_t at = control.find("Default");
  // Had the search failed, replace would throw on npos. The 7 below is the length of "Default".
  ASSERT_NE(at, std::string::npos);
  control.replace(at, 7, "Q:");  // an invalid drive
  home_.Write("CONTROL.FIL", control);
  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(Shows("The Client Storage drive letter is invalid,")) << Page();
  EXPECT_TRUE(Run("{Enter}"));
  EXPECT_FALSE(shell_->master.is_open());
}

}  // namespace
}  // namespace clientdb
