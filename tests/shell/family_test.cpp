// The program entered from a companion program: [F8]Load on the client list
// and the record screen, [PgUp] leaving at once, and the hand-back to the
// companion through the module launcher with the client summary.
#include "shell/family.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "batch/module_table.h"
#include "batch/state_file.h"
#include "shell_fixture.h"
#include "ui/default_tables.h"

namespace clientdb {
namespace {

class FamilyTest : public ShellTest {
 protected:
  FamilyTest() {
    prepare_ = [this](Shell& shell) {
      if (!from_companion_) return;
      // What the companion hands over: the tables and settings it set up.
      shell.shared.key_table = DefaultKeyTable();
      shell.shared.color_table = DefaultColorSet(false);
      ApplyConfigurationDefaults(shell.shared);
      shell.shared.storage_drive = "C:";
      shell.shared.home_drive = "C:";
      shell.shared.today_text = "December 22, 2026";
      shell.shared.entered_from_companion = 1;
      ModuleRecord companion;
      companion.module_name = "Proposal System";
      companion.program_name = "COMPANIO";
      shell.shared.module_table = {EncodeModuleRecord(companion)};
      for (const std::string& name : modules_) {
        ModuleRecord module;
        module.module_name = name;
        module.module_dir = "PROPOSAL";
        module.program_name = "PRINTPRP";
        shell.shared.module_table.push_back(EncodeModuleRecord(module));
      }
      EXPECT_TRUE(WriteModulesFile(shell.dos, ".", shell.shared.module_table));
      shell.state_file = home_.Path("FAMILY.STA");
      shell.home_directory = home_.path();
    };
    home_.Write("COMPANIO.BAT", "exit 0\n");
  }

  // The state file the hand-back wrote.
  SharedState HandedBack() {
    SharedState handed;
    std::string home;
    std::string error;
    EXPECT_TRUE(ReadStateFile(home_.Path("FAMILY.STA"), handed, home, error)) << error;
    EXPECT_EQ(home, home_.path());
    return handed;
  }

  void ExpectHandBack() {
    ASSERT_EQ(shell_->hand_over.size(), 1u);
    const HandOverStep& step = shell_->hand_over[0];
    EXPECT_EQ(step.kind, HandOverStep::Kind::kStart);
    EXPECT_EQ(step.program, "COMPANIO");
    EXPECT_EQ(step.directory, home_.path());
    EXPECT_EQ(step.args, (std::vector<std::string>{"--companion", home_.Path("FAMILY.STA")}));
  }

  bool from_companion_ = true;
  std::vector<std::string> modules_;
};

TEST_F(FamilyTest, F8OnTheListHandsTheClientToTheCompanion) {
  AddClient("Adam Able");
  AddClient("John Doe");
  EXPECT_FALSE(Run(""));
  EXPECT_EQ(h_.Row(25),
            "[F1]Help [F2]Create [F3]Delete [F4]Batch [F5]Search [F8]Load [F9]Map [Space]Mark");
  EXPECT_TRUE(Run("{Down}{F8}")) << Page();
  ExpectHandBack();
  const SharedState handed = HandedBack();
  EXPECT_EQ(handed.client_summary.client_name, "John Doe");
  EXPECT_EQ(handed.client_summary.client_number, 2);
  EXPECT_EQ(handed.client_summary.state_name, "California");
  EXPECT_EQ(handed.entered_from_companion, 1);
  // The appended screen systems were unloaded before the hand-back.
  EXPECT_EQ(shell_->state.sub_system_count, 0);
  EXPECT_EQ(shell_->tables.screen_count, shell_->state.master_screen_count);
  ExpectSoundFiles();
}

TEST_F(FamilyTest, F8OnTheRecordScreenLoadsAfterItsChecks) {
  AddClient("John Doe");
  EXPECT_TRUE(Run("{Enter}{F8}")) << Page();
  ExpectHandBack();
  EXPECT_EQ(HandedBack().client_summary.client_name, "John Doe");
}

TEST_F(FamilyTest, PgUpLeavesAtOnce) {
  AddClient("John Doe");
  EXPECT_TRUE(Run("{PgUp}")) << Page();
  ExpectHandBack();
  EXPECT_EQ(HandedBack().client_summary.client_number, 0);  // no client was made current
}

TEST_F(FamilyTest, AMissingCompanionIsSaidAndTheProgramEnds) {
  std::filesystem::remove(home_.Path("COMPANIO.BAT"));
  AddClient("John Doe");
  EXPECT_FALSE(Run("{PgUp}"));
  EXPECT_TRUE(Shows("The selected module cannot be found.")) << Page();
  EXPECT_TRUE(Run("{PgUp}{Enter}"));
  EXPECT_TRUE(shell_->hand_over.empty());
  // The program ends with a failure status, said on the standard error.
  EXPECT_EQ(shell_->exit_report,
            std::vector<std::string>{"control could not be handed back to the companion program"});
}

// [F4], "Print selected proposals", a module marked, [Enter]: the mark is in
// MODULES.FIL and the program hands back to the companion, which runs it.
TEST_F(FamilyTest, PrintSelectedProposalsMarksAModuleAndHandsBack) {
  modules_ = {"Names and Premiums", "Term Life Illustration"};
  AddClient("John Doe");
  EXPECT_FALSE(Run("{Space}{F4}{Down}{Down}{Enter}"));
  EXPECT_EQ(h_.Row(2), Centred("MODULE SELECTION MENU")) << Page();
  // The client stays marked from the run before.
  EXPECT_TRUE(Run("{F4}{Down}{Down}{Enter}{Down}{Space}{Enter}")) << Page();
  ExpectHandBack();
  std::vector<std::string> table;
  std::string error;
  ASSERT_EQ(ReadModulesFile(dos_, ".", table, error), 0) << error;
  ASSERT_EQ(table.size(), 3u);
  EXPECT_FALSE(DecodeModuleRecord(table[1]).marked());
  EXPECT_TRUE(DecodeModuleRecord(table[2]).marked());
  EXPECT_EQ(HandedBack().module_table, table);
}

TEST_F(FamilyTest, StartedOnItsOwnThereIsNoLoadKey) {
  from_companion_ = false;
  AddClient("John Doe");
  EXPECT_FALSE(Run("{F8}"));
  EXPECT_EQ(h_.Row(25),
            "[F1]Help [F2]Create [F3]Delete [F4]Batch [F5]Search[F6]Agenda[F9]Map [Space]Mark");
  EXPECT_TRUE(Run("{PgUp}{Enter}"));
  EXPECT_TRUE(shell_->hand_over.empty());
  EXPECT_FALSE(home_.Exists("FAMILY.STA"));
}

}  // namespace
}  // namespace clientdb
