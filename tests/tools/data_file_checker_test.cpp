#include "data_file_checker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dos/dos.h"
#include "platform/headless_terminal.h"
#include "store/key_file.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

std::string CheckOutput(const std::string& directory, const std::string& version, int& problems,
                        std::string& error) {
  std::FILE* out = std::tmpfile();
  problems = CheckDataDirectory(directory, version, out, error);
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

TEST(DataFileCheckerTest, PrintsWhatIsWrongAndCountsIt) {
  TempDirectory dir;
  {
    DriveMap drives(dir.path(), HostSettings{});
    VirtualClock clock;
    Dos dos(drives, clock);
    DataFile master;
    ASSERT_EQ(master.Open(dos, "C:MASTER", DataFile::Access::kReadWrite, 3.4, 20), 0);
    for (const char* name : {"Berg, Anna", "Smith, John"}) {
      KeyEntry entry;
      entry.key_text = PaddedKeyText(name);
      ASSERT_TRUE(master.InsertEntry(master.entry_count() + 1, entry));
      ASSERT_TRUE(master.WriteRecord(entry.record_number, std::string(20, '\0')));
    }
  }
  int problems = -1;
  std::string error;
  EXPECT_EQ(CheckOutput(dir.path(), "", problems, error), "checked: MASTER.KEY\n");
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(CheckOutput(dir.path(), "3.3", problems, error),
            "checked: MASTER.KEY\nMASTER.KEY: version 3.40, expected 3.30\n");
  EXPECT_EQ(problems, 1);

  std::string key = dir.Read("MASTER.KEY");
  key[36] = 'Z';  // "Zerg, Anna" now sorts after Smith
  dir.Write("MASTER.KEY", key);
  EXPECT_EQ(CheckOutput(dir.path(), "3.4", problems, error),
            "checked: MASTER.KEY\nMASTER.KEY: entry 2 \"Smith, John\" is not in key order after "
            "the entry before it\n");
  EXPECT_EQ(problems, 1);
  EXPECT_FALSE(CheckDataCommand({dir.path()}, error));
  EXPECT_EQ(error, "1 problem in " + dir.path());

  EXPECT_EQ(CheckDataDirectory(dir.Path("nothing"), "", stdout, error), -1);
  EXPECT_EQ(CheckDataDirectory(dir.path(), "x", stdout, error), -1);
  EXPECT_FALSE(CheckDataCommand({}, error));
  EXPECT_TRUE(error.starts_with("usage:"));
}

}  // namespace
}  // namespace clientdb
