/*
 * Drives the agent list and the agent screen with scripted keys, then checks both the screen left
 * behind and the AGENT file on disk. Agents stored by one run are there for the next, so the order
 * of the runs within a test matters. In these tests RunAgents gives true for the scripts that
 * leave the program and false for those that end with a screen still up. The last test passes over
 * the screens and calls SaveAgent on an open file.
 */
#include "shell/agent_maintenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"
#include "store/client_summary.h"
#include "store/record_store.h"

namespace clientdb {
namespace {

class AgentMaintenanceTest : public ShellTest {
 protected:
  // The agent screen's field of the stored agent with that key, or "?".
  std::string StoredField(std::string_view key_text, int field) {
    Shell& shell = *shell_;
    Stamp stamp;
    // A found record is read into the shell's own tables, so a successful lookup replaces the
    // agent screen's values held there.
    if (LookupRecord(dos_, kStorage, "AGENT", key_text, stamp, kAgentScreen, kAgentScreen,
                     shell.tables) != LookupResult::kFound) {
      return "?";
    }
    return shell.tables.field_values[kAgentScreen][field];
  }
};

TEST_F(AgentMaintenanceTest, AgentsAreCreatedEditedAndDeleted) {
  // The first agent is asked for at once.
  EXPECT_FALSE(RunAgents(""));
  EXPECT_EQ(h_.Row(2), Centred("AGENT FILE SELECTION"));
  EXPECT_TRUE(Shows("No agent has been entered yet.")) << Page();

  // The first {Enter} accepts the question about a first agent, {F2} starts another, and the
  // {Enter} after John Doe moves on to field 2.
  EXPECT_FALSE(RunAgents("{Enter}Jane Agent{PgDn}{F2}John Doe{Enter}Doe Agency{PgDn}"));
  EXPECT_EQ(h_.Row(2), Centred("AGENT FILE SELECTION")) << Page();
  EXPECT_TRUE(Shows("Agents Available:"));
  EXPECT_EQ(ListItem(9), "Agent, Jane") << Page();
  EXPECT_EQ(ListItem(10), "Doe, John");
  // Names are typed first name first but filed by surname: "Jane Agent" becomes the key "Agent,
  // Jane".
  EXPECT_EQ(Keys("AGENT"), (std::vector<std::string>{"Agent, Jane", "Doe, John"}));
  EXPECT_EQ(StoredField("Doe, John", 2), "Doe Agency");
  ExpectSoundFiles();

  // [Enter] edits the highlighted agent on the agent screen, with its date.
  EXPECT_FALSE(RunAgents("{Down}{Enter}"));
  EXPECT_EQ(h_.Row(2).substr(0, 42), Centred("AGENT")) << Page();
  EXPECT_NE(h_.Row(1).find("Last Update: 12-22-26"), std::string::npos) << Page();
  // {Down}{Enter} opens Doe, the next {Enter} moves from the name to field 2, and {Esc} empties it
  // before the new text is typed.
  EXPECT_FALSE(RunAgents("{Down}{Enter}{Enter}{Esc}Doe & Sons{PgDn}"));
  EXPECT_EQ(StoredField("Doe, John", 2), "Doe & Sons");
  EXPECT_EQ(Keys("AGENT").size(), 2u);

  // [F3] deletes after the question; [PgUp] leaves the program.
  EXPECT_TRUE(RunAgents("{F3}{Esc}{F3}{F3}{PgUp}"));
  // The first {F3} was declined with {Esc}; the second was confirmed by the third. So one agent is
  // gone, the highlighted first one.
  EXPECT_EQ(Keys("AGENT"), std::vector<std::string>{"Doe, John"});
  EXPECT_EQ(h_.Row(2), "");  // the exit path cleared the screen
  ExpectSoundFiles();
}

TEST_F(AgentMaintenanceTest, ARenamedAgentIsKeptOnceUnderItsNewName) {
  EXPECT_FALSE(RunAgents("{Enter}Jane Agent{Enter}Agency{PgDn}"));
  EXPECT_FALSE(RunAgents("{Enter}{Esc}Jane Smith{PgDn}"));
  EXPECT_EQ(Keys("AGENT"), std::vector<std::string>{"Smith, Jane"});
  EXPECT_EQ(StoredField("Smith, Jane", 2), "Agency");
  ExpectSoundFiles();
}

TEST_F(AgentMaintenanceTest, AnAgentNeedsAName) {
  EXPECT_FALSE(RunAgents("{Enter}{PgDn}"));
  EXPECT_TRUE(Shows("An agent cannot be stored without a name.")) << Page();
  EXPECT_FALSE(RunAgents("{Enter}{PgDn}{Enter}{PgUp}"));  // back on the screen, then cancelled
  EXPECT_TRUE(Shows("No agent has been entered yet.")) << Page();
  EXPECT_TRUE(Keys("AGENT").empty());
  EXPECT_TRUE(RunAgents("{Esc}"));  // declining the first agent leaves
}

TEST_F(AgentMaintenanceTest, TheClientRecordPicksItsAgentFromTheAgentFile) {
  EXPECT_FALSE(RunAgents("{Enter}Jane Agent{Enter}Agency{PgDn}"));
  std::filesystem::remove(home_.Path("CLIENT.SUB"));
  AddClient("John Doe");
  // Second client screen, agent field (35, the last): [F2] picks.
  EXPECT_FALSE(Run("{Enter}{PgDn}{End}{F2}{Enter}{PgDn}"));
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();
  // The summary holds the name as it was typed, not in the surname-first form of the key.
  EXPECT_EQ(shell_->shared.client_summary.agent_name, "Jane Agent");
  EXPECT_EQ(shell_->shared.client_summary.agent_lines[1], "Agency");
}

TEST_F(AgentMaintenanceTest, SavingTheSameNameAgainReplacesTheEntry) {
  StoreSetup setup(drives_);
  Shell& shell = setup.shell();
  DataFile agents;
  ASSERT_TRUE(OpenDataFile(shell.store_env, "C:", ".", "AGENT", 3.4, kAgentScreen, kAgentScreen,
                           shell.tables, 0, agents));
  shell.tables.field_values[kAgentScreen][1] = "jane agent";
  EXPECT_EQ(SaveAgent(shell.store_env, agents, shell.tables, ""), SaveResult::kSaved);
  shell.tables.field_values[kAgentScreen][1] = "Jane Agent";
  // The last argument is now the key the agent was stored under. It differs from the new key only
  // in letter case, so the entry must be replaced and not joined by a second one.
  EXPECT_EQ(SaveAgent(shell.store_env, agents, shell.tables, "agent, jane"), SaveResult::kSaved);
  ASSERT_EQ(agents.entry_count(), 1);
  KeyEntry entry;
  ASSERT_TRUE(agents.ReadEntry(1, entry));
  EXPECT_EQ(entry.key_text, PaddedKeyText("Agent, Jane"));  // the new form of the name
}

}  // namespace
}  // namespace clientdb
