/*
 * Tests loading the client picked in the client list, making a client current, creating one
 * through the record screen, and reopening the master file. Clients are written to files in a
 * temporary home from the field values in tables_, and the functions under test work on those same
 * field values, on the MASTER header and on a ClientSummary. Because tables_ serves both saving
 * and loading, a test that checks loading first fills it with other values. Client creation runs
 * with a FakeEditor, which saves a fixed name and records what it was given. The name-joining and
 * rounding helpers need no files and are tested on plain values.
 */
#include "store/client_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/record_layout.h"
#include "store/client_list_fixture.h"
#include "store/client_save.h"
#include "store/client_summary.h"
#include "store/data_file_check.h"
#include "store/record_store.h"
#include "ui/menu.h"

namespace clientdb {
namespace {

class ClientLoadingTest : public ClientListTest {
 protected:
  // The record length has to match what a save of screens 4 and 5 writes, with kNotesLinkLength
  // more bytes for the link to the client's notes. ASSERT ends SetUp at a failed open, and
  // GoogleTest then skips the test body.
  void SetUp() override {
    ASSERT_EQ(master_.Open(dos_, "MASTER", DataFile::Access::kReadWrite, 3.4,
                           RecordSize(4, 5, tables_) + kNotesLinkLength),
              0);
  }

  // Saves a client of the given name (and spouse) with notes; returns its number.
  int SaveNamed(std::string_view name, std::string_view spouse = "",
                const std::vector<std::string>& notes = {}) {
    // Clearing first keeps values of an earlier client out of this one. It also wipes whatever a
    // test put in the fields before the call, so extra fields have to be set afterwards and saved
    // again.
    ClearClientFields(tables_);
    Home()[1] = std::string(name);
    Home()[11] = std::string(spouse);
    SaveRequest request;
    request.notes = notes.empty() ? nullptr : &notes;
    int number = 0;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // be used in a function that returns int.
    EXPECT_EQ(SaveClient(env_, master_, tables_, request, number), SaveResult::kSaved);
    return number;
  }

  // Needs at least ten values, in the field order of screen 2: values[0], the name, goes to field
  // 1 and also gives the record its key.
  void StoreAgent(const std::vector<std::string>& values) {
    for (int i = 1; i <= 10; ++i) tables_.field_values[2][i] = values[i - 1];
    EXPECT_EQ(StoreRecord(env_, "", "AGENT", NameKeyText(values[0]), WriteMode::kAlways, Stamp{12, 22, 26, 9, 0, 0},
                          3.4, 2, 2, tables_),
              StoreResult::kStored);
    // Emptied so that agent lines found in a summary later must come from the AGENT file and not
    // from these fields.
    for (std::string& value : tables_.field_values[2]) value.clear();
  }

  // Reads the number from the file on disk, not from master_, so it proves the header was written.
  // The low byte comes first: bytes 0x2C 0x01 give 44 + 256 = 300. The casts stop a byte of 0x80
  // or more from being sign-extended where char is signed.
  int HeaderCurrentClient() const {
    const std::string bytes = home_.Read("MASTER.KEY");
    return static_cast<uint8_t>(bytes[12]) | (static_cast<uint8_t>(bytes[13]) << 8);
  }

  // Home and Office return references into tables_, so assigning through them changes what the
  // next save writes. Field numbers start at 1, which is why the arrays have one slot more than
  // kMaxFields.
  std::array<std::string, kMaxFields + 1>& Home() { return tables_.field_values[4]; }
  std::array<std::string, kMaxFields + 1>& Office() { return tables_.field_values[5]; }

  ScreenTables tables_ = ClientScreenTables();
  // Built from dos_ and h_, which exist by now because base class members are constructed before
  // those of the derived class.
  StoreEnv env_{dos_, h_.ui, h_.colors};
  DataFile master_;
};

TEST_F(ClientLoadingTest, LoadClientReadsTheHighlightedClientAndItsNotes) {
  // Zoe is saved first but sorts after "Brown, Al", so save order and list position differ, and a
  // mix-up of client number and position would show.
  SaveNamed("Zoe Young");
  Home()[4] = "031550";
  const std::vector<std::string> notes = {"Called about the renewal.", "", "Wants a quote."};
  const int number = SaveNamed("Al Brown", "Eve Brown", notes);
  Home()[4] = "031550";
  Home()[5] = "75";
  Office()[35] = "Ann Agent";
  int same = 0;
  // Saves the same client again with three more fields. The request carries no notes, and the
  // check further down expects the earlier ones to have survived.
  ASSERT_EQ(SaveClient(env_, master_, tables_, SaveRequest{.loaded_client = number}, same),
            SaveResult::kSaved);
  ASSERT_EQ(same, number);

  // "Brown, Al" comes first in key order; the list leaves it highlighted.
  RunList(master_, kMenuSpaceOption, kKeyListDrawAndTake, "{Down}{Up}{Enter}");
  for (int screen : {4, 5}) {
    for (std::string& value : tables_.field_values[screen]) value = "stale";
  }
  LoadedClient client;
  client.notes = {"stale"};
  ASSERT_TRUE(LoadClient(dos_, master_, state_, tables_, client));
  EXPECT_EQ(client.client_number, number);
  EXPECT_TRUE(client.last_update_shown);
  EXPECT_EQ(client.last_update_text, "12-22-26");  // the headless clock's day
  EXPECT_EQ(client.notes, notes);
  EXPECT_EQ(Home()[1], "Al Brown");
  EXPECT_EQ(Home()[11], "Eve Brown");
  EXPECT_EQ(Home()[4], "031550");
  EXPECT_EQ(Home()[5], "75");
  // No save set this field; it is the first choice of its toggle list, left by ClearClientFields.
  EXPECT_EQ(Home()[3], "Male");
  EXPECT_EQ(Home()[2], "");
  EXPECT_EQ(Office()[35], "Ann Agent");
  EXPECT_EQ(Home()[42], "");  // past the screen's fields: emptied

  // A client without notes loads none.
  RunList(master_, kMenuSpaceOption, kKeyListTakeKeys, "{Down}{Enter}");
  // client still holds Al Brown's three notes here, so loading has to empty the list and not just
  // skip reading.
  ASSERT_TRUE(LoadClient(dos_, master_, state_, tables_, client));
  EXPECT_EQ(Home()[1], "Zoe Young");
  EXPECT_TRUE(client.notes.empty());
}

// The second half changes fields without saving them and expects the new values in the summary, so
// the client's part of it comes from tables_, while the agent's address lines depend on the AGENT
// file.
TEST_F(ClientLoadingTest, SetCurrentClientBuildsTheSummary) {
  StoreAgent({"Ann Agent", "Agent Agency", "1 Main St", "Bismarck", "ND", "58501", "701", "555",
              "0199", "LIC-42"});
  ClearClientFields(tables_);
  // The outer blanks are there to be trimmed: the summary is expected to hold "John Smith".
  Home()[1] = "  John Smith ";
  Home()[11] = "Mary Smith";
  Home()[5] = "45";
  Home()[15] = "41.5";
  Home()[21] = "12 Elm St";
  Home()[22] = "Fargo";
  Home()[23] = "ND";
  Home()[24] = "58102";
  Home()[25] = "701";
  Home()[26] = "555";
  Home()[27] = "0123";
  Office()[35] = "Ann Agent";
  // Persons take four fields each from field 11 on, with the name first, the age third and the
  // text fourth. Index 3 therefore starts at 11 + 3 * 4 = 23, with its age in 25 and its text in
  // 26.
  Office()[11] = "Tom Smith";
  Office()[13] = "12";
  Office()[14] = "Son";
  Office()[23] = "Sue Smith";
  Office()[25] = "9.4";
  Office()[26] = "Daughter";
  int number = 0;
  ASSERT_EQ(SaveClient(env_, master_, tables_, SaveRequest{}, number), SaveResult::kSaved);

  ClientSummary summary;
  SetCurrentClient(dos_, master_, tables_, number, summary);
  EXPECT_EQ(summary.client_number, number);
  EXPECT_EQ(HeaderCurrentClient(), number);
  EXPECT_EQ(summary.client_name, "John Smith");
  EXPECT_EQ(summary.spouse_name, "Mary Smith");
  EXPECT_EQ(summary.client_sex, "Male");
  EXPECT_EQ(summary.spouse_sex, "Female");
  EXPECT_EQ(summary.client_age, 45);
  // Ages are rounded to the nearest whole number: 41.5 gives 42 here, and 9.4 gives 9 for Sue
  // Smith below.
  EXPECT_EQ(summary.spouse_age, 42);
  EXPECT_EQ(summary.combined_names, "John and Mary Smith");
  EXPECT_EQ(summary.home_lines[0], "12 Elm St");
  EXPECT_EQ(summary.home_lines[1], "Fargo, ND  58102");
  EXPECT_EQ(summary.home_lines[2], "(701) 555-0123");
  EXPECT_EQ(summary.state_code, "ND");
  EXPECT_EQ(summary.state_name, "North Dakota ");
  EXPECT_EQ(summary.agent_name, "Ann Agent");
  const std::array<std::string, 6> agent_lines = {
      "Ann Agent", "Agent Agency", "1 Main St", "Bismarck, ND  58501", "(701) 555-0199", "LIC-42"};
  EXPECT_EQ(summary.agent_lines, agent_lines);
  EXPECT_EQ(summary.persons[0].name, "Tom Smith");
  EXPECT_EQ(summary.persons[0].age, 12);
  EXPECT_EQ(summary.persons[0].text, "Son");
  // The unused groups stay as empty slots; Sue Smith keeps index 3 and does not move up behind
  // Tom.
  EXPECT_EQ(summary.persons[1].name, "");
  EXPECT_EQ(summary.persons[1].age, 0);
  EXPECT_EQ(summary.persons[3].name, "Sue Smith");
  EXPECT_EQ(summary.persons[3].age, 9);
  EXPECT_EQ(summary.persons[3].text, "Daughter");

  // An agent missing from AGENT and a state that is not in the table leave
  // their lines empty; everything of the earlier summary is replaced.
  Office()[35] = "Nobody Known";
  Home()[23] = "XX";
  Home()[11] = "";
  SetCurrentClient(dos_, master_, tables_, number, summary);
  EXPECT_EQ(summary.agent_lines, (std::array<std::string, 6>{}));
  EXPECT_EQ(summary.agent_name, "Nobody Known");
  EXPECT_EQ(summary.state_name, "");
  EXPECT_EQ(summary.home_lines[1], "Fargo, XX  58102");
  EXPECT_EQ(summary.combined_names, "John Smith");
  // Making a client current writes to the MASTER header, so the files are checked for consistency
  // afterwards.
  EXPECT_TRUE(CheckDataFiles(dos_, "", 3.4).ok());
}

TEST_F(ClientLoadingTest, AnotherCurrentClientRemovesTheWorkFiles) {
  const int smith = SaveNamed("John Smith");
  ClientSummary summary;
  // Only the existence of these files matters. They are written once and must outlast the first
  // two calls, so that the third is the one that removes them.
  auto write_work_files = [&] {
    home_.Write("PROPOSAL.INT", "x");
    home_.Write("QUOTE.TMP", "x");
  };
  write_work_files();
  SetCurrentClient(dos_, master_, tables_, smith, summary);  // no client before
  EXPECT_TRUE(home_.Exists("PROPOSAL.INT"));
  SetCurrentClient(dos_, master_, tables_, smith, summary);  // the same client
  EXPECT_TRUE(home_.Exists("QUOTE.TMP"));

  const int jones = SaveNamed("Ann Jones");
  SetCurrentClient(dos_, master_, tables_, jones, summary);
  EXPECT_FALSE(home_.Exists("PROPOSAL.INT"));
  EXPECT_FALSE(home_.Exists("QUOTE.TMP"));
  // The removal must be limited to the work files and leave the data files in the same directory
  // alone.
  EXPECT_TRUE(home_.Exists("MASTER.KEY"));
  EXPECT_EQ(HeaderCurrentClient(), jones);
}

// The last word counts as the last name and is compared whole, so Smith and Goldsmith differ. When
// it matches, it is dropped from the client's name: "Mary Ann Smith" and "Bob Smith" give "Mary
// Ann and Bob Smith".
TEST(CombinedNamesTest, SameLastNameIsSharedOtherwiseBothNamesAreJoined) {
  struct Case {
    const char* client;
    const char* spouse;
    const char* combined;
  };
  const Case cases[] = {
      {"John Smith", "Mary Smith", "John and Mary Smith"},
      {"John Smith", "Mary Jones", "John Smith and Mary Jones"},
      {"John Smith", "", "John Smith"},
      {"Mary Ann Smith", "Bob Smith", "Mary Ann and Bob Smith"},
      {"John Smith", "Mary Goldsmith", "John Smith and Mary Goldsmith"},
      {"John Smith", "Mary smith", "John Smith and Mary smith"},  // compared exactly
      {"John Smith", "Mary", "John Smith and Mary"},
      {"John", "Mary Smith", "John and Mary Smith"},
      {"John", "Mary", "John and Mary"},  // no trailing blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombinedNames(c.client, c.spouse), c.combined) << c.client << " / " << c.spouse;
  }
}

// Halves go away from zero. Rounding to even would turn 44.5 into 44, and adding 0.5 and rounding
// down would turn -2.5 into -2. Text that is no number counts as 0.
TEST(WholeNumberTest, NearestWholeNumberAndZeroWhenEmpty) {
  EXPECT_EQ(WholeNumber(""), 0);
  EXPECT_EQ(WholeNumber("45"), 45);
  EXPECT_EQ(WholeNumber("44.5"), 45);
  EXPECT_EQ(WholeNumber("44.49"), 44);
  EXPECT_EQ(WholeNumber("-2.5"), -3);
  EXPECT_EQ(WholeNumber("abc"), 0);
}

class FakeEditor : public ClientEditor {
 public:
  FakeEditor(StoreEnv& env, DataFile& master, ScreenTables& tables)
      : env_(env), master_(master), tables_(tables) {}

  // The fields are copied before the name is filled in, so the tests see them as CreateClient
  // prepared them. The save puts the new number into client, where the caller finds it; a
  // cancelled edit saves nothing.
  RecordScreenOutcome EditClient(LoadedClient& client) override {
    ++edits;
    seen_home = tables_.field_values[4];
    seen_office = tables_.field_values[5];
    seen_update_shown = client.last_update_shown;
    if (!outcome.cancelled) {
      tables_.field_values[4][1] = "New Client";
      SaveClient(env_, master_, tables_, SaveRequest{}, client.client_number);
    }
    return outcome;
  }
  void SelectScreenSystem() override { ++selections; }

  RecordScreenOutcome outcome;
  int edits = 0;
  int selections = 0;
  std::array<std::string, kMaxFields + 1> seen_home{};
  std::array<std::string, kMaxFields + 1> seen_office{};
  // Starts as true so that a later false can only come from EditClient having run.
  bool seen_update_shown = true;

 private:
  StoreEnv& env_;
  DataFile& master_;
  ScreenTables& tables_;
};

TEST_F(ClientLoadingTest, CreateClientStartsFromEmptyFieldsAndMakesTheClientCurrent) {
  for (int screen : {4, 5}) {
    for (std::string& value : tables_.field_values[screen]) value = "stale";
  }
  FakeEditor editor(env_, master_, tables_);
  ClientSummary summary;
  LoadedClient client;
  // This flag, the notes and load_requested start out opposite to what is expected, so the checks
  // fail if CreateClient leaves any of them untouched.
  client.last_update_shown = true;
  client.notes = {"old notes"};
  bool load_requested = true;
  EXPECT_EQ(CreateClient(env_, master_, tables_, summary, client, editor, true, load_requested),
            CreateResult::kCreated);
  EXPECT_FALSE(load_requested);
  EXPECT_EQ(editor.edits, 1);
  EXPECT_EQ(editor.selections, 1);
  EXPECT_FALSE(editor.seen_update_shown);
  EXPECT_TRUE(client.notes.empty());
  struct Expected {
    int field;
    const char* value;
  };
  // Toggles start on their first choice, except field 13, the spouse's sex, which starts on the
  // second, "Female". Field 50 lies past the 41 fields of screen 4 and must be emptied too.
  for (const Expected& e :
       {Expected{3, "Male"}, Expected{13, "Female"}, Expected{28, "Married"}, Expected{29, "Home"},
        Expected{33, "AM"}, Expected{39, "AM"}, Expected{1, ""}, Expected{34, ""}, Expected{40, ""},
        Expected{41, ""}, Expected{50, ""}}) {
    EXPECT_EQ(editor.seen_home[e.field], e.value) << "screen 4 field " << e.field;
  }
  EXPECT_EQ(editor.seen_office[29], "No");
  EXPECT_EQ(editor.seen_office[34], "Referral");
  EXPECT_EQ(editor.seen_office[35], "");
  EXPECT_EQ(summary.client_name, "New Client");
  EXPECT_EQ(summary.client_number, client.client_number);
  EXPECT_EQ(HeaderCurrentClient(), client.client_number);
  EXPECT_TRUE(master_.is_open());
  EXPECT_EQ(master_.entry_count(), 1);

  // Ended with [F8]: no reopening and no screen-system selection.
  editor.outcome.load_requested = true;
  EXPECT_EQ(CreateClient(env_, master_, tables_, summary, client, editor, true, load_requested),
            CreateResult::kCreated);
  EXPECT_TRUE(load_requested);
  // The count runs over all calls on this editor, so 1 means that this call added none.
  EXPECT_EQ(editor.selections, 1);

  // Without CLIENT.SUB systems there is no selection either.
  editor.outcome.load_requested = false;
  EXPECT_EQ(CreateClient(env_, master_, tables_, summary, client, editor, false, load_requested),
            CreateResult::kCreated);
  EXPECT_EQ(editor.selections, 1);
}

// Cancelling must leave the summary, the header's current client and the number of entries as they
// were.
TEST_F(ClientLoadingTest, CreateClientCancelledLeavesTheCurrentClient) {
  const int smith = SaveNamed("John Smith");
  ClientSummary summary;
  SetCurrentClient(dos_, master_, tables_, smith, summary);
  FakeEditor editor(env_, master_, tables_);
  editor.outcome.cancelled = true;
  LoadedClient client;
  bool load_requested = false;
  EXPECT_EQ(CreateClient(env_, master_, tables_, summary, client, editor, true, load_requested),
            CreateResult::kCancelled);
  EXPECT_EQ(editor.selections, 0);
  EXPECT_EQ(summary.client_name, "John Smith");
  EXPECT_EQ(master_.entry_count(), 1);
  EXPECT_EQ(HeaderCurrentClient(), smith);
}

TEST_F(ClientLoadingTest, CreateClientOnAFullDriveStopsBeforeTheRecordScreen) {
  // One free cluster of 8 sectors of 512 bytes is 4096 bytes, which has to count as too little for
  // a new client.
  env_.free_space = [](int) {
    DosFreeSpaceInfo full;
    full.free_clusters = 1;
    full.total_clusters = 100;
    full.bytes_per_sector = 512;
    full.sectors_per_cluster = 8;
    return full;
  };
  FakeEditor editor(env_, master_, tables_);
  ClientSummary summary;
  LoadedClient client;
  bool load_requested = false;
  h_.Keys("");
  // With no keys queued, the wait at the message ends in EmergencyExit, which leaves the window on
  // the screen for the search below. The second attempt answers it with {Enter} and gets kFailed.
  EXPECT_THROW(CreateClient(env_, master_, tables_, summary, client, editor, true, load_requested),
               EmergencyExit);
  bool shown = false;
  for (int row = 1; row <= 25; ++row) {
    shown = shown || h_.Row(row).find("The Client Storage disk is full.") != std::string::npos;
  }
  EXPECT_TRUE(shown);
  h_.Keys("{Enter}");
  EXPECT_EQ(CreateClient(env_, master_, tables_, summary, client, editor, true, load_requested),
            CreateResult::kFailed);
  // Covers both attempts: the space is checked before the editor is called.
  EXPECT_EQ(editor.edits, 0);

  // A freed record can be reused whatever the free space.
  env_.free_space = nullptr;
  const int number = SaveNamed("Temp Client");
  // Deletes the only client, leaving its record free. The drive then reports no free clusters at
  // all, and getting the same client number again shows that the freed record was taken.
  ASSERT_TRUE(master_.DeleteEntry(1, true));
  env_.free_space = [](int) { return DosFreeSpaceInfo{0, 100, 512, 8}; };
  EXPECT_EQ(CreateClient(env_, master_, tables_, summary, client, editor, false, load_requested),
            CreateResult::kCreated);
  EXPECT_EQ(client.client_number, number);
  EXPECT_EQ(editor.edits, 1);
}

TEST_F(ClientLoadingTest, ReopenMasterKeepsTheHeaderAndEntries) {
  SaveNamed("John Smith");
  SaveNamed("Ann Jones");
  ASSERT_TRUE(ReopenMaster(master_));
  EXPECT_EQ(master_.entry_count(), 2);
  // Records 1 and 2 are in use, so the next new one is 3. The first entry is Ann Jones although
  // she was saved second, because entries are kept in key order.
  EXPECT_EQ(master_.next_record(), 3);
  KeyEntry entry;
  ASSERT_TRUE(master_.ReadEntry(1, entry));
  EXPECT_EQ(entry.key_text, PaddedKeyText("Jones, Ann"));
}

}  // namespace
}  // namespace clientdb
