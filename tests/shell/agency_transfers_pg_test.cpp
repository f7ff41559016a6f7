// The batch functions of the whole program on a storage drive D: in
// PostgreSQL, each run beside the same run on the files the drive was copied
// from: the transfers to a removable drive, a merge print, the marks of every
// data file, the imports from a removable drive into the database, and the
// agent file.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "agency_program.h"
#include "store/key_file.h"
#include "support/pg_test_database.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

constexpr int kSampleClients = 12;
// The batch menu's export and import entries, past its two line headings.
constexpr char kExport[] = "{F4}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}";
constexpr char kImport[] = "{F4}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of a directory by name (a transfer drive's, a copy's).
std::map<std::string, std::string> FilesIn(const std::string& directory,
                                           bool client_files_only = false) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string extension = entry.path().extension().string();
    if (client_files_only && extension != ".KEY" && extension != ".DTA") continue;
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// The key files' creation stamps (the header's last six bytes) blanked:
// they hold the time the export made the file, which the two programs'
// clocks reach after different waits.
std::map<std::string, std::string> WithoutCreationStamps(std::map<std::string, std::string> files) {
  for (auto& [name, bytes] : files) {
    if (name.ends_with(".KEY") && bytes.size() >= static_cast<size_t>(kKeyRecordLength)) {
      bytes.replace(kKeyRecordLength - 6, 6, 6, '\0');
    }
  }
  return files;
}

class AgencyTransfersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLIENTDB_REQUIRE_PG(db_);
    MakeSample(sample_.path(), kSampleClients);
    ASSERT_EQ(RunInstallTool("copy-drive " + Quoted(sample_.path()) + " " + Quoted(db_.conninfo())),
              0);
    MakeInstallation(ann_home_.path());
  }
  static void MakeSample(const std::string& home, int clients) {
    MakeInstallation(home, false);
    ASSERT_EQ(RunInstallTool("sample-data " + Quoted(home) + " " + std::to_string(clients)), 0);
  }
  // The marks of a data file's entries on the database, this agent's.
  int64_t MarkedIn(const std::string& base_name, const std::string& agent) {
    std::unique_ptr<SqlConnection> sql = db_.Connect();
    SqlResult rows = sql->Execute(
        "SELECT count(*) FROM clientdb.marks JOIN clientdb.data_files USING (file_id) "
        "WHERE base_name = $1 AND agent = $2",
        {SqlParam::Text(base_name), SqlParam::Text(agent)});
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    return rows.ok() ? rows.Int(0, 0) : -1;
  }

  testing::PgTestDatabase db_;
  TempDirectory sample_;
  TempDirectory ann_home_;
};

// Every client marked on both sides, then each run on both: what reaches
// the removable drive or the disk file is the same, byte for byte.
TEST_F(AgencyTransfersTest, TransfersAndAMergePrintWriteWhatTheFilesWrite) {
  TempDirectory files_usb;
  TempDirectory agency_usb;
  Program files(sample_.path(), "", "ann", files_usb.path());
  Program ann(ann_home_.path(), db_.conninfo(), "ann", agency_usb.path());
  std::string mark_all;
  for (int i = 0; i < kSampleClients; ++i) mark_all += "{Space}{Down}";
  EXPECT_FALSE(files.Run(mark_all));
  EXPECT_FALSE(ann.Run(mark_all));
  ASSERT_EQ(MarkedIn("MASTER", "ann"), kSampleClients);

  struct Case {
    const char* what;
    std::string keys;
    bool disk_file;  // OUTPUT.FIL compared, else the removable drive
  };
  const Case cases[] = {
      {"Standard export", std::string(kExport) + "{Enter}{Enter}{Enter}", false},
      {"ASCII export", std::string(kExport) + "{Down}{Enter}{Enter}", false},
      {"merge print of the birthday letters",
       "{F4}{Down}{Down}{Down}{Enter}{Enter}{Space}{Enter}{Down}{Down}{Down}{Enter}{Enter}"
       "{Enter}{Enter}",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& usb : {files_usb.path(), agency_usb.path()}) {
      for (const auto& entry : fs::directory_iterator(usb)) fs::remove_all(entry.path());
    }
    // Both runs on the same clock time: a list on a database drive lets
    // virtual time pass while it waits for keys, and the exports stamp
    // their headers with the time.
    ann.h.clock.Set(files.h.clock.Now());
    EXPECT_FALSE(files.Run(c.keys));
    EXPECT_FALSE(ann.Run(c.keys));
    if (c.disk_file) {
      const std::string printed = ReadFile(fs::path(sample_.path()) / "OUTPUT.FIL");
      EXPECT_GT(printed.size(), 500u) << files.h.Screen();
      EXPECT_EQ(ReadFile(fs::path(DatabaseDriveDirectory(ann_home_.path(), kDriveD)) / "OUTPUT.FIL"),
                printed)
          << ann.h.Screen();
      continue;
    }
    const auto written = WithoutCreationStamps(FilesIn(files_usb.path()));
    EXPECT_FALSE(written.empty()) << files.h.Screen();
    EXPECT_EQ(WithoutCreationStamps(FilesIn(agency_usb.path())), written) << ann.h.Screen();
  }
  // The Standard export takes each client's screen-system records along.
  EXPECT_FALSE(files.Run(std::string(kExport) + "{Enter}{Enter}{Enter}"));
  EXPECT_TRUE(fs::exists(fs::path(files_usb.path()) / "POLICY.KEY"));

  // Inverting every mark inverts those of the screen-system files too, for
  // this agent only.
  const int64_t policies = MarkedIn("POLICY", "ann");
  EXPECT_FALSE(ann.Run("{F4}{Down}{Enter}{Enter}"));
  EXPECT_EQ(MarkedIn("MASTER", "ann"), 0);
  std::unique_ptr<SqlConnection> sql = db_.Connect();
  SqlResult entries = sql->Execute(
      "SELECT count(*) FROM clientdb.entries JOIN clientdb.data_files USING (file_id) "
      "WHERE base_name = 'POLICY'");
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(MarkedIn("POLICY", "ann"), entries.Int(0, 0) - policies);
  EXPECT_GT(entries.Int(0, 0) - policies, 0);
  EXPECT_EQ(MarkedIn("POLICY", "bob"), 0);
}

// A Standard or ASCII import of a removable drive's clients into the
// database stores what the same import stores on files: a copy of the
// database back to files is then byte for byte the files after their import.
TEST_F(AgencyTransfersTest, ImportsFromARemovableDriveStoreWhatTheyStoreOnFiles) {
  struct Case {
    const char* what;
    const char* format;  // the keys from the format question to the diskette
    bool stamped_now;    // the entries' stamps are the import's time
  };
  const Case cases[] = {
      {"Standard", "{Enter}{Enter}{Enter}", false},
      {"ASCII", "{Down}{Enter}{Enter}{Enter}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory usb;
    {
      // The removable drive: every client of a sample of twelve exported.
      TempDirectory twelve;
      MakeSample(twelve.path(), kSampleClients);
      Program source(twelve.path(), "", "ann", usb.path());
      std::string keys;
      for (int i = 0; i < kSampleClients; ++i) keys += "{Space}{Down}";
      EXPECT_FALSE(source.Run(keys + kExport +
                              (c.stamped_now ? "{Down}{Enter}{Enter}" : "{Enter}{Enter}{Enter}")));
      ASSERT_FALSE(FilesIn(usb.path()).empty()) << source.h.Screen();
    }
    // A smaller drive on files, and its copy in a database of its own.
    TempDirectory small;
    MakeSample(small.path(), 5);
    testing::PgTestDatabase db;
    ASSERT_EQ(RunInstallTool("copy-drive " + Quoted(small.path()) + " " + Quoted(db.conninfo())),
              0);
    TempDirectory home;
    MakeInstallation(home.path());
    const std::string import = std::string(kImport) + c.format;
    Program files(small.path(), "", "ann", usb.path());
    EXPECT_FALSE(files.Run(import));
    Program ann(home.path(), db.conninfo(), "ann", usb.path());
    EXPECT_FALSE(ann.Run(import));

    // An imported client may come marked: on files in its entry, on the
    // database as a mark of the agent who imported it (the tables' own
    // flags stay as they were copied in). The files are compared without
    // the flags, and without the stamps of an import that stamps its time.
    TempDirectory back;
    ASSERT_EQ(RunInstallTool("copy-drive " + Quoted(db.conninfo()) + " " + Quoted(back.path())),
              0);
    int flagged = 0;
    auto comparable = [&](std::map<std::string, std::string> files) {
      for (auto& [name, bytes] : files) {
        if (!name.ends_with(".KEY")) continue;
        for (size_t at = kKeyRecordLength; at + kKeyRecordLength <= bytes.size();
             at += kKeyRecordLength) {
          if (name == "MASTER.KEY" && bytes[at + 28] == 1) ++flagged;
          bytes.replace(at + 28, 2, 2, '\0');
          if (c.stamped_now) bytes.replace(at + 30, 6, 6, '\0');
        }
      }
      return files;
    };
    const auto imported = comparable(FilesIn(small.path(), true));
    const int imported_flags = flagged;
    EXPECT_GT(DecodeKeyHeader(imported.at("MASTER.KEY").substr(0, kKeyRecordLength)).entry_count,
              5)
        << files.h.Screen();
    EXPECT_EQ(comparable(FilesIn(back.path(), true)), imported) << ann.h.Screen();
    std::unique_ptr<SqlConnection> sql = db.Connect();
    SqlResult marks = sql->Execute(
        "SELECT count(*) FROM clientdb.marks JOIN clientdb.data_files USING (file_id) "
        "WHERE base_name = 'MASTER' AND agent = 'ann'");
    ASSERT_TRUE(marks.ok());
    EXPECT_EQ(marks.Int(0, 0), imported_flags);
    EXPECT_EQ(RunInstallTool("check-data " + Quoted(db.conninfo())), 0);
  }
}

// clientdb agents on the database: an agent created and one deleted are
// the AGENT entries of the tables.
TEST_F(AgencyTransfersTest, TheAgentFileIsEditedOnTheDatabase) {
  auto agents = [this] {
    std::unique_ptr<SqlConnection> sql = db_.Connect();
    SqlResult rows = sql->Execute(
        "SELECT rtrim(clientdb.cp437_text(key_text)) FROM clientdb.entries "
        "JOIN clientdb.data_files USING (file_id) WHERE base_name = 'AGENT' ORDER BY sort_key");
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    std::vector<std::string> names;
    for (int r = 0; rows.ok() && r < rows.rows(); ++r) names.emplace_back(rows.Bytes(r, 0));
    return names;
  };
  std::vector<std::string> before = agents();
  ASSERT_GE(before.size(), 2u);
  Program ann(ann_home_.path(), db_.conninfo(), "ann");
  EXPECT_FALSE(ann.RunAgents("{F2}John Doe{Enter}Doe Agency{PgDn}"));
  EXPECT_TRUE(ann.Shows("Doe, John")) << ann.h.Screen();
  EXPECT_FALSE(ann.RunAgents("{F3}{F3}"));
  std::vector<std::string> expected(before.begin() + 1, before.end());
  expected.push_back("Doe, John");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(agents(), expected) << ann.h.Screen();
  EXPECT_EQ(RunInstallTool("check-data " + Quoted(db_.conninfo())), 0);
}

}  // namespace
}  // namespace clientdb
