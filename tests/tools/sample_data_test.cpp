/*
 * Writes sample clients into temporary homes and reads them back through the program's own stores
 * and screens. Install first gives a home the built installation, since WriteSampleData needs its
 * screen system; the data files are then compared as bytes, checked as a whole and read client by
 * client. One test works through the list, the loading and the summary with typed keys, others
 * cover refusals and date arithmetic. The fixed seed and the fixed sample day make the results
 * repeatable, and the ranges expected for the counts rest on that.
 */
#include "sample_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "dos/dos.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "sample_records.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "screens/state_table.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/key_file.h"
#include "store/key_list.h"
#include "store/notes_file.h"
#include "store/record_store.h"
#include "store/storage_lock.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

// A home holding the built installation.
void Install(const TempDirectory& home) {
  // The files are copied side by side, without subdirectories. copy_file throws when the target
  // exists, so the home must not hold these files yet.
  for (const auto& entry : fs::directory_iterator(CLIENTDB_SHARE_DIR)) {
    fs::copy_file(entry.path(), fs::path(home.path()) / entry.path().filename());
  }
}

// Every data file of a home, by name.
std::map<std::string, std::string> DataFiles(const TempDirectory& home) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(home.path())) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    // Screens and settings come from the installation and are left out; what remains is what the
    // sample writer can have changed. The extensions are compared in upper case as written.
    if (extension == ".KEY" || extension == ".DTA") files[name] = home.Read(name);
  }
  return files;
}

// GoogleTest builds a new fixture for each test, so every test starts in a fresh home without data
// from another.
class SampleDataTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(home_); }

  TempDirectory home_;
  SampleDataCounts counts_;
  std::string error_;
};

TEST_F(SampleDataTest, TheSameCountGivesTheSameFiles) {
  ASSERT_TRUE(WriteSampleData(home_.path(), 60, kSampleSeed, counts_, error_)) << error_;
  TempDirectory again;
  Install(again);
  SampleDataCounts counts;
  ASSERT_TRUE(WriteSampleData(again.path(), 60, kSampleSeed, counts, error_)) << error_;
  const auto first = DataFiles(home_);
  EXPECT_EQ(first, DataFiles(again));
  // Two runs that both left out a file would still compare equal, so the names are checked as
  // well.
  for (const char* name : {"MASTER.KEY", "MASTER.DTA", "AGENT.KEY", "AGENT.DTA", "NOTES.DTA",
                           "POLICY.KEY", "POLICY.DTA", "AUTO.KEY", "AUTO.DTA"}) {
    EXPECT_TRUE(first.count(name)) << name;
  }

  // Another seed gives other clients.
  TempDirectory other;
  Install(other);
  ASSERT_TRUE(WriteSampleData(other.path(), 60, kSampleSeed + 1, counts, error_)) << error_;
  EXPECT_NE(DataFiles(other).at("MASTER.KEY"), first.at("MASTER.KEY"));
}

TEST_F(SampleDataTest, ClientsAreCompleteAndTheFilesPassTheCheck) {
  ASSERT_TRUE(WriteSampleData(home_.path(), 120, kSampleSeed, counts_, error_)) << error_;
  EXPECT_EQ(counts_.clients, 120);
  EXPECT_EQ(counts_.agents, 4);
  // Both bounds are strict: some clients must have notes and some must not, so that both kinds
  // occur in the sample.
  EXPECT_GT(counts_.clients_with_notes, 0);
  EXPECT_LT(counts_.clients_with_notes, 120);

  DriveMap drives(home_.path(), HostSettings{});
  VirtualClock clock;
  Dos dos(drives, clock);
  const DataCheckReport report = CheckDataFiles(dos, "", 3.4);
  EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.problems.front());

  HeadlessUi h;
  ScreenTables tables;
  ASSERT_EQ(LoadScreenSystem(dos, h.sb, kLoadFresh, "CLIENT", tables, false, nullptr, nullptr),
            kLoadOk);
  DataFile master, policies, autos;
  ASSERT_EQ(master.Open(dos, "MASTER", DataFile::Access::kReadOnly, 0, 0), 0);
  ASSERT_EQ(policies.Open(dos, "POLICY", DataFile::Access::kReadOnly, 0, 0), 0);
  ASSERT_EQ(autos.Open(dos, "AUTO", DataFile::Access::kReadOnly, 0, 0), 0);
  EXPECT_EQ(master.entry_count(), 120);
  EXPECT_EQ(policies.entry_count(), counts_.policies);
  EXPECT_EQ(autos.entry_count(), counts_.autos);

  int married = 0;
  int with_agent = 0;
  int with_follow_up = 0;
  int with_cars = 0;
  std::set<std::string> states;
  // Key entries count from 1. An entry gives the number of the data record, which need not be its
  // place in the key order.
  for (int i = 1; i <= master.entry_count(); ++i) {
    KeyEntry entry;
    std::string record;
    ASSERT_TRUE(master.ReadEntry(i, entry));
    ASSERT_TRUE(master.ReadRecord(entry.record_number, record));
    // Screens 4 and 5 share one master record. The split fills field_values for both, and the
    // references below read those values until the next round.
    SplitRecord(4, 5, record, tables);
    const auto& home = tables.field_values[4];
    const auto& office = tables.field_values[5];
    SCOPED_TRACE(home[1]);
    EXPECT_EQ(entry.key_text, ClientKeyText(home[1]));
    EXPECT_EQ(entry.batch_flag, 0);
    EXPECT_TRUE(IsStateCode(home[23]));
    states.insert(home[23]);
    EXPECT_EQ(home[24].size(), 5u);
    EXPECT_EQ(home[26], "555");
    // The age is the one of the date of birth on the sample's day.
    const int month = std::stoi(home[4].substr(0, 2));
    const int day = std::stoi(home[4].substr(2, 2));
    const int yy = std::stoi(home[4].substr(4, 2));
    // Two digits up to the sample's own year belong to this century, larger ones to the last. With
    // a sample day in 2026, 26 would give 2026 and 27 would give 1927.
    const int year = yy <= kSampleToday.year % 100 ? 2000 + yy : 1900 + yy;
    EXPECT_EQ(std::stoi(home[5]), AgeOn(DateTime{year, month, day}, kSampleToday));
    if (!home[11].empty()) ++married;
    if (!home[30].empty()) {
      ++with_follow_up;
      // A follow-up in field 30 must bring a value in field 34 with it.
      EXPECT_FALSE(home[34].empty());
    }
    if (!office[35].empty()) {
      ++with_agent;
      Stamp stamp;
      // The lookup gets its own copy of the tables, so whatever it stores there cannot disturb the
      // client values that home and office refer to.
      ScreenTables agent_tables = tables;
      EXPECT_EQ(LookupRecord(dos, "", "AGENT", NameKeyText(office[35]), stamp, 2, 2, agent_tables),
                LookupResult::kFound);
    }
    // A link of 0 means that the client has no notes; any other link must lead to at least one
    // line.
    if (GetNotesLink(record) != 0) {
      std::vector<std::string> lines;
      EXPECT_GE(ReadNotes(dos, "", GetNotesLink(record), kMaxNoteLines, lines), 1);
    }
    int count = 0;
    // The record number of the client finds its run of policies, and count receives the length of
    // the run. Policies must exist, one to three of them.
    EXPECT_GT(policies.FindClientRun(entry.record_number, count), 0);
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 3);
    // A client may have no cars, so the position is ignored and the count alone is checked.
    autos.FindClientRun(entry.record_number, count);
    EXPECT_LE(count, 2);
    if (count > 0) ++with_cars;
  }
  // The bounds are wide on purpose: they ask for a believable mix among 120 clients, not for exact
  // numbers.
  EXPECT_GT(married, 40);
  EXPECT_LT(married, 110);
  EXPECT_GT(with_agent, 60);
  EXPECT_GT(with_follow_up, 20);
  EXPECT_GT(with_cars, 30);
  EXPECT_GT(states.size(), 10u);
}

TEST_F(SampleDataTest, RefusesAHomeWithClientsAndBadArguments) {
  ASSERT_TRUE(WriteSampleData(home_.path(), 5, kSampleSeed, counts_, error_)) << error_;
  const auto before = DataFiles(home_);
  EXPECT_FALSE(WriteSampleData(home_.path(), 5, kSampleSeed, counts_, error_));
  EXPECT_NE(error_.find("already holds MASTER entries"), std::string::npos) << error_;
  // The refusal must come before anything is written: the first five clients stay as they were,
  // byte for byte.
  EXPECT_EQ(DataFiles(home_), before);

  TempDirectory empty;
  EXPECT_FALSE(WriteSampleData(empty.path(), 5, kSampleSeed, counts_, error_));
  EXPECT_NE(error_.find("CLIENT screen system"), std::string::npos) << error_;
  EXPECT_FALSE(WriteSampleData(home_.path() + "/missing", 5, kSampleSeed, counts_, error_));
  EXPECT_FALSE(WriteSampleData(empty.path(), 0, kSampleSeed, counts_, error_));
  EXPECT_FALSE(WriteSampleData(empty.path(), 40000, kSampleSeed, counts_, error_));
  // A number followed by other characters is refused as a whole, not read as 12.
  EXPECT_FALSE(SampleDataCommand(empty.path(), "12x", error_));
  EXPECT_NE(error_.find("not a number"), std::string::npos);

  // Nothing is written while another program holds the storage lock.
  TempDirectory held;
  Install(held);
  {
    VirtualClock clock(kSampleToday);
    DriveMap drives(held.path(), HostSettings{});
    Dos dos(drives, clock);
    StorageLock lock;
    // The lock is taken through a second Dos on the same home, as another program would do it, and
    // is still held when the writer tries.
    ASSERT_EQ(lock.AcquireCreating(dos, "C:"), StorageLock::Result::kHeld);
    EXPECT_FALSE(WriteSampleData(held.path(), 5, kSampleSeed, counts_, error_));
    EXPECT_NE(error_.find("in use by another Client Database program"), std::string::npos)
        << error_;
    EXPECT_EQ(held.Read("MASTER.KEY"), "");
    EXPECT_FALSE(held.Exists("MASTER.DTA"));
  }

  // A storage drive other than the home is not written to.
  TempDirectory elsewhere;
  Install(elsewhere);
  std::string control = elsewhere.Read("CONTROL.FIL");
  // Seven characters, the word "Default", become the drive "B:". If the word were not in the file,
  // replace would throw and the test would fail here.
  control.replace(control.find("Default"), 7, "B:");
  elsewhere.Write("CONTROL.FIL", control);
  EXPECT_FALSE(WriteSampleData(elsewhere.path(), 5, kSampleSeed, counts_, error_));
  EXPECT_NE(error_.find("B:"), std::string::npos) << error_;
  EXPECT_TRUE(DataFiles(elsewhere).empty());
}

// The list, the loading and the summary over the shipped screens and the
// sample clients: the client picked by its first letter is loaded and made
// current with its agent's lines.
TEST_F(SampleDataTest, ListLoadAndSummaryOverTheShippedScreens) {
  ASSERT_TRUE(WriteSampleData(home_.path(), 80, kSampleSeed, counts_, error_)) << error_;
  DriveMap drives(home_.path(), HostSettings{});
  HeadlessUi h;
  Dos dos(drives, h.clock);
  ScreenTables tables;
  ASSERT_EQ(LoadScreenSystem(dos, h.sb, kLoadFresh, "CLIENT", tables, false, nullptr, nullptr),
            kLoadOk);
  DataFile master;
  ASSERT_EQ(master.Open(dos, "C:.\\MASTER", DataFile::Access::kReadWrite, 0, 0), 0);
  KeyListState list;
  int result = 0;
  ClientSummary summary;
  int with_agent_lines = 0;
  for (const char* letter : {"b", "m", "s", "w", "h"}) {
    h.Keys(std::string(letter) + "{Enter}");
    // The keys are queued before the call that takes them. The list is drawn in the first round,
    // while row 1 has no record yet; later rounds go on with the list as it stands.
    KeyList(h.ui, master, "Clients Available:", h.keys, h.colors, 0x851E,
            list.row_records[1] == 0 ? kKeyListDrawAndTake : kKeyListTakeKeys, result, list);
    ASSERT_EQ(result, 0);
    LoadedClient client;
    ASSERT_TRUE(LoadClient(dos, master, list, tables, client));
    // Clients are listed by last name, so the letter after the last blank counts. Without a blank,
    // rfind gives npos, and npos + 1 is 0, the start of the name.
    std::string initial =
        tables.field_values[4][1].substr(tables.field_values[4][1].rfind(' ') + 1, 1);
    UpperCase(initial);
    EXPECT_EQ(initial, std::string(1, static_cast<char>(letter[0] - 'a' + 'A')));
    // The summary is made from the tables that LoadClient has just filled, so this call must
    // follow it.
    SetCurrentClient(dos, master, tables, client.client_number, summary);
    EXPECT_EQ(summary.client_number, client.client_number);
    EXPECT_EQ(summary.state_name, StateName(tables.field_values[4][23]));
    EXPECT_FALSE(summary.state_name.empty());
    if (!summary.agent_name.empty()) {
      ++with_agent_lines;
      EXPECT_EQ(summary.agent_lines[0], summary.agent_name);
      EXPECT_NE(summary.agent_lines[4].find("("), std::string::npos);
    }
  }
  // Not every client has an agent; without this check the loop could pass without looking at a
  // single agent line.
  EXPECT_GT(with_agent_lines, 0);
  EXPECT_TRUE(CheckDataFiles(dos, "C:.\\", 3.4).ok());
}

TEST(SampleRecordsTest, DateArithmetic) {
  EXPECT_EQ(AddDays(DateTime{2026, 6, 1}, -1), (DateTime{2026, 5, 31}));
  EXPECT_EQ(AddDays(DateTime{2024, 2, 28}, 1), (DateTime{2024, 2, 29}));
  EXPECT_EQ(AddDays(DateTime{1999, 12, 31}, 1), (DateTime{2000, 1, 1}));
  // 365 days back is 2025-06-01. Another 151 reach 2025-01-01, and the remaining 84 end at
  // 2024-10-09.
  EXPECT_EQ(AddDays(DateTime{2026, 6, 1}, -600), (DateTime{2024, 10, 9}));
  // The age rises on the birthday itself: the day before it still gives 45.
  EXPECT_EQ(AgeOn(DateTime{1980, 6, 2}, DateTime{2026, 6, 1}), 45);
  EXPECT_EQ(AgeOn(DateTime{1980, 6, 1}, DateTime{2026, 6, 1}), 46);
  EXPECT_EQ(DateField(DateTime{2003, 4, 9}), "040903");
}

}  // namespace
}  // namespace clientdb
