/*
 * Exercises StoreRecord and LookupRecord on an AGENT data file in a temporary home directory.
 * Store fills the fields of screen 2 and writes them under a key, and Company looks the same agent
 * up again. Both work through the shared tables_, so a lookup overwrites the values the last store
 * put there. The tests cover missing files and entries, the write modes with their stamps, a full
 * drive and a file of another version.
 */
#include "store/record_store.h"

#include <gtest/gtest.h>

#include <string>

#include "store_fixture.h"

namespace clientdb {
namespace {

class RecordStoreTest : public StoreTest {
 protected:
  StoreResult Store(std::string_view company, WriteMode mode, const Stamp& stamp,
                    std::string_view key = "Doe, John") {
    // Sets every field of screen 2 first, because StoreRecord takes the record's values from
    // tables_.
    tables_.field_values[2][1] = "John Doe";
    tables_.field_values[2][2] = std::string(company);
    StoreResult result =
        StoreRecord(env_, kHome, "AGENT", key, mode, stamp, kVersion, 2, 2, tables_);
    // Runs after refused stores too, so kKept and kDiskFull must also leave the files sound.
    ExpectFilesSound();
    return result;
  }
  // The company stored for the agent, and the entry's stamp.
  std::string Company(Stamp* stamp = nullptr) {
    Stamp found;
    // The key differs in case from the stored "Doe, John", so each call also shows that lookup
    // ignores case.
    EXPECT_EQ(LookupRecord(dos_, kHome, "AGENT", "doe, john", found, 2, 2, tables_),
              LookupResult::kFound);
    if (stamp != nullptr) *stamp = found;
    return tables_.field_values[2][2];
  }
};

TEST_F(RecordStoreTest, LookupWithoutFileOrEntry) {
  Stamp stamp;
  EXPECT_EQ(LookupRecord(dos_, kHome, "AGENT", "Doe, John", stamp, 2, 2, tables_),
            LookupResult::kNoKeyFile);
  EXPECT_EQ(Store("Acme", WriteMode::kAlways, Stamp{1, 2, 87, 0, 0, 0}), StoreResult::kStored);
  EXPECT_EQ(LookupRecord(dos_, kHome, "AGENT", "Roe, Jane", stamp, 2, 2, tables_),
            LookupResult::kNoEntry);
  Stamp found;
  EXPECT_EQ(Company(&found), "Acme");
  EXPECT_EQ(found, (Stamp{1, 2, 87, 0, 0, 0}));
}

TEST_F(RecordStoreTest, WriteModesAndStamps) {
  const Stamp stored{6, 5, 87, 14, 30, 0};
  ASSERT_EQ(Store("Stored", WriteMode::kAlways, stored), StoreResult::kStored);
  // The cases run in order on one entry, each judged against the stamp the earlier ones left.
  // 1/1/88 beats 6/5/87 because the year counts before month and day, and year 2 beats 88 because
  // it means 2002.
  const struct {
    WriteMode mode;
    Stamp incoming;
    StoreResult result;
  } cases[] = {
      {WriteMode::kNever, Stamp{1, 1, 99, 0, 0, 0}, StoreResult::kKept},
      {WriteMode::kNewerOnly, stored, StoreResult::kKept},                         // equal
      {WriteMode::kNewerOnly, Stamp{12, 31, 86, 23, 59, 59}, StoreResult::kKept},  // older
      {WriteMode::kNewerOnly, Stamp{6, 5, 87, 14, 30, 1}, StoreResult::kStored},   // a second later
      {WriteMode::kNewerOnly, Stamp{1, 1, 88, 0, 0, 0}, StoreResult::kStored},     // a later year
      {WriteMode::kNewerOnly, Stamp{1, 1, 2, 0, 0, 0}, StoreResult::kStored},      // 2002
      {WriteMode::kNewerOnly, Stamp{12, 31, 99, 0, 0, 0}, StoreResult::kKept},     // 1999 < 2002
      {WriteMode::kAlways, stored, StoreResult::kStored},  // older, but always
  };
  Stamp current = stored;
  for (const auto& c : cases) {
    const std::string company = "from " + std::to_string(c.incoming.year);
    EXPECT_EQ(Store(company, c.mode, c.incoming), c.result) << int(c.incoming.year);
    if (c.result == StoreResult::kStored) current = c.incoming;
    Stamp found;
    const std::string now = Company(&found);
    EXPECT_EQ(found, current) << int(c.incoming.year);
    if (c.result == StoreResult::kStored) {
      EXPECT_EQ(now, company);
    }
  }
  // Replacing keeps the key text of the entry; a new entry is unmarked.
  EXPECT_EQ(Store("x", WriteMode::kAlways, stored, "DOE, JOHN"), StoreResult::kStored);
  DataFile agent;
  ASSERT_EQ(agent.Open(dos_, "C:.\\AGENT", DataFile::Access::kReadOnly, 0, 0), 0);
  // A single key shows that "DOE, JOHN" replaced the entry instead of adding a second one.
  EXPECT_EQ(Keys(agent), std::vector<std::string>{"Doe, John"});
  KeyEntry entry;
  ASSERT_TRUE(agent.ReadEntry(1, entry));
  EXPECT_EQ(entry.batch_flag, 0);
}

TEST_F(RecordStoreTest, FullDriveAndOtherVersions) {
  // No AGENT file exists yet, and two free clusters of 512 bytes are too few to create one.
  env_.free_space = [](int) { return DosFreeSpaceInfo{2, 100, 512, 1}; };
  EXPECT_EQ(Store("Acme", WriteMode::kAlways, Stamp{12, 22, 26, 9, 0, 0}), StoreResult::kDiskFull);
  // The drive asked is the data file's own.
  int asked = -1;
  env_.free_space = [&asked](int drive) {
    asked = drive;
    return DosFreeSpaceInfo{100, 100, 512, 1};
  };
  EXPECT_EQ(Store("Acme", WriteMode::kAlways, Stamp{12, 22, 26, 9, 0, 0}), StoreResult::kStored);
  // Drives count from 1 for A:, so 3 is C:, where kHome lies.
  EXPECT_EQ(asked, 3);
  // The header carries version 3.3 while the call passes kVersion, 3.4, so the store must fail.
  root_.Write("home/OLD.KEY", EncodeKeyHeader(NewKeyHeader(3.3, 50, DateTime{})));
  EXPECT_EQ(StoreRecord(env_, kHome, "OLD", "Doe, John", WriteMode::kAlways, Stamp{12, 22, 26, 9, 0, 0}, kVersion, 2,
                        2, tables_),
            StoreResult::kFailed);
}

}  // namespace
}  // namespace clientdb
