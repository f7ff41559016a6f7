// The whole program as a new user tries it: a name that is already another
// client's or record's, renames, [PgUp] out of a changed record, dates of
// birth, and the agent screen. The data files pass their check after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/record_layout.h"
#include "shell/agent_maintenance.h"
#include "shell_fixture.h"
#include "store/client_summary.h"
#include "store/notes_file.h"
#include "store/record_store.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

std::string Tabs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "{Tab}";
  return keys;
}

class NoSilentLossTest : public ShellTest {
 protected:
  bool OnClientList() const { return h_.Row(2) == Centred("CLIENT FILE SELECTION"); }
  bool OnClientRecord() const { return h_.Row(2).find("CLIENT RECORD") != std::string::npos; }

  // A client saved through the store with the given fields of screens 4
  // and 5 (as {screen, field, value}) and notes.
  struct Value {
    int screen;
    int field;
    std::string text;
  };
  int AddClientWith(std::string_view name, const std::vector<Value>& values,
                    const std::vector<std::string>* notes = nullptr) {
    shell_.reset();
    StoreSetup setup(drives_);
    Shell& shell = setup.shell();
    ClearClientFields(shell.tables);
    shell.tables.field_values[4][1] = std::string(name);
    shell.tables.field_values[4][5] = "45";
    shell.tables.field_values[4][23] = "CA";
    for (const Value& v : values) shell.tables.field_values[v.screen][v.field] = v.text;
    SaveRequest request;
    request.notes = notes;
    int number = 0;
    EXPECT_EQ(SaveClient(shell.store_env, shell.master, shell.tables, request, number),
              SaveResult::kSaved);
    return number;
  }
  void AddRecords(std::string_view system, int client, const std::vector<std::string>& names) {
    shell_.reset();
    StoreSetup setup(drives_);
    setup.AddRecords(system, client, names);
  }
  int NotesLinkOf(int client) {
    DataFile master;
    std::string record;
    EXPECT_EQ(master.Open(dos_, "C:.\\MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
    EXPECT_TRUE(master.ReadRecord(client, record));
    return GetNotesLink(record);
  }
  std::string StoredClientField(int client, int screen, int field) {
    DataFile master;
    std::string record;
    EXPECT_EQ(master.Open(dos_, "C:.\\MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
    EXPECT_TRUE(master.ReadRecord(client, record));
    ScreenTables& tables = shell_->tables;
    SplitRecord(4, 5, record, tables);
    return tables.field_values[screen][field];
  }
};

// Keys that fill a new client named as given (age 45, California) and store it.
std::string CreateClient(std::string_view name) {
  return "{F2}" + std::string(name) + "{PgDn}{Enter}45{PgDn}{Enter}CA{PgDn}{PgDn}";
}

TEST_F(NoSilentLossTest, ANewClientWithAnExistingNameAsksBeforeReplacingIt) {
  const std::vector<std::string> notes = {"First Baker's notes."};
  const int baker = AddClientWith("Aaron Baker", {{4, 9, "Teacher"}}, &notes);
  const std::string question = MessageLine(kMsgReplaceClient, "Baker, Aaron");
  EXPECT_EQ(question, "Baker, Aaron is already a client.");

  // [Esc]: back on the name field of page 1 with everything typed.
  EXPECT_FALSE(Run(CreateClient("aaron baker")));
  EXPECT_TRUE(Shows(question)) << Page();
  EXPECT_FALSE(Run(CreateClient("aaron baker") + "{Esc}"));
  EXPECT_TRUE(OnClientRecord()) << Page();
  EXPECT_NE(h_.Row(2).find("Page 1 of 2"), std::string::npos) << Page();
  EXPECT_NE(h_.Row(4).find("Aaron Baker"), std::string::npos) << Page();
  // A changed name is then stored as a second client.
  // (The screen-system selection follows the new client: [PgUp] leaves it.)
  EXPECT_FALSE(Run(CreateClient("aaron baker") + "{Esc}{Esc}Aaron B Baker{PgDn}{PgDn}{PgUp}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Baker, Aaron", "Baker, Aaron B"}));
  ExpectSoundFiles();

  // [Enter]: that client's record is replaced; it keeps its number, notes
  // and policies, and there is never a second entry.
  AddRecords("POLICY", baker, {"L-100"});
  EXPECT_FALSE(Run(CreateClient("aaron baker") + "{Enter}{PgUp}"));
  EXPECT_TRUE(OnClientList()) << Page();
  const std::vector<KeyEntry> entries = Entries("MASTER");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].record_number, baker);
  EXPECT_EQ(StoredClientField(baker, 4, 1), "Aaron Baker");
  EXPECT_EQ(StoredClientField(baker, 4, 9), "");  // the new record
  EXPECT_NE(NotesLinkOf(baker), 0);
  EXPECT_EQ(Entries("POLICY").size(), 1u);
  ExpectSoundFiles();
}

TEST_F(NoSilentLossTest, AClientIsNeverRenamedOntoAnotherClient) {
  AddClientWith("Aaron Baker", {});
  const int parker = AddClientWith("Pat Parker", {{4, 9, "Nurse"}});
  // Parker (second in the list) renamed to Aaron Baker: refused.
  EXPECT_FALSE(Run("{Down}{Enter}{Esc}Aaron Baker{PgDn}{PgDn}"));
  EXPECT_TRUE(Shows(MessageLine(kMsgClientNameTaken, "Baker, Aaron"))) << Page();
  EXPECT_FALSE(Run("{Down}{Enter}{Esc}Aaron Baker{PgDn}{PgDn}{Enter}"));
  EXPECT_TRUE(OnClientRecord()) << Page();
  EXPECT_NE(h_.Row(2).find("Page 1 of 2"), std::string::npos) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Baker, Aaron", "Parker, Pat"}));
  ExpectSoundFiles();
  // Another name goes through: the entry moves and keeps its record.
  EXPECT_FALSE(Run("{Down}{Enter}{Esc}Pat Zorn{PgDn}{PgDn}{PgUp}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Baker, Aaron", "Zorn, Pat"}));
  EXPECT_EQ(Entries("MASTER")[1].record_number, parker);
  ExpectSoundFiles();
}

TEST_F(NoSilentLossTest, PgUpAsksBeforeDiscardingAChangedClient) {
  AddClientWith("John Doe", {});
  const std::string key_before = home_.Read("MASTER.KEY");
  const std::string records_before = home_.Read("MASTER.DTA");
  // Unchanged: [PgUp] leaves at once.
  EXPECT_FALSE(Run("{Enter}{Tab}{PgUp}"));
  EXPECT_TRUE(OnClientList()) << Page();
  // Changed: the question; [Esc] keeps editing on the same field.
  const std::string question = MessageLine(kMsgDiscardClientChanges);
  EXPECT_FALSE(Run("{Enter}{Tab}{Esc}Johnny{Enter}{PgUp}"));
  EXPECT_TRUE(Shows(question)) << Page();
  EXPECT_FALSE(Run("{Enter}{Tab}{Esc}Johnny{Enter}{PgUp}{Esc}"));
  EXPECT_TRUE(OnClientRecord()) << Page();
  EXPECT_FALSE(Shows(question));
  // [Enter] discards.
  EXPECT_FALSE(Run("{Enter}{Tab}{Esc}Johnny{Enter}{PgUp}{Esc}{PgUp}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(home_.Read("MASTER.KEY"), key_before);
  EXPECT_EQ(home_.Read("MASTER.DTA"), records_before);
}

TEST_F(NoSilentLossTest, ATypedFirstClientIsNotDiscardedWithoutAQuestion) {
  std::filesystem::remove(home_.Path("CLIENT.SUB"));
  EXPECT_FALSE(Run("{Esc}John Doe{Enter}{PgUp}"));
  EXPECT_TRUE(Shows(MessageLine(kMsgDiscardClientChanges))) << Page();
  EXPECT_FALSE(Run("{Esc}John Doe{Enter}{PgUp}{Esc}" + std::string(kCreateJohnDoe).substr(8)));
  EXPECT_EQ(Keys("MASTER"), std::vector<std::string>{"Doe, John"});
  ExpectSoundFiles();
}

TEST_F(NoSilentLossTest, ScreenSystemRecordsAreRenamedInPlaceAndNeverSilentlyReplaced) {
  const int client = AddClientWith("John Doe", {});
  AddRecords("POLICY", client, {"GROUP-PLAN-CERT-000012345-A", "PA-1"});
  const std::vector<KeyEntry> before = Entries("POLICY");
  ASSERT_EQ(before.size(), 2u);
  // The screen keeps 24 characters, the key's width: "...-B" is "...-A".
  const std::string open_policies = "{PgDn}{Enter}";
  const std::string new_policy =
      open_policies + "{F2}GROUP-PLAN-CERT-000012345-B{Enter}100000{Enter}Acme{Enter}Term" +
      "{PgDn}{Enter}John Doe{PgDn}";
  const std::string question = MessageLine(kMsgReplaceRecord, "GROUP-PLAN-CERT-00001234");
  EXPECT_FALSE(Run(new_policy));
  EXPECT_TRUE(Shows(question)) << Page();
  EXPECT_FALSE(Run(new_policy + "{Esc}"));
  EXPECT_EQ(h_.Row(2).substr(0, 43), Centred("POLICY")) << Page();
  EXPECT_FALSE(Run(new_policy + "{Esc}{PgUp}"));
  EXPECT_TRUE(Shows(MessageLine(kMsgDiscardRecordChanges))) << Page();
  EXPECT_FALSE(Run(new_policy + "{Esc}{PgUp}{Enter}"));
  EXPECT_TRUE(Shows("Files Available:")) << Page();
  EXPECT_EQ(Entries("POLICY").size(), 2u);

  // A record renamed onto another of the client's records is refused; to a
  // new name it keeps its entry and record.
  const std::string rename_first = open_policies + "{Enter}{Esc}";
  EXPECT_FALSE(Run(rename_first + "PA-1{PgDn}"));
  EXPECT_TRUE(Shows(MessageLine(kMsgRecordNameTaken, "PA-1"))) << Page();
  EXPECT_FALSE(Run(rename_first + "PA-2{PgDn}"));
  EXPECT_TRUE(Shows("Files Available:")) << Page();
  const std::vector<KeyEntry> after = Entries("POLICY");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].key_text, ClientRecordKey(client, "PA-2"));
  EXPECT_EQ(after[1].record_number, before[0].record_number);
  ExpectSoundFiles();
}

TEST_F(NoSilentLossTest, TwoCarsOnOnePolicyAreTwoRecords) {
  AddClientWith("John Doe", {});
  // AUTO is the second system; its record name is the vehicle, field 6 the
  // policy number.
  const std::string car1 = "1994 Ford Taurus" + Tabs(5) + "PA-55501{PgDn}";
  const std::string car2 = "{F2}1996 Honda Civic" + Tabs(5) + "PA-55501{PgDn}";
  EXPECT_FALSE(Run("{PgDn}{Down}{Enter}" + car1 + car2));
  EXPECT_TRUE(Shows("Files Available:")) << Page();
  const std::vector<KeyEntry> cars = Entries("AUTO");
  ASSERT_EQ(cars.size(), 2u);
  EXPECT_EQ(cars[0].key_text.substr(2), PaddedKeyText("1994 Ford Taurus").substr(0, 24));
  EXPECT_NE(cars[0].record_number, cars[1].record_number);
  ExpectSoundFiles();
}

TEST_F(NoSilentLossTest, DatesOfBirthAreInThePast) {
  h_.clock.Set(DateTime{2026, 12, 25, 9, 0, 0});
  AddClientWith("John Doe", {{4, 4, "010130"}, {4, 5, ""}, {5, 11, "Ann Doe"}, {5, 12, "030533"}});
  // Page 1: the date shown, and the age computed from it when the record opens.
  EXPECT_FALSE(Run("{Enter}"));
  EXPECT_NE(h_.Row(6).find("January 1, 1930"), std::string::npos) << Page();
  EXPECT_EQ(h_.Row(7).substr(0, 10), " Age:  96 ") << Page();
  // Page 2: a further person's date and age.
  EXPECT_FALSE(Run("{Enter}{PgDn}"));
  EXPECT_NE(h_.Row(11).find("March 5, 1933"), std::string::npos) << Page();
  EXPECT_NE(h_.Row(11).find(" 93"), std::string::npos) << Page();
  // A date typed into an empty field proposes its age after a pause.
  EXPECT_FALSE(Run("{Enter}" + Tabs(3) + "{Del}{Del}{Del}{Del}{Del}{Del}020231{Enter}{wait 1500}"));
  EXPECT_TRUE(Shows("An age last birthday of 95 has been calculated.")) << Page();
}

TEST_F(NoSilentLossTest, TheAgentScreenFollowsTheClientScreensRules) {
  // Name capitalised, state in capitals, telephone parts moving on when full.
  EXPECT_FALSE(RunAgents("{Enter}jane smith" + Tabs(4) + "tx{Enter}{Enter}5125550100{PgDn}"));
  EXPECT_EQ(Keys("AGENT"), std::vector<std::string>{"Smith, Jane"});
  Stamp stamp;
  ASSERT_EQ(LookupRecord(dos_, kStorage, "AGENT", "Smith, Jane", stamp, kAgentScreen, kAgentScreen,
                         shell_->tables),
            LookupResult::kFound);
  const auto& agent = shell_->tables.field_values[kAgentScreen];
  EXPECT_EQ(agent[1], "Jane Smith");
  EXPECT_EQ(agent[5], "TX");
  EXPECT_EQ(agent[7], "512");
  EXPECT_EQ(agent[8], "555");
  EXPECT_EQ(agent[9], "0100");
  ExpectSoundFiles();
  // A state that is not one is refused, as on the client screen.
  EXPECT_FALSE(RunAgents("{F2}Al Jones" + Tabs(4) + "zz{PgDn}"));
  EXPECT_TRUE(Shows("You must enter a valid two-letter state abbreviation")) << Page();
}

TEST_F(NoSilentLossTest, AgentsAreNeverSilentlyReplaced) {
  EXPECT_FALSE(RunAgents("{Enter}Jane Agent{Enter}First Agency{PgDn}{F2}Joe Bloggs{PgDn}"));
  ASSERT_EQ(Keys("AGENT"), (std::vector<std::string>{"Agent, Jane", "Bloggs, Joe"}));
  const std::string agents_before = home_.Read("AGENT.KEY") + home_.Read("AGENT.DTA");
  // A new agent of the same name asks; [Esc] goes back, [PgUp] then
  // discards after its question.
  const std::string again = "{F2}jane agent{Enter}Second Agency{PgDn}";
  EXPECT_FALSE(RunAgents(again));
  EXPECT_TRUE(Shows(MessageLine(kMsgReplaceAgent, "Agent, Jane"))) << Page();
  EXPECT_FALSE(RunAgents(again + "{Esc}{PgUp}{Enter}"));
  EXPECT_EQ(h_.Row(2), Centred("AGENT FILE SELECTION")) << Page();
  EXPECT_EQ(home_.Read("AGENT.KEY") + home_.Read("AGENT.DTA"), agents_before);
  // Renamed onto the other agent: refused.
  EXPECT_FALSE(RunAgents("{Down}{Enter}{Esc}Jane Agent{PgDn}"));
  EXPECT_TRUE(Shows(MessageLine(kMsgAgentNameTaken, "Agent, Jane"))) << Page();
  EXPECT_EQ(home_.Read("AGENT.KEY") + home_.Read("AGENT.DTA"), agents_before);
  // [Enter] on the question replaces the record of that agent, once.
  EXPECT_FALSE(RunAgents(again + "{Enter}"));
  EXPECT_EQ(Keys("AGENT"), (std::vector<std::string>{"Agent, Jane", "Bloggs, Joe"}));
  Stamp stamp;
  ASSERT_EQ(LookupRecord(dos_, kStorage, "AGENT", "Agent, Jane", stamp, kAgentScreen, kAgentScreen,
                         shell_->tables),
            LookupResult::kFound);
  EXPECT_EQ(shell_->tables.field_values[kAgentScreen][2], "Second Agency");
  ExpectSoundFiles();
}

TEST_F(NoSilentLossTest, AnEmptyAgentFileSaysWhereAgentsAreEntered) {
  std::filesystem::remove(home_.Path("CLIENT.SUB"));
  AddClientWith("John Doe", {});
  EXPECT_FALSE(Run("{Enter}{PgDn}{End}{F2}"));
  EXPECT_TRUE(Shows("No data files are available.")) << Page();
  EXPECT_TRUE(Shows("Agents are entered with the command  clientdb agents")) << Page();
}

TEST_F(NoSilentLossTest, FailuresThatWereSilentAreNamed) {
  // A CLIENT.DB that cannot be written: the mode stays.
  AddClientWith("John Doe", {});
  std::filesystem::create_directory(home_.Path("CLIENT.DB"));
  EXPECT_FALSE(Run("{A-F1}{Enter}"));
  EXPECT_TRUE(Shows(MessageLine(kMsgClientDbNotWritten))) << Page();
  EXPECT_EQ(shell_->state.db_mode, 0);
  EXPECT_EQ(shell_->state.sub_system_count, 2);
  std::filesystem::remove(home_.Path("CLIENT.DB"));

  // A record of the record list that cannot be read: named when the file
  // opens (the file is then used for reading only).
  AddRecords("POLICY", 1, {"PA-1"});
  std::filesystem::resize_file(home_.Path("POLICY.DTA"), 0);
  EXPECT_FALSE(Run("{PgDn}{Enter}"));
  EXPECT_TRUE(Shows("POLICY.DTA: ends before record 1")) << Page();
}

}  // namespace
}  // namespace clientdb
