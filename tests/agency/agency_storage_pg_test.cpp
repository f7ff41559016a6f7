// DataFile and the notes on a drive that clientdb.conf maps to a database:
// two agents' programs (each its own Dos and connection) on one database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agency/agency_image.h"
#include "agency/agency_schema.h"
#include "agency/agency_storage.h"
#include "agency/entry_cache.h"
#include "dos/coding.h"
#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "store/key_file.h"
#include "store/notes_file.h"
#include "store/store_transaction.h"
#include "support/pg_test_database.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

constexpr int kDriveD = 3;
constexpr int kLength = 40;

// One agent's program: D: in the database.
struct Agent {
  Agent(const std::string& home, const std::string& conninfo, const std::string& name)
      : drives(home, Settings(home, conninfo)),
        dos(drives, clock),
        storage(Settings(home, conninfo).databases, name, clock) {
    dos.set_storage_drives(&storage);
  }
  static HostSettings Settings(const std::string& home, const std::string& conninfo) {
    HostSettings settings;
    settings.drives[kDriveD] = DriveSetting{DatabaseDriveDirectory(home, kDriveD), true};
    settings.databases[kDriveD] = conninfo;
    return settings;
  }
  DataFile Master() {
    DataFile master;
    EXPECT_EQ(master.Open(dos, "D:MASTER", DataFile::Access::kReadWrite, 3.4, kLength), kDosOk);
    return master;
  }

  VirtualClock clock;
  DriveMap drives;
  Dos dos;
  AgencyStorageDrives storage;
};

std::string Record(char fill) { return std::string(kLength, fill); }

// Takes tables of this version back to version 2 (before the records and
// notes carried the transaction that wrote them).
constexpr char kUndoVersion3[] =
    "DROP TRIGGER record_written ON clientdb.records;"
    "DROP TRIGGER notes_written ON clientdb.notes;"
    "DROP FUNCTION clientdb.row_written();"
    "ALTER TABLE clientdb.records DROP COLUMN changed;"
    "ALTER TABLE clientdb.notes DROP COLUMN changed;"
    "DELETE FROM clientdb.schema_info WHERE version = 3;";

class AgencyStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { CLIENTDB_REQUIRE_PG(db_); }
  // Adds a client of that name with its record; its record number.
  int Add(DataFile& master, std::string_view name, char fill) {
    KeyEntry entry;
    entry.key_text = PaddedKeyText(name);
    bool equal = false;
    const int position = master.FindKey(entry.key_text, equal);
    EXPECT_FALSE(equal);
    StoreTransaction transaction(master);
    Status status = master.InsertEntry(position, entry);
    status.Update(master.WriteRecord(entry.record_number, Record(fill)));
    EXPECT_TRUE(transaction.Commit(std::move(status)).ok());
    return entry.record_number;
  }
  std::vector<std::string> Names(const DataFile& master) {
    std::vector<std::string> names;
    for (int i = 1; i <= master.entry_count(); ++i) {
      std::string key(master.KeyTextAt(i));
      key.erase(key.find_last_not_of(' ') + 1);
      names.push_back(key);
    }
    return names;
  }

  // A search's pass over MASTER's records and NOTES.DTA, as agent holds them.
  static std::string RecordsOf(DataFile& master) {
    std::shared_ptr<const std::string> image;
    EXPECT_TRUE(master.storage()->ReadAllRecords(image));
    return image != nullptr ? *image : "";
  }
  static std::string NotesOf(Agent& agent) {
    std::shared_ptr<const std::string> image;
    EXPECT_TRUE(agent.storage.Notes(kDriveD)->ReadWhole(image));
    return image != nullptr ? *image : "";
  }
  // The same read whole from the tables, by the copy-out path.
  std::string RecordsInTables() {
    std::unique_ptr<SqlConnection> sql = db_.Connect();
    DataFileImage image;
    EXPECT_TRUE(LoadDataFileImage(*sql, "MASTER", image).ok());
    return image.record_file;
  }
  std::string NotesInTables() {
    std::unique_ptr<SqlConnection> sql = db_.Connect();
    std::string bytes;
    bool present = false;
    EXPECT_TRUE(LoadNotesImage(*sql, bytes, present).ok());
    return bytes;
  }

  testing::PgTestDatabase db_;
  TempDirectory ann_home_;
  TempDirectory bob_home_;
};

TEST_F(AgencyStorageTest, EntriesRecordsAndMarksAsAKeyFileHoldsThem) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile master = ann.Master();
  ASSERT_TRUE(master.storage() != nullptr);
  EXPECT_EQ(master.journal(), nullptr);  // no journal on such a drive
  const int roe = Add(master, "Roe, Mary", 'r');
  const int doe = Add(master, "Doe, John", 'd');
  EXPECT_EQ(Names(master), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  EXPECT_EQ(master.RecordNumberAt(1), doe);
  std::string record;
  ASSERT_TRUE(master.ReadRecord(roe, record));
  EXPECT_EQ(record, Record('r'));

  // Renamed: moves in key order, keeps its record.
  ASSERT_TRUE(master.MoveEntry(1, "Zorn, Pat").ok());
  EXPECT_EQ(Names(master), (std::vector<std::string>{"Roe, Mary", "Zorn, Pat"}));
  EXPECT_EQ(master.RecordNumberAt(2), doe);
  // A name another entry holds is refused.
  EXPECT_TRUE(master.MoveEntry(2, "Roe, Mary").IsExists());

  // Marks and the current client are ann's; bob's program sees its own.
  ASSERT_TRUE(master.WriteBatchFlag(1, 1).ok());
  ASSERT_TRUE(master.WriteCurrentClient(roe).ok());
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  DataFile theirs = bob.Master();
  EXPECT_EQ(Names(theirs), Names(master));
  EXPECT_EQ(theirs.BatchFlagAt(1), 0);
  EXPECT_EQ(theirs.ReadCurrentClient(), 0);
  EXPECT_EQ(master.BatchFlagAt(1), 1);
  EXPECT_EQ(master.ReadCurrentClient(), roe);

  // Deleted: gone for both (bob's program reads the change when it looks again).
  ASSERT_TRUE(master.DeleteEntry(1, true).ok());
  EXPECT_EQ(Names(master), std::vector<std::string>{"Zorn, Pat"});
  DataFile again = bob.Master();
  EXPECT_EQ(Names(again), std::vector<std::string>{"Zorn, Pat"});
}

TEST_F(AgencyStorageTest, AFailedPartUndoesTheWholeOperationAndTheHeldEntries) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile master = ann.Master();
  Add(master, "Doe, John", 'd');
  {
    StoreTransaction transaction(master);
    KeyEntry entry;
    entry.key_text = PaddedKeyText("Abel, Adam");
    Status status = master.InsertEntry(1, entry);
    EXPECT_TRUE(status.ok());
    status.Update(master.MoveEntry(1, "Doe, John"));  // taken: the operation fails
    EXPECT_FALSE(transaction.Commit(std::move(status)).ok());
  }
  EXPECT_EQ(Names(master), std::vector<std::string>{"Doe, John"});
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  EXPECT_EQ(Names(bob.Master()), std::vector<std::string>{"Doe, John"});
}

// Marks set inside an operation or a bulk writer's scope (a search, a batch)
// are held and stored together when it ends: none before, all after; an
// operation undone stores none of them. The program shows them at once.
TEST_F(AgencyStorageTest, MarksOfAnOperationOrABulkScopeAreStoredTogetherAtItsEnd) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile master = ann.Master();
  for (const char* name : {"Abel, Adam", "Bell, Bea", "Cole, Ada"}) Add(master, name, 'x');
  auto sql = db_.Connect();
  auto stored = [&] {
    SqlResult rows = sql->Execute("SELECT count(*) FROM clientdb.marks WHERE agent = 'ann'");
    EXPECT_TRUE(rows.ok());
    return rows.Int(0, 0);
  };
  {
    BulkWrites bulk(master);
    ASSERT_TRUE(master.WriteBatchFlag(1, 1).ok());
    ASSERT_TRUE(master.WriteBatchFlag(3, 1).ok());
    EXPECT_EQ(master.BatchFlagAt(3), 1);
    EXPECT_EQ(stored(), 0);
    ASSERT_TRUE(bulk.Finish().ok());
  }
  EXPECT_EQ(stored(), 2);
  {
    StoreTransaction transaction(master);
    Status status = master.WriteBatchFlag(1, 0);
    status.Update(master.WriteBatchFlag(2, 1));
    EXPECT_EQ(stored(), 2);
    ASSERT_TRUE(transaction.Commit(std::move(status)).ok());
  }
  EXPECT_EQ(stored(), 2);
  Agent bob(bob_home_.path(), db_.conninfo(), "ann");  // ann's marks, read afresh
  DataFile again = bob.Master();
  EXPECT_EQ((std::vector<int>{again.BatchFlagAt(1), again.BatchFlagAt(2), again.BatchFlagAt(3)}),
            (std::vector<int>{0, 1, 1}));
  {
    StoreTransaction transaction(master);
    EXPECT_TRUE(master.WriteBatchFlag(1, 1).ok());
    (void)transaction.Commit(Status::Aborted("given up"));
  }
  EXPECT_EQ(stored(), 2);
  EXPECT_EQ(master.BatchFlagAt(1), 0);
}

TEST_F(AgencyStorageTest, ASaveOverAnotherAgentsChangeSinceItWasShownIsRefused) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  DataFile mine = ann.Master();
  const int doe = Add(mine, "Doe, John", 'd');
  DataFile theirs = bob.Master();
  std::string shown;
  ASSERT_TRUE(mine.ReadRecord(doe, shown));  // ann opens the client
  std::string record;
  ASSERT_TRUE(theirs.ReadRecord(doe, record));
  ASSERT_TRUE(theirs.WriteRecord(doe, Record('b')).ok());  // bob saves it

  // Ann's save reads the record again inside its operation, as a save does:
  // it is still compared with what she was shown.
  {
    StoreTransaction transaction(mine);
    Status status = mine.ReadRecord(doe, record) ? Status::Ok() : Status::NotFound("record");
    status.Update(mine.WriteRecord(doe, Record('a')));
    EXPECT_EQ(transaction.Commit(std::move(status)).code(), Status::Code::kConflict);
  }
  ASSERT_TRUE(theirs.ReadRecord(doe, record));
  EXPECT_EQ(record, Record('b'));
  // Once she has the record shown again, her save goes through.
  ASSERT_TRUE(mine.ReadRecord(doe, shown));
  EXPECT_TRUE(mine.WriteRecord(doe, Record('a')).ok());
}

TEST_F(AgencyStorageTest, NotesChainsOfAFreshDrive) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile master = ann.Master();
  NotesStorage* notes = StoredNotes(ann.dos, "D:");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(StoredNotes(ann.dos, "C:"), nullptr);  // the home stays files
  int link = 0;
  ASSERT_TRUE(notes->ReplaceNotes(0, {"Call back in May.", "Two children."}, link).ok());
  ASSERT_NE(link, 0);
  std::vector<std::string> lines;
  EXPECT_EQ(ReadNotes(ann.dos, "D:", link, kMaxNoteLines, lines), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"Call back in May.", "Two children."}));
  EXPECT_TRUE(FreeNotes(ann.dos, "D:", link).ok());
  EXPECT_EQ(NotesRecordsLeft(ann.dos, "D:"), kMaxRecordNumber);
}

// The connection is lost in the middle of a save, after its notes were
// written: nothing of the save is stored, nothing more of that operation
// reaches the server over a new connection, and the next operation connects
// again.
TEST_F(AgencyStorageTest, AConnectionLostInsideAnOperationStoresNothingAndTheNextReconnects) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile master = ann.Master();
  const int doe = Add(master, "Doe, John", 'd');
  std::string record;
  ASSERT_TRUE(master.ReadRecord(doe, record));
  std::unique_ptr<SqlConnection> admin = db_.Connect();
  NotesStorage* notes = StoredNotes(ann.dos, "D:");
  {
    StoreTransaction transaction(master);
    int link = 0;
    Status status = notes->ReplaceNotes(0, {"Lost line."}, link);
    EXPECT_TRUE(status.ok());
    ASSERT_TRUE(admin
                    ->Execute("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                              "WHERE datname = current_database() AND pid <> pg_backend_pid()")
                    .ok());
    status.Update(master.WriteRecord(doe, Record('a')));
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(notes->ReplaceNotes(0, {"Orphan line."}, link).ok());
    EXPECT_FALSE(transaction.Commit(std::move(status)).ok());
  }
  SqlResult lines = admin->Execute("SELECT count(*) FROM clientdb.notes");
  ASSERT_TRUE(lines.ok()) << lines.error().message;
  EXPECT_EQ(lines.Int(0, 0), 0);
  ASSERT_TRUE(master.ReadRecord(doe, record));
  EXPECT_EQ(record, Record('d'));
  EXPECT_TRUE(master.WriteRecord(doe, Record('b')).ok());
}

// A program that holds MASTER reads only what others changed since its last
// read, and ends up with what a whole read gives: new, renamed (with this
// agent's mark), deleted, re-used and stamped entries, and a change of a
// transaction that was still running at the last read and committed after.
TEST_F(AgencyStorageTest, ReadingOnlyTheChangesGivesWhatAWholeReadGives) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile mine = ann.Master();
  for (const char* name : {"Abel, Ann", "Bell, Bo", "Cole, Cy", "Dunn, Di", "Eads, Ed"}) {
    Add(mine, name, 'x');
  }
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  DataFile held = bob.Master();
  ASSERT_TRUE(held.WriteBatchFlag(3, 1).ok());  // Cole, marked by bob
  auto whole_read = [&] {
    TempDirectory home;
    Agent fresh(home.path(), db_.conninfo(), "bob");
    DataFile master = fresh.Master();
    return std::string(master.storage()->key_image());
  };
  auto bytes_of = [](const DataFile& file) { return std::string(file.storage()->key_image()); };

  // A transaction that has stamped Abel's entry and not committed yet.
  std::unique_ptr<SqlConnection> slow = db_.Connect();
  ASSERT_TRUE(slow->Begin().empty());
  ASSERT_TRUE(slow->Execute("UPDATE clientdb.entries SET updated = '\\x0102031a2b3c' "
                            "WHERE record_number = $1",
                            {SqlParam::Int(mine.RecordNumberAt(1))})
                  .ok());

  Add(mine, "Fox, Flo", 'f');
  ASSERT_TRUE(mine.MoveEntry(3, "Zed, Zoe").ok());  // Cole, renamed
  bool equal = false;
  ASSERT_TRUE(mine.DeleteEntry(mine.FindKey("Dunn, Di", equal), true).ok());
  Add(mine, "Gray, Gus", 'g');  // takes Dunn's record
  ASSERT_TRUE(mine.WriteStamp(2, Stamp{1, 2, 3, 4, 5, 6}).ok());

  ASSERT_TRUE(held.RefreshHeader());
  EXPECT_EQ(Names(held), (std::vector<std::string>{"Abel, Ann", "Bell, Bo", "Eads, Ed", "Fox, Flo",
                                                   "Gray, Gus", "Zed, Zoe"}));
  EXPECT_EQ(held.BatchFlagAt(6), 1);
  EXPECT_EQ(bytes_of(held), whole_read());

  // The stamp committed after the read that did not see it is read next.
  ASSERT_TRUE(slow->Commit().empty());
  ASSERT_TRUE(held.RefreshHeader());
  EXPECT_EQ(bytes_of(held), whole_read());
}

// A search's pass after other agents' changes reads only the records and
// notes written since its last pass and ends up with what a whole read
// gives: records written, added and freed, notes chains replaced, a change
// of a transaction still running at the last pass and committed after; the
// image handed out before stays as it was. Notes replaced whole with many
// records, or with fewer (rows removed), are read whole.
TEST_F(AgencyStorageTest, APassReadsOnlyTheRecordsAndNotesWrittenSinceAndGetsTheWhole) {
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile mine = ann.Master();
  NotesStorage* notes = ann.storage.Notes(kDriveD);
  std::vector<int> links;
  for (const char* name : {"Abel, Ann", "Bell, Bo", "Cole, Cy", "Dunn, Di"}) {
    Add(mine, name, name[0]);
    int link = 0;
    ASSERT_TRUE(notes->ReplaceNotes(0, {std::string(name) + " called.", "Two cars."}, link).ok());
    links.push_back(link);
  }
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  DataFile held = bob.Master();
  std::shared_ptr<const std::string> first;
  ASSERT_TRUE(held.storage()->ReadAllRecords(first));
  const std::string first_bytes = *first;
  EXPECT_EQ(first_bytes, RecordsInTables());
  EXPECT_EQ(NotesOf(bob), NotesInTables());

  // A transaction that has written Abel's record and a notes line and not
  // committed yet.
  std::unique_ptr<SqlConnection> slow = db_.Connect();
  ASSERT_TRUE(slow->Begin().empty());
  ASSERT_TRUE(slow->Execute("UPDATE clientdb.records SET data = $1 WHERE record_number = 1",
                            {SqlParam::Bytes(Record('s'))})
                  .ok());
  ASSERT_TRUE(slow->Execute("UPDATE clientdb.notes SET data = overlay(data PLACING 'SLOW' FROM 3) "
                            "WHERE record_number = 1")
                  .ok());

  ASSERT_TRUE(mine.WriteRecord(mine.RecordNumberAt(2), Record('w')).ok());  // Bell, saved
  Add(mine, "Eads, Ed", 'e');
  bool equal = false;
  ASSERT_TRUE(mine.DeleteEntry(mine.FindKey("Cole, Cy", equal), true).ok());  // its record freed
  int link = 0;
  ASSERT_TRUE(notes->ReplaceNotes(links[3], {"Moved to Omaha."}, link).ok());  // Dunn's notes

  EXPECT_EQ(RecordsOf(held), RecordsInTables());
  EXPECT_EQ(NotesOf(bob), NotesInTables());
  EXPECT_EQ(*first, first_bytes);  // the pass before keeps its bytes

  // What committed after the pass that did not see it is read next.
  ASSERT_TRUE(slow->Commit().empty());
  EXPECT_EQ(RecordsOf(held), RecordsInTables());
  EXPECT_EQ(NotesOf(bob), NotesInTables());
  EXPECT_EQ(RecordsOf(held).substr(0, kLength), Record('s'));

  // Only what was written since is read: a change that leaves the rows'
  // transaction as it was (its trigger skipped) is not seen by bob.
  std::unique_ptr<SqlConnection> admin = db_.Connect();
  const std::string before = RecordsOf(held);
  ASSERT_TRUE(admin->Execute("SET session_replication_role = replica").ok());
  ASSERT_TRUE(admin->Execute("UPDATE clientdb.records SET data = $1 WHERE record_number = 2",
                             {SqlParam::Bytes(Record('h'))})
                  .ok());
  ASSERT_TRUE(admin->Execute("RESET session_replication_role").ok());
  EXPECT_EQ(RecordsOf(held), before);
  EXPECT_NE(before, RecordsInTables());

  // NOTES.DTA replaced whole: with more records than a pass applies, then
  // with fewer than bob holds.
  for (const int records : {5000, 3}) {
    std::string file = EncodeNotesHeader(NotesHeader{records, 0, records + 1});
    file.resize(kNotesRecordLength, '\0');
    for (int r = 1; r <= records; ++r) {
      std::string record(kNotesRecordLength, '\0');
      const std::string line = std::to_string(r);
      record.replace(2, line.size(), line);
      file += record;
    }
    ASSERT_TRUE(StoreNotesImage(*admin, file).ok());
    EXPECT_TRUE(NotesOf(bob) == file) << records << " records";
  }
}

// Tables of version 2 (before the records and notes carried their
// transaction) are brought to this version by the first program that opens
// them; their rows stay and are then read incrementally like new ones.
TEST_F(AgencyStorageTest, TablesOfVersionTwoAreMigrated) {
  {
    Agent ann(ann_home_.path(), db_.conninfo(), "ann");
    DataFile master = ann.Master();
    Add(master, "Doe, John", 'd');
    int link = 0;
    ASSERT_TRUE(ann.storage.Notes(kDriveD)->ReplaceNotes(0, {"Called."}, link).ok());
  }
  std::unique_ptr<SqlConnection> sql = db_.Connect();
  ASSERT_TRUE(sql->ExecuteScript(kUndoVersion3).empty());
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile mine = ann.Master();
  SqlResult version = sql->Execute("SELECT max(version) FROM clientdb.schema_info");
  EXPECT_EQ(version.Int(0, 0), kAgencySchemaVersion);
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  DataFile held = bob.Master();
  EXPECT_EQ(RecordsOf(held), RecordsInTables());
  EXPECT_EQ(NotesOf(bob), NotesInTables());
  ASSERT_TRUE(mine.WriteRecord(mine.RecordNumberAt(1), Record('m')).ok());
  Add(mine, "Roe, Mary", 'r');
  int link = 0;
  ASSERT_TRUE(ann.storage.Notes(kDriveD)->ReplaceNotes(0, {"New."}, link).ok());
  EXPECT_EQ(RecordsOf(held), RecordsInTables());
  EXPECT_EQ(NotesOf(bob), NotesInTables());
}

// Tables of version 1 (before the entries carried their transaction) are
// brought to this version by the first program that opens them; their entries
// stay and are then read incrementally like new ones.
TEST_F(AgencyStorageTest, TablesOfVersionOneAreMigrated) {
  {
    Agent ann(ann_home_.path(), db_.conninfo(), "ann");
    DataFile master = ann.Master();
    Add(master, "Doe, John", 'd');
  }
  std::unique_ptr<SqlConnection> sql = db_.Connect();
  ASSERT_TRUE(sql->ExecuteScript(kUndoVersion3).empty());
  ASSERT_TRUE(sql->ExecuteScript("DROP TRIGGER entry_written ON clientdb.entries;"
                                 "DROP TRIGGER entry_deleted ON clientdb.entries;"
                                 "DROP FUNCTION clientdb.entry_written();"
                                 "DROP FUNCTION clientdb.entry_deleted();"
                                 "DROP TABLE clientdb.entry_deletions;"
                                 "ALTER TABLE clientdb.entries DROP COLUMN changed;"
                                 "DELETE FROM clientdb.schema_info WHERE version = 2;")
                  .empty());
  Agent ann(ann_home_.path(), db_.conninfo(), "ann");
  DataFile mine = ann.Master();
  EXPECT_EQ(Names(mine), std::vector<std::string>{"Doe, John"});
  SqlResult version = sql->Execute("SELECT max(version) FROM clientdb.schema_info");
  EXPECT_EQ(version.Int(0, 0), kAgencySchemaVersion);
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  DataFile held = bob.Master();
  Add(mine, "Roe, Mary", 'r');
  ASSERT_TRUE(mine.DeleteEntry(1, true).ok());
  ASSERT_TRUE(held.RefreshHeader());
  EXPECT_EQ(Names(held), std::vector<std::string>{"Roe, Mary"});
}

// A program that starts reads the copy of MASTER's entries in the drive's
// directory of the home and the changes since it was taken; a copy that is
// damaged or of another database is ignored and the entries read whole.
TEST_F(AgencyStorageTest, AStartReadsTheCopyOfTheEntriesAndTheChangesSince) {
  const std::string directory = DatabaseDriveDirectory(ann_home_.path(), kDriveD);
  std::filesystem::create_directories(directory);
  const std::string path = directory + "/MASTER.$KY";
  auto start = [&] {
    Agent ann(ann_home_.path(), db_.conninfo(), "ann");
    ann.storage.set_cache_directory(kDriveD, directory);
    DataFile master = ann.Master();
    return std::string(master.storage()->key_image());
  };
  auto whole_read = [&] {
    TempDirectory home;
    Agent fresh(home.path(), db_.conninfo(), "ann");
    DataFile master = fresh.Master();
    return std::string(master.storage()->key_image());
  };
  {
    Agent ann(ann_home_.path(), db_.conninfo(), "ann");
    ann.storage.set_cache_directory(kDriveD, directory);
    DataFile master = ann.Master();
    for (const char* name : {"Abel, Ann", "Bell, Bo", "Cole, Cy", "Dunn, Di"}) {
      Add(master, name, 'x');
    }
    ASSERT_TRUE(master.WriteBatchFlag(2, 1).ok());
    ASSERT_TRUE(master.storage()->Refresh(true));  // a whole read: the copy is written
  }
  EntryCache copy;
  ASSERT_TRUE(ReadEntryCache(path, copy));
  EXPECT_EQ(GetWord(copy.image, 2 * kKeyRecordLength + 28), 0);  // marks are not copied

  // Bob adds, renames and deletes; ann's next start sees it all.
  Agent bob(bob_home_.path(), db_.conninfo(), "bob");
  DataFile theirs = bob.Master();
  Add(theirs, "Eads, Ed", 'e');
  ASSERT_TRUE(theirs.MoveEntry(3, "Zed, Zoe").ok());
  ASSERT_TRUE(theirs.DeleteEntry(4, true).ok());
  EXPECT_EQ(start(), whole_read());

  // The copy is what the start read: a stamp changed in it shows.
  EntryCache planted = copy;
  planted.image[kKeyRecordLength + 30] ^= 0x7F;  // Abel's stamp, which nobody changed since
  WriteEntryCache(path, planted);
  EXPECT_NE(start(), whole_read());

  auto write = [&](const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  };
  std::string damaged = EncodeEntryCache(planted);
  damaged[damaged.size() - 40] ^= 1;
  EntryCache elsewhere = planted;
  elsewhere.identity = "agency/16384/2027-01-01 00:00:00+00/1/MASTER";
  const struct {
    const char* what;
    std::string bytes;
  } ignored[] = {
      {"a byte changed", damaged},
      {"another database", EncodeEntryCache(elsewhere)},
      {"cut short", EncodeEntryCache(planted).substr(0, 60)},
  };
  for (const auto& copy_case : ignored) {
    write(copy_case.bytes);
    EXPECT_EQ(start(), whole_read()) << copy_case.what;
  }
}

}  // namespace
}  // namespace clientdb
