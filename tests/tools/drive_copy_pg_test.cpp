#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "data_file_checker.h"
#include "drive_copy.h"
#include "sample_data.h"
#include "support/pg_test_database.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

// A home with the shipped installation and count sample clients (notes,
// policies, cars, agents among them).
void MakeSampleHome(const TempDirectory& home, int count) {
  for (const auto& entry : fs::directory_iterator(CLIENTDB_SHARE_DIR)) {
    fs::copy_file(entry.path(), fs::path(home.path()) / entry.path().filename());
  }
  std::string error;
  SampleDataCounts counts;
  ASSERT_TRUE(WriteSampleData(home.path(), count, kSampleSeed, counts, error)) << error;
}

// The client files of a directory: *.KEY, *.DTA by name.
std::map<std::string, std::string> ClientFiles(const TempDirectory& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".KEY" || extension == ".DTA") {
      files[entry.path().filename().string()] = dir.Read(entry.path().filename().string());
    }
  }
  return files;
}

class DriveCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { CLIENTDB_REQUIRE_PG(db_); }
  bool Copy(const std::string& from, const std::string& to, std::string& error) {
    std::FILE* out = std::tmpfile();
    const bool ok = CopyDrive(from, to, out, error);
    std::fclose(out);
    return ok;
  }
  testing::PgTestDatabase db_;
};

TEST_F(DriveCopyTest, FilesToTheDatabaseAndBackAreByteForByteTheSame) {
  TempDirectory home;
  MakeSampleHome(home, 30);
  const auto before = ClientFiles(home);
  ASSERT_TRUE(before.count("MASTER.KEY") && before.count("NOTES.DTA") &&
              before.count("POLICY.DTA"));
  std::string error;
  ASSERT_TRUE(Copy(home.path(), db_.conninfo(), error)) << error;

  // The tables read as a person would: the clients by name, decoded.
  auto sql = db_.Connect();
  SqlResult clients =
      sql->Execute("SELECT count(*), count(DISTINCT name) FROM clientdb.master_fields");
  ASSERT_TRUE(clients.ok()) << clients.error().message;
  EXPECT_EQ(clients.Int(0, 0), 30);
  EXPECT_EQ(clients.Int(0, 1), 30);
  SqlResult files =
      sql->Execute("SELECT string_agg(base_name, ' ' ORDER BY base_name) FROM clientdb.data_files");
  EXPECT_EQ(files.Bytes(0, 0), "AGENT AUTO MASTER POLICY");

  // check-data takes the database as it takes a directory.
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(CheckDatabaseDrive(db_.conninfo(), "", out, error), 0) << error;
  std::fclose(out);
  EXPECT_TRUE(CheckDataCommand({db_.conninfo()}, error)) << error;

  TempDirectory back;
  ASSERT_TRUE(Copy(db_.conninfo(), back.path(), error)) << error;
  EXPECT_EQ(ClientFiles(back), before);
}

TEST_F(DriveCopyTest, ACopyNeverReplacesClientFilesAndRefusesADamagedSource) {
  TempDirectory home;
  MakeSampleHome(home, 3);
  TempDirectory empty;
  std::string error;
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    const char* named;
  };
  ASSERT_TRUE(Copy(home.path(), db_.conninfo(), error)) << error;
  const Case cases[] = {
      {"into a database that holds client files", home.path(), db_.conninfo(), "already holds"},
      {"into a directory that holds client files", db_.conninfo(), home.path(), "already holds"},
      {"between two directories", home.path(), empty.path(), "one of FROM and TO"},
      {"from a missing directory", home.Path("nothing"), db_.conninfo(), "no Client Database home"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Copy(c.from, c.to, error)) << c.what;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_TRUE(ClientFiles(empty).empty());
  // A directory whose name looks like a connection string is still a directory.
  EXPECT_TRUE(IsDatabaseTarget("service=agency"));
  EXPECT_TRUE(IsDatabaseTarget("postgresql:///agency"));
  EXPECT_FALSE(IsDatabaseTarget(home.path()));
  fs::create_directory(empty.Path("a=b"));
  EXPECT_FALSE(IsDatabaseTarget(empty.Path("a=b")));

  // A record file cut short fails check-data: nothing goes into the database.
  testing::PgTestDatabase other;
  std::string master = home.Read("MASTER.DTA");
  home.Write("MASTER.DTA", master.substr(0, master.size() / 2));
  EXPECT_FALSE(Copy(home.path(), other.conninfo(), error));
  EXPECT_NE(error.find("check-data finds"), std::string::npos) << error;
  auto sql = other.Connect();
  EXPECT_EQ(sql->Execute("SELECT 1 FROM pg_namespace WHERE nspname = 'clientdb'").rows(), 0);
  EXPECT_FALSE(CheckDataCommand({other.conninfo()}, error));
  EXPECT_EQ(error, "the database holds no client files");
}

// check-data of a damaged database names the database (never its password)
// and the tables and columns that hold the fault, not the scratch files it
// checks them in.
TEST_F(DriveCopyTest, CheckDataOfADatabaseSaysWhatItFindsInTheDatabasesTerms) {
  TempDirectory home;
  MakeSampleHome(home, 3);
  std::string error;
  ASSERT_TRUE(Copy(home.path(), db_.conninfo(), error)) << error;
  auto sql = db_.Connect();
  ASSERT_TRUE(sql->Execute("UPDATE clientdb.data_files SET next_record = 99 "
                           "WHERE base_name = 'MASTER'")
                  .ok());
  const std::string target = db_.conninfo() + " password=sekrit";
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(CheckDatabaseDrive(target, "", out, error), 1) << error;
  std::fclose(out);
  const std::string printed(text, size);
  std::free(text);
  EXPECT_NE(printed.find("checked the database "), std::string::npos) << printed;
  EXPECT_NE(printed.find("the data files MASTER AGENT AUTO POLICY, and the notes"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("MASTER (clientdb.data_files, clientdb.entries): next_record is 99"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("clientdb-check-"), std::string::npos) << printed;  // the scratch
  EXPECT_EQ(printed.find(".KEY"), std::string::npos) << printed;
  EXPECT_FALSE(CheckDataCommand({target}, error));
  EXPECT_EQ(error.find("sekrit"), std::string::npos) << error;
  EXPECT_NE(error.find("1 problem in the database "), std::string::npos) << error;
}

// The vCards' identity of a files drive goes into the database with its
// clients and comes back out with them, so that exported UIDs stay.
TEST_F(DriveCopyTest, TheCardIdentityGoesInAndOutWithTheClients) {
  TempDirectory home;
  MakeSampleHome(home, 3);
  const std::string identity = "0123456789abcdef0123456789abcdef\r\n";
  home.Write("CLIENTDB.UID", identity);
  std::string error;
  ASSERT_TRUE(Copy(home.path(), db_.conninfo(), error)) << error;
  auto sql = db_.Connect();
  SqlResult row = sql->Execute("SELECT identity FROM clientdb.card_identity");
  ASSERT_TRUE(row.ok()) << row.error().message;
  EXPECT_EQ(row.Bytes(0, 0), identity.substr(0, 32));
  TempDirectory back;
  ASSERT_TRUE(Copy(db_.conninfo(), back.path(), error)) << error;
  EXPECT_EQ(back.Read("CLIENTDB.UID"), identity);
}

}  // namespace
}  // namespace clientdb
