/*
 * Runs the data file checker on client files built in temporary directories and compares what it
 * prints, the number of problems it counts and the error text it sets. Each test first writes
 * sound files through the store or the sample data writer, then alters bytes, plants a restore
 * plan or puts back a journal, and only then checks. CheckOutput carries the report from the
 * checker's stream to a string. A count of 0 or more means the check ran, and -1 that it could
 * not. The later tests also compare files before and after, since a check must leave them as they
 * were.
 */
#include "data_file_checker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "platform/headless_terminal.h"
#include "sample_data.h"
#include "store/key_file.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

// Returns the printed report; the count and the error text come back through the two reference
// parameters.
std::string CheckOutput(const std::string& directory, const std::string& version, int& problems,
                        std::string& error) {
  std::FILE* out = std::tmpfile();
  problems = CheckDataDirectory(directory, version, out, error);
  // The position after the last write is the report's length, so it must be read before rewind
  // sets it to 0. The rewind is also what C requires between writing a stream and reading it.
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

TEST(DataFileCheckerTest, PrintsWhatIsWrongAndCountsIt) {
  TempDirectory dir;
  {
    // The data file and its Dos live only in this block, so both are destroyed before the checker
    // opens the same files.
    DriveMap drives(dir.path(), HostSettings{});
    VirtualClock clock;
    Dos dos(drives, clock);
    DataFile master;
    ASSERT_EQ(master.Open(dos, "C:MASTER", DataFile::Access::kReadWrite, 3.4, 20), 0);
    for (const char* name : {"Berg, Anna", "Smith, John"}) {
      KeyEntry entry;
      entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
      entry.key_text = PaddedKeyText(name);
      // Inserting at entry_count() + 1 appends, so the names above must already stand in key
      // order. The record number is read from the entry afterwards, which is why the insertion
      // comes before WriteRecord.
      ASSERT_TRUE(master.InsertEntry(master.entry_count() + 1, entry));
      ASSERT_TRUE(master.WriteRecord(entry.record_number, PaddedKeyText(name).substr(0, 18)));
    }
  }
  // Starts at -1 so that the 0 expected below has to come from the checker.
  int problems = -1;
  std::string error;
  // An empty version asks for no particular one; "3.3" below is compared with the 3.4 the file was
  // created with.
  EXPECT_EQ(CheckOutput(dir.path(), "", problems, error), "checked: MASTER.KEY\n");
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(CheckOutput(dir.path(), "3.3", problems, error),
            "checked: MASTER.KEY\nMASTER.KEY: version 3.40, expected 3.30\n");
  EXPECT_EQ(problems, 1);

  std::string key = dir.Read("MASTER.KEY");
  // The changed byte belongs to entry 1, yet the report names entry 2, because an entry is judged
  // against the one before it.
  key[36] = 'Z';  // "Zerg, Anna" now sorts after Smith
  dir.Write("MASTER.KEY", key);
  EXPECT_EQ(CheckOutput(dir.path(), "3.4", problems, error),
            "checked: MASTER.KEY\nMASTER.KEY: entry 2 \"Smith, John\" is not in key order after "
            "the entry before it\n");
  EXPECT_EQ(problems, 1);
  // The command fails as soon as there is a problem, and puts the summary in error.
  EXPECT_FALSE(CheckDataCommand({dir.path()}, error));
  EXPECT_EQ(error, "1 problem in " + dir.path());

  // A missing directory and a version that is no number both prevent the check, which is told
  // apart from a count by -1.
  EXPECT_EQ(CheckDataDirectory(dir.Path("nothing"), "", stdout, error), -1);
  EXPECT_EQ(CheckDataDirectory(dir.path(), "x", stdout, error), -1);
  EXPECT_FALSE(CheckDataCommand({}, error));
  EXPECT_TRUE(error.starts_with("usage:"));
}

// In a home that holds the screen systems, each data file's recordLength is
// checked against its screens: an AGENT.KEY whose recordLength is twice the
// agent screen's still divides its record file, and only the screens tell.
TEST(DataFileCheckerTest, RecordLengthsAgainstTheScreens) {
  TempDirectory home;
  for (const auto& entry : std::filesystem::directory_iterator(CLIENTDB_SHARE_DIR)) {
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(home.path()) / entry.path().filename());
  }
  std::string error;
  SampleDataCounts counts;
  ASSERT_TRUE(WriteSampleData(home.path(), 4, kSampleSeed, counts, error)) << error;
  int problems = -1;
  CheckOutput(home.path(), "", problems, error);
  EXPECT_EQ(problems, 0);

  std::string key = home.Read("AGENT.KEY");
  // The length is stored low byte first: 300 would be 44 and 1, and its double, 600, is 88 and 2.
  // Without the unsigned casts a byte above 127 could turn negative and spoil the sum.
  const int length = static_cast<unsigned char>(key[10]) | static_cast<unsigned char>(key[11]) << 8;
  key[10] = static_cast<char>((2 * length) & 0xFF);
  key[11] = static_cast<char>((2 * length) >> 8);
  home.Write("AGENT.KEY", key);
  // Guards the premise of the test: the doubled length divides the file only when it holds an even
  // number of records, which depends on the sample count and seed.
  ASSERT_EQ(home.Read("AGENT.DTA").size() % static_cast<size_t>(2 * length), 0u);
  const std::string output = CheckOutput(home.path(), "", problems, error);
  EXPECT_NE(output.find("AGENT.KEY: recordLength is " + std::to_string(2 * length) +
                        ", but the screens of AGENT give " + std::to_string(length)),
            std::string::npos)
      << output;
}

// check-data promises to change nothing: a restore plan in the directory,
// planted or left by a restore cut short, is reported and never carried out.
TEST(DataFileCheckerTest, ARestorePlanIsReportedAndNeverCarriedOut) {
  TempDirectory home;
  TempDirectory outside;
  for (const auto& entry : std::filesystem::directory_iterator(CLIENTDB_SHARE_DIR)) {
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(home.path()) / entry.path().filename());
  }
  std::string error;
  SampleDataCounts counts;
  ASSERT_TRUE(WriteSampleData(home.path(), 3, kSampleSeed, counts, error)) << error;
  outside.Write("victim.txt", "keep me");
  outside.Write("moved.txt", "stay");
  home.Write("MASTER.KEY.restoring", home.Read("MASTER.KEY"));
  const std::string master = home.Read("MASTER.DTA");
  struct Case {
    std::string plan;
    const char* said;
  };
  // In a plan, M moves the first path to the second, R removes a file and E ends the list. The
  // first plan names files outside the home and is rejected as a whole; the second names client
  // files and is counted as pending.
  const Case cases[] = {
      {"M " + outside.Path("moved.txt") + "\t" + outside.Path("renamed.txt") + "\nR " +
           outside.Path("victim.txt") + "\nE\n",
       "CLIENTDB.RST: not a restore plan of the client files"},
      {"M MASTER.KEY.restoring\tMASTER.KEY\nR MASTER.DTA\nE\n",
       "CLIENTDB.RST: a restore is pending (1 file to put in place, 1 file to remove)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    home.Write("CLIENTDB.RST", c.plan);
    int problems = -1;
    const std::string output = CheckOutput(home.path(), "", problems, error);
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_EQ(problems, 1);
    EXPECT_EQ(home.Read("CLIENTDB.RST"), c.plan);
    // Carrying out the second plan would have removed this file and renamed the .restoring copy;
    // the first would have touched the files in outside.
    EXPECT_EQ(home.Read("MASTER.DTA"), master);
    EXPECT_TRUE(home.Exists("MASTER.KEY.restoring"));
    EXPECT_EQ(outside.Read("victim.txt"), "keep me");
    EXPECT_EQ(outside.Read("moved.txt"), "stay");
    EXPECT_FALSE(outside.Exists("renamed.txt"));
  }
}

// A journal whose changes cannot be completed (here a data file it names
// cannot be opened): the checker says so and why, never that they were
// completed, checks nothing as it stands and leaves the journal in place.
TEST(DataFileCheckerTest, UnfinishedChangesThatCannotBeCompletedAreNamed) {
  TempDirectory dir;
  DriveMap drives(dir.path(), HostSettings{});
  VirtualClock clock;
  std::string journal;
  {
    Dos dos(drives, clock);
    DataFile master;
    ASSERT_EQ(master.Open(dos, "C:MASTER", DataFile::Access::kReadWrite, 3.4, 20), 0);
  }
  // The key file as it is before any entry exists, kept to undo the insertion below.
  const std::string key = dir.Read("MASTER.KEY");
  {
    // Saves killed once their records were durable, before the data files
    // took them (the files are put back below).
    Dos dos(drives, clock);
    DataFile master;
    ASSERT_EQ(master.Open(dos, "C:MASTER", DataFile::Access::kReadWrite, 3.4, 20), 0);
    KeyEntry entry;
    entry.updated = Stamp{12, 22, 26, 9, 0, 0};
    entry.key_text = PaddedKeyText("Berg, Anna");
    ASSERT_TRUE(master.InsertEntry(1, entry));
    ASSERT_TRUE(master.WriteRecord(entry.record_number, std::string(18, 'a')));
    // Read while master is still open, so the copy is taken before closing can alter the journal.
    journal = dir.Read("CLIENTDB.JNL");
  }
  dir.Write("MASTER.KEY", key);
  dir.Write("CLIENTDB.JNL", journal);
  // A directory under the record file's name makes opening it as a file fail, whatever the user's
  // permissions. The file has to go first, as the directory cannot be created over it.
  std::filesystem::remove(dir.Path("MASTER.DTA"));
  std::filesystem::create_directory(dir.Path("MASTER.DTA"));
  // Starts at 0, unlike in the other tests, so that -1 has to come from the checker.
  int problems = 0;
  std::string error;
  const std::string output = CheckOutput(dir.path(), "", problems, error);
  EXPECT_EQ(problems, -1);
  EXPECT_TRUE(error.starts_with(
      "Unfinished changes to the client files could not be completed: drive C: cannot be "
      "written"))
      << error;
  EXPECT_TRUE(error.ends_with("do not remove CLIENTDB.JNL.")) << error;
  EXPECT_EQ(output.find("completed"), std::string::npos) << output;
  // The journal still holds the only copy of the unfinished changes, so it must survive byte for
  // byte, and the key file must not have taken part of them.
  EXPECT_EQ(dir.Read("CLIENTDB.JNL"), journal);
  EXPECT_EQ(dir.Read("MASTER.KEY"), key);
}

}  // namespace
}  // namespace clientdb
