/*
 * Compiles screen sources into their set of files and checks the bytes, the way back to source
 * text and the error messages. CompileScreenSource gives a ScreenFiles value; the helpers cut it
 * into fixed-length records, unscramble those that need it and decode field definitions and option
 * entries. ReadScreenFiles and FormatScreenSource lead back to a source, which may differ from the
 * first one but must compile to the same files. The small source kBase is the starting point of
 * the error cases, each of which changes one detail of it. Host files and the record printer are
 * tested last.
 */
#include "screen_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/text.h"
#include "record_table.h"
#include "screen_source.h"
#include "screens/field_def.h"
#include "support/temp_directory.h"
#include "tool_files.h"

namespace clientdb {
namespace {

const std::filesystem::path kScreenSources =
    std::filesystem::path(CLIENTDB_SOURCE_DIR) / "data" / "screens";

// A file that cannot be read is reported as a failure but does not stop the test; the caller goes
// on with an empty source.
std::string Source(const std::string& name) {
  std::string error;
  std::optional<std::string> text = ReadHostFile(kScreenSources / (name + ".txt"), error);
  EXPECT_TRUE(text) << error;
  return text.value_or("");
}

ScreenFiles Compile(std::string_view source) {
  std::string error;
  // Failures are reported here with the compiler's message, and empty files are returned, so
  // callers can use the result without checking it first.
  std::optional<ScreenFiles> files = CompileScreenSource(source, error);
  EXPECT_TRUE(files) << error;
  return files.value_or(ScreenFiles{});
}

// The source of compiled files, written by the decompiler.
std::string Decompile(const ScreenFiles& files, const std::string& name = "TEST") {
  std::string error;
  std::optional<ScreenSystem> system = ReadScreenFiles(files, name, error);
  EXPECT_TRUE(system) << error;
  // The expectation above does not end the function, so without this return an empty optional
  // would be dereferenced below.
  if (!system) return "";
  std::optional<std::string> source = FormatScreenSource(*system, name, error);
  EXPECT_TRUE(source) << error;
  return source.value_or("");
}

// The files are compared one by one to show which of them differs. For optional files, an absent
// one equals just another absent one, not an empty one.
void ExpectSameFiles(const ScreenFiles& a, const ScreenFiles& b) {
  EXPECT_EQ(a.scn, b.scn);
  EXPECT_EQ(a.fld, b.fld);
  EXPECT_EQ(a.tog, b.tog);
  EXPECT_EQ(a.hlp, b.hlp);
  EXPECT_EQ(a.src, b.src);
  EXPECT_EQ(a.dft, b.dft);
  EXPECT_EQ(a.srt, b.srt);
}

// Records count from 1. The caller must know whether the file is scrambled: the field definitions
// are stored plain, the template rows, the help lines and the option entries scrambled.
std::string Record(std::string_view file, size_t length, size_t number, bool scrambled) {
  std::string record(file.substr((number - 1) * length, length));
  if (scrambled) Scramble(record);
  return record;
}

// The number is a record of the .FLD file, not a field number. In a system of one screen, two
// count records come first, so field 1 is record 3.
FieldDef Def(const ScreenFiles& files, int record_number) {
  return DecodeFieldDef(
      Record(files.fld, kFieldDefBytes, static_cast<size_t>(record_number), false));
}

// Low byte first. Unlike records, the offset counts bytes from 0, so the second word is at offset
// 2.
int Word(std::string_view bytes, size_t offset = 0) {
  return static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8;
}

TEST(ScreenCompilerTest, EveryShippedSourceCompilesDecompilesAndCompilesToTheSameBytes) {
  int sources = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kScreenSources)) {
    if (entry.path().extension() != ".txt") continue;
    ++sources;
    SCOPED_TRACE(entry.path().filename().string());
    const ScreenFiles first = Compile(Source(entry.path().stem().string()));
    const std::string source = Decompile(first);
    ExpectSameFiles(Compile(source), first);
  }
  // An empty or moved directory would otherwise pass without a single comparison.
  EXPECT_GE(sources, 2);
}

TEST(ScreenCompilerTest, PolicyFieldsHaveTheirPlacesTypesAndHelp) {
  const ScreenFiles files = Compile(Source("POLICY"));
  // .FLD: one screen of 25 fields, then the definitions.
  EXPECT_EQ(Word(Record(files.fld, 30, 1, false)), 1);
  EXPECT_EQ(Word(Record(files.fld, 30, 2, false)), 25);
  // One record for the number of screens, one for the number of fields, and 25 definitions.
  EXPECT_EQ(files.fld.size(), 27u * 30);
  auto field = [&](int number) { return Def(files, 2 + number); };

  const FieldDef number = field(1);
  EXPECT_EQ(number.row, 4);
  EXPECT_EQ(number.column, 18);  // left-aligned: its first column
  // The type code carries 100 more than the plain type for a left-aligned field; type() takes that
  // away again.
  EXPECT_EQ(number.type_code, 100 + kAlphanumeric);
  EXPECT_EQ(number.length, 24);  // the record name: the width of its key
  EXPECT_EQ(number.help_first, 1);

  const FieldDef face = field(2);
  EXPECT_EQ(face.row, 4);
  // Nine digits with two commas are 11 cells wide, so a field that starts at column 66 ends at
  // column 76.
  EXPECT_EQ(face.column, 76);  // right-aligned: its last column (999,999,999 from 66)
  EXPECT_EQ(face.type_code, kNumeric);
  EXPECT_EQ(face.length, 9);
  EXPECT_EQ(face.minimum, 0);
  // A single cannot hold 999,999,999: in this range its values are 64 apart, and the nearest one
  // is 1,000,000,000.
  EXPECT_EQ(face.maximum, 1e9);  // 999,999,999 as a single

  const FieldDef status = field(6);
  EXPECT_EQ(status.type(), kToggle);
  // In a toggle field the length holds the number of its list, counted from 1, and not a width.
  EXPECT_EQ(status.length, 1);  // the first toggle list of the file
  const FieldDef mode = field(9);
  // List 3 is the one that starts with "Annual" in the .TOG text below.
  EXPECT_EQ(mode.length, 3);

  const FieldDef commission = field(12);
  EXPECT_EQ(commission.type(), kPercent);
  EXPECT_EQ(commission.decimals, 2);
  EXPECT_EQ(commission.maximum, 100);

  const FieldDef birth = field(23);
  EXPECT_EQ(birth.type_code, 100 + kDateOrAge);
  EXPECT_EQ(birth.row, 21);
  // 0 stands for no field, so the down key has no target here.
  EXPECT_EQ(birth.down_field, 0);
  EXPECT_EQ(birth.up_field, 21);

  // Arrow keys from the geometry: the annualized premium (row 12, left)
  // goes down past the loan (row 13, right column) to the owner below it.
  EXPECT_EQ(field(13).down_field, 16);
  EXPECT_EQ(field(15).up_field, 14);
  EXPECT_EQ(field(2).down_field, 6);

  // Every field has help; field 1's help starts the .HLP file.
  for (int f = 1; f <= 25; ++f) EXPECT_GT(field(f).help_last, 0) << f;
  std::string help = Record(files.hlp, 74, 1, true);
  EXPECT_EQ(help.size(), 74u);
  // Help lines are filled up to 74 bytes; the blanks at the end are removed for the comparison.
  TrimRight(help);
  EXPECT_EQ(help.rfind("The policy number", 0), 0u) << help;

  // .SCN: one screen of 21 rows; markers are blanks in the template.
  EXPECT_EQ(Word(Record(files.scn, 80, 1, false)), 1);
  EXPECT_EQ(Word(Record(files.scn, 80, 1, false), 2), 21);
  // The count record comes before the 21 rows, which is why row 4 is read from record 5.
  EXPECT_EQ(files.scn.size(), 22u * 80);
  const std::string row4 = Record(files.scn, 80, 5, true);
  EXPECT_EQ(row4.substr(0, 17), " Policy Number:  ");
  // The field occupies columns 18 to 41. Its marker must leave nothing but blanks, since the
  // template is drawn as it is stored.
  EXPECT_EQ(row4.substr(17, 30), std::string(30, ' '));
  EXPECT_EQ(row4.find('@'), std::string::npos);

  // The toggle lists are plain text, one quoted line for each list, in the order in which fields
  // refer to them by number.
  EXPECT_EQ(*files.tog,
            "\"Pending,In Force,Lapsed,Surrendered,Claim\"\r\n"
            "\"Life,Health,Disability,Annuity,Long-Term Care,Other\"\r\n"
            "\"Annual,Semi-Annual,Quarterly,Monthly,Monthly C-O-M\"\r\n"
            "\"Direct Bill,Bank Draft,Payroll\"\r\n"
            "\"Male,Female\"\r\n"
            "\"Standard,Preferred,Substandard\"\r\n");
}

struct Entry {
  int screen;
  int field;
  std::string label;
  friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> Entries(const std::optional<std::string>& file, size_t length) {
  std::vector<Entry> entries;
  // A length that does not divide the file size would make the cuts below meaningless, and an
  // absent file has no bytes to read. Both end in a failure with no entries.
  if (!file || file->size() % length != 0) {
    ADD_FAILURE() << "no option file of " << length << "-byte records";
    return entries;
  }
  // The first record holds the number of entries, and the entries follow it, so a file with n
  // entries has n + 1 records.
  const int n = Word(Record(*file, length, 1, true));
  EXPECT_EQ(file->size(), (static_cast<size_t>(n) + 1) * length);
  for (int i = 1; i <= n; ++i) {
    const std::string record = Record(*file, length, static_cast<size_t>(i) + 1, true);
    // Byte 0 is the screen, byte 1 the field, and the label runs to the first NUL byte. A label
    // that fills the record has none: find then gives npos, and substr simply stops at the end of
    // the record.
    entries.push_back(Entry{static_cast<uint8_t>(record[0]), static_cast<uint8_t>(record[1]),
                            record.substr(2, record.find('\0', 2) - 2)});
    // The rest of the record must be NUL bytes, so that the same source gives the same file each
    // time.
    EXPECT_EQ(record.substr(2 + entries.back().label.size()),
              std::string(length - 2 - entries.back().label.size(), '\0'));
  }
  return entries;
}

TEST(ScreenCompilerTest, OptionFilesHoldScreenFieldAndLabel) {
  const ScreenFiles policy = Compile(Source("POLICY"));
  // The entries keep an order of their own, here fields 3, 4, 2 and so on, and are not sorted by
  // field number.
  EXPECT_EQ(Entries(policy.src, 32), (std::vector<Entry>{{1, 3, "Insurance Company"},
                                                         {1, 4, "Plan"},
                                                         {1, 2, "Face Amount"},
                                                         {1, 5, "Issue Date"},
                                                         {1, 6, "Policy Status"},
                                                         {1, 8, "Anniversary"},
                                                         {1, 13, "Annualized Premium"}}));
  // These records have 14 bytes, which leaves 12 for the name. The number in brackets is stored as
  // part of it.
  EXPECT_EQ(Entries(policy.dft, 14), (std::vector<Entry>{{1, 3, "COMPANY"}, {1, 4, "PLAN[20]"}}));
  EXPECT_EQ(Entries(policy.srt, 32), (std::vector<Entry>{{1, 1, "Policy Number"},
                                                         {1, 3, "Insurance Company"},
                                                         {1, 4, "Plan"},
                                                         {1, 5, "Issue Date"},
                                                         {1, 13, "Annualized Premium"}}));
  const ScreenFiles autos = Compile(Source("AUTO"));
  EXPECT_EQ(Entries(autos.dft, 14), (std::vector<Entry>{{1, 7, "COMPANY"}, {1, 3, "MAKE"}}));
  EXPECT_EQ(Entries(autos.srt, 32).size(), 6u);

  // A label may fill its record to the end, without a NUL byte.
  const ScreenFiles full = Compile(
      "@screen 1\n@template\n@1__\n@end\n@fields\n1 text 4\n@end\n"
      "@search\n1 1 " +
      std::string(30, 'L') + "\n@end\n@defaults\n1 1 ABCDEFGH.LST\n@end\n");
  // After the two number bytes, 30 of 32 bytes are left for a search label and 12 of 14 for a file
  // name; both labels use them all. The source has no sort list, yet its file exists and consists
  // of a count record of 0.
  EXPECT_EQ(Entries(full.src, 32), (std::vector<Entry>{{1, 1, std::string(30, 'L')}}));
  EXPECT_EQ(Entries(full.dft, 14), (std::vector<Entry>{{1, 1, "ABCDEFGH.LST"}}));
  EXPECT_EQ(Entries(full.srt, 32), std::vector<Entry>{});
}

// A small system: line numbers are noted on the right.
constexpr std::string_view kBase =
    "@toggle yesno Yes,No\n"        // 1
    "@help name\n"                  // 2
    "The name.\n"                   // 3
    "@end\n"                        // 4
    "@screen 1\n"                   // 5
    "@template\n"                   // 6
    "Title\n"                       // 7
    "Sub\n"                         // 8
    "Name: @1________ Flag: @2_\n"  // 9
    "Amount: @3____\n"              // 10
    "@end\n"                        // 11
    "@fields\n"                     // 12
    "1 text 10 help=name\n"         // 13
    "2 toggle list=yesno\n"         // 14
    "3 numeric 5\n"                 // 15
    "@end\n";                       // 16

// Changes the first place where the text occurs. A text that does not occur is a failure of its
// own, since an error case would otherwise compile the unchanged source.
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  const size_t at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

std::string Repeated(const std::string& line, int first, int count) {
  std::string out;
  for (int i = first; i < first + count; ++i) {
    // The first "#" of the line becomes the running number: "@toggle t# a,b" with 1 and 24 gives
    // the lists t1 to t24. A line without "#" is repeated as it is.
    std::string text = line;
    const size_t n = text.find('#');
    if (n != std::string::npos) text.replace(n, 1, std::to_string(i));
    out += text;
  }
  return out;
}

TEST(ScreenCompilerTest, BaseSourceCompiles) {
  const ScreenFiles files = Compile(kBase);
  // Field 1 is definition record 3. "Name: " fills columns 1 to 6, so the field starts at 7; its
  // marker is 10 wide and ends at 16.
  EXPECT_EQ(Def(files, 3).column, 7);
  EXPECT_EQ(Def(files, 4).column, 24);
  EXPECT_EQ(Def(files, 5).column, 14);  // numeric 5: 99,999 in 9-14, right-aligned
}

TEST(ScreenCompilerTest, RefusesBrokenSourcesWithLineAndReason) {
  const std::string with_field4 = std::string(kBase.substr(0, kBase.size() - 5));
  struct Case {
    const char* what;
    std::string source;
    std::string expected;  // "LINE: start of the reason"
  };
  const std::vector<Case> cases = {
      {"overlap", with_field4 + "4 text 3 at=3,8\n@end\n",
       "16: field 4 (row 3, columns 8-10) overlaps field 1 (columns 7-16)"},
      {"past column 80", with_field4 + "4 text 10 at=4,75\n@end\n",
       "16: field 4 (row 4, columns 75-84) reaches past column 80"},
      {"over template text", with_field4 + "4 text 3 at=3,1\n@end\n",
       "16: field 4 (row 3, columns 1-3) covers template text at column 1"},
      {"row outside", with_field4 + "4 text 3 at=25,1\n@end\n", "16: field 4: row 25 is outside"},
      {"marker width", Replaced(kBase, "3 numeric 5", "3 numeric 6"),
       "10: the marker of field 3 is 6 wide, but the field is 7 wide"},
      {"missing toggle list", Replaced(kBase, "list=yesno", "list=noyes"),
       "14: field 2 names the toggle list \"noyes\", which is not defined"},
      {"missing help", Replaced(kBase, "help=name", "help=nom"),
       "13: field 1 names the help text \"nom\", which is not defined"},
      {"duplicate number", with_field4 + "2 text 3 at=4,30\n@end\n", "16: two fields numbered 2"},
      {"gap in the numbers",
       Replaced(Replaced(kBase, "@3____", "@4____"), "3 numeric", "4 numeric"),
       "12: field 3 is missing"},
      {"marker without field", Replaced(kBase, "Sub\n", "Sub @7__\n"),
       "8: the marker @7 names no field"},
      {"field without marker", with_field4 + "4 text 3\n@end\n", "16: field 4 has no marker"},
      {"two markers", Replaced(kBase, "Sub\n", "Sub @1________\n"),
       "9: a second marker of field 1"},
      {"too many fields", with_field4 + "65 text 1 at=5,1\n@end\n",
       "16: field 65: a screen holds at most 64 fields"},
      {"too many screens", std::string(kBase) + Repeated("@screen #\n@template\nx\n@end\n", 2, 8),
       "45: a screen system holds at most 8 screens"},
      {"too many toggle lists", Repeated("@toggle t# a,b\n", 1, 24) + std::string(kBase),
       "25: a screen system holds at most 24 toggle lists"},
      {"too many rows",
       Replaced(kBase, "Amount: @3____\n", "Amount: @3____\n" + Repeated("r#\n", 5, 21)),
       "31: a template holds at most 24 rows"},
      {"row too wide", Replaced(kBase, "Sub\n", std::string(81, 'x') + "\n"),
       "8: row 2 is 81 characters wide"},
      {"tab", Replaced(kBase, "Sub\n", "S\tub\n"), "8: column 2: a tab"},
      {"help line too long", Replaced(kBase, "The name.", std::string(75, 'h')),
       "3: a help line of 75 characters; at most 74 fit"},
      {"toggle without list", Replaced(kBase, "2 toggle list=yesno", "2 toggle"),
       "14: field 2: a toggle field needs list=NAME"},
      {"text without length", Replaced(kBase, "1 text 10", "1 text"),
       "13: field 1: a text field needs its length"},
      {"unknown key", Replaced(kBase, "3 numeric 5", "3 numeric 5 colour=red"),
       "15: unknown key \"colour\""},
      {"arrow to a missing field", Replaced(kBase, "3 numeric 5", "3 numeric 5 up=9"),
       "15: field 3: the arrow key names field 9"},
      {"min above max", Replaced(kBase, "3 numeric 5", "3 numeric 5 min=10 max=5"),
       "15: field 3: min= is above max="},
      {"too many search entries",
       std::string(kBase) + "@search\n" + Repeated("1 1 Name #\n", 1, 65) + "@end\n",
       "82: a @search list holds at most 64 entries"},
      {"too many defaults entries",
       std::string(kBase) + "@defaults\n" + Repeated("1 1 N#\n", 1, 49) + "@end\n",
       "66: a @defaults list holds at most 48 entries"},
      {"too many sort entries",
       std::string(kBase) + "@sort\n" + Repeated("1 1 Name #\n", 1, 49) + "@end\n",
       "66: a @sort list holds at most 48 entries"},
      {"search label too long",
       std::string(kBase) + "@search\n1 1 " + std::string(31, 'x') + "\n@end\n",
       "18: the label \"" + std::string(31, 'x') +
           "\" has 31 characters; @search labels hold at most 30"},
      {"defaults name too long", std::string(kBase) + "@defaults\n1 1 PLANS[20].DEF\n@end\n",
       "18: the label \"PLANS[20].DEF\" has 13"},
      {"defaults name not a file name", std::string(kBase) + "@defaults\n1 1 MY PLAN\n@end\n",
       "18: \"MY PLAN\" is not a DOS file name"},
      {"defaults list too wide", std::string(kBase) + "@defaults\n1 1 NAME[64]\n@end\n",
       "18: \"NAME[64]\": the defaults list would be 77 characters wide"},
      {"option entry on a missing field", std::string(kBase) + "@sort\n1 4 Four\n@end\n",
       "18: screen 1 has no field 4"},
      {"option entry on a missing screen", std::string(kBase) + "@sort\n2 1 One\n@end\n",
       "18: screen 2 does not exist"},
      {"screen out of order", Replaced(kBase, "@screen 1", "@screen 2"),
       "5: screen 2 where screen 1 is due"},
      {"block without end", std::string(kBase.substr(0, kBase.size() - 5)),
       "12: the field table has no \"@end\""},
      {"text outside a block", "stray text\n" + std::string(kBase), "1: text outside a block"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CompileScreenSource(c.source, error)) << c.what;
    // The beginning alone is compared, so a case may leave out the end of a long message. The line
    // number in front is part of it.
    EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.what << "\n  got: " << error;
  }
}

TEST(ScreenCompilerTest, ArrowKeysFollowTheGeometryUnlessGiven) {
  const std::string source =
      "@screen 1\n@template\n"
      "@1__  @2__\n"
      "@3________\n"
      "      @4__          @5__\n"
      "@end\n@fields\n"
      "1 text 4\n2 text 4\n3 text 10\n4 text 4\n5 text 4 left=0\n@end\n";
  // Left and right follow the reading order across rows, so the right key leads from field 2 to
  // field 3 in the next row. Up and down look for a field in the rows above and below: fields 1
  // and 2 both go down to the wide field 3.
  const ScreenFiles files = Compile(source);
  struct Expected {
    int field, up, down, left, right;
  };
  // Field 5 would go left to field 4; the left=0 in its line takes that away, while its up key
  // still comes from the geometry.
  for (const Expected& e : std::vector<Expected>{
           {1, 0, 3, 0, 2}, {2, 0, 3, 1, 3}, {3, 1, 4, 2, 4}, {4, 3, 0, 3, 5}, {5, 3, 0, 0, 0}}) {
    const FieldDef def = Def(files, 2 + e.field);
    EXPECT_EQ(def.up_field, e.up) << e.field;
    EXPECT_EQ(def.down_field, e.down) << e.field;
    EXPECT_EQ(def.left_field, e.left) << e.field;
    EXPECT_EQ(def.right_field, e.right) << e.field;
  }
  // Only the key that differs from the geometry is written back.
  const std::string decompiled = Decompile(files);
  // The given 0 must be written out, since a source without it would compile to field 4 again.
  EXPECT_NE(decompiled.find(" 5  text        4   left=0\n"), std::string::npos) << decompiled;
  EXPECT_EQ(decompiled.find("up="), std::string::npos);
  EXPECT_EQ(decompiled.find("right="), std::string::npos);
}

TEST(ScreenCompilerTest, DecompilerWritesWhatMarkersCannotHold) {
  const std::string source =
      "@toggle flag Y,N\n"
      "@help used\nUsed by field 1.\n\nSecond paragraph.\n@end\n"
      "@help spare\nUsed by nobody.\n@end\n"
      "@screen 1\n@template\n"
      "Client Database\n"
      "Test ═ screen\n"
      "Amount: @1____ Flag:   Line:     _\n"
      "\n"
      "@end\n@fields\n"
      "1 numeric 3 dec=1 min=-5.5 max=99.9 align=left help=used\n"
      "2 toggle list=flag at=3,23\n"
      "3 text 4 at=3,30\n"
      "4 date 7 at=5,1 down=1\n"
      "5 time at=2,20\n"
      "@end\n"
      "@sort\n1 1 Amount\n@end\n";
  // The source collects what a marker or a name cannot carry: a help text without a field, fields
  // placed with at=, a row beyond the template and an empty last row.
  const ScreenFiles files = Compile(source);
  EXPECT_FALSE(files.tog == std::nullopt);
  const std::string decompiled = Decompile(files);
  ExpectSameFiles(Compile(decompiled), files);
  // List and help names are not kept in the files, so new ones such as list1 and help-1-1 are made
  // up. Field 3 fills columns 30 to 33, and the template has a "_" at 34: a marker there would be
  // read as five wide. Field 5 was given with at= but has blank cells at column 20, so it becomes
  // a marker.
  for (const char* expected : {
           "@toggle list1 Y,N\n",
           "@help help-1-1\nUsed by field 1.\n\nSecond paragraph.\n@end\n",
           "@help unused-1\nUsed by nobody.\n@end\n",
           "Test ═ screen      @5___\n",                    // a marker where the cells are blank
           "Amount: @1____ Flag:   Line:     _\n\n@end\n",  // the blank last row stays
           " 1  numeric     3   dec=1 min=-5.5 max=99.9 align=left help=help-1-1\n",
           " 2  toggle          list=list1 at=3,23\n",  // 1 wide: no room for "@2"
           " 3  text        4   at=3,30\n",             // a template "_" would lengthen a marker
           " 4  date        7   at=5,1 down=1\n",       // row 5 is beyond the template
           " 5  time\n",
       }) {
    EXPECT_NE(decompiled.find(expected), std::string::npos) << expected << "\n" << decompiled;
  }
}

TEST(ScreenCompilerTest, DecompilerRefusesTemplatesASourceCannotHold) {
  ScreenFiles files = Compile("@screen 1\n@template\nTitle\n@end\n");
  // Nine characters and 71 blanks make one row of 80. It is scrambled like a row of the file and
  // put behind the count record, because no source could produce it.
  std::string row = "Call @5pm" + std::string(71, ' ');
  Scramble(row);
  files.scn = files.scn.substr(0, 80) + row;
  std::string error;
  std::optional<ScreenSystem> system = ReadScreenFiles(files, "ODD", error);
  ASSERT_TRUE(system) << error;
  // Reading accepts the row, as its bytes are a valid template. Writing must refuse it, or the
  // "@5" would come back as the marker of field 5.
  EXPECT_FALSE(FormatScreenSource(*system, "ODD", error));
  EXPECT_NE(error.find("\"@\" followed by a digit"), std::string::npos) << error;

  // Files that do not agree with each other name the file at fault.
  files = Compile(kBase);
  // Takes away the last definition of 30 bytes, while the count record still promises three
  // fields.
  files.fld = files.fld.substr(0, files.fld.size() - 30);
  EXPECT_FALSE(ReadScreenFiles(files, "BASE", error));
  EXPECT_EQ(error, "BASE.FLD: ends inside the fields of screen 1");
  files = Compile(kBase);
  // Field 2 still refers to list 1 after the toggle file is gone, and the message names the field
  // file that holds the reference.
  files.tog.reset();
  EXPECT_FALSE(ReadScreenFiles(files, "BASE", error));
  EXPECT_EQ(error, "BASE.FLD: screen 1, field 2: toggle list 1 is not in the .TOG file");
}

TEST(ScreenCompilerTest, HostFilesErrorsNameTheSourceAndAStaleToggleFileGoes) {
  TempDirectory dir;
  dir.Write("src/BASE.txt", kBase);
  std::string error;
  ASSERT_TRUE(CompileScreenSystem(dir.Path("src/BASE.txt"), dir.Path("out"), error)) << error;
  for (const char* name :
       {"BASE.SCN", "BASE.FLD", "BASE.TOG", "BASE.HLP", "BASE.SRC", "BASE.DFT", "BASE.SRT"}) {
    EXPECT_TRUE(dir.Exists(std::string("out/") + name)) << name;
  }
  // The compiled system is named by its path without an extension, as it consists of several
  // files.
  ASSERT_TRUE(DecompileScreenSystem(dir.Path("out/BASE"), dir.Path("back/BASE.txt"), error))
      << error;
  ASSERT_TRUE(CompileScreenSystem(dir.Path("back/BASE.txt"), dir.Path("again"), error)) << error;
  for (const char* name : {"BASE.SCN", "BASE.FLD", "BASE.TOG", "BASE.HLP", "BASE.SRC"}) {
    EXPECT_EQ(dir.Read(std::string("again/") + name), dir.Read(std::string("out/") + name));
  }

  // The same name is compiled again, now without toggle lists. The old .TOG file must be removed,
  // or it would stay beside files that no longer refer to it.
  dir.Write("src/BASE.txt", "@screen 1\n@template\nNo lists\n@end\n");
  ASSERT_TRUE(CompileScreenSystem(dir.Path("src/BASE.txt"), dir.Path("out"), error)) << error;
  EXPECT_FALSE(dir.Exists("out/BASE.TOG"));

  dir.Write("src/BAD.txt", "@screen 1\n@template\n@1__\n@end\n");
  EXPECT_FALSE(CompileScreenSystem(dir.Path("src/BAD.txt"), dir.Path("out"), error));
  EXPECT_EQ(error, dir.Path("src/BAD.txt") + ":3: the marker @1 names no field of the field table");
}

TEST(RecordTableTest, PrintsRecordsAsHexAndText) {
  // The length of 4 keeps the NUL byte, which would otherwise end the string. With 4 + 16 + 2 = 22
  // bytes and records of 20, the second record is cut short at 2.
  std::string data = std::string("AB\x00\xC4", 4) + "Hello, world!..." + "xy";
  // A hex row has 16 places of three characters. The second row holds 4 bytes, so 12 places are
  // filled with blanks to keep the text column in line.
  const std::string pad(3 * 12, ' ');
  EXPECT_EQ(FormatRecordTable(data, 20, false),
            "record 1 (offset 0)\n"
            "  0000  41 42 00 C4 48 65 6C 6C 6F 2C 20 77 6F 72 6C 64  |AB.─Hello, world|\n"
            "  0010  21 2E 2E 2E" +
                pad +
                "  |!...|\n"
                "record 2 (offset 20), cut short: 2 bytes\n"
                "  0000  78 79" +
                std::string(3 * 14, ' ') + "  |xy|\n");
  std::string scrambled = "OK";
  Scramble(scrambled);
  // With the last argument set, the records are unscrambled before printing, so the hex shows the
  // plain "OK".
  EXPECT_EQ(FormatRecordTable(scrambled, 2, true),
            "record 1 (offset 0)\n  0000  4F 4B" + std::string(42, ' ') + "  |OK|\n");
  EXPECT_EQ(FormatRecordTable("", 8, false), "");

  std::string error;
  // A record length of 0 is refused before the file matters, as it could not divide the data into
  // records.
  EXPECT_FALSE(PrintRecords({"file", "0"}, error));
  EXPECT_NE(error.find("record length"), std::string::npos);
  EXPECT_FALSE(PrintRecords({"file", "8", "--other"}, error));
  EXPECT_EQ(error.rfind("usage:", 0), 0u);
}

}  // namespace
}  // namespace clientdb
