/*
 * Drives the module selection menu with scripted keys on a headless screen and checks what it
 * shows, what it returns and what it stores. The fixture puts four module records into a temporary
 * home, and Run feeds keys to PrintSelectedProposals. An empty result means that the keys ran out
 * while the menu was still waiting, so the screen can be examined as it stood; true or false is
 * the menu's own answer. Marks are kept both in shared_.module_table and in MODULES.FIL and carry
 * over from one Run to the next within a test.
 */
#include "batch/module_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "batch/module_table.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

ModuleRecord Module(const char* name, int mark = 0) {
  ModuleRecord record;
  record.module_name = name;
  record.program_name = "PROG";
  record.mark_word = mark;
  return record;
}

class ModuleMenuTest : public testing::Test {
 protected:
  ModuleMenuTest() : drives_(home_.path(), HostSettings{}), dos_(drives_, h_.clock) {
    // The message file must be in the home before OpenMessageFile looks for it there.
    std::filesystem::copy_file(std::filesystem::path(CLIENTDB_SHARE_DIR) / "CLIENT.MSG",
                               home_.Path("CLIENT.MSG"));
    EXPECT_EQ(messages_.OpenMessageFile(dos_, "CLIENT"), 0);
    shared_.key_table = h_.keys;
    shared_.color_table = h_.colors;
    shared_.entered_from_companion = 1;
    // The companion's own record, then three modules; the second marked.
    // Byte 0 is one the menu does not use: it must stay as it was.
    for (const ModuleRecord& record :
         {Module("Proposal System"), Module("Term Life Proposals"),
          Module("Annuity Illustrations", 1), Module("Disability Income")}) {
      std::string bytes = EncodeModuleRecord(record);
      bytes[0] = '\x5a';
      shared_.module_table.push_back(bytes);
    }
    // The table on disk starts out equal to the one in memory, so a later difference comes from
    // the menu.
    EXPECT_TRUE(WriteModulesFile(dos_, ".", shared_.module_table));
  }

  // Runs the function; nullopt when the script ran out in a key wait.
  std::optional<bool> Run(std::string_view keys) {
    h_.Keys(keys);
    ModuleMenuContext context{h_.ui, dos_, messages_, ".", "\x18\x19", [this] { ++maps_; }};
    try {
      return PrintSelectedProposals(context, shared_);
    } catch (const EmergencyExit&) {
      return std::nullopt;
    }
  }

  // Rows are joined with line breaks, so Shows does not find a text that wraps from one row to the
  // next.
  std::string Page() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += h_.Row(row) + "\n";
    return text;
  }
  bool Shows(std::string_view text) const { return Page().find(text) != std::string::npos; }

  // The marks as MODULES.FIL holds them, modules 1 to 3.
  std::vector<int> StoredMarks() {
    // Reads the file instead of shared_, which proves that a mark reached the disk. Counting
    // starts at 1 to leave out the companion's own record.
    std::vector<std::string> table;
    std::string error;
    EXPECT_EQ(ReadModulesFile(dos_, ".", table, error), 0) << error;
    std::vector<int> marks;
    for (size_t i = 1; i < table.size(); ++i)
      marks.push_back(DecodeModuleRecord(table[i]).mark_word);
    return marks;
  }

  // The order of declaration matters: drives_ is built from the path of home_, and dos_ from
  // drives_ and the clock in h_.
  TempDirectory home_;
  HeadlessUi h_;
  DriveMap drives_;
  Dos dos_;
  MessageFile messages_;
  SharedState shared_;
  int maps_ = 0;
};

TEST_F(ModuleMenuTest, StandaloneOrWithoutModulesThereIsNoMenu) {
  shared_.entered_from_companion = 0;
  EXPECT_EQ(Run(""), std::nullopt);
  EXPECT_TRUE(Shows("Proposals can only be printed")) << Page();
  EXPECT_EQ(Run("{Enter}"), false);

  shared_.entered_from_companion = 1;
  // Leaves the companion's own record, which does not count as a module.
  shared_.module_table.resize(1);
  EXPECT_EQ(Run(""), std::nullopt);
  EXPECT_TRUE(Shows("No proposal modules are installed.")) << Page();
  EXPECT_EQ(Run("{Enter}"), false);
  EXPECT_FALSE(Shows("MODULE SELECTION MENU"));
}

TEST_F(ModuleMenuTest, TheMenuListsTheModulesWithTheirMarks) {
  EXPECT_EQ(Run(""), std::nullopt);
  EXPECT_EQ(h_.Row(1), std::string(32, ' ') + "Client Database");
  EXPECT_EQ(h_.Row(2), std::string(29, ' ') + "MODULE SELECTION MENU");
  EXPECT_EQ(h_.Row(25),
            "[F1]Help                          [F9]Map  [↑↓]Select  [Space]Mark  [PgUp]Cancel");
  EXPECT_TRUE(Shows("Modules Available:"));
  // Item rows start at row 8, column 23; the companion's own record is not offered.
  const auto entry = [](std::string name, char mark) {
    // Two blanks, 31 bytes of name and the mark make 34 bytes, so an entry that starts at column
    // 23 has its mark in column 56.
    name.resize(31, ' ');
    return "  " + name + mark;
  };
  EXPECT_EQ(h_.RowBytes(8).substr(22, 34), entry("Term Life Proposals", ' '));
  EXPECT_EQ(h_.RowBytes(9).substr(22, 34), entry("Annuity Illustrations", '\x11'));
  EXPECT_EQ(h_.RowBytes(10).substr(22, 34), entry("Disability Income", ' '));
  EXPECT_EQ(ModuleMenuEntry(shared_.module_table[2]).size(), 34u);
}

TEST_F(ModuleMenuTest, SpaceWritesTheMarkToTheModulesFileAtOnce) {
  // Marks start as 0, 1, 0. The keys mark module 1, go down to 3 and mark it, then go up to 2 and
  // unmark it, giving 1, 0, 1. No [Enter] follows, so the marks are stored before the menu is
  // left.
  EXPECT_EQ(Run("{Space}{Down}{Down}{Space}{Up}{Space}"), std::nullopt);
  EXPECT_EQ(StoredMarks(), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(DecodeModuleRecord(shared_.module_table[1]).mark_word, 1);
  EXPECT_EQ(DecodeModuleRecord(shared_.module_table[2]).mark_word, 0);
  EXPECT_EQ(h_.Char(8, 56), 0x11);
  EXPECT_EQ(h_.Char(9, 56), ' ');
  EXPECT_EQ(h_.Char(10, 56), 0x11);
  // The bytes the menu does not use are written back as they were.
  std::vector<std::string> table;
  std::string error;
  ASSERT_EQ(ReadModulesFile(dos_, ".", table, error), 0);
  EXPECT_EQ(table[1][0], '\x5a');
  // Stored scrambled.
  const std::string raw = home_.Read("MODULES.FIL");
  ASSERT_EQ(raw.size(), 4u * kModuleRecordSize);
  // Record 1 starts one record length into the file, as nothing stands before record 0. Scramble
  // turns the stored bytes into the record that ReadModulesFile returns.
  std::string record = raw.substr(kModuleRecordSize, kModuleRecordSize);
  Scramble(record);
  EXPECT_EQ(record, table[1]);
}

TEST_F(ModuleMenuTest, EnterNeedsAMarkedModule) {
  // Unmark the one marked module, then [Enter]: message 27, the menu again.
  EXPECT_EQ(Run("{Down}{Space}{Enter}"), std::nullopt);
  EXPECT_TRUE(Shows("Mark at least one module")) << Page();
  // No mark is left from the run before: the first [Enter] brings the message, the second
  // dismisses it, and [PgUp] leaves the menu.
  EXPECT_EQ(Run("{Enter}{Enter}{PgUp}"), false);
  EXPECT_EQ(Run("{Space}{Enter}"), true);
  EXPECT_EQ(StoredMarks(), (std::vector<int>{1, 0, 0}));
}

TEST_F(ModuleMenuTest, HelpAndMapComeBackToTheMenu) {
  EXPECT_EQ(Run("{F1}"), std::nullopt);
  EXPECT_TRUE(Shows("Mark the proposal modules")) << Page();
  // The second [F1] only leaves the help text; [F9] then calls the map callback once.
  EXPECT_EQ(Run("{F1}{F1}{F9}{PgUp}"), false);
  EXPECT_EQ(maps_, 1);
}

}  // namespace
}  // namespace clientdb
