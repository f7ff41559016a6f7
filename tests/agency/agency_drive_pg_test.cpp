/*
 * Runs AgencyDrive against a PostgreSQL test database as one or two agents, each on a separate
 * connection, and checks what the tables hold afterwards. The fixture opens MASTER with 40-byte
 * records for "anna"; tests that need a second agent connect again as "ben" and open the same
 * file. InsertEntry hands out a record number, and the record, stamp, mark and delete calls use
 * that number from then on. Later tests group calls in an AgencyTransaction and break it, by a
 * failing statement, a lost connection or a killed process, to see that nothing of the group
 * stays.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "agency/agency_drive.h"
#include "agency/agency_image.h"
#include "agency/agency_schema.h"
#include "dos/coding.h"
#include "support/fault_sql_connection.h"
#include "support/pg_test_database.h"

namespace clientdb {
namespace {

const DateTime kNow{2026, 3, 14, 9, 30, 0};
const Stamp kStampZero{};

// Leaves record_number unset: InsertEntry chooses the record and writes its number back. When it
// refuses a name, it writes the number of the entry that already has it.
KeyEntry Named(std::string_view name) {
  KeyEntry entry;
  entry.key_text = PaddedKeyText(name);
  entry.updated = StampFromDateTime(kNow);
  return entry;
}

class AgencyDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLIENTDB_REQUIRE_PG(db_);
    sql_ = db_.Connect();
    ASSERT_NE(sql_, nullptr);
    ASSERT_TRUE(EnsureAgencySchema(*sql_).ok());
    drive_ = std::make_unique<AgencyDrive>(*sql_, "anna");
    ASSERT_TRUE(drive_->OpenDataFile("master", 3.4, 40, kNow, master_).ok());
  }
  // The names of the file's entries in key order, trimmed.
  std::vector<std::string> Names(AgencyDrive& drive, const AgencyFile& file) {
    std::vector<KeyEntry> entries;
    EXPECT_TRUE(drive.ReadEntries(file, entries).ok());
    std::vector<std::string> names;
    for (const KeyEntry& entry : entries) {
      std::string name = entry.key_text;
      // Key texts are padded with blanks. For one that is all blank find_last_not_of returns npos,
      // and npos + 1 is 0, so the whole text goes.
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }
  int Insert(std::string_view name, std::string_view record = "data") {
    KeyEntry entry = Named(name);
    AgencyStatus status = drive_->InsertEntry(master_, entry, record);
    EXPECT_TRUE(status.ok()) << status.message;
    return entry.record_number;
  }

  testing::PgTestDatabase db_;
  std::unique_ptr<SqlConnection> sql_;
  std::unique_ptr<AgencyDrive> drive_;
  AgencyFile master_;
};

TEST_F(AgencyDriveTest, ANewDataFileGetsAFreshHeaderOnceForEveryAgent) {
  EXPECT_EQ(master_.base_name, "MASTER");
  EXPECT_EQ(master_.order, KeyOrder::kName);
  EXPECT_EQ(master_.header.entry_count, 0);
  EXPECT_EQ(master_.header.free_count, 0);
  EXPECT_EQ(master_.header.next_record, 1);
  EXPECT_EQ(master_.header.record_length, 40);
  EXPECT_TRUE(VersionMatches(master_.header.file_version, 3.4));
  EXPECT_EQ(master_.header.created, StampFromDateTime(kNow));
  // A second agent opening it later, with other values, finds the same file.
  auto other_sql = db_.Connect();
  ASSERT_TRUE(EnsureAgencySchema(*other_sql).ok());
  AgencyDrive other(*other_sql, "ben");
  AgencyFile again;
  // The version, length and date given here count only for a file that does not exist yet. MASTER
  // does, so the 99 is dropped and the header still says 40.
  ASSERT_TRUE(other.OpenDataFile("MASTER", 9.9, 99, DateTime{2030, 1, 1, 0, 0, 0}, again).ok());
  EXPECT_EQ(again.file_id, master_.file_id);
  EXPECT_EQ(again.header.record_length, 40);
  AgencyFile policy;
  // The key order comes with the file name: no argument asks for it, yet POLICY is ordered by
  // client while MASTER is ordered by name.
  ASSERT_TRUE(other.OpenDataFile("Policy", 3.4, 60, kNow, policy).ok());
  EXPECT_EQ(policy.order, KeyOrder::kClientRecord);
  std::vector<std::string> files;
  ASSERT_TRUE(drive_->ListDataFiles(files).ok());
  EXPECT_EQ(files, (std::vector<std::string>{"MASTER", "POLICY"}));
}

TEST_F(AgencyDriveTest, EntriesKeepKeyOrderAndTheFreeChainAsTheFilesDo) {
  EXPECT_EQ(Insert("Smith, John"), 1);
  EXPECT_EQ(Insert("brooks, emma"), 2);
  EXPECT_EQ(Insert("Adams, Kim"), 3);
  // Case does not count in the order. By plain bytes 'b' (98) comes after 'S' (83), and brooks
  // would be last.
  EXPECT_EQ(Names(*drive_, master_),
            (std::vector<std::string>{"Adams, Kim", "brooks, emma", "Smith, John"}));
  // Two deletions: the chain heads with the last freed record, whose first
  // two bytes link to the one freed before it.
  ASSERT_TRUE(drive_->DeleteEntry(master_, 1, /*clear_record=*/true).ok());
  ASSERT_TRUE(drive_->DeleteEntry(master_, 3, /*clear_record=*/false).ok());
  ASSERT_TRUE(drive_->ReadHeader(master_).ok());
  EXPECT_EQ(master_.header.entry_count, 1);
  EXPECT_EQ(master_.header.free_count, 2);
  // With records free, next_record is the head of the free chain, here record 3, freed last; the
  // chain runs 3, 1, 4. With none free it is the first record past the end, like the 5 further
  // down.
  EXPECT_EQ(master_.header.next_record, 3);
  AgencyRecord freed;
  ASSERT_TRUE(drive_->ReadRecord(master_, 3, freed).ok());
  EXPECT_EQ(GetWord(freed.data, 0), 1);
  EXPECT_EQ(freed.data.substr(2, 2), "ta");  // not cleared: the rest stays
  ASSERT_TRUE(drive_->ReadRecord(master_, 1, freed).ok());
  EXPECT_EQ(GetWord(freed.data, 0), 4);  // the lowest record never used
  EXPECT_EQ(freed.data.substr(2), std::string(38, '\0'));
  // New entries take the chain from its head, then the end of the file.
  EXPECT_EQ(Insert("Young, Al"), 3);
  EXPECT_EQ(Insert("Zeller, Bo"), 1);
  EXPECT_EQ(Insert("Quinn, Cy"), 4);
  ASSERT_TRUE(drive_->ReadHeader(master_).ok());
  EXPECT_EQ(master_.header.entry_count, 4);
  EXPECT_EQ(master_.header.free_count, 0);
  EXPECT_EQ(master_.header.next_record, 5);
  AgencyRecord taken;
  ASSERT_TRUE(drive_->ReadRecord(master_, 1, taken).ok());
  EXPECT_EQ(taken.data, std::string("data") + std::string(36, '\0'));
}

TEST_F(AgencyDriveTest, ANameIsUniqueInItsKeyOrderAcrossRenames) {
  const int smith = Insert("Smith, John");
  const int brooks = Insert("Brooks, Emma");
  struct Case {
    std::string_view name;
    AgencyCode code;
  } cases[] = {
      {"  SMITH, JOHN", AgencyCode::kNameTaken},  // blanks and case do not count
      {"smith, john", AgencyCode::kNameTaken},
      {"Smith, Johnny", AgencyCode::kOk},
  };
  for (const Case& c : cases) {
    KeyEntry entry = Named(c.name);
    EXPECT_EQ(drive_->InsertEntry(master_, entry, "x").code, c.code) << c.name;
    // A refusal also tells which record holds the name, so a caller can go on to that client.
    if (c.code == AgencyCode::kNameTaken) {
      EXPECT_EQ(entry.record_number, smith);
    }
  }
  // Renaming keeps the rule that inserting keeps, except that an entry does not stand in its own
  // way. The record number stays with the entry, so brooks is still the number found under the new
  // name.
  EXPECT_EQ(drive_->MoveEntry(master_, brooks, "SMITH, JOHN").code, AgencyCode::kNameTaken);
  ASSERT_TRUE(drive_->MoveEntry(master_, smith, "SMITH, JOHN").ok());  // its own name, recased
  ASSERT_TRUE(drive_->MoveEntry(master_, brooks, "Aaron, Emma").ok());
  EXPECT_EQ(Names(*drive_, master_),
            (std::vector<std::string>{"Aaron, Emma", "SMITH, JOHN", "Smith, Johnny"}));
  EXPECT_EQ(drive_->MoveEntry(master_, 999, "Nobody").code, AgencyCode::kNotFound);
  KeyEntry found;
  ASSERT_TRUE(drive_->FindEntry(master_, "aaron, emma", found).ok());
  EXPECT_EQ(found.record_number, brooks);
}

TEST_F(AgencyDriveTest, ScreenSystemKeysOrderByClientThenName) {
  AgencyFile policy;
  ASSERT_TRUE(drive_->OpenDataFile("POLICY", 3.4, 20, kNow, policy).ok());
  // The key is the client number in two bytes and then the name. The same name under 2 and 258
  // makes two keys, while "Life" and "life" under client 2 are one.
  for (auto [client, name] : {std::pair{258, "auto"}, {2, "Life"}, {258, "Home"}, {2, "AUTO"}}) {
    KeyEntry entry;
    entry.key_text = ClientRecordKey(client, name);
    ASSERT_TRUE(drive_->InsertEntry(policy, entry, name).ok()) << name;
  }
  KeyEntry twice;
  twice.key_text = ClientRecordKey(2, "life");
  EXPECT_EQ(drive_->InsertEntry(policy, twice, "").code, AgencyCode::kNameTaken);
  std::vector<KeyEntry> entries;
  ASSERT_TRUE(drive_->ReadEntries(policy, entries).ok());
  std::vector<std::pair<int, std::string>> order;
  for (const KeyEntry& e : entries) {
    std::string name = e.key_text.substr(2);
    name.erase(name.find_last_not_of(' ') + 1);
    order.emplace_back(KeyClientNumber(e.key_text), name);
  }
  // Case does not count within a client either: by bytes 'H' (72) comes before 'a' (97), and Home
  // would precede auto.
  EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{
                       {2, "AUTO"}, {2, "Life"}, {258, "auto"}, {258, "Home"}}));
}

TEST_F(AgencyDriveTest, TwoAgentsSaveDifferentClientsAtOnceAndAConflictIsCaught) {
  const int brooks = Insert("Brooks, Emma", "emma 1");
  const int smith = Insert("Smith, John", "john 1");
  auto ben_sql = db_.Connect();
  AgencyDrive ben(*ben_sql, "ben");
  AgencyFile ben_master;
  ASSERT_TRUE(ben.OpenDataFile("MASTER", 3.4, 40, kNow, ben_master).ok());

  AgencyRecord anna_read, ben_read;
  ASSERT_TRUE(drive_->ReadRecord(master_, brooks, anna_read).ok());
  ASSERT_TRUE(ben.ReadRecord(ben_master, smith, ben_read).ok());
  // Both save inside open transactions at the same moment: neither waits
  // for the other, and both are stored.
  {
    AgencyTransaction anna_save(*sql_);
    AgencyTransaction ben_save(*ben_sql);
    // Both saves run in one thread, so a lock shared by the two records would hang the test here:
    // Ben would wait for a commit that comes after his own call.
    ASSERT_TRUE(drive_->WriteRecord(master_, brooks, "emma 2", anna_read.change_count).ok());
    ASSERT_TRUE(ben.WriteRecord(ben_master, smith, "john 2", ben_read.change_count).ok());
    ASSERT_TRUE(drive_->WriteStamp(master_, brooks, StampFromDateTime(kNow)).ok());
    ASSERT_TRUE(ben_save.Commit().ok());
    ASSERT_TRUE(anna_save.Commit().ok());
  }
  AgencyRecord check;
  ASSERT_TRUE(ben.ReadRecord(ben_master, brooks, check).ok());
  EXPECT_EQ(check.data.substr(0, 6), "emma 2");
  ASSERT_TRUE(drive_->ReadRecord(master_, smith, check).ok());
  EXPECT_EQ(check.data.substr(0, 6), "john 2");

  // Ben saves Brooks from what he read before Anna's save: refused, and
  // Anna's record stays; asked to store his over it, he does.
  int64_t written = 0;
  ASSERT_TRUE(ben.ReadRecord(ben_master, brooks, ben_read).ok());
  // The change count belongs to the record, not to the agent: Anna saves with the count Ben read,
  // and it matches. Her save raises it, so the same count is stale when Ben uses it next.
  ASSERT_TRUE(drive_->WriteRecord(master_, brooks, "emma 3", ben_read.change_count).ok());
  AgencyStatus stale = ben.WriteRecord(ben_master, brooks, "emma ben", ben_read.change_count);
  EXPECT_EQ(stale.code, AgencyCode::kChanged);
  ASSERT_TRUE(ben.ReadRecord(ben_master, brooks, check).ok());
  EXPECT_EQ(check.data.substr(0, 6), "emma 3");
  // kOverwrite skips the comparison, but the count still goes up by one from the value read after
  // Anna's save, so copies read earlier become stale as usual.
  ASSERT_TRUE(ben.WriteRecord(ben_master, brooks, "emma ben", kOverwrite, &written).ok());
  EXPECT_EQ(written, check.change_count + 1);
  EXPECT_EQ(ben.WriteRecord(ben_master, 77, "x", 1).code, AgencyCode::kNotFound);

  // The one-statement save: the record and its stamp, or neither.
  const Stamp later{4, 1, 26, 10, 0, 0};
  ASSERT_TRUE(drive_->ReadRecord(master_, smith, anna_read).ok());
  ASSERT_TRUE(ben.SaveRecord(ben_master, smith, "john ben", anna_read.change_count, later).ok());
  // The stamp passed here differs from later, so finding later in the entry shows that the refused
  // save left the stamp alone as well as the record.
  EXPECT_EQ(
      drive_->SaveRecord(master_, smith, "john anna", anna_read.change_count, kStampZero).code,
      AgencyCode::kChanged);
  KeyEntry entry;
  ASSERT_TRUE(drive_->FindEntry(master_, "Smith, John", entry).ok());
  EXPECT_EQ(entry.updated, later);
  ASSERT_TRUE(drive_->ReadRecord(master_, smith, check).ok());
  EXPECT_EQ(check.data.substr(0, 8), "john ben");
  EXPECT_TRUE(drive_->SaveRecord(master_, smith, "john anna", kOverwrite, kStampZero).ok());
  EXPECT_EQ(drive_->SaveRecord(master_, 77, "x", kOverwrite, later).code, AgencyCode::kNotFound);
}

TEST_F(AgencyDriveTest, TwoAgentsAddingTheSameNameAtOnceGetOneEntry) {
  auto ben_sql = db_.Connect();
  AgencyDrive ben(*ben_sql, "ben");
  AgencyFile ben_master;
  ASSERT_TRUE(ben.OpenDataFile("MASTER", 3.4, 40, kNow, ben_master).ok());
  AgencyTransaction anna_save(*sql_);
  KeyEntry anna_entry = Named("Brooks, Emma");
  ASSERT_TRUE(drive_->InsertEntry(master_, anna_entry, "anna").ok());
  // Ben's insertion waits for the header lock until Anna's save ends.
  AgencyStatus ben_status;
  KeyEntry ben_entry = Named("BROOKS, EMMA");
  // Needs a thread of its own, as the call blocks until Anna commits. ben_status and ben_entry are
  // read after join, so the two threads do not touch them at once.
  std::thread ben_save([&] { ben_status = ben.InsertEntry(ben_master, ben_entry, "ben"); });
  // Gives Ben time to reach the lock. The result does not hang on it: if he starts later, he finds
  // the name already committed and is refused all the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(anna_save.Commit().ok());
  ben_save.join();
  EXPECT_EQ(ben_status.code, AgencyCode::kNameTaken);
  EXPECT_EQ(ben_entry.record_number, anna_entry.record_number);
  EXPECT_EQ(Names(ben, ben_master), (std::vector<std::string>{"Brooks, Emma"}));
}

TEST_F(AgencyDriveTest, MarksAndTheCurrentClientBelongToTheirAgent) {
  const int a = Insert("Adams, Kim");
  const int b = Insert("Brooks, Emma");
  auto ben_sql = db_.Connect();
  AgencyDrive ben(*ben_sql, "ben");
  AgencyFile ben_master;
  ASSERT_TRUE(ben.OpenDataFile("MASTER", 3.4, 40, kNow, ben_master).ok());
  ASSERT_TRUE(drive_->SetMark(master_, a, true).ok());
  ASSERT_TRUE(drive_->SetMark(master_, b, true).ok());
  ASSERT_TRUE(ben.SetMark(ben_master, b, true).ok());
  ASSERT_TRUE(ben.ClearMarks(ben_master).ok());
  ASSERT_TRUE(ben.SetMark(ben_master, a, true).ok());
  std::vector<int> marked;
  ASSERT_TRUE(drive_->MarkedRecords(master_, marked).ok());
  EXPECT_EQ(marked, (std::vector<int>{a, b}));
  ASSERT_TRUE(ben.MarkedRecords(ben_master, marked).ok());
  EXPECT_EQ(marked, (std::vector<int>{a}));
  std::vector<KeyEntry> entries;
  // batch_flag is filled in for the agent who reads: Anna marked both clients, yet Ben sees 1 for
  // Adams and 0 for Brooks.
  ASSERT_TRUE(ben.ReadEntries(ben_master, entries).ok());
  EXPECT_EQ(entries[0].batch_flag, 1);
  EXPECT_EQ(entries[1].batch_flag, 0);
  // A deleted client's marks go with it, for every agent.
  ASSERT_TRUE(drive_->DeleteEntry(master_, a, true).ok());
  ASSERT_TRUE(ben.MarkedRecords(ben_master, marked).ok());
  EXPECT_TRUE(marked.empty());
  EXPECT_EQ(ben.SetMark(ben_master, a, true).code, AgencyCode::kNotFound);

  int current = -1;
  ASSERT_TRUE(drive_->ReadCurrentClient(current).ok());
  EXPECT_EQ(current, 0);
  ASSERT_TRUE(drive_->SetCurrentClient(b).ok());
  ASSERT_TRUE(ben.SetCurrentClient(7).ok());
  ASSERT_TRUE(drive_->ReadCurrentClient(current).ok());
  EXPECT_EQ(current, b);
  ASSERT_TRUE(ben.ReadCurrentClient(current).ok());
  EXPECT_EQ(current, 7);
}

TEST_F(AgencyDriveTest, OtherAgentsChangesAreAnnouncedOncePerFile) {
  auto ben_sql = db_.Connect();
  AgencyDrive ben(*ben_sql, "ben");
  AgencyFile ben_master;
  ASSERT_TRUE(ben.OpenDataFile("MASTER", 3.4, 40, kNow, ben_master).ok());
  ASSERT_TRUE(ben.WatchEntries().ok());
  ASSERT_TRUE(drive_->WatchEntries().ok());
  {
    AgencyTransaction group(*sql_);
    Insert("Adams, Kim");
    Insert("Brooks, Emma");
    ASSERT_TRUE(group.Commit().ok());
  }
  std::vector<std::string> changed;
  // An announcement may arrive some time after the commit, so this asks up to 200 times, 10 ms
  // apart, about 2 seconds, and stops at the first answer. Asking hands the names out, so the next
  // call gives none.
  for (int i = 0; i < 200 && changed.empty(); ++i) {
    changed = ben.ChangedFiles();
    if (changed.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"MASTER"}));
  EXPECT_TRUE(ben.ChangedFiles().empty());
  // The agent's own changes are not announced to itself.
  EXPECT_TRUE(drive_->ChangedFiles().empty());
}

TEST_F(AgencyDriveTest, AFailedStepUndoesTheWholeGroup) {
  Insert("Adams, Kim");
  {
    AgencyTransaction group(*sql_);
    Insert("Brooks, Emma");
    // A record number outside the format's range fails on the server.
    EXPECT_FALSE(drive_->WriteRecord(master_, 70000, "x", kOverwrite).ok());
    // After a failed statement PostgreSQL refuses the rest of the transaction and turns COMMIT
    // into a rollback; Commit must report that as a failure. Record 2, which Brooks had taken, is
    // unused again, hence next_record 2.
    EXPECT_FALSE(group.Commit().ok());
  }
  EXPECT_EQ(Names(*drive_, master_), (std::vector<std::string>{"Adams, Kim"}));
  ASSERT_TRUE(drive_->ReadHeader(master_).ok());
  EXPECT_EQ(master_.header.next_record, 2);
  // A connection lost in the middle of a group leaves nothing of it.
  {
    AgencyTransaction group(*sql_);
    Insert("Brooks, Emma");
    // Ends the server process behind sql_ from the admin connection and waits up to 5000 ms for it
    // to be gone, so that the next statement finds the connection lost.
    ASSERT_TRUE(
        db_.admin()
            .Execute("SELECT pg_terminate_backend($1, 5000)", {SqlParam::Int(sql_->server_pid())})
            .ok());
    KeyEntry entry = Named("Cole, Ada");
    EXPECT_EQ(drive_->InsertEntry(master_, entry, "").code, AgencyCode::kConnectionLost);
    EXPECT_EQ(group.Commit().code, AgencyCode::kConnectionLost);
  }
  ASSERT_TRUE(sql_->Reconnect().empty());
  EXPECT_EQ(Names(*drive_, master_), (std::vector<std::string>{"Adams, Kim"}));
}

// A new client with its notes, one transaction, with the connection lost at
// each of its statements in turn (BEGIN and COMMIT among them): every time
// the tables are as before and the failure is named as a lost connection;
// with no loss it is stored whole.
TEST_F(AgencyDriveTest, AConnectionLostAtAnyStatementOfASaveUndoesItWhole) {
  Insert("Adams, Kim");
  int first_notes = 0;
  ASSERT_TRUE(drive_->ReplaceNotes(0, {"kept"}, first_notes).ok());
  // Has its own connection, because sql_ is down when the snapshot is taken after a loss.
  auto observer = db_.Connect();
  auto snapshot = [&] {
    DataFileImage master;
    std::string notes;
    bool present = false;
    EXPECT_TRUE(LoadDataFileImage(*observer, "MASTER", master).ok());
    EXPECT_TRUE(LoadNotesImage(*observer, notes, present).ok());
    return master.key_file + master.record_file + notes;
  };
  const std::string before = snapshot();
  testing::FaultSqlConnection faulty(*sql_, db_.admin());
  AgencyDrive drive(faulty, "anna");
  // Round n loses statement n. If a whole save took 9 statements, rounds 1 to 9 would fail and
  // round 10 would run through, so the loop needs no fixed count and ends when the save used fewer
  // than n.
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "the save never completed";
    if (!sql_->connected()) {
      ASSERT_TRUE(sql_->Reconnect().empty());
    }
    faulty.FailAt(n);
    AgencyStatus status;
    {
      AgencyTransaction save(faulty);
      // BEGIN can be the lost statement too, so its result starts the chain of checks, and after a
      // failure the later steps are skipped. The block ends before the snapshot, so the
      // transaction object is gone by then.
      status = save.begun();
      KeyEntry entry = Named("Cole, Ada");
      if (status.ok()) status = drive.InsertEntry(master_, entry, "");
      int link = 0;
      if (status.ok()) status = drive.ReplaceNotes(0, {"one", "two"}, link);
      std::string record = "cole";
      record.resize(40, '\0');
      // The last two of the 40 bytes, 38 and 39, hold the link to the notes. It is known only once
      // ReplaceNotes has run, so the entry goes in empty and the record is written afterwards.
      PutWord(record, 38, link);
      if (status.ok()) status = drive.WriteRecord(master_, entry.record_number, record, kOverwrite);
      if (status.ok()) status = save.Commit();
    }
    if (n > faulty.statements()) {
      ASSERT_TRUE(status.ok()) << status.message;
      break;
    }
    EXPECT_EQ(status.code, AgencyCode::kConnectionLost) << "statement " << n;
    EXPECT_EQ(snapshot(), before) << "statement " << n;
  }
  EXPECT_EQ(Names(*drive_, master_), (std::vector<std::string>{"Adams, Kim", "Cole, Ada"}));
  AgencyRecord cole;
  // Cole has record 2, right after Adams: the failed rounds used up no record numbers.
  ASSERT_TRUE(drive_->ReadRecord(master_, 2, cole).ok());
  std::vector<std::string> lines;
  ASSERT_TRUE(drive_->ReadNotes(GetWord(cole.data, 38), 30, lines).ok());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

// A program killed (-9) in the middle of a save: the server undoes its
// transaction, nothing of the save is stored and the file's lock is free.
TEST_F(AgencyDriveTest, AProgramKilledInTheMiddleOfASaveLeavesNothing) {
  Insert("Adams, Kim");
  // The child reports through this pipe once its save is half done, so the kill cannot come before
  // there is something to undo.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SqlError error;
    // The child connects anew, because a connection shared across fork would have two processes
    // talking in one server session.
    auto sql = ConnectSql(db_.conninfo(), error);
    AgencyDrive drive(*sql, "ben");
    AgencyFile master;
    AgencyTransaction save(*sql);
    KeyEntry entry = Named("Brooks, Emma");
    const bool half = drive.OpenDataFile("MASTER", 3.4, 40, kNow, master).ok() &&
                      drive.InsertEntry(master, entry, "half").ok() &&
                      drive.WriteRecord(master, 1, "changed", kOverwrite).ok();
    const char said = half ? 'y' : 'n';
    (void)!write(ready[1], &said, 1);
    // Holds the transaction open until the kill. Should pause return, _exit ends the child without
    // running the test program's remaining code and destructors a second time.
    pause();
    _exit(0);
  }
  char said = 0;
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  EXPECT_EQ(said, 'y');
  // SIGKILL lets no destructor run, so the child sends no ROLLBACK; the server has to notice the
  // closed connection and undo the save by itself.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  // The next insertion takes the lock at once and the record the killed one took.
  EXPECT_EQ(Insert("Cole, Ada"), 2);
  EXPECT_EQ(Names(*drive_, master_), (std::vector<std::string>{"Adams, Kim", "Cole, Ada"}));
  AgencyRecord first;
  ASSERT_TRUE(drive_->ReadRecord(master_, 1, first).ok());
  EXPECT_EQ(first.data.substr(0, 4), "data");
}

}  // namespace
}  // namespace clientdb
