// The journal of the client files: what a dead program left is completed at
// the next open and told once; a torn last record is dropped; another
// program's journal is read, never written; bulk writes are durable at the
// end; checkpoints start new epochs whose old records are never replayed; a
// step that reaches past a key file's mapping is left out.
#include "journal/journal.h"

#include <algorithm>
#include <filesystem>

#include "store/store_fixture.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

class JournalTest : public StoreTest {
 protected:
  // Saves a client and keeps the journal as it was before the files were
  // closed: what a program killed after its commit leaves behind.
  std::string JournalOfADeadSave(std::string_view name) {
    DataFile master;
    OpenMaster(master);
    SaveNamed(master, name);
    return root_.Read("home/CLIENTDB.JNL");
  }
  void PutBack(const std::string& master_key, const std::string& master_dta,
               const std::string& journal) {
    root_.Write("home/MASTER.KEY", master_key);
    root_.Write("home/MASTER.DTA", master_dta);
    root_.Write("home/CLIENTDB.JNL", journal);
  }
};

TEST_F(JournalTest, AJournalLeftByADeadProgramIsCompletedAtTheNextOpenAndToldOnce) {
  {
    DataFile master;
    OpenMaster(master);
    SaveNamed(master, "Ann Lee");
  }
  const std::string key = root_.Read("home/MASTER.KEY");
  const std::string dta = root_.Read("home/MASTER.DTA");
  const std::string journal = JournalOfADeadSave("Bob Stone");
  ASSERT_FALSE(journal.empty());
  PutBack(key, dta, journal);  // the files as they were before the save

  EXPECT_EQ(dos_.journals().TakeRecoveryNotices(), std::vector<std::string>{});
  DataFile master;
  OpenMaster(master);
  EXPECT_EQ(Keys(master), (std::vector<std::string>{"Lee, Ann", "Stone, Bob"}));
  EXPECT_EQ(dos_.journals().TakeRecoveryNotices(), std::vector<std::string>{"C:.\\"});
  EXPECT_EQ(dos_.journals().TakeRecoveryNotices(), std::vector<std::string>{});
  master.Close();
  ExpectFilesSound();
  EXPECT_FALSE(std::filesystem::exists(root_.Path("home/CLIENTDB.JNL")));
}

TEST_F(JournalTest, ATornLastRecordIsDropped) {
  {
    DataFile master;
    OpenMaster(master);
    SaveNamed(master, "Ann Lee");
  }
  const std::string key = root_.Read("home/MASTER.KEY");
  const std::string dta = root_.Read("home/MASTER.DTA");
  const std::string journal = JournalOfADeadSave("Bob Stone");
  // The journal grows in zero-filled steps: a torn write leaves zeros where
  // the end of its record should be.
  const size_t end = journal.find_last_not_of('\0') + 1;
  for (size_t cut : {size_t{1}, size_t{40}, end - 40}) {
    std::string torn = journal;
    std::fill(torn.begin() + static_cast<std::ptrdiff_t>(end - cut), torn.end(), '\0');
    PutBack(key, dta, torn);
    EXPECT_EQ(dos_.journals().Recover(kHome), 0) << cut;
    DataFile master;
    OpenMaster(master);
    EXPECT_EQ(Keys(master), std::vector<std::string>{"Lee, Ann"}) << cut;
    master.Close();
    ExpectFilesSound();
  }
}

// CRC-32 as zlib computes it, for journals made by hand.
uint32_t TestCrc(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
std::string Little(uint64_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}
// A journal of one record of epoch 1 holding the step (kind, MASTER.KEY,
// offset, length, and after it target or data).
std::string HandMadeJournal(int kind, uint64_t offset, uint64_t length, std::string_view rest) {
  std::string header = "CDBJRNL1" + Little(1, 8) + std::string(12, '\0');
  header += Little(TestCrc(header), 4);
  const std::string payload = std::string(1, static_cast<char>(kind)) + "\x0a" + "MASTER.KEY" +
                              Little(offset, 8) + Little(length, 8) + std::string(rest);
  const std::string covered = Little(payload.size(), 4) + Little(1, 8) + Little(1, 8);
  return header + "CDBR" + covered + Little(TestCrc(covered + payload), 4) + payload;
}

TEST_F(JournalTest, AStepPastTheKeyFilesMappingIsLeftOut) {
  {
    DataFile master;
    OpenMaster(master);
    SaveNamed(master, "Ann Lee");
  }
  const std::string key = root_.Read("home/MASTER.KEY");
  const std::string dta = root_.Read("home/MASTER.DTA");
  // A write a terabyte into the key file, and a move there: the key file's
  // image would have to grow to that size.
  for (const std::string& journal : {HandMadeJournal(1, uint64_t{1} << 40, 4, "ABCD"),
                                     HandMadeJournal(1, ~uint64_t{0} - 1, 4, "ABCD"),
                                     HandMadeJournal(3, 0, 36, Little(uint64_t{1} << 40, 8))}) {
    PutBack(key, dta, journal);
    EXPECT_EQ(dos_.journals().Recover(kHome), 1);
    DataFile master;
    OpenMaster(master);
    EXPECT_EQ(Keys(master), std::vector<std::string>{"Lee, Ann"});
    master.Close();
    EXPECT_EQ(root_.Read("home/MASTER.KEY"), key);
    ExpectFilesSound();
  }
}

TEST_F(JournalTest, CheckDataCompletesTheJournalBeforeItReads) {
  const std::string journal = JournalOfADeadSave("Ann Lee");
  root_.Write("home/MASTER.KEY", "");
  root_.Write("home/MASTER.DTA", "");
  root_.Write("home/CLIENTDB.JNL", journal);
  EXPECT_EQ(dos_.journals().Recover(kHome), 2);  // the new key file's header, then the save
  ExpectFilesSound();
  DataFile master;
  OpenMaster(master);
  EXPECT_EQ(Keys(master), std::vector<std::string>{"Lee, Ann"});
}

// A second program on the same files (here a second Dos) reads what the first
// one committed, and writes nothing.
TEST_F(JournalTest, AnotherProgramsJournalIsReadNeverWritten) {
  DataFile master;
  OpenMaster(master);
  BulkWrites bulk(master);  // the first program's key file lags on the disk
  SaveNamed(master, "Ann Lee");
  ASSERT_TRUE(bulk.Sync());

  Dos second_dos(drives_, h_.clock);
  StoreEnv second{second_dos, h_.ui, h_.colors};
  DataFile other;
  ASSERT_EQ(
      other.Open(second_dos, "C:.\\MASTER", DataFile::Access::kReadWrite, kVersion, MasterLength()),
      kDosOk);
  EXPECT_EQ(Keys(other), std::vector<std::string>{"Lee, Ann"});
  tables_.field_values[4][1] = "Bob Stone";
  int client = 0;
  EXPECT_EQ(SaveClient(second, other, tables_, SaveRequest{}, client), SaveResult::kFailed);
  other.Close();
  EXPECT_EQ(second_dos.journals().Recover(kHome), -1);
  EXPECT_EQ(Keys(master), std::vector<std::string>{"Lee, Ann"});
}

TEST_F(JournalTest, BulkWritesAreInTheFilesWhenTheScopeEnds) {
  DataFile master;
  OpenMaster(master);
  {
    BulkWrites bulk(master);
    for (const char* name : {"Cy Young", "Ann Lee", "Bob Stone"}) SaveNamed(master, name);
    EXPECT_TRUE(bulk.Finish());
  }
  ExpectFilesSound();
  EXPECT_TRUE(master.journal()->sync_each_commit());
}

// The journal's space is reserved a step at a time, written as zeros a
// page at a time: the page cache keeps a file in pieces as large as the
// writes that made them, and a sync writes a dirty piece whole, so one
// megabyte-sized write of zeros made every durable save sync a megabyte.
TEST_F(JournalTest, TheJournalsSpaceIsReservedAPageAtATime) {
  class ZeroWrites : public FileIo {
   public:
    IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) override {
      if (data.find_first_not_of('\0') == std::string_view::npos) {
        largest = std::max(largest, data.size());
      }
      return FileIo::WriteAt(file, offset, data);
    }
    size_t largest = 0;
  };
  ZeroWrites writes;
  dos_.set_file_io(&writes);
  DataFile master;
  OpenMaster(master);
  SaveNamed(master, "Ann Lee");
  EXPECT_GE(std::filesystem::file_size(root_.Path("home/CLIENTDB.JNL")), kJournalGrowthBytes);
  master.Close();
  dos_.set_file_io(nullptr);
  EXPECT_GT(writes.largest, 0u);
  EXPECT_LE(writes.largest, kJournalPageBytes);
}

// Many checkpoints: each starts a new epoch over the same journal bytes, and
// a later crash replays only the current epoch.
TEST_F(JournalTest, CheckpointsStartNewEpochs) {
  DataFile master;
  OpenMaster(master);
  std::string before_last;
  for (int i = 0; i < 5; ++i) {
    SaveNamed(master, "Client " + std::string(1, static_cast<char>('A' + i)));
    ASSERT_TRUE(master.journal()->Checkpoint());
  }
  const std::string key = root_.Read("home/MASTER.KEY");
  const std::string dta = root_.Read("home/MASTER.DTA");
  SaveNamed(master, "Client Z");
  const std::string journal = root_.Read("home/CLIENTDB.JNL");
  master.Close();
  PutBack(key, dta, journal);
  EXPECT_EQ(dos_.journals().Recover(kHome), 1);
  OpenMaster(master);
  EXPECT_EQ(master.entry_count(), 6);
  master.Close();
  ExpectFilesSound();
}

}  // namespace
}  // namespace clientdb
