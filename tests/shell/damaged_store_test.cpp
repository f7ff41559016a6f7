// Damaged client files, each rebuilt from a reproduction: the program names
// the fault in a box, uses the files for reading only and never shows a
// blank row, does nothing silently or shows another client's data.
#include "shell/damaged_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "shell_fixture.h"
#include "store/notes_file.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

class DamagedStoreTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::remove(home_.Path("CLIENT.SUB"));
  }

  std::string Bytes(const std::string& name) const { return home_.Read(name); }
  void Poke(const std::string& name, size_t offset, std::string_view bytes) {
    std::fstream file(home_.Path(name), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Word(int value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  }
  int MasterRecordLength() const {
    const std::string key = Bytes("MASTER.KEY");
    return static_cast<unsigned char>(key[10]) | static_cast<unsigned char>(key[11]) << 8;
  }
  // The record number field of MASTER entry i.
  static size_t RecordNumberAt(int i) { return static_cast<size_t>(i) * 36 + 26; }

  void AddThree() {
    AddClient("Sarah Adams");
    AddClient("Tom Baker");
    AddClient("Ann Clark");
    shell_.reset();
  }

  bool OnRecordScreen() const { return Shows("Client Database") && !Shows("Clients Available:"); }
};

// Bytes 2-5 of MASTER.KEY set to 01 00 01 00: freeCount 1 and nextRecord 1,
// the record of "Adams, Sarah". The next new client overwrote her.
TEST_F(DamagedStoreTest, AFreeChainIntoARecordInUseOpensReadOnlyAndCreatesNothing) {
  AddThree();
  Poke("MASTER.KEY", 2, "\x01\x00\x01\x00"s);
  const std::string key = Bytes("MASTER.KEY");
  const std::string records = Bytes("MASTER.DTA");

  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(Shows("are damaged")) << Page();
  EXPECT_TRUE(Shows("nextRecord 1 is the record of entry 1 \"Adams, Sarah\"")) << Page();
  EXPECT_TRUE(Shows("clientdb-install check-data " + home_.path())) << Page();

  EXPECT_FALSE(Run("{Enter}{F2}"));
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  EXPECT_FALSE(Run("{Enter}{Space}"));
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  EXPECT_FALSE(Run("{Enter}{F3}"));
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  EXPECT_FALSE(Run("{Enter}{F5}"));  // a search would mark: refused before it asks anything
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  // Viewing works; a save is refused and stores nothing.
  EXPECT_FALSE(Run("{Enter}{Enter}{PgDn}{PgDn}"));
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  shell_.reset();
  EXPECT_EQ(Bytes("MASTER.KEY"), key);
  EXPECT_EQ(Bytes("MASTER.DTA"), records);
}

TEST_F(DamagedStoreTest, EachDamageIsNamedAndNoOtherClientIsShown) {
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* keys;  // after the opening box: reach the damaged entry and open it
    const char* fault;
  } cases[] = {
      {"entryCount past the entries held", [this] { Poke("MASTER.KEY", 0, Word(5)); }, "",
       "entryCount is 5 but the file holds 3 entries"},
      {"record number 0", [this] { Poke("MASTER.KEY", RecordNumberAt(2), Word(0)); },
       "{Down}{Enter}", "entry 2 \"Baker, Tom\" has record number 0"},
      {"record number past the end", [this] { Poke("MASTER.KEY", RecordNumberAt(2), Word(9)); },
       "{Down}{Enter}", "entry 2 \"Baker, Tom\" has record number 9"},
      {"a cut MASTER.DTA",
       [this] {
         std::filesystem::resize_file(home_.Path("MASTER.DTA"),
                                      static_cast<uintmax_t>(2 * MasterRecordLength() + 5));
       },
       "{End}{Enter}", "MASTER.DTA: ends before record 3, of entry 3 \"Clark, Ann\""},
      {"an entry on another entry's record",
       [this] {
         Poke("MASTER.KEY", RecordNumberAt(2), Bytes("MASTER.KEY").substr(RecordNumberAt(1), 2));
       },
       "{Down}{Enter}", "\"Baker, Tom\" uses record 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(home_.Path("MASTER.KEY"));
    std::filesystem::remove(home_.Path("MASTER.DTA"));
    AddThree();
    c.damage();
    const std::string key = Bytes("MASTER.KEY");
    EXPECT_FALSE(Run(""));
    EXPECT_TRUE(Shows(c.fault)) << Page();
    EXPECT_FALSE(Run(std::string("{Enter}") + c.keys));
    EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();  // no record screen
    if (*c.keys != '\0') {
      EXPECT_TRUE(Shows(c.fault)) << Page();  // named again, not opened
    } else {
      EXPECT_EQ(ListItem(11), "Clark, Ann");  // no phantom rows after the last
      EXPECT_EQ(ListItem(12), "");
    }
    EXPECT_EQ(shell_->master.entry_count(), 3);
    EXPECT_TRUE(shell_->master.read_only());
    shell_.reset();
    EXPECT_EQ(Bytes("MASTER.KEY"), key);
  }
}

// Seen: NOTES.DTA's nextRecord set among the records in use, and the next
// notes saved were written over another client's.
TEST_F(DamagedStoreTest, ANotesHeaderPointingAtRecordsInUseOpensReadOnly) {
  AddThree();
  std::string notes(68, '\0');
  notes.replace(0, 6, Word(2) + Word(0) + Word(1));  // 2 in use, none freed, next 1
  for (int r = 1; r <= 2; ++r)
    notes += Word(r == 1 ? 2 : 0) + "line " + std::to_string(r) + std::string(68 - 8, '\0');
  home_.Write("NOTES.DTA", notes);
  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(Shows("NOTES.DTA: nextRecord 1 lies among the 2 records in use")) << Page();
  EXPECT_FALSE(Run("{Enter}{Enter}{F7}new note{Esc}{Enter}{PgDn}{PgDn}"));
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  EXPECT_TRUE(shell_->master.read_only());
  shell_.reset();
  EXPECT_EQ(Bytes("NOTES.DTA"), notes);
}

// A notes chain that links back to itself showed one line 30 times.
TEST_F(DamagedStoreTest, ANotesChainInACircleIsNamedAndReadOnce) {
  {
    shell_.reset();
    StoreSetup setup(drives_);
    Shell& s = setup.shell();
    ClearClientFields(s.tables);
    s.tables.field_values[4][1] = "Sarah Adams";
    s.tables.field_values[4][5] = "45";
    s.tables.field_values[4][23] = "CA";
    const std::vector<std::string> notes = {"called about the renewal"};
    SaveRequest request;
    request.notes = &notes;
    int number = 0;
    ASSERT_EQ(SaveClient(s.store_env, s.master, s.tables, request, number), SaveResult::kSaved);
  }
  Poke("NOTES.DTA", 68, Word(1));  // record 1 links to record 1
  EXPECT_FALSE(Run("{Enter}"));
  EXPECT_TRUE(Shows("NOTES.DTA: the notes chain from record 1 runs in a circle at record 1"))
      << Page();
  EXPECT_FALSE(Run("{Enter}{Enter}"));
  EXPECT_EQ(shell_->client.notes, std::vector<std::string>{"called about the renewal"});
  EXPECT_TRUE(shell_->master.read_only());
}

// A file that exists but cannot be used is named as what it is, and the
// program offers neither to look for the disk nor to create new files.
TEST_F(DamagedStoreTest, UnusableFilesAreNamedAndNeverCreatedOver) {
  const std::string home = home_.path();
  const struct {
    const char* name;
    std::function<void()> make;
    const char* fault;
  } cases[] = {
      {"a directory", [&] { std::filesystem::create_directory(home + "/MASTER.KEY"); },
       "MASTER.KEY is a directory, not a file"},
      {"a symbolic link loop",
       [&] {
         std::filesystem::create_symlink(home + "/LOOP.KEY", home + "/MASTER.KEY");
         std::filesystem::create_symlink(home + "/MASTER.KEY", home + "/LOOP.KEY");
       },
       "MASTER.KEY is a symbolic link that loops"},
      {"a link outside the home",
       [&] {
         std::filesystem::create_directories(home + "-elsewhere");
         std::ofstream(home + "-elsewhere/MASTER.KEY") << "outside";
         std::filesystem::create_symlink(home + "-elsewhere/MASTER.KEY", home + "/MASTER.KEY");
       },
       "MASTER.KEY is reached through a symbolic link that leads outside the drive"},
      {"a key file cut to a few bytes",
       [&] { std::ofstream(home + "/MASTER.KEY") << "0123456789"; },
       "MASTER.KEY is cut short: 10 bytes"},
      {"an empty key file beside records",
       [&] {
         std::ofstream(home + "/MASTER.KEY");
         std::ofstream(home + "/MASTER.DTA") << std::string(300, 'x');
       },
       "MASTER.KEY is empty, but MASTER.DTA holds 300 bytes"},
      {"records without their key file",
       [&] { std::ofstream(home + "/MASTER.DTA") << std::string(300, 'x'); },
       "MASTER.KEY is missing, but MASTER.DTA holds 300 bytes"},
      {"a damaged version number that still reads 3.40",
       [&] {
         std::string header(36, '\0');
         header[4] = 1;                                            // nextRecord
         const char version[] = {'\x9b', '\x99', '\x59', '\x82'};  // 3.4 is 9A 99 59 82
         header.replace(6, 4, version, 4);
         header[10] = '\x46';  // recordLength 838
         header[11] = '\x03';
         std::ofstream(home + "/MASTER.KEY") << header;
       },
       "MASTER.KEY has a damaged version number"},
      {"no permission",
       [&] {
         std::ofstream(home + "/MASTER.KEY") << std::string(36, '\0');
         chmod((home + "/MASTER.KEY").c_str(), 0);
       },
       "MASTER.KEY may not be read (no permission)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string_view(c.name) == "no permission" && geteuid() == 0) continue;
    for (const char* name : {"MASTER.KEY", "MASTER.DTA", "LOOP.KEY"}) {
      std::error_code ignored;
      std::filesystem::remove_all(home + "/" + name, ignored);
    }
    std::filesystem::remove_all(home + "-elsewhere");
    c.make();
    EXPECT_FALSE(Run(""));
    EXPECT_TRUE(Shows(c.fault)) << Page();
    EXPECT_FALSE(Shows("cannot be found")) << Page();
    EXPECT_FALSE(Shows("[Space]")) << Page();
    EXPECT_TRUE(Run("{Esc}"));  // abort: the program ends
    EXPECT_FALSE(std::filesystem::exists(home + "-elsewhere/MASTER.DTA"));
  }
  std::filesystem::remove_all(home + "-elsewhere");
}

// A storage line C:\OUT\ whose OUT is a link out of the home: the files
// there are neither read nor created.
TEST_F(DamagedStoreTest, AStorageDirectoryLinkedOutOfTheHomeIsRefused) {
  const std::string elsewhere = home_.path() + "-elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_symlink(elsewhere, home_.Path("OUT"));
  std::string control = home_.Read("CONTROL.FIL");
  control.replace(control.find("Default"), 7, "C:\\OUT\\");
  home_.Write("CONTROL.FIL", control);
  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(Shows("MASTER.KEY is reached through a symbolic link that leads outside the drive"))
      << Page();
  EXPECT_TRUE(Run("{Esc}"));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  std::filesystem::remove_all(elsewhere);
}

}  // namespace
}  // namespace clientdb
