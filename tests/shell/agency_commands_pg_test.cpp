// The command-line verbs of the real program on a storage drive D: in
// PostgreSQL, against the same verbs on the files that the drive was copied
// from: every export, the agenda, the imports and the backup give the same
// bytes on both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/pg_test_database.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

constexpr int kSampleClients = 16;
constexpr char kClock[] = "2027-01-03 10:00";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The client files of a directory (*.KEY, *.DTA) by name.
std::map<std::string, std::string> ClientFiles(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".KEY" || extension == ".DTA") {
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

// What a command printed and how it ended.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

class AgencyCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLIENTDB_REQUIRE_PG(db_);
    Install(files_.path());
    ASSERT_EQ(Tool("sample-data " + Quoted(files_.path()) + " " + std::to_string(kSampleClients)),
              0);
    // The files' vCard identity (CLIENTDB.UID) is made by a first export;
    // copy-drive takes it along.
    ASSERT_EQ(Clientdb(files_.path(), "export --vcard {out}", scratch_.Path("first.vcf")).status, 0);
    ASSERT_EQ(Tool("copy-drive " + Quoted(files_.path()) + " " + Quoted(db_.conninfo())), 0);
    // The agency's home: CONTROL.FIL names D: as the storage drive, which
    // clientdb.conf maps to the database.
    Install(agency_.path());
    std::string control = agency_.Read("CONTROL.FIL");
    const size_t line = control.find('\n') + 1;
    control.replace(line, control.find('\r', line) - line, "D:");
    agency_.Write("CONTROL.FIL", control);
    agency_.Write("clientdb.conf", agency_.Read("clientdb.conf") + "\nD: = " + db_.conninfo() +
                                       "\nagent = ann\n");
  }

  static void Install(const std::string& home) {
    for (const auto& entry : fs::directory_iterator(CLIENTDB_SHARE_DIR)) {
      fs::copy_file(entry.path(), fs::path(home) / entry.path().filename());
    }
  }
  static int Tool(const std::string& arguments) {
    return std::system((std::string(CLIENTDB_BIN_DIR) + "/clientdb-install " + arguments +
                        " >/dev/null 2>&1")
                           .c_str());
  }
  // clientdb with arguments on home, at the fixed clock; {out} in arguments
  // is replaced by out_file.
  Ran Clientdb(const std::string& home, std::string arguments, const std::string& out_file = "") {
    if (const size_t at = arguments.find("{out}"); at != std::string::npos) {
      arguments.replace(at, 5, Quoted(out_file));
    }
    const std::string out = scratch_.Path("out.txt");
    const std::string err = scratch_.Path("err.txt");
    const std::string command = "CLIENTDB_CLOCK=" + Quoted(kClock) + " " + CLIENTDB_BIN_DIR +
                                "/clientdb --home " + Quoted(home) + " " + arguments + " >" +
                                Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
    Ran ran;
    const int status = std::system(command.c_str());
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = ReadFile(out);
    ran.err = ReadFile(err);
    return ran;
  }

  testing::PgTestDatabase db_;
  TempDirectory files_;
  TempDirectory agency_;
  TempDirectory scratch_;
};

// A calendar's DTSTAMP is the time of the export, which runs on from the
// clock's start: it is left out of the comparison.
std::string WithoutStamps(std::string text) {
  for (size_t at = text.find("DTSTAMP:"); at != std::string::npos; at = text.find("DTSTAMP:", at)) {
    text.erase(at, text.find('\n', at) + 1 - at);
  }
  return text;
}

// What an export wrote, as compared: a calendar without its DTSTAMPs, a
// workbook as its members without docProps/core.xml (libxlsxwriter stamps
// it with the host's time to the second).
std::string Comparable(const std::string& path, const std::string& scratch) {
  const std::string text = ReadFile(path);
  if (!text.starts_with("PK")) return WithoutStamps(text);
  const std::string dump = scratch + "/members";
  const std::string command =
      "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "sys.stdout.buffer.write(b''.join(n.encode() + z.read(n) for n in z.namelist() "
      "if n != 'docProps/core.xml'))\" " + Quoted(path) + " > " + Quoted(dump);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadFile(dump);
}

TEST_F(AgencyCommandsTest, ExportsAndTheAgendaGiveWhatTheFilesGive) {
  struct Case {
    const char* what;
    const char* arguments;  // {out}: the file written (none: the standard output)
  };
  const Case cases[] = {
      {"CSV", "export --csv {out} --all"},
      {"CSV of a screen system", "export --csv {out} --all --system POLICY"},
      {"xlsx", "export --xlsx {out} --all"},
      {"vCards", "export --vcard {out} --all"},
      {"agenda", "agenda --from 2026-01-01 --days 366 --tsv"},
      {"calendar", "export --ical {out} --from 2026-01-01 --days 366"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file name on both, which the summaries name.
    const std::string out_file = scratch_.Path("exported");
    const Ran files = Clientdb(files_.path(), c.arguments, out_file);
    const std::string written = Comparable(out_file, scratch_.path());
    const Ran agency = Clientdb(agency_.path(), c.arguments, out_file);
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(agency.status, 0) << agency.err;
    EXPECT_EQ(agency.out, files.out);
    EXPECT_EQ(agency.err, files.err);
    EXPECT_EQ(Comparable(out_file, scratch_.path()), written);
    EXPECT_GT(written.size() + files.out.size(), 1000u) << "too little to compare";
  }
  // Two agents' exports give a client the same UID: the identity belongs to
  // the drive, not to the agent's home.
  TempDirectory bob;
  for (const auto& entry : fs::directory_iterator(agency_.path())) {
    if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(bob.path()) / entry.path().filename());
  }
  const Ran ann_cards = Clientdb(agency_.path(), "export --vcard - --all");
  const Ran bob_cards = Clientdb(bob.path(), "export --vcard - --all");
  EXPECT_NE(ann_cards.out.find("UID:urn:uuid:"), std::string::npos);
  EXPECT_EQ(bob_cards.out, ann_cards.out);
}

// Each import stores on the database what it stores on the files: the
// summaries are the same, and so is every client exported after it.
TEST_F(AgencyCommandsTest, ImportsStoreWhatTheyStoreOnFiles) {
  ASSERT_EQ(Clientdb(files_.path(), "export --csv {out} --all", scratch_.Path("all.csv")).status, 0);
  ASSERT_EQ(Clientdb(files_.path(), "export --vcard {out} --all", scratch_.Path("all.vcf")).status,
            0);
  ASSERT_EQ(Clientdb(files_.path(), "export --xlsx {out} --all", scratch_.Path("all.xlsx")).status,
            0);
  // The first client of each file renamed: a new client beside the others,
  // which are written over with what they hold.
  const std::string csv = ReadFile(scratch_.Path("all.csv"));
  const size_t row = csv.find('\n') + 1;
  const std::string first = csv.substr(row, csv.find(',', row) - row);
  ASSERT_FALSE(first.empty());
  std::string renamed_csv = csv;
  renamed_csv.replace(row, first.size(), "Zelda Quinn");
  scratch_.Write("renamed.csv", renamed_csv);
  std::string cards = ReadFile(scratch_.Path("all.vcf"));
  const size_t fn = cards.find("FN:") + 3;
  const size_t n = cards.find("\nN:") + 3;
  ASSERT_LT(fn, n);
  cards.replace(n, cards.find('\r', n) - n, "Quinn;Zelda;;;");
  cards.replace(fn, cards.find('\r', fn) - fn, "Zelda Quinn");
  scratch_.Write("renamed.vcf", cards);

  struct Case {
    const char* what;
    std::string arguments;
  };
  const Case cases[] = {
      {"CSV", "import --csv " + Quoted(scratch_.Path("renamed.csv")) + " --write-over always"},
      {"vCards", "import --vcard " + Quoted(scratch_.Path("renamed.vcf")) + " --write-over always"},
      {"xlsx", "import --xlsx " + Quoted(scratch_.Path("all.xlsx")) + " --write-over never"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran files = Clientdb(files_.path(), c.arguments);
    const Ran agency = Clientdb(agency_.path(), c.arguments);
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(agency.status, 0) << agency.err;
    EXPECT_EQ(agency.out, files.out);
    EXPECT_EQ(agency.err, files.err);
    const Ran files_after = Clientdb(files_.path(), "export --csv - --all");
    const Ran agency_after = Clientdb(agency_.path(), "export --csv - --all");
    EXPECT_NE(files_after.out.find("Zelda Quinn"), std::string::npos);
    EXPECT_EQ(agency_after.out, files_after.out);
  }
  EXPECT_EQ(Tool("check-data " + Quoted(db_.conninfo())), 0);
}

// clientdb backup of a database drive writes the DOS files of its tables:
// byte for byte the backup of the files it was copied from, restorable on a
// laptop's files drive. A backup is never restored into the shared database.
TEST_F(AgencyCommandsTest, ABackupOfTheDatabaseIsTheFilesAndRestoresOnFiles) {
  const Ran files = Clientdb(files_.path(), "backup " + Quoted(scratch_.Path("files")));
  const Ran agency = Clientdb(agency_.path(), "backup " + Quoted(scratch_.Path("agency")));
  ASSERT_EQ(files.status, 0) << files.err;
  ASSERT_EQ(agency.status, 0) << agency.err;
  EXPECT_NE(agency.out.find("files of drive D: (its database) in"), std::string::npos)
      << agency.out;
  const std::string folder = "/clientdb-2027-01-03-100000";
  const auto backed_up = ClientFiles(scratch_.Path("agency") + folder);
  EXPECT_EQ(backed_up, ClientFiles(scratch_.Path("files") + folder));
  EXPECT_TRUE(backed_up.count("MASTER.KEY") && backed_up.count("NOTES.DTA") &&
              backed_up.count("POLICY.DTA"));
  EXPECT_FALSE(fs::exists(scratch_.Path("agency") + folder + "/CLIENTDB.JNL"));

  TempDirectory laptop;
  Install(laptop.path());
  const Ran restored = Clientdb(laptop.path(), "restore " + Quoted(scratch_.Path("agency") + folder));
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ClientFiles(laptop.path()), backed_up);

  const Ran refused = Clientdb(agency_.path(), "restore " + Quoted(scratch_.Path("files") + folder));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("drive D: is a database that agents share"), std::string::npos)
      << refused.err;
  EXPECT_EQ(Tool("check-data " + Quoted(db_.conninfo())), 0);

  // A server that cannot be reached: the backup fails, names the drive and
  // not the password, and leaves no folder behind.
  agency_.Write("clientdb.conf",
                "D: = host=" + scratch_.Path("no-server") + " dbname=x password=sekrit\n");
  const Ran unreachable = Clientdb(agency_.path(), "backup " + Quoted(scratch_.Path("later")));
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_NE(unreachable.err.find("the database of drive D: cannot be reached"), std::string::npos)
      << unreachable.err;
  EXPECT_EQ(unreachable.err.find("sekrit"), std::string::npos) << unreachable.err;
  EXPECT_FALSE(fs::exists(scratch_.Path("later")));
}

}  // namespace
}  // namespace clientdb
