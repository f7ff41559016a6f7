// The shipped master screen system, compiled from data/screens/CLIENT.txt and
// loaded the way the program loads it: the screens and fields that the record
// screen, the client store, the search, the sort and the dialer address by
// number, the one-screen layout's match with the two pages, the places of the
// fields on an 80 x 24 body, the field help and the option files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/text.h"
#include "drawn_field_check.h"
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

struct Place {
  int screen;
  int field;
};

// Screen 3 field k is stored at kOneScreenPlaces[k].
constexpr Place kOneScreenPlaces[] = {{0, 0},  {4, 1},  {4, 2},  {4, 3},  {4, 4},  {4, 5},  {4, 11},
                                      {4, 12}, {4, 13}, {4, 14}, {4, 15}, {4, 21}, {4, 22}, {4, 23},
                                      {4, 24}, {4, 25}, {4, 26}, {4, 27}, {4, 9},  {4, 10}, {4, 30},
                                      {4, 31}, {4, 32}, {4, 33}, {4, 34}, {4, 35}, {4, 36}, {4, 37},
                                      {4, 38}, {4, 39}, {4, 40}, {4, 41}, {5, 35}};

// What a field must be: its type and length, the options of a toggle field,
// the limits of a number field (always without decimals).
struct Expected {
  int screen;
  int field;
  int type;
  int length = 0;
  const char* options = "";
  double minimum = 0;
  double maximum = 0;
};

Expected Text(int screen, int field, int length) { return {screen, field, kAlphanumeric, length}; }
Expected Number(int screen, int field, int length, double minimum, double maximum) {
  return {screen, field, kNumeric, length, "", minimum, maximum};
}
Expected ZeroFilled(int screen, int field, int length, double maximum) {
  return {screen, field, kZeroFilledNumber, length, "", 0, maximum};
}
Expected Toggle(int screen, int field, const char* options) {
  return {screen, field, kToggle, 0, options};
}
Expected Date(int screen, int field) { return {screen, field, kDate}; }
// Every date of birth is a date or an age.
Expected Birth(int screen, int field) { return {screen, field, kDateOrAge}; }

void AddTelephone(std::vector<Expected>& table, int screen, int first) {
  table.push_back(ZeroFilled(screen, first, 3, 999));
  table.push_back(ZeroFilled(screen, first + 1, 3, 999));
  table.push_back(ZeroFilled(screen, first + 2, 4, 9999));
}

// Screens 1, 2, 4 and 5 field by field (screen 3 follows from its places).
std::vector<Expected> ExpectedFields() {
  std::vector<Expected> t;
  // MODEM SETTINGS, one line of MODEM.DAT per field.
  t.push_back(Toggle(1, 1, "COM1:,COM2:"));
  t.push_back(Toggle(1, 2, "300,1200,2400,9600"));
  for (int f = 3; f <= 8; ++f) t.push_back(Text(1, f, 40));
  t.push_back(Text(1, 9, 10));
  // AGENT: name, agency, street, city, state, ZIP, telephone, license.
  for (int f : {1, 2, 3}) t.push_back(Text(2, f, 30));
  t.push_back(Text(2, 4, 20));
  t.push_back(Text(2, 5, 2));
  t.push_back(Text(2, 6, 10));
  AddTelephone(t, 2, 7);
  t.push_back(Text(2, 10, 20));
  // Page 1: client (1-10) and spouse (11-20).
  for (int p : {0, 10}) {
    t.push_back(Text(4, p + 1, 30));
    t.push_back(Text(4, p + 2, 15));
    t.push_back(Toggle(4, p + 3, "Male,Female"));
    t.push_back(Birth(4, p + 4));
    t.push_back(Number(4, p + 5, 3, 0, 120));
    t.push_back(ZeroFilled(4, p + 6, 3, 999));
    t.push_back(ZeroFilled(4, p + 7, 2, 99));
    t.push_back(ZeroFilled(4, p + 8, 4, 9999));
    t.push_back(Text(4, p + 9, 20));
    t.push_back(Number(4, p + 10, 7, 0, 9999999));
  }
  t.push_back(Text(4, 21, 30));
  t.push_back(Text(4, 22, 20));
  t.push_back(Text(4, 23, 2));
  t.push_back(Text(4, 24, 10));
  AddTelephone(t, 4, 25);
  t.push_back(Toggle(4, 28, "Married,Single,Divorced,Widowed"));
  t.push_back(Toggle(4, 29, "Home,Office"));
  for (int f : {30, 36}) {  // follow-ups: the day of week holds "Wednesday"
    t.push_back(Date(4, f));
    t.push_back(Number(4, f + 1, 2, 1, 12));
    t.push_back(ZeroFilled(4, f + 2, 2, 59));
    t.push_back(Toggle(4, f + 3, "AM,PM"));
    t.push_back(Text(4, f + 4, 9));
    t.push_back(Text(4, f + 5, 30));
  }
  // Page 2: office, four further persons, other information, agent.
  t.push_back(Text(5, 1, 30));
  t.push_back(Text(5, 2, 30));
  t.push_back(Text(5, 3, 20));
  t.push_back(Text(5, 4, 2));
  t.push_back(Text(5, 5, 10));
  AddTelephone(t, 5, 6);
  t.push_back(Text(5, 9, 5));
  t.push_back(Text(5, 10, 20));
  for (int k = 1; k <= 4; ++k) {
    t.push_back(Text(5, 4 * k + 7, 30));
    t.push_back(Birth(5, 4 * k + 8));
    t.push_back(Number(5, 4 * k + 9, 3, 0, 120));
    t.push_back(Text(5, 4 * k + 10, 15));
  }
  t.push_back(Text(5, 27, 30));
  t.push_back(Date(5, 28));
  t.push_back(Toggle(5, 29, "No,Yes"));
  t.push_back(Text(5, 30, 40));
  t.push_back(Text(5, 31, 14));
  t.push_back(Number(5, 32, 9, 0, 999999999));
  t.push_back(Text(5, 33, 20));
  t.push_back(Toggle(5, 34, "Referral,Mailing,Seminar,Walk-in,Other"));
  t.push_back(Text(5, 35, 30));
  return t;
}

// An entry of an option file.
struct Option {
  int screen;
  int field;
  std::string label;
};
using Options = std::vector<Option>;

// The entries of a compiled option file: scrambled records, the count in
// record 1, then screen byte, field byte and the label up to a NUL.
Options ReadOptions(const TempDirectory& dir, const std::string& name, size_t record_bytes) {
  std::string bytes = dir.Read(name);
  Scramble(bytes);
  Options options;
  if (bytes.size() < record_bytes) return options;
  const int count = static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8;
  for (int i = 1; i <= count && (i + 1) * record_bytes <= bytes.size(); ++i) {
    const std::string record = bytes.substr(i * record_bytes, record_bytes);
    options.push_back({static_cast<uint8_t>(record[0]), static_cast<uint8_t>(record[1]),
                       record.substr(2, record.find('\0', 2) - 2)});
  }
  return options;
}

std::string LabelOf(const Options& options, int screen, int field) {
  for (const Option& e : options) {
    if (e.screen == screen && e.field == field) return e.label;
  }
  return "";
}

class ShippedClientScreensTest : public testing::Test {
 protected:
  ShippedClientScreensTest() : drives_(dir_.path(), HostSettings{}), dos_(drives_, h_.clock) {}

  void SetUp() override {
    const std::filesystem::path source =
        std::filesystem::path(CLIENTDB_SOURCE_DIR) / "data/screens/CLIENT.txt";
    std::string error;
    ASSERT_TRUE(CompileScreenSystem(source, dir_.path(), error)) << error;
    ASSERT_EQ(LoadScreenSystem(dos_, h_.sb, kLoadFresh, "CLIENT", tables_, true, &help_, &error),
              kLoadOk)
        << error;
    search_ = ReadOptions(dir_, "CLIENT.SRC", 32);
    defaults_ = ReadOptions(dir_, "CLIENT.DFT", 14);
    sort_ = ReadOptions(dir_, "CLIENT.SRT", 32);
  }

  FieldDef Def(int screen, int field) const { return tables_.Def(screen, field); }
  int Fields(int screen) const { return tables_.screen_table[screen].field_count; }
  int InputWidth(int screen, int field) const {
    int input = 0;
    int display = 0;
    FieldWidths(screen, field, tables_, input, display);
    return input;
  }

  // The screen's template row (80 bytes; blank past its last line).
  std::string TemplateRow(int screen, int row) const {
    std::string line(80, ' ');
    const ScreenEntry& entry = tables_.screen_table[screen];
    if (row <= entry.line_count) h_.sb.SbFetchLine(entry.first_line + row - 1, line);
    return line;
  }

  // The longest value the field can show.
  std::string WidestValue(const FieldDef& def) const {
    switch (def.type()) {
      case kNumeric:
      case kZeroFilledNumber:
        return std::string(static_cast<size_t>(def.length), '9');
      case kToggle: {
        std::string longest;
        std::string option;
        for (char c : tables_.toggle_lists[def.length] + ",") {
          if (c != ',') {
            option += c;
            continue;
          }
          if (option.size() > longest.size()) longest = option;
          option.clear();
        }
        return longest;
      }
      case kDate:
      case kDateOrAge:
        return "093099";  // September 30, 1999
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
  Options search_;
  Options defaults_;
  Options sort_;
};

TEST_F(ShippedClientScreensTest, FiveScreensWithTheirFieldCounts) {
  ASSERT_EQ(tables_.screen_count, 5);
  const int counts[] = {9, 10, 32, 41, 35};
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(Fields(s), counts[s - 1]) << "screen " << s;
}

TEST_F(ShippedClientScreensTest, FieldsHaveTheTypesAndLengthsTheProgramReliesOn) {
  for (const Expected& e : ExpectedFields()) {
    SCOPED_TRACE("field " + std::to_string(e.screen) + "." + std::to_string(e.field));
    const FieldDef def = Def(e.screen, e.field);
    ASSERT_EQ(def.type(), e.type);
    if (e.type == kToggle) {
      EXPECT_EQ(tables_.toggle_lists[def.length], e.options);
      continue;
    }
    if (e.length != 0) {
      EXPECT_EQ(def.length, e.length);
    }
    if (e.type == kNumeric || e.type == kZeroFilledNumber) {
      EXPECT_EQ(def.decimals, 0);
      EXPECT_EQ(static_cast<float>(def.minimum), static_cast<float>(e.minimum));
      EXPECT_EQ(static_cast<float>(def.maximum), static_cast<float>(e.maximum));
    }
  }
}

TEST_F(ShippedClientScreensTest, OneScreenFieldsMatchTheirPlacesOnTheTwoPages) {
  ASSERT_EQ(std::size(kOneScreenPlaces), 33u);
  for (int k = 1; k <= 32; ++k) {
    const Place p = kOneScreenPlaces[k];
    SCOPED_TRACE("field 3." + std::to_string(k) + " stored at " + std::to_string(p.screen) + "." +
                 std::to_string(p.field));
    const FieldDef one = Def(3, k);
    const FieldDef two = Def(p.screen, p.field);
    EXPECT_EQ(one.type(), two.type());
    EXPECT_EQ(one.decimals, two.decimals);
    EXPECT_EQ(one.minimum, two.minimum);
    EXPECT_EQ(one.maximum, two.maximum);
    if (one.type() == kToggle) {
      EXPECT_EQ(tables_.toggle_lists[one.length], tables_.toggle_lists[two.length]);
    } else {
      EXPECT_EQ(one.length, two.length);
    }
    EXPECT_EQ(one.help_first, two.help_first);  // the same help text
  }
}

// Every field drawn with its widest value stays inside the body, covers no
// template text and keeps a blank cell on both sides (the editor clears one
// cell beyond a value while it is edited).
TEST_F(ShippedClientScreensTest, WidestValuesFitBesideTheirLabels) {
  for (int s = 1; s <= tables_.screen_count; ++s) {
    SCOPED_TRACE("screen " + std::to_string(s));
    for (int f = 1; f <= Fields(s); ++f) {
      tables_.field_values[s][f] = WidestValue(Def(s, f));
    }
    DrawScreen(h_.ui, s, s, kDrawBlank, tables_, h_.colors, kYear);

    // Cells 1-80 of rows 1-24, with a blank cell 0 and 81 beyond the edges.
    std::vector<std::string> page(25, std::string(82, ' '));
    for (int r = 1; r <= 24; ++r) {
      for (int c = 1; c <= 80; ++c) page[r][c] = static_cast<char>(h_.Char(r, c));
    }
    for (int r = 1; r <= 24; ++r) {
      const std::string line = TemplateRow(s, r);
      for (int c = 1; c <= 80; ++c) {
        if (line[c - 1] != ' ') {
          EXPECT_EQ(page[r][c], line[c - 1])
              << "template text covered at row " << r << ", column " << c;
        }
      }
    }
    for (int f = 1; f <= Fields(s); ++f) ExpectFieldDrawnOnItsRow(tables_, page, s, f, kYear);
  }
}

TEST_F(ShippedClientScreensTest, EveryFieldHasHelpThatFitsItsWindow) {
  for (int s = 1; s <= tables_.screen_count; ++s) {
    for (int f = 1; f <= Fields(s); ++f) {
      SCOPED_TRACE("field " + std::to_string(s) + "." + std::to_string(f));
      const FieldDef def = Def(s, f);
      ASSERT_GT(def.help_first, 0);
      ASSERT_GE(def.help_last, def.help_first);
      const std::vector<std::string> lines = help_.ReadLines(def.help_first, def.help_last);
      ASSERT_EQ(static_cast<int>(lines.size()), def.help_last - def.help_first + 1);
      EXPECT_NE(lines.front(), "");
      const int count = static_cast<int>(lines.size());
      EXPECT_LE(count, PlaceFieldHelp(def.row, count).max_lines) << "the help would scroll";
    }
  }
}

// What the search offers on the two pages; screen 3 offers the same labels
// on the fields stored at these places.
TEST_F(ShippedClientScreensTest, SearchOffersTheClientFields) {
  const std::map<std::pair<int, int>, std::string> expected = {{{4, 1}, "Client Name"},
                                                               {{4, 22}, "City"},
                                                               {{4, 23}, "State"},
                                                               {{4, 24}, "ZIP Code"},
                                                               {{4, 3}, "Sex"},
                                                               {{4, 5}, "Age"},
                                                               {{4, 4}, "Date of Birth"},
                                                               {{4, 9}, "Occupation"},
                                                               {{4, 28}, "Marital Status"},
                                                               {{4, 30}, "Follow-Up Date"},
                                                               {{4, 36}, "Follow-Up Date"},
                                                               {{5, 1}, "Company"},
                                                               {{5, 29}, "Smoker"},
                                                               {{5, 34}, "Source of Client"},
                                                               {{5, 35}, "Agent[AGENT]"}};
  std::map<std::pair<int, int>, std::string> pages;
  for (const Option& e : search_) {
    if (e.screen != 3) pages[{e.screen, e.field}] = e.label;
  }
  EXPECT_EQ(pages, expected);
}

// Each screen 3 entry has a twin with the same label at the field's place on
// the two pages, and each two-page entry whose field is on screen 3 has one
// there, so a search, a sort or a defaults list works alike in both layouts.
TEST_F(ShippedClientScreensTest, OneScreenOptionsMirrorTheTwoPages) {
  std::map<std::pair<int, int>, int> one_screen_field;
  for (int k = 1; k <= 32; ++k) {
    one_screen_field[{kOneScreenPlaces[k].screen, kOneScreenPlaces[k].field}] = k;
  }
  for (const Options* table : {&search_, &defaults_, &sort_}) {
    for (const Option& e : *table) {
      SCOPED_TRACE(e.label + " on " + std::to_string(e.screen) + "." + std::to_string(e.field));
      if (e.screen == 3) {
        const Place p = kOneScreenPlaces[e.field];
        EXPECT_EQ(LabelOf(*table, p.screen, p.field), e.label);
      } else {
        ASSERT_TRUE(e.screen == 4 || e.screen == 5);
        const auto it = one_screen_field.find({e.screen, e.field});
        if (it != one_screen_field.end()) {
          EXPECT_EQ(LabelOf(*table, 3, it->second), e.label);
        }
      }
    }
  }
}

// A defaults file holds records as wide as its field's input: fields that
// share a file must take the same width. The agent is picked from the agent
// file, which a defaults list would take precedence over.
TEST_F(ShippedClientScreensTest, DefaultsFilesAreSharedByFieldsOfOneWidth) {
  std::map<std::string, int> width_of_file;
  std::set<std::string> files;
  for (const Option& e : defaults_) {
    SCOPED_TRACE(e.label + " on " + std::to_string(e.screen) + "." + std::to_string(e.field));
    ASSERT_LE(e.field, Fields(e.screen));
    const int width = InputWidth(e.screen, e.field);
    const auto [it, added] = width_of_file.emplace(e.label, width);
    EXPECT_EQ(it->second, width);
    files.insert(e.label);
  }
  EXPECT_EQ(files, (std::set<std::string>{"CITY", "OCCUPATN", "REASON", "RELATION", "REFERRED"}));
  EXPECT_EQ(LabelOf(defaults_, 5, 35), "");
  EXPECT_EQ(LabelOf(defaults_, 3, 32), "");
  EXPECT_EQ(LabelOf(search_, 3, 32), "Agent[AGENT]");
}

// The sort menu marks a chosen option from its 30th character on.
TEST_F(ShippedClientScreensTest, SortOffersTheClientFieldsWithRoomForTheMark) {
  std::vector<std::string> pages;
  for (const Option& e : sort_) {
    EXPECT_LE(e.label.size(), 29u) << e.label;
    if (e.screen != 3) pages.push_back(e.label);
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"Client Name", "ZIP Code", "City", "State", "Age",
                                             "Date of Birth", "First Follow-Up Date", "Agent",
                                             "Company"}));
  EXPECT_EQ(LabelOf(sort_, 4, 30), "First Follow-Up Date");
  EXPECT_EQ(LabelOf(sort_, 5, 35), "Agent");
}

}  // namespace
}  // namespace clientdb
