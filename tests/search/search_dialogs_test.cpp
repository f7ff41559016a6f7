// The search type dialog on its own, over search options defined in the
// test: the conditions it gives and its table limit.
#include "search/search_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "search_tables.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/message_file.h"

namespace clientdb {
namespace {

class SearchDialogsTest : public testing::Test {
 protected:
  SearchDialogsTest() {
    std::filesystem::copy_file(std::filesystem::path(CLIENTDB_SHARE_DIR) / "CLIENT.MSG",
                               std::filesystem::path(home_.path()) / "CLIENT.MSG");
    EXPECT_EQ(messages_.OpenMessageFile(dos_, "CLIENT"), 0);
  }

  // Runs the dialog with the scripted keys; false when the script ran out
  // in a key wait.
  bool Select(std::string_view script, int& result) {
    h_.Keys(script);
    try {
      result = SelectSearchConditions(context_, ScreenRange(4, 5), list_);
      return true;
    } catch (const EmergencyExit&) {
      return false;
    }
  }
  bool Shows(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (h_.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  HeadlessUi h_;
  TempDirectory home_;
  DriveMap drives_{home_.path(), HostSettings{}};
  Dos dos_{drives_, h_.clock};
  std::unique_ptr<SearchTables> t_ = std::make_unique<SearchTables>();
  std::vector<OptionEntry> directory_;
  FieldEditContext edit_{h_.ui, h_.keys, h_.colors, h_.clock.Now().year};
  DefaultsContext defaults_{edit_, dos_, h_.clock, t_->tables, directory_};
  OptionTable options_{kSearchOptionsCapacity};
  MessageFile messages_;
  SearchDialogContext context_{defaults_, options_, messages_, "C:.\\", nullptr};
  ConditionList list_;
};

TEST_F(SearchDialogsTest, TheSameLabelOnBothPagesIsOneGroupOfConditions) {
  t_->Define(4, 22, kAlphanumeric, 20);
  t_->Define(5, 3, kAlphanumeric, 20);
  t_->Define(4, 5, kNumeric, 3);
  options_.entries = {{4, 22, "City"}, {4, 5, "Age"}, {5, 3, "City"}, {6, 3, "City"}};
  int result = -2;
  // City and Age marked; a city, then an age range.
  ASSERT_TRUE(
      Select("{Space}{Down}{Space}{Enter}Boston{Enter}{Down}{Enter}30{Enter}40{Enter}", result));
  EXPECT_EQ(result, kConditionsGiven);
  EXPECT_EQ(list_.group_count, 2);
  const std::vector<Condition> expected = {{4, 22, 1, kConditionEqual, "Boston"},
                                           {5, 3, 1, kConditionEqual, "Boston"},
                                           {4, 5, 2, kConditionRange, RangeText("30", "40")}};
  EXPECT_EQ(list_.conditions, expected);
}

TEST_F(SearchDialogsTest, MoreConditionsThanASearchHoldsAreRefused) {
  // 63 entries of one label: with the key word 64 conditions, the most a
  // search holds; the file date would be the 65th.
  for (int screen = 4; screen <= 5; ++screen) {
    for (int field = 1; field <= (screen == 4 ? 32 : 31); ++field) {
      t_->Define(screen, field, kAlphanumeric, 10);
      options_.entries.push_back({screen, field, "Name"});
    }
  }
  int result = -2;
  // Menu: Name, the heading, File Key Word, File Date.
  const std::string name_and_word = "{Space}{Down}{Space}";
  const std::string all_three = name_and_word + "{Down}{Space}{Enter}";
  ASSERT_FALSE(Select(all_three, result));
  EXPECT_TRUE(Shows("The search types you marked need more than 64 conditions, more than one"));
  // After the box the menu again, with the marks: File Date unmarked, the
  // 64 conditions fit.
  ASSERT_TRUE(Select(all_three + "{Enter}{Space}{Enter}Doe{Enter}smith{Enter}", result));
  EXPECT_EQ(result, kConditionsGiven);
  EXPECT_EQ(list_.conditions.size(), 64u);
  EXPECT_EQ(list_.conditions.back(), (Condition{0, kKeyWordField, 2, kConditionKeyWord, "smith"}));
}

TEST_F(SearchDialogsTest, NoOptionOnTheAllowedScreensShowsNothing) {
  options_.entries = {{6, 3, "Insurance Company"}};
  int result = -2;
  ASSERT_TRUE(Select("", result));
  EXPECT_EQ(result, kNoSearchOption);
  EXPECT_EQ(h_.Row(2), "");
}

}  // namespace
}  // namespace clientdb
