#include "printing/sort_priorities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/field_def.h"
#include "support/headless_ui.h"
#include "ui/keyboard.h"

namespace clientdb {
namespace {

class SortPrioritiesTest : public ::testing::Test {
 protected:
  SortPrioritiesTest() {
    // Nine options on screens 4 and 5, one on screen 6 (a screen system).
    for (int f = 1; f <= 9; ++f) Option(f <= 5 ? 4 : 5, f, "Option " + std::to_string(f));
    Option(6, 1, "Policy Number");
    for (int f = 1; f <= 9; ++f) Field(f <= 5 ? 4 : 5, f, kAlphanumeric, f * 2);
    Field(6, 1, kAlphanumeric, 24);
  }
  void Option(int screen, int field, const std::string& label) {
    options_.entries.push_back(OptionEntry{screen, field, label});
  }
  void Field(int screen, int field, int type, int length) {
    FieldDef def;
    def.type_code = type;
    def.length = length;
    tables_.field_defs[screen][field] = EncodeFieldDef(def);
  }

  // Runs the dialog over the screens with the keys; the result, or 99 when
  // the script ran out in a key wait.
  int Run(const std::string& script, std::vector<int> screens = {4, 5}) {
    h_.Keys(script);
    SortPriorityDialog dialog{h_.ui,   h_.colors, h_.keys,
                              tables_, options_,  [this] { ++maps_shown_; }};
    try {
      return SelectSortPriorities(dialog, screens, keys_);
    } catch (const EmergencyExit&) {
      return 99;
    }
  }
  std::vector<std::pair<int, int>> Fields() const {
    std::vector<std::pair<int, int>> fields;
    for (const SortKey& key : keys_.keys) fields.emplace_back(key.screen, key.field);
    return fields;
  }
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (h_.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The text of item n of the menu (36 characters from column 23).
  std::string Item(int n) const {
    for (int row = 1; row <= 25; ++row) {
      if (h_.RowBytes(row).substr(22, 6) == "Option" || h_.RowBytes(row)[22] == 'L') {
        return h_.RowBytes(row + n - 1).substr(22, 36);
      }
    }
    return {};
  }

  HeadlessUi h_;
  ScreenTables tables_;
  OptionTable options_{kSortOptionsCapacity};
  SortKeys keys_;
  int maps_shown_ = 0;
};

TEST_F(SortPrioritiesTest, ScreenTitlesFooterAndItems) {
  EXPECT_EQ(Run(""), 99);
  EXPECT_EQ(h_.Row(1), std::string(33, ' ') + "Data Printing");
  EXPECT_EQ(h_.Row(2), std::string(28, ' ') + "SORT PRIORITY SELECTION");
  EXPECT_EQ(
      h_.RowBytes(25),
      "[F1]Help [F2]Clear                [F9]Map  [\x18\x19]Select  [Space]Mark  [PgUp]Cancel");
  EXPECT_TRUE(Shows("Option 9"));
  EXPECT_FALSE(Shows("Policy Number"));  // screen 6 is not allowed
}

TEST_F(SortPrioritiesTest, PrioritiesFollowTheOrderOfMarking) {
  struct Case {
    const char* script;
    int result;
    std::vector<std::pair<int, int>> fields;
  };
  const std::vector<Case> cases = {
      // The fourth item first, then the first: the fourth has priority 1.
      {"{Down}{Down}{Down}{Space}{Home}{Space}{Enter}", kSortChosen, {{4, 4}, {4, 1}}},
      // [F2] clears; the next mark gets priority 1 again.
      {"{Space}{Down}{Space}{F2}{Enter}{Down}{Down}{Space}{PgDn}", kSortChosen, {{4, 3}}},
      // [F2] answered with [Esc] keeps the marks.
      {"{Space}{F2}{Esc}{Down}{Space}{Enter}", kSortChosen, {{4, 1}, {4, 2}}},
      // A second [Space] on a marked item is refused; the priorities stay.
      {"{Space}{Space}{Enter}{Down}{Space}{Enter}", kSortChosen, {{4, 1}, {4, 2}}},
      // [Enter] without a priority is refused.
      {"{Enter}{Enter}{Space}{Enter}", kSortChosen, {{4, 1}}},
      {"{Space}{PgUp}", kSortCancelled, {}},
  };
  for (const Case& c : cases) {
    keys_.Clear();
    EXPECT_EQ(Run(c.script), c.result) << c.script;
    EXPECT_EQ(Fields(), c.fields) << c.script;
  }
}

TEST_F(SortPrioritiesTest, NinthPriorityIsRefused) {
  std::string script;
  for (int i = 0; i < 9; ++i) script += "{Space}{Down}";
  EXPECT_EQ(Run(script), 99);
  EXPECT_TRUE(Shows("The maximum number of sorting"));
}

TEST_F(SortPrioritiesTest, EightPrioritiesThenTheNinthKeepsThem) {
  std::string script;
  for (int i = 0; i < 9; ++i) script += "{Space}{Down}";
  script += "{Enter}{Enter}";  // the box, then the list
  EXPECT_EQ(Run(script), kSortChosen);
  ASSERT_EQ(keys_.count(), 8);
  EXPECT_EQ(keys_.keys[7], (SortKey{5, 8, 16, 2 + 4 + 6 + 8 + 10 + 12 + 14 + 1}));
  EXPECT_EQ(keys_.key_length, 2 + 4 + 6 + 8 + 10 + 12 + 14 + 16);
}

TEST_F(SortPrioritiesTest, MarkIsWrittenOverCharacters30To35) {
  options_.entries[0].label = std::string(30, 'L');
  EXPECT_EQ(Run("{Space}{Down}{Space}"), 99);
  EXPECT_EQ(Item(1), std::string(29, 'L') + "\x11  [1] ");
  EXPECT_EQ(Item(2), std::string("Option 2") + std::string(21, ' ') + "\x11  [2] ");
  EXPECT_EQ(SortItemText(std::string(40, 'x')).size(), 36u);
}

TEST_F(SortPrioritiesTest, HelpAndMapComeBackToTheMenu) {
  EXPECT_EQ(Run("{F1}"), 99);
  EXPECT_TRUE(Shows("Select at least one option to be used for sorting the output"));
  EXPECT_EQ(Run("{F1}{F1}{F9}{Space}{Enter}"), kSortChosen);
  EXPECT_EQ(maps_shown_, 1);
}

TEST_F(SortPrioritiesTest, NoOptionOfTheAllowedScreensShowsNothing) {
  const std::string before = h_.Row(2);
  EXPECT_EQ(Run("", {7}), kSortNoOption);
  EXPECT_EQ(h_.Row(2), before);
  EXPECT_EQ(Run("{Space}{Enter}", {6}), kSortChosen);
  EXPECT_EQ(Fields(), (std::vector<std::pair<int, int>>{{6, 1}}));
}

}  // namespace
}  // namespace clientdb
