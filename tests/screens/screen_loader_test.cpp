/*
 * Writes small screen definitions to a temporary directory, loads them with LoadScreenSystem and
 * compares the resulting tables, template lines and help text with what was written. The helpers
 * turn a System value into the bytes of its .SCN, .FLD, .TOG and .HLP files, so a test can bend
 * one detail and leave the rest valid. Within a test the loads share one set of tables, one line
 * store and one help file. That is what lets an append be checked against the load before it:
 * files are written first, then loaded fresh, then appended to.
 */
#include "screens/screen_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "screens/field_def.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

// --- definition files written byte by byte

std::string Le(int value) {
  // Two bytes, low byte first. The masks also handle negative numbers: -4 becomes FC FF, which the
  // case with a negative type code relies on. The braces make a string of exactly two characters,
  // so zero bytes are kept.
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// One field definition as the tests describe it. The defaults make a field the loader accepts, so
// a test names only the members it cares about.
struct Field {
  int row = 3;
  int column = 10;
  int type_code = kAlphanumeric;
  // In a toggle field this number is not a width but the number of its toggle list, and appending
  // a system shifts it.
  int length = 5;
  int decimals = 0;
  int help_first = 0;
  int help_last = 0;
};

// Makes a 30-byte record: eleven two-byte words, then two four-byte numbers. The length word
// follows nine others and so starts at offset 18, which a later test uses to patch it. The words 1
// to 4 are fixed values that come back only in byte comparisons.
std::string FieldRecord(const Field& f) {
  std::string record = Le(f.row) + Le(f.column) + Le(1) + Le(2) + Le(3) + Le(4) + Le(f.help_first) +
                       Le(f.help_last) + Le(f.type_code) + Le(f.length) + Le(f.decimals);
  // The length is given because the literal contains zero bytes; without it the string would end
  // at the first one.
  record += std::string("\x00\x00\x00\x81", 4);  // minimum 1 as an MBF single
  record += std::string("\x00\x00\x20\x84", 4);  // maximum 10
  return record;
}

// Screens and fields are separate lists, so a test can make their screen counts disagree. The rest
// of the structure maps to the optional files.
struct System {
  std::vector<std::vector<std::string>> lines;  // template lines per screen
  std::vector<std::vector<Field>> fields;       // fields per screen
  // Without a value no .TOG file is written, which differs from an empty string, where an empty
  // file is.
  std::optional<std::string> tog;               // .TOG text when there is one
  std::vector<std::string> help;                // .HLP lines
};

// Also cuts text that is longer than size, so a record keeps its fixed length whatever the test
// puts in.
std::string Padded(std::string text, size_t size, char pad) {
  text.resize(size, pad);
  return text;
}

// The file starts with an 80-byte record holding the screen count and each screen's line count.
// The template lines of all screens follow, 80 bytes each. CLIENT with 4 and 2 lines gives 80 + 6
// * 80 = 560 bytes.
std::string ScnBytes(const System& system) {
  std::string header = Le(static_cast<int>(system.lines.size()));
  for (const auto& screen : system.lines) header += Le(static_cast<int>(screen.size()));
  std::string bytes = Padded(header, 80, '\0');
  for (const auto& screen : system.lines) {
    for (const std::string& line : screen) {
      std::string record = Padded(line, 80, ' ');
      // Scrambling comes after padding, so the blanks at the end of a line are scrambled as well.
      // The header record stays plain.
      Scramble(record);
      bytes += record;
    }
  }
  return bytes;
}

// A 30-byte record with the screen count comes first, then for each screen a 30-byte record with
// its field count and the field records. A screen without fields still has its count record, so
// CLIENT takes 30 + 30 + 3 * 30 + 30 = 180 bytes.
std::string FldBytes(const System& system) {
  std::string bytes = Padded(Le(static_cast<int>(system.fields.size())), 30, '\0');
  for (const auto& screen : system.fields) {
    bytes += Padded(Le(static_cast<int>(screen.size())), 30, '\0');
    for (const Field& field : screen) bytes += FieldRecord(field);
  }
  return bytes;
}

// Help lines are 74 bytes each with no header before them, so line n starts at byte (n - 1) * 74.
std::string HlpBytes(const System& system) {
  std::string bytes;
  for (const std::string& line : system.help) bytes += Padded(line, 74, ' ');
  Scramble(bytes);
  return bytes;
}

// 24 fields in rows 3..26 would break the row limit; these stay inside it.
std::vector<Field> ManyFields(int count) {
  std::vector<Field> fields;
  // Rows run from 3 to 22 and then start over: field 21, with i = 20, is back in row 3. The
  // columns keep growing, so no two fields share a place.
  for (int i = 0; i < count; ++i) fields.push_back(Field{.row = 3 + i % 20, .column = 1 + i});
  return fields;
}

// Two systems: CLIENT (two screens, two toggle lists, help lines) and POLICY
// (one screen whose toggle fields name its lists 2 and 1).
System Client() {
  System s;
  // Four and two lines take up slots 0 to 3 and 4 to 5 of the line store, so a system appended to
  // this one starts at slot 6.
  s.lines = {{"  Client Database", "  CLIENT SCREEN", "Name:", "Sex:"}, {"Second", "Page"}};
  s.fields = {{Field{.row = 1, .column = 70, .type_code = 100 + kAlphanumeric, .length = 8},
               Field{.row = 3,
                     .column = 7,
                     .type_code = 100 + kAlphanumeric,
                     .length = 20,
                     .help_first = 1,
                     .help_last = 2},
               Field{.row = 4, .column = 7, .type_code = 100 + kToggle, .length = 1}},
              {}};
  // Each quoted line is one list, which makes two.
  s.tog = "\"Male,Female\"\r\n\"Single,Married\"\r\n";
  // The blanks around the second line test trimming: those at its end go, those at its start stay.
  s.help = {"Type the client's name.", "  Last name first.  "};
  return s;
}

System Policy() {
  System s;
  s.lines = {{"  Policies", "", "Carrier:", "Kind:", "Paid:"}};
  s.fields = {{Field{.row = 3, .column = 10, .type_code = 100 + kToggle, .length = 2},
               Field{.row = 4, .column = 10, .type_code = 100 + kToggle, .length = 1},
               Field{.row = 5, .column = 20, .type_code = kNumeric, .length = 6, .decimals = 2}}};
  // The quoted line is one list, but the unquoted one splits at its comma. That makes three lists:
  // "Life,Auto,Home", "Term" and "Whole".
  s.tog = "\"Life,Auto,Home\"\r\nTerm,Whole\r\n";
  return s;
}

// Tells whether a refused load left the tables alone. The whole screen table is compared, not just
// the loaded part. The template lines live in the screen buffer and have to be compared
// separately.
bool SameTables(const ScreenTables& a, const ScreenTables& b) {
  for (int s = 0; s <= kMaxScreens; ++s) {
    const ScreenEntry& x = a.screen_table[s];
    const ScreenEntry& y = b.screen_table[s];
    if (x.first_line != y.first_line || x.line_count != y.line_count ||
        x.field_count != y.field_count) {
      return false;
    }
  }
  return a.screen_count == b.screen_count && a.row_class == b.row_class &&
         a.field_defs == b.field_defs && a.field_values == b.field_values &&
         a.toggle_lists == b.toggle_lists && a.toggle_count == b.toggle_count &&
         a.lines_bytes_used == b.lines_bytes_used;
}

// Keeps the tables, help file and error text across the loads of one test, so a second load meets
// what the first one left.
class ScreenLoaderTest : public testing::Test {
 protected:
  ScreenLoaderTest() : drives_(dir_.path(), HostSettings{}), dos_(drives_, h_.clock) {}

  // Writes .TOG and .HLP only when the system has them and deletes nothing. A file left by an
  // earlier call with the same base name therefore stays in place.
  void Write(const std::string& base, const System& system) {
    dir_.Write(base + ".SCN", ScnBytes(system));
    dir_.Write(base + ".FLD", FldBytes(system));
    if (system.tog) dir_.Write(base + ".TOG", *system.tog);
    if (!system.help.empty()) dir_.Write(base + ".HLP", HlpBytes(system));
  }

  int Load(int mode, const std::string& base, bool open_help = false) {
    return Load(h_.sb, mode, base, open_help);
  }
  int Load(ScreenBuffer& sb, int mode, const std::string& base, bool open_help = false) {
    return LoadScreenSystem(dos_, sb, mode, base, tables_, open_help, &help_, &error_);
  }

  std::string Line(int slot) const { return Line(h_.sb, slot); }
  static std::string Line(const ScreenBuffer& sb, int slot) {
    // Filled with question marks so that a byte the fetch does not write would show up in a
    // comparison.
    std::string line(80, '?');
    sb.SbFetchLine(slot, line);
    return line;
  }

  // The order of these members matters: the drive map is built from the directory's path, and dos_
  // from the drive map and the clock, so they must be declared after what they use.
  HeadlessUi h_;
  TempDirectory dir_;
  DriveMap drives_;
  Dos dos_;
  ScreenTables tables_;
  HelpFile help_;
  std::string error_;
};

TEST_F(ScreenLoaderTest, SecondSystemFollowsTheFirstInScreensLinesAndToggleLists) {
  Write("CLIENT", Client());
  Write("POLICY", Policy());
  ASSERT_EQ(Load(kLoadFresh, "CLIENT", true), kLoadOk) << error_;
  EXPECT_EQ(tables_.screen_count, 2);
  EXPECT_EQ(tables_.toggle_count, 2);
  ASSERT_EQ(Load(kLoadAppend, "POLICY"), kLoadOk) << error_;

  EXPECT_EQ(tables_.screen_count, 3);
  const int expected[][3] = {{0, 4, 3}, {4, 2, 0}, {6, 5, 3}};
  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(tables_.screen_table[s].first_line, expected[s - 1][0]);
    EXPECT_EQ(tables_.screen_table[s].line_count, expected[s - 1][1]);
    EXPECT_EQ(tables_.screen_table[s].field_count, expected[s - 1][2]);
  }
  EXPECT_EQ(tables_.lines_bytes_used, 11u * 80);
  EXPECT_EQ(Line(0), Padded("  Client Database", 80, ' '));
  EXPECT_EQ(Line(5), Padded("Page", 80, ' '));
  EXPECT_EQ(Line(6), Padded("  Policies", 80, ' '));
  EXPECT_EQ(Line(10), Padded("Paid:", 80, ' '));

  // POLICY's lists 2 and 1 are now lists 4 and 3 of the shared table; the
  // master's toggle field keeps its list.
  EXPECT_EQ(tables_.toggle_count, 5);
  // CLIENT has loaded two lists, so the list numbers in the appended toggle fields grow by 2,
  // while the field of screen 1 keeps its 1.
  EXPECT_EQ(tables_.Def(3, 1).length, 2 + 2);
  EXPECT_EQ(tables_.Def(3, 2).length, 1 + 2);
  EXPECT_EQ(tables_.Def(1, 3).length, 1);
  EXPECT_EQ(tables_.toggle_lists[3], "Life,Auto,Home");
  EXPECT_EQ(tables_.toggle_lists[4], "Term");
  EXPECT_EQ(tables_.toggle_lists[5], "Whole");
  // Records other than the adjusted word stay byte for byte as read.
  EXPECT_EQ(tables_.field_defs[1][2], FieldRecord(Client().fields[0][1]));
  EXPECT_EQ(tables_.field_defs[3][3], FieldRecord(Policy().fields[0][2]));
  std::string adjusted = FieldRecord(Policy().fields[0][0]);
  // Byte 18 is the low byte of the length word. The field named list 2, which is now list 4; the
  // high byte stays 0.
  adjusted[18] = 4;
  EXPECT_EQ(tables_.field_defs[3][1], adjusted);
  // The screen has three fields, so the entry after the last one must be empty.
  EXPECT_TRUE(tables_.field_defs[3][4].empty());

  // The help file of the first load stays open.
  EXPECT_EQ(help_.ReadLines(1, 2),
            (std::vector<std::string>{"Type the client's name.", "  Last name first."}));
}

// Rows 1 and 2 count as headings and the others as body, but a field in a row takes precedence
// over both. Row 5 is body although the first screen has only four template lines.
TEST_F(ScreenLoaderTest, RowClassesMarkHeadingsBodyAndFieldRows) {
  Write("CLIENT", Client());
  ASSERT_EQ(Load(kLoadFresh, "CLIENT"), kLoadOk) << error_;
  // Screen 1: a field in row 1 makes that heading row class 2.
  EXPECT_EQ(tables_.row_class[1][1], kRowWithField);
  EXPECT_EQ(tables_.row_class[1][2], kRowHeading);
  EXPECT_EQ(tables_.row_class[1][3], kRowWithField);
  EXPECT_EQ(tables_.row_class[1][4], kRowWithField);
  EXPECT_EQ(tables_.row_class[1][5], kRowBody);
  // Screen 2 has no fields: rows 1-2 headings, 3-24 body, past its two lines too.
  EXPECT_EQ(tables_.row_class[2][1], kRowHeading);
  EXPECT_EQ(tables_.row_class[2][2], kRowHeading);
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(tables_.row_class[2][row], kRowBody) << row;
}

TEST_F(ScreenLoaderTest, FreshClearsEverythingAndReloadKeepsTheFieldValues) {
  Write("CLIENT", Client());
  Write("POLICY", Policy());
  ASSERT_EQ(Load(kLoadFresh, "CLIENT"), kLoadOk);
  ASSERT_EQ(Load(kLoadAppend, "POLICY"), kLoadOk);
  tables_.field_values[1][2] = "Smith";
  tables_.field_values[3][3] = "12.5";

  // Mode 7 replaces screens, lines and toggle lists as a fresh load does, but leaves the field
  // values as they are. The values set above must therefore survive, even the one for screen 3,
  // which no longer exists.
  ASSERT_EQ(Load(7, "POLICY"), kLoadOk) << error_;
  EXPECT_EQ(tables_.screen_count, 1);
  EXPECT_EQ(tables_.screen_table[1].first_line, 0);
  EXPECT_EQ(tables_.screen_table[1].field_count, 3);
  // Screen 2 came from CLIENT. Its entry must be cleared, not just left outside the new screen
  // count.
  EXPECT_EQ(tables_.screen_table[2].line_count, 0);
  EXPECT_EQ(tables_.Def(1, 1).length, 2);  // nothing loaded before: no shift
  EXPECT_EQ(tables_.toggle_count, 3);
  EXPECT_EQ(tables_.toggle_lists[1], "Life,Auto,Home");
  // List 4 was "Term" after the append. Now only three lists are loaded, so the old entry has to
  // be gone.
  EXPECT_TRUE(tables_.toggle_lists[4].empty());
  EXPECT_EQ(tables_.lines_bytes_used, 5u * 80);
  EXPECT_EQ(Line(0), Padded("  Policies", 80, ' '));
  EXPECT_EQ(tables_.field_values[1][2], "Smith");
  EXPECT_EQ(tables_.field_values[3][3], "12.5");

  ASSERT_EQ(Load(kLoadFresh, "CLIENT"), kLoadOk) << error_;
  EXPECT_EQ(tables_.screen_count, 2);
  EXPECT_TRUE(tables_.field_values[1][2].empty());
  EXPECT_TRUE(tables_.field_values[3][3].empty());
  // List 3 came from the reloaded POLICY, and CLIENT brings only two lists.
  EXPECT_TRUE(tables_.toggle_lists[3].empty());
}

TEST_F(ScreenLoaderTest, AppendAfterUnloadingStartsAfterTheScreensThatRemain) {
  Write("CLIENT", Client());
  Write("POLICY", Policy());
  ASSERT_EQ(Load(kLoadFresh, "CLIENT"), kLoadOk);
  ASSERT_EQ(Load(kLoadAppend, "POLICY"), kLoadOk);
  // What unloading the appended systems leaves: the master's screens and lists.
  tables_.screen_count = 2;
  for (int i = 3; i <= kMaxToggleLists; ++i) tables_.toggle_lists[i].clear();
  ASSERT_EQ(Load(kLoadAppend, "POLICY"), kLoadOk) << error_;
  EXPECT_EQ(tables_.screen_count, 3);
  EXPECT_EQ(tables_.screen_table[3].first_line, 6);
  EXPECT_EQ(tables_.Def(3, 1).length, 4);
  EXPECT_EQ(tables_.toggle_count, 5);
}

TEST_F(ScreenLoaderTest, CapacityExactlyEnoughLoadsAndOneByteLessFails) {
  Write("CLIENT", Client());  // 6 lines
  Write("POLICY", Policy());  // 5 lines
  {
    // CLIENT needs 6 * 80 = 480 bytes. A buffer of 480 takes it, and one of 479 refuses it.
    ScreenBuffer sb(h_.video, 6 * 80);
    EXPECT_EQ(Load(sb, kLoadFresh, "CLIENT"), kLoadOk) << error_;
    ScreenBuffer short_sb(h_.video, 6 * 80 - 1);
    // The tables hold CLIENT from the load above, so the comparison would notice if the refused
    // load had cleared anything.
    ScreenTables before = tables_;
    EXPECT_EQ(Load(short_sb, kLoadFresh, "CLIENT"), kLoadBufferTooSmall);
    EXPECT_TRUE(SameTables(tables_, before));
  }
  // In append mode the lines already used count.
  ScreenBuffer sb(h_.video, 11 * 80);
  ASSERT_EQ(Load(sb, kLoadFresh, "CLIENT"), kLoadOk);
  EXPECT_EQ(Load(sb, kLoadAppend, "POLICY"), kLoadOk) << error_;
  // Still large enough for CLIENT alone. Only the five further lines of POLICY go over the limit,
  // by one byte.
  ScreenBuffer short_sb(h_.video, 11 * 80 - 1);
  ASSERT_EQ(Load(short_sb, kLoadFresh, "CLIENT"), kLoadOk);
  EXPECT_EQ(Load(short_sb, kLoadAppend, "POLICY"), kLoadBufferTooSmall);
  EXPECT_EQ(tables_.screen_count, 2);
}

TEST_F(ScreenLoaderTest, HelpLinesAreUnscrambledTrimmedAndEndWithTheFile) {
  System client = Client();
  client.help = {"First line", "", "Third"};
  Write("CLIENT", client);
  ASSERT_EQ(Load(kLoadFresh, "CLIENT", true), kLoadOk) << error_;
  EXPECT_EQ(help_.ReadLines(1, 3), (std::vector<std::string>{"First line", "", "Third"}));
  // Asking past the end is no error; it returns the lines that exist, here one instead of seven.
  EXPECT_EQ(help_.ReadLines(3, 9), (std::vector<std::string>{"Third"}));
  // Line numbers start at 1, so 0 to 0 holds no line. A range whose end lies before its start is
  // empty as well.
  EXPECT_TRUE(help_.ReadLines(0, 0).empty());
  EXPECT_TRUE(help_.ReadLines(2, 1).empty());
  // Another system's help file takes its place.
  System policy = Policy();
  policy.help = {"Policy help"};
  Write("POLICY", policy);
  EXPECT_EQ(OpenHelpFile(dos_, "POLICY", help_), 0);
  EXPECT_EQ(help_.ReadLines(1, 5), (std::vector<std::string>{"Policy help"}));
  // A failed open leaves no help file open, not even the one before it. LoadScreenSystem behaves
  // differently: when it refuses a system, the earlier help file stays open.
  EXPECT_EQ(OpenHelpFile(dos_, "NOSUCH", help_), kDosFileNotFound);
  EXPECT_FALSE(help_.is_open());
}

// With no lists to add, the list number in the appended field stays 2 instead of growing to 4, and
// the count stays at CLIENT's two.
TEST_F(ScreenLoaderTest, WithoutTogFileToggleFieldsKeepTheirNumbers) {
  System policy = Policy();
  policy.tog.reset();
  Write("CLIENT", Client());
  Write("POLICY", policy);
  ASSERT_EQ(Load(kLoadFresh, "CLIENT"), kLoadOk);
  ASSERT_EQ(Load(kLoadAppend, "POLICY"), kLoadOk) << error_;
  EXPECT_EQ(tables_.toggle_count, 2);
  EXPECT_EQ(tables_.Def(3, 1).length, 2);
}

// Each broken definition is refused with its message, and neither the
// tables nor the line store change.
TEST_F(ScreenLoaderTest, BrokenDefinitionsAreRefusedWholeWithAMessage) {
  // One way to break POLICY, either in its description before writing or in the files afterwards.
  // The two flags limit a case to one load mode, because some messages depend on what is already
  // loaded.
  struct Case {
    const char* name;
    std::function<void(System&)> change;         // on the POLICY system
    std::function<void(TempDirectory&)> damage;  // on its written files
    bool open_help;
    const char* message;
    bool counts_loaded = false;  // the limit counts the CLIENT system: append only
    bool fresh_only = false;     // the message is that of a load on its own
  };
  // Drops a single byte from the end, the smallest loss the loader has to notice. The file must
  // not be empty, since pop_back needs a character to remove.
  auto truncate = [](const char* file) {
    return [file](TempDirectory& dir) {
      std::string bytes = dir.Read(file);
      bytes.pop_back();
      dir.Write(file, bytes);
    };
  };
  auto remove = [](const char* file) {
    return [file](TempDirectory& dir) { std::filesystem::remove(dir.Path(file)); };
  };
  // Stand in for the half of a case that changes nothing, so the loop can call both functions
  // without asking.
  auto none = [](System&) {};
  auto intact = [](TempDirectory&) {};
  const std::vector<Case> cases = {
      {"nine screens in all",
       [](System& s) {
         // Seven screens are fine on their own; only with the two of CLIENT do they make nine. The
         // field file gets the same count, so that the limit is the only thing wrong.
         s.lines.assign(7, {"x"});
         s.fields.assign(7, {});
       },
       intact, false, "POLICY.SCN: 7 screens after the 2 loaded make more than 8", true},
      {"nine screens alone",
       [](System& s) {
         s.lines.assign(9, {"x"});
         s.fields.assign(9, {});
       },
       intact, false, "POLICY.SCN: 9 screens, more than 8", false, true},
      {"25 toggle lists alone",
       [](System& s) {
         // Assigning a string here gives the optional a value in any case, so the loop may append
         // to it. Each "a" line is one list.
         s.tog = "";
         for (int i = 0; i < 25; ++i) *s.tog += "a\r\n";
       },
       intact, false, "POLICY.TOG: 25 toggle lists, more than 24", false, true},
      {"no screens",
       [](System& s) {
         s.lines.clear();
         s.fields.clear();
       },
       intact, false, "POLICY.SCN: the screen count 0 is below 1"},
      {"65 fields", [](System& s) { s.fields[0] = ManyFields(65); }, intact, false,
       "POLICY.FLD: screen 1 has 65 fields, not 0 to 64"},
      {"25 toggle lists in all",
       [](System& s) {
         // 23 lists after CLIENT's two make 25, one more than allowed. Loaded fresh they would
         // fit, so the case runs for append only.
         s.tog = "";
         for (int i = 0; i < 23; ++i) *s.tog += "\"a,b\"\r\n";
       },
       intact, false, "POLICY.TOG: 23 toggle lists after the 2 loaded make more than 24", true},
      {"no template lines", [](System& s) { s.lines[0].clear(); }, intact, false,
       "POLICY.SCN: screen 1 has 0 template lines, not 1 to 24"},
      {"25 template lines", [](System& s) { s.lines[0].assign(25, "x"); }, intact, false,
       "POLICY.SCN: screen 1 has 25 template lines, not 1 to 24"},
      {"row 0", [](System& s) { s.fields[0][1].row = 0; }, intact, false,
       "POLICY.FLD: screen 1, field 2: row 0 is outside 1 to 24"},
      {"row 25", [](System& s) { s.fields[0][2].row = 25; }, intact, false,
       "POLICY.FLD: screen 1, field 3: row 25 is outside 1 to 24"},
      {"type 13", [](System& s) { s.fields[0][2].type_code = 13; }, intact, false,
       "POLICY.FLD: screen 1, field 3: type code 13 names no field type"},
      {"type 100", [](System& s) { s.fields[0][0].type_code = 100; }, intact, false,
       "POLICY.FLD: screen 1, field 1: type code 100 names no field type"},
      {"negative type", [](System& s) { s.fields[0][0].type_code = -4; }, intact, false,
       "POLICY.FLD: screen 1, field 1: type code -4 names no field type"},
      {"screen counts differ", [](System& s) { s.fields.push_back({}); }, intact, false,
       "POLICY.FLD: 2 screens, but POLICY.SCN has 1"},
      {"template lines cut short", none, truncate("POLICY.SCN"), false,
       "POLICY.SCN: the file is cut short"},
      {"field definitions cut short", none, truncate("POLICY.FLD"), false,
       "POLICY.FLD: the file is cut short"},
      {"empty template file", none, [](TempDirectory& d) { d.Write("POLICY.SCN", ""); }, false,
       "POLICY.SCN: the file is cut short"},
      {"missing template file", none, remove("POLICY.SCN"), false,
       "POLICY.SCN: the file is missing"},
      {"missing field file", none, remove("POLICY.FLD"), false, "POLICY.FLD: the file is missing"},
      {"missing help file", none, intact, true, "POLICY.HLP: the file is missing"},
  };
  Write("CLIENT", Client());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings back CLIENT with its help file before each case, so no case depends on the one
    // before.
    ASSERT_EQ(Load(kLoadFresh, "CLIENT", true), kLoadOk) << error_;
    // Set after the load, because a fresh load clears the values. A refused load that wiped them
    // would then fail the comparison.
    tables_.field_values[1][2] = "Smith";
    const ScreenTables before = tables_;
    std::vector<std::string> lines_before;
    // Thirty slots reach well past CLIENT's six lines, so lines written behind them before a
    // refusal are noticed too.
    for (int slot = 0; slot < 30; ++slot) lines_before.push_back(Line(slot));

    System policy = Policy();
    c.change(policy);
    // Write does not delete a .TOG file from an earlier case, so it is removed here. When there is
    // none, as in the first case, remove just returns false.
    std::filesystem::remove(dir_.Path("POLICY.TOG"));
    Write("POLICY", policy);
    c.damage(dir_);
    // CLIENT is not loaded again between the two modes. That works because the refused append must
    // have left everything as it was.
    for (int mode : {kLoadAppend, kLoadFresh}) {
      if (c.counts_loaded && mode != kLoadAppend) continue;
      if (c.fresh_only && mode != kLoadFresh) continue;
      EXPECT_EQ(Load(mode, "POLICY", c.open_help), kLoadBadDefinition) << mode;
      EXPECT_EQ(error_, c.message) << mode;
      EXPECT_TRUE(SameTables(tables_, before)) << mode;
      for (int slot = 0; slot < 30; ++slot) EXPECT_EQ(Line(slot), lines_before[slot]) << slot;
      // The help file of the loaded system stays open.
      EXPECT_EQ(help_.file_name(), "CLIENT.HLP");
      EXPECT_TRUE(help_.is_open());
    }
  }
}

// Every number here sits on a limit that the broken definitions above exceed by one: 2 + 6 = 8
// screens, 24 lines, 64 fields, row 24 and 2 + 22 = 24 toggle lists.
TEST_F(ScreenLoaderTest, LimitsThemselvesAreAccepted) {
  System policy = Policy();
  policy.lines.assign(6, {"x"});
  policy.lines[0].assign(24, "y");
  policy.fields.assign(6, {});
  policy.fields[0] = ManyFields(64);
  policy.fields[1] = {Field{.row = 24, .type_code = 100 + kShortDateOrAge}};
  policy.tog = "";
  for (int i = 0; i < 22; ++i) *policy.tog += "\"a,b\"\r\n";
  Write("CLIENT", Client());
  Write("POLICY", policy);
  ASSERT_EQ(Load(kLoadFresh, "CLIENT"), kLoadOk);
  ASSERT_EQ(Load(kLoadAppend, "POLICY"), kLoadOk) << error_;
  EXPECT_EQ(tables_.screen_count, 8);
  // POLICY's first screen, the one with 24 lines and 64 fields, becomes screen 3 behind the two of
  // CLIENT.
  EXPECT_EQ(tables_.screen_table[3].line_count, 24);
  EXPECT_EQ(tables_.screen_table[3].field_count, 64);
  EXPECT_EQ(tables_.toggle_count, 24);
}

// A quoted part is one list with its commas kept, and text between the closing quote and the next
// comma is dropped. Unquoted text splits at commas, and blanks around each piece go. A missing
// closing quote ends with the line, a comma at the end of a line adds no list, and the byte 1A
// ends the text.
TEST(ParseToggleTextTest, QuotedAndUnquotedLines) {
  struct Case {
    const char* text;
    std::vector<std::string> lists;
  };
  const Case cases[] = {
      {"\"Single,Married,Divorced,Widowed\"\r\n", {"Single,Married,Divorced,Widowed"}},
      {"Male,Female\r\n", {"Male", "Female"}},
      {"  Yes , No  ,  Maybe\r\n", {"Yes", "No", "Maybe"}},
      {"\"A,B\",C\r\n", {"A,B", "C"}},
      {"  \"A,B\" junk, C \r\n", {"A,B", "C"}},
      {"\"Open,ended\r\n\"X\"", {"Open,ended", "X"}},
      // Empty and blank lines are empty lists; the lists after them keep
      // their numbers. Empty lines at the end add none.
      {"\r\n   \r\n\"X,Y\"\n\"Z\"", {"", "", "X,Y", "Z"}},
      {"\"A\"\r\n\r\n\"B\"\r\n\r\n\r\n", {"A", "", "B"}},
      {"Last,\r\n", {"Last"}},
      {"\"\"\r\n\"a\"\r\n", {"", "a"}},
      {"\"A\"\r\n\x1A\"B\"\r\n", {"A"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Prints the text of the failing case, since the cases have no names.
    EXPECT_EQ(ParseToggleText(c.text), c.lists) << c.text;
  }
}

TEST_F(ScreenLoaderTest, InitFieldValuesGivesTogglesTheirFirstOption) {
  Write("CLIENT", Client());
  Write("POLICY", Policy());
  ASSERT_EQ(Load(kLoadFresh, "CLIENT"), kLoadOk);
  ASSERT_EQ(Load(kLoadAppend, "POLICY"), kLoadOk);
  tables_.field_values[1][2] = "Smith";
  tables_.field_values[3][3] = "9";
  // Screen 2 has no fields, so this value belongs to none. It must still go, which shows that
  // clearing does not stop at the defined fields.
  tables_.field_values[2][40] = "stale";
  InitFieldValues(tables_);
  EXPECT_EQ(tables_.field_values[1][1], "");
  EXPECT_EQ(tables_.field_values[1][2], "");
  // Field 3 names list 1, "Male,Female", and gets the part before the first comma.
  EXPECT_EQ(tables_.field_values[1][3], "Male");
  EXPECT_EQ(tables_.field_values[2][40], "");
  // The shifted numbers are used: field 1 of the appended screen names list 2 + 2 = 4, "Term", and
  // field 2 names list 1 + 2 = 3, whose first option is "Life".
  EXPECT_EQ(tables_.field_values[3][1], "Term");
  EXPECT_EQ(tables_.field_values[3][2], "Life");
  EXPECT_EQ(tables_.field_values[3][3], "");
}

}  // namespace
}  // namespace clientdb
