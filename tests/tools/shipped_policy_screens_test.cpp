// The shipped POLICY and AUTO screen systems, compiled from data/screens/ and
// loaded the way the program loads the systems of CLIENT.SUB: the fields the
// record screen and the proposals address by number, the places of the
// widest values beside their labels, the help windows, and the small files
// the installation ships beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "drawn_field_check.h"
#include "installation.h"
#include "platform/drives.h"
#include "screen_compiler.h"
#include "screens/display_text.h"
#include "screens/field_help.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "screens/screen_painter.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

constexpr int kYear = 2026;
const std::filesystem::path kSources = std::filesystem::path(CLIENTDB_SOURCE_DIR) / "data";

struct Expected {
  int field;
  int type;
  int length = 0;  // integer digits or characters; 0 = not checked
  int decimals = 0;
  const char* options = "";
};

Expected Text(int field, int length) { return {field, kAlphanumeric, length}; }
Expected Number(int field, int length, int decimals = 0) {
  return {field, kNumeric, length, decimals};
}
Expected Toggle(int field, const char* options) { return {field, kToggle, 0, 0, options}; }
Expected Date(int field) { return {field, kDate}; }
Expected Birth(int field) { return {field, kDateOrAge}; }

constexpr const char* kModes = "Annual,Semi-Annual,Quarterly,Monthly,Monthly C-O-M";

// Record names (field 1) are at most 24 characters: the width of their key.
const std::vector<Expected> kPolicy = {
    Text(1, 24),
    Number(2, 9),
    Text(3, 30),
    Text(4, 30),
    Date(5),
    Toggle(6, "Pending,In Force,Lapsed,Surrendered,Claim"),
    Toggle(7, "Life,Health,Disability,Annuity,Long-Term Care,Other"),
    Date(8),
    Toggle(9, kModes),
    Number(10, 7, 2),
    Toggle(11, "Direct Bill,Bank Draft,Payroll"),
    {12, kPercent, 3, 2},
    Number(13, 8, 2),
    Number(14, 9, 2),
    Number(15, 9, 2),
    Text(16, 30),
    Text(17, 30),
    Text(18, 15),  // the insured's salutation
    Birth(19),
    Toggle(20, "Standard,Preferred,Substandard"),
    Text(21, 30),
    Text(22, 15),  // the beneficiary's salutation
    Birth(23),
    Toggle(24, "Male,Female"),
    Text(25, 15),
};

// The record name is the vehicle; the policy number is field 6.
const std::vector<Expected> kAuto = {
    Text(1, 24),      {2, kZeroFilledNumber, 4},
    Text(3, 15),      Text(4, 15),
    Text(5, 17),      Text(6, 30),
    Text(7, 30),      Date(8),
    Date(9),          Toggle(10, kModes),
    Number(11, 7, 2), Text(12, 15),
    Number(13, 5),    Text(14, 30),
    Text(15, 10),
};

class ShippedPolicyScreensTest : public testing::Test {
 protected:
  ShippedPolicyScreensTest() : drives_(dir_.path(), HostSettings{}), dos_(drives_, h_.clock) {}

  void SetUp() override {
    std::string error;
    for (const char* name : {"POLICY.txt", "AUTO.txt"}) {
      ASSERT_TRUE(CompileScreenSystem(kSources / "screens" / name, dir_.path(), error)) << error;
    }
    // As the program loads the systems of CLIENT.SUB: appended, in order.
    ASSERT_EQ(LoadScreenSystem(dos_, h_.sb, kLoadFresh, "POLICY", tables_, true, &help_, &error),
              kLoadOk)
        << error;
    ASSERT_EQ(LoadScreenSystem(dos_, h_.sb, kLoadAppend, "AUTO", tables_, false, nullptr, &error),
              kLoadOk)
        << error;
  }

  int Fields(int screen) const { return tables_.screen_table[screen].field_count; }

  std::string TemplateRow(int screen, int row) const {
    std::string line(80, ' ');
    const ScreenEntry& entry = tables_.screen_table[screen];
    if (row <= entry.line_count) h_.sb.SbFetchLine(entry.first_line + row - 1, line);
    return line;
  }

  std::string WidestValue(const FieldDef& def) const {
    switch (def.type()) {
      case kNumeric:
      case kPercent:
      case kZeroFilledNumber: {
        std::string value(static_cast<size_t>(def.length), '9');
        if (def.decimals > 0) value += "." + std::string(static_cast<size_t>(def.decimals), '9');
        return value;
      }
      case kToggle: {
        std::string longest;
        for (const std::string& option : ToggleOptions(tables_.toggle_lists, def.length)) {
          if (option.size() > longest.size()) longest = option;
        }
        return longest;
      }
      case kDate:
      case kDateOrAge:
        return "093099";
      default:
        return std::string(static_cast<size_t>(def.length), 'W');
    }
  }

  HeadlessUi h_;
  TempDirectory dir_;
  DriveMap drives_;
  Dos dos_;
  ScreenTables tables_;
  HelpFile help_;
};

TEST_F(ShippedPolicyScreensTest, FieldsHaveTheTypesTheRecordScreenReliesOn) {
  ASSERT_EQ(tables_.screen_count, 2);
  const std::vector<Expected>* systems[] = {&kPolicy, &kAuto};
  for (int s = 1; s <= 2; ++s) {
    const std::vector<Expected>& expected = *systems[s - 1];
    ASSERT_EQ(Fields(s), static_cast<int>(expected.size()));
    for (const Expected& e : expected) {
      SCOPED_TRACE("screen " + std::to_string(s) + " field " + std::to_string(e.field));
      const FieldDef def = tables_.Def(s, e.field);
      ASSERT_EQ(def.type(), e.type);
      if (e.type == kToggle) {
        EXPECT_EQ(tables_.toggle_lists[def.length], e.options);
        continue;
      }
      if (e.length != 0) {
        EXPECT_EQ(def.length, e.length);
      }
      EXPECT_EQ(def.decimals, e.decimals);
      if (e.type != kAlphanumeric && e.type != kDate && e.type != kDateOrAge) {
        EXPECT_GE(def.minimum, 0);
        EXPECT_GT(def.maximum, def.minimum);
      }
    }
  }
  // AUTO's premium mode list follows POLICY's six lists in the shared table.
  EXPECT_EQ(tables_.Def(2, 10).length, 7);
  EXPECT_EQ(tables_.toggle_count, 7);
}

// Every field drawn with its widest value stays inside the body, covers no
// template text and keeps a blank cell on both sides.
TEST_F(ShippedPolicyScreensTest, WidestValuesFitBesideTheirLabels) {
  for (int s = 1; s <= tables_.screen_count; ++s) {
    SCOPED_TRACE("screen " + std::to_string(s));
    for (int f = 1; f <= Fields(s); ++f)
      tables_.field_values[s][f] = WidestValue(tables_.Def(s, f));
    DrawScreen(h_.ui, s, s, kDrawBlank, tables_, h_.colors, kYear);
    std::vector<std::string> page(25, std::string(82, ' '));
    for (int r = 1; r <= 24; ++r) {
      for (int c = 1; c <= 80; ++c) page[r][c] = static_cast<char>(h_.Char(r, c));
    }
    for (int r = 1; r <= 24; ++r) {
      const std::string line = TemplateRow(s, r);
      for (int c = 1; c <= 80; ++c) {
        if (line[c - 1] != ' ') {
          EXPECT_EQ(page[r][c], line[c - 1]) << "row " << r << ", col " << c;
        }
      }
    }
    for (int f = 1; f <= Fields(s); ++f) ExpectFieldDrawnOnItsRow(tables_, page, s, f, kYear);
  }
  EXPECT_EQ(h_.Row(2), std::string(38, ' ') + "AUTO");
}

TEST_F(ShippedPolicyScreensTest, EveryFieldHasHelpThatFitsItsWindow) {
  // The help file open is POLICY's; AUTO's is opened when AUTO is chosen.
  for (int s = 1; s <= 2; ++s) {
    if (s == 2) {
      ASSERT_EQ(OpenHelpFile(dos_, "AUTO", help_), 0);
    }
    for (int f = 1; f <= Fields(s); ++f) {
      SCOPED_TRACE("field " + std::to_string(s) + "." + std::to_string(f));
      const FieldDef def = tables_.Def(s, f);
      ASSERT_GT(def.help_first, 0);
      const std::vector<std::string> lines = help_.ReadLines(def.help_first, def.help_last);
      const int count = def.help_last - def.help_first + 1;
      ASSERT_EQ(static_cast<int>(lines.size()), count);
      EXPECT_GE(count, 2);
      EXPECT_LE(count, 6);
      EXPECT_NE(lines.front(), "");
      EXPECT_LE(count, PlaceFieldHelp(def.row, count).max_lines) << "the help would scroll";
    }
  }
}

TEST(ShippedInstallationTest, ListsTheScreenSystemsAndShipsModemSettings) {
  TempDirectory dir;
  std::string error;
  ASSERT_EQ(BuildInstallation(kSources, dir.Path("out"), &error), 0) << error;
  EXPECT_EQ(dir.Read("out/CLIENT.SUB"), "POLICY,POLICY\r\nAUTO,AUTO\r\n");
  // Port, speed, six initialisation commands (ATZ and five empty), dial command.
  EXPECT_EQ(dir.Read("out/MODEM.DAT"), "COM1:\r\n2400\r\nATZ\r\n\r\n\r\n\r\n\r\n\r\nATDT\r\n");
  for (const char* name : {"POLICY", "AUTO"}) {
    for (const char* extension : {".SCN", ".FLD", ".TOG", ".HLP", ".SRC", ".DFT", ".SRT"}) {
      EXPECT_TRUE(dir.Exists(std::string("out/") + name + extension)) << name << extension;
    }
  }
}

}  // namespace
}  // namespace clientdb
