/*
 * Copies marked clients from the home's MASTER to a second one on drive A: and checks what
 * arrives: the record, notes, policies, agent, flag and stamp. The helpers build clients and
 * agents by filling tables_ and saving from it, and reading a record back splits it into the same
 * tables_, so values left by one step carry into the next unless they are set again. The tests
 * cover a fresh target, the write-over modes, a target that runs full, a reused client number and
 * a target file of another record length.
 */
#include "store/client_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/notes_file.h"
#include "store/record_store.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

constexpr char kUsb[] = "A:";

class ClientCopyTest : public StoreTest {
 protected:
  ClientCopyTest() {
    root_.MakeDirectory("usb");
    SetField(tables_, kAgentNameScreen, kAgentNameField, kAlphanumeric, 30);
  }

  // Opening for reading and writing also creates MASTER when the directory is still empty. The
  // helper returns void because ASSERT_EQ can only be used in such a function.
  void OpenUsb(DataFile& usb) {
    ASSERT_EQ(usb.Open(dos_, "A:MASTER", DataFile::Access::kReadWrite, kVersion, MasterLength()),
              kDosOk);
  }
  // A client with notes, two policies and an agent on the home.
  int AddClient(DataFile& master, DataFile& policy, std::string_view name,
                std::string_view agent = "Ann Agent") {
    // The agent name must be in tables_ before the save, which takes the client's values from
    // there. It stays set afterwards, so a test that wants a client without an agent clears it
    // first.
    tables_.field_values[kAgentNameScreen][kAgentNameField] = std::string(agent);
    const std::vector<std::string> notes = {"first note of " + std::string(name), "second"};
    const int client = SaveNamed(master, name, &notes);
    SavePolicy(policy, client, "Life " + std::string(name));
    SavePolicy(policy, client, "Auto " + std::string(name));
    return client;
  }
  // The key "Agent, Ann" is the turned-round form of the name "Ann Agent" that AddClient puts into
  // the client. With kAlways, an entry already present is overwritten whatever its stamp.
  void AddAgent(std::string_view location, std::string_view company, const Stamp& stamp) {
    tables_.field_values[2][1] = "Ann Agent";
    tables_.field_values[2][2] = std::string(company);
    ASSERT_EQ(StoreRecord(env_, location, "AGENT", "Agent, Ann", WriteMode::kAlways, stamp,
                          kVersion, 2, 2, tables_),
              StoreResult::kStored);
  }
  // A successful lookup overwrites the screen 2 values in tables_. The text "(none)" keeps a
  // missing agent apart from one with an empty company.
  std::string AgentCompany(std::string_view location) {
    Stamp stamp;
    if (LookupRecord(dos_, location, "AGENT", "Agent, Ann", stamp, 2, 2, tables_) !=
        LookupResult::kFound) {
      return "(none)";
    }
    return tables_.field_values[2][2];
  }
  // Copies every marked client of the home's MASTER to A:.
  bool CopyMarked(DataFile& home, DataFile& usb, WriteMode mode) {
    // The result is true on failure, unlike most success flags here, and the loop ends at the
    // first client that fails, so later marked clients are not tried.
    bool failed = false;
    for (int i = 1; i <= home.entry_count() && !failed; ++i) {
      KeyEntry entry;
      home.ReadEntry(i, entry);
      if (entry.batch_flag != 0) {
        CopyClient(env_, home, i, usb, CopyOptions{mode, kVersion, {}}, tables_, failed);
      }
    }
    return failed;
  }
  // Takes the name in key form, as in "Doe, John". The result is empty when the key is not found,
  // the record can't be read or its notes link is 0.
  std::vector<std::string> NotesOf(const DataFile& master, std::string_view name) {
    bool equal = false;
    const int index = master.FindKey(PaddedKeyText(name), equal);
    KeyEntry entry;
    std::string record;
    std::vector<std::string> lines;
    if (equal && master.ReadEntry(index, entry) && master.ReadRecord(entry.record_number, record) &&
        GetNotesLink(record) != 0) {
      ReadNotes(dos_, master.location(), GetNotesLink(record), kMaxNoteLines, lines);
    }
    return lines;
  }
  static std::vector<KeyEntry> Entries(const DataFile& file) {
    std::vector<KeyEntry> entries;
    file.ReadEntries(1, file.entry_count(), entries);
    return entries;
  }
};

TEST_F(ClientCopyTest, MarkedClientsGoWithNotesPoliciesAndAgentKeepingFlagsAndStamps) {
  DataFile master;
  DataFile policy;
  OpenMaster(master);
  OpenPolicy(policy);
  AddAgent(kHome, "Acme Agency", Stamp{3, 4, 98, 10, 0, 0});
  AddClient(master, policy, "Zed Zulu");
  const int john = AddClient(master, policy, "John Doe");
  AddClient(master, policy, "Mary Roe");
  // Positions follow the key order, not the order of creation: Doe is 1, Roe 2 and Zulu 3. Mary
  // Roe stays unmarked and must not arrive.
  EXPECT_TRUE(master.WriteBatchFlag(1, 1));  // Doe, John
  EXPECT_TRUE(master.WriteBatchFlag(3, 1));  // Zulu, Zed
  // A stamp unlike that of a save shows whether the copy carries the stamp over or sets a new one.
  EXPECT_TRUE(master.WriteStamp(1, Stamp{1, 2, 99, 3, 4, 5}));

  DataFile usb;
  OpenUsb(usb);
  EXPECT_FALSE(CopyMarked(master, usb, WriteMode::kAlways));

  EXPECT_EQ(Keys(usb), (std::vector<std::string>{"Doe, John", "Zulu, Zed"}));
  const std::vector<KeyEntry> copied = Entries(usb);
  EXPECT_EQ(copied[0].batch_flag, 1);
  EXPECT_EQ(copied[0].updated, (Stamp{1, 2, 99, 3, 4, 5}));
  EXPECT_EQ(NotesOf(usb, "Doe, John"),
            (std::vector<std::string>{"first note of John Doe", "second"}));
  EXPECT_EQ(NotesOf(usb, "Zulu, Zed"),
            (std::vector<std::string>{"first note of Zed Zulu", "second"}));
  std::string home_record;
  std::string usb_record;
  // The client number is also the number of the client's MASTER record, so it can be used to read
  // it.
  master.ReadRecord(john, home_record);
  usb.ReadRecord(copied[0].record_number, usb_record);
  // John's notes come after Zed's on the home but first on A:, so the notes link differs. It lies
  // in the last two bytes, which are left out; all else must match.
  EXPECT_EQ(usb_record.substr(0, usb_record.size() - 2),
            home_record.substr(0, home_record.size() - 2));

  DataFile usb_policy;
  ASSERT_EQ(usb_policy.Open(dos_, "A:POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  EXPECT_EQ(usb_policy.entry_count(), 4);
  int count = 0;
  // Policies on A: must be keyed by the number the client got there, not by its number on the
  // home.
  EXPECT_NE(usb_policy.FindClientRun(copied[0].record_number, count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(AgentCompany(kUsb), "Acme Agency");
  ExpectFilesSound();
  ExpectFilesSound(kUsb);
}

// The write-over modes against a client that already exists on the target
// with an older or a newer stamp; its policies follow the same rule one by one.
TEST_F(ClientCopyTest, WriteOverModesAndStamps) {
  const Stamp older{5, 1, 98, 0, 0, 0};
  const Stamp home_stamp{6, 1, 98, 0, 0, 0};
  const Stamp newer{1, 1, 5, 0, 0, 0};  // 2005, through the century window
  // Home values win where replaced is true. Under kNewerOnly the home's June 1998 beats May 1998
  // and loses to 2005; an equal stamp is not newer, so the target stays.
  const struct {
    WriteMode mode;
    Stamp usb_stamp;
    bool replaced;
  } cases[] = {
      {WriteMode::kAlways, newer, true},          {WriteMode::kNever, older, false},
      {WriteMode::kNewerOnly, older, true},       {WriteMode::kNewerOnly, newer, false},
      {WriteMode::kNewerOnly, home_stamp, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // All cases run in one fixture, so the files of the case before must go first.
    std::filesystem::remove_all(root_.Path("usb"));
    std::filesystem::remove_all(root_.Path("home"));
    root_.MakeDirectory("usb");
    root_.MakeDirectory("home");
    // The target first: the client with other values, one policy of its own
    // and one of the same name, all with the target's stamp.
    {
      DataFile usb;
      OpenUsb(usb);
      // Without this the agent name set by AddClient in the previous case would be saved into the
      // target's client.
      tables_.field_values[kAgentNameScreen][kAgentNameField] = "";
      // Differs from the 12.5 that SaveNamed stores on the home, so the value tells which side
      // won.
      tables_.field_values[4][2] = "1";
      tables_.field_values[4][1] = "John Doe";
      int client = 0;
      ASSERT_EQ(SaveClient(env_, usb, tables_, SaveRequest{}, client), SaveResult::kSaved);
      EXPECT_TRUE(usb.WriteStamp(1, c.usb_stamp));
      DataFile usb_policy;
      ASSERT_EQ(usb_policy.Open(dos_, "A:POLICY", DataFile::Access::kReadWrite, kVersion,
                                RecordSize(kPolicyScreen, kPolicyScreen, tables_)),
                kDosOk);
      tables_.field_values[kPolicyScreen][1] = "Life John Doe";
      tables_.field_values[kPolicyScreen][2] = "1";
      SaveScreenRecord(env_, usb_policy, tables_, kPolicyScreen, kPolicyScreen, client, {});
      EXPECT_TRUE(usb_policy.WriteStamp(1, c.usb_stamp));
      AddAgent(kUsb, "Old Agency", c.usb_stamp);
    }
    DataFile master;
    DataFile policy;
    OpenMaster(master);
    OpenPolicy(policy);
    AddClient(master, policy, "John Doe");
    // Stamps are written after the saves, because a save sets its own.
    EXPECT_TRUE(master.WriteStamp(1, home_stamp));
    EXPECT_TRUE(master.WriteBatchFlag(1, 1));
    EXPECT_TRUE(policy.WriteStamp(1, home_stamp));
    EXPECT_TRUE(policy.WriteStamp(2, home_stamp));
    AddAgent(kHome, "New Agency", home_stamp);

    DataFile usb;
    OpenUsb(usb);
    EXPECT_FALSE(CopyMarked(master, usb, c.mode));
    std::string record;
    KeyEntry entry;
    usb.ReadEntry(1, entry);
    usb.ReadRecord(entry.record_number, record);
    SplitRecord(4, 5, record, tables_);
    EXPECT_EQ(tables_.field_values[4][2], c.replaced ? "12.5" : "1");
    EXPECT_EQ(entry.updated, c.replaced ? home_stamp : c.usb_stamp);
    EXPECT_EQ(AgentCompany(kUsb), c.replaced ? "New Agency" : "Old Agency");

    DataFile usb_policy;
    ASSERT_EQ(usb_policy.Open(dos_, "A:POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
    // "Auto John Doe" is new on the target and always added; "Life John Doe"
    // follows the rule.
    EXPECT_EQ(usb_policy.entry_count(), 2);
    std::vector<KeyEntry> policies = Entries(usb_policy);
    // Within a client the entries are sorted by name, so index 0 is "Auto John Doe" and index 1 is
    // "Life John Doe".
    usb_policy.ReadRecord(policies[1].record_number, record);
    SplitRecord(kPolicyScreen, kPolicyScreen, record, tables_);
    EXPECT_EQ(tables_.field_values[kPolicyScreen][1], "Life John Doe");
    EXPECT_EQ(tables_.field_values[kPolicyScreen][2], c.replaced ? "100" : "1");
    ExpectFilesSound(kUsb);
  }
}

TEST_F(ClientCopyTest, FullTargetStopsAtTheClientThatDoesNotFitAndKeepsThoseBefore) {
  DataFile master;
  DataFile policy;
  OpenMaster(master);
  OpenPolicy(policy);
  for (const char* name : {"Ann Able", "Bob Baker", "Cy Cole"}) AddClient(master, policy, name);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(master.WriteBatchFlag(i, 1));
  DataFile usb;
  OpenUsb(usb);

  // Room for five new records on A: the first client's MASTER record, notes,
  // agent and two policies; none after. A client is copied whole or not at
  // all: nothing of the second one reaches the target.
  int records_left = 5;
  // Each query for drive 1, which is A:, uses up one unit: the first five report 100 free, later
  // ones 0, also once the counter is negative. Other drives always have room.
  env_.free_space = [&records_left](int drive) {
    if (drive != 1) return DosFreeSpaceInfo{100000, 100000, 512, 8};
    return DosFreeSpaceInfo{records_left-- > 0 ? 100u : 0u, 100000, 512, 8};
  };
  EXPECT_TRUE(CopyMarked(master, usb, WriteMode::kAlways));
  // The function holds a reference to the local records_left, so it is removed before that
  // variable ends.
  env_.free_space = nullptr;
  EXPECT_EQ(Keys(usb), std::vector<std::string>{"Able, Ann"});
  ExpectFilesSound(kUsb);
}

TEST_F(ClientCopyTest, NewClientOnAFreedRecordInheritsNoLeftPolicies) {
  {
    // On A:, a client whose deletion was cut short: its MASTER entry went,
    // its policy stayed under its number.
    DataFile usb;
    OpenUsb(usb);
    tables_.field_values[kAgentNameScreen][kAgentNameField] = "";
    const int gone = SaveNamed(usb, "Gone Client");
    DataFile usb_policy;
    ASSERT_EQ(usb_policy.Open(dos_, "A:POLICY", DataFile::Access::kReadWrite, kVersion,
                              RecordSize(kPolicyScreen, kPolicyScreen, tables_)),
              kDosOk);
    tables_.field_values[kPolicyScreen][1] = "Left over";
    ASSERT_EQ(SaveScreenRecord(env_, usb_policy, tables_, kPolicyScreen, kPolicyScreen, gone, {}),
              SaveResult::kSaved);
    // Only the MASTER entry goes. POLICY keeps "Left over" under the number in gone, which the
    // next new client on A: takes over with the freed record.
    ASSERT_TRUE(usb.DeleteEntry(1, true));
  }
  DataFile master;
  OpenMaster(master);
  tables_.field_values[kAgentNameScreen][kAgentNameField] = "";
  SaveNamed(master, "John Doe");
  EXPECT_TRUE(master.WriteBatchFlag(1, 1));
  DataFile usb;
  OpenUsb(usb);
  EXPECT_FALSE(CopyMarked(master, usb, WriteMode::kAlways));
  DataFile usb_policy;
  ASSERT_EQ(usb_policy.Open(dos_, "A:POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  // John Doe was given no policies, so an entry here could only be the left one, now wrongly his.
  EXPECT_EQ(usb_policy.entry_count(), 0);
}

TEST_F(ClientCopyTest, TargetDataFileOfAnotherRecordLengthIsSkipped) {
  DataFile master;
  DataFile policy;
  OpenMaster(master);
  OpenPolicy(policy);
  AddClient(master, policy, "John Doe");
  EXPECT_TRUE(master.WriteBatchFlag(1, 1));
  {
    DataFile other;
    ASSERT_EQ(other.Open(dos_, "A:POLICY", DataFile::Access::kReadWrite, kVersion, 99), kDosOk);
  }
  DataFile usb;
  OpenUsb(usb);
  // A file of another record length counts as skipped, not as a failure: the client itself is
  // still copied.
  EXPECT_FALSE(CopyMarked(master, usb, WriteMode::kAlways));
  EXPECT_EQ(Keys(usb), std::vector<std::string>{"Doe, John"});
  DataFile usb_policy;
  // The open succeeds with 0 as the length although the file was made with 99, so the test can
  // look inside it.
  ASSERT_EQ(usb_policy.Open(dos_, "A:POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  EXPECT_EQ(usb_policy.entry_count(), 0);
}

}  // namespace
}  // namespace clientdb
