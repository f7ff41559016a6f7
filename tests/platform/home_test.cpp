/*
 * Checks how the home directory is chosen, created, filled and entered at start.
 * ChooseHomeDirectory works on the option and a table of variables, while PrepareHome changes the
 * disk and the working directory of the process and reports through notice and error. The fixture
 * supplies a small installation to copy from and puts the working directory back afterwards.
 */
#include "platform/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

TEST(HomeTest, ChoiceFollowsOptionThenVariables) {
  const std::string cwd = std::filesystem::current_path().string();
  // The option comes first, then CLIENTDB_HOME, XDG_DATA_HOME and HOME. An empty CLIENTDB_HOME and
  // a relative XDG_DATA_HOME are passed over, a relative option is joined to the working
  // directory, and a trailing slash is dropped. With nothing set there is no home at all.
  const struct {
    std::optional<std::string> option;
    std::map<std::string, std::string> variables;
    std::optional<std::string> home;
  } cases[] = {
      {"/opt/agency", {{"CLIENTDB_HOME", "/x"}}, "/opt/agency"},
      {"rel/dir/", {}, cwd + "/rel/dir"},
      {std::nullopt, {{"CLIENTDB_HOME", "/x/"}, {"XDG_DATA_HOME", "/d"}}, "/x"},
      {std::nullopt, {{"XDG_DATA_HOME", "/d"}, {"HOME", "/u"}}, "/d/clientdb"},
      {std::nullopt, {{"XDG_DATA_HOME", "relative"}, {"HOME", "/u"}}, "/u/.local/share/clientdb"},
      {std::nullopt, {{"CLIENTDB_HOME", ""}, {"HOME", "/u"}}, "/u/.local/share/clientdb"},
      {std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseHomeDirectory(c.option, TableEnvironment(c.variables)), c.home)
        << c.option.value_or("(none)");
  }
}

TEST(HomeTest, ShippedInstallationIsOverridable) {
  EXPECT_EQ(ShippedInstallationDirectory(TableEnvironment({{"CLIENTDB_SHARE", "/s/c"}})), "/s/c");
  std::string beside = ShippedInstallationDirectory(TableEnvironment({}));
  EXPECT_TRUE(beside.ends_with("/../share/clientdb")) << beside;
}

// The working directory is saved before a test can change it. The destructor body restores it
// before the members are destroyed, so the process is no longer inside root_ when that goes away.
class PrepareHomeTest : public ::testing::Test {
 protected:
  PrepareHomeTest() : saved_cwd_(std::filesystem::current_path()) {
    root_.Write("share/CONTROL.FIL", "shipped control");
    root_.Write("share/CLIENT.SCN", "shipped screens");
    root_.Write("share/CLIENT.MSG", "shipped messages");
    // The subdirectory is there to show that only the files of the installation are copied.
    root_.MakeDirectory("share/subdir");
  }
  ~PrepareHomeTest() override { std::filesystem::current_path(saved_cwd_); }

  TempDirectory root_;
  std::filesystem::path saved_cwd_;
};

TEST_F(PrepareHomeTest, FirstStartCreatesEntersAndInstalls) {
  const std::string home = root_.Path("data/clientdb");
  std::string notice, error;
  ASSERT_TRUE(PrepareHome(home, root_.Path("share"), notice, error)) << error;
  EXPECT_EQ(notice, "Installed the default Client Database files in " + home + ".");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(home));
  EXPECT_EQ(root_.Read("data/clientdb/CONTROL.FIL"), "shipped control");
  EXPECT_EQ(root_.Read("data/clientdb/CLIENT.MSG"), "shipped messages");
  EXPECT_FALSE(root_.Exists("data/clientdb/subdir"));
  // Users outside the owner and group must get no rights at all on the new home.
  EXPECT_EQ(std::filesystem::status(home).permissions() & std::filesystem::perms::others_all,
            std::filesystem::perms::none);

  // Later starts leave the home alone.
  root_.Write("data/clientdb/CLIENT.MSG", "edited");
  ASSERT_TRUE(PrepareHome(home, root_.Path("share"), notice, error));
  // The string still held the first notice, so the second call must clear it.
  EXPECT_EQ(notice, "");
  EXPECT_EQ(root_.Read("data/clientdb/CLIENT.MSG"), "edited");
}

TEST_F(PrepareHomeTest, InstallNeverOverwritesAndSeesAnyCase) {
  root_.Write("home/client.msg", "mine");
  // A home with only client.msg still counts as a first start, while control.fil, in small
  // letters, is enough below to end that state.
  EXPECT_TRUE(IsFirstStart(root_.Path("home")));
  std::string notice, error;
  ASSERT_TRUE(PrepareHome(root_.Path("home"), root_.Path("share"), notice, error)) << error;
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(root_.Read("home/client.msg"), "mine");
  // On a host that tells case apart, a copy in capitals would leave two files for one DOS name.
  EXPECT_FALSE(root_.Exists("home/CLIENT.MSG"));
  EXPECT_TRUE(root_.Exists("home/CLIENT.SCN"));

  root_.Write("other/control.fil", "x");
  EXPECT_FALSE(IsFirstStart(root_.Path("other")));
}

TEST_F(PrepareHomeTest, MissingInstallationIsAnError) {
  std::string notice, error;
  EXPECT_FALSE(PrepareHome(root_.Path("home"), root_.Path("nowhere"), notice, error));
  EXPECT_NE(error.find(root_.Path("nowhere")), std::string::npos) << error;
  // A regular file stands where a parent directory is needed, so the home cannot be created below
  // it.
  root_.Write("file", "x");
  EXPECT_FALSE(PrepareHome(root_.Path("file/home"), root_.Path("share"), notice, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace clientdb
