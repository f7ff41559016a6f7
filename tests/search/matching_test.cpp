/*
 * Tests how search conditions are checked, matched against a client's values and offered in the
 * search menu. Two small builders pack conditions into the text form the matcher reads;
 * table-driven tests then run single dates and values, and later tests run whole condition lists
 * over screen tables, where each group leaves one result byte for Qualifies to judge. The key word
 * is tested along two routes, in the stored record bytes and in the values unpacked from them,
 * which must agree. Tests that need screen tables build their own, so no test depends on what
 * another left behind.
 */
#include "search/matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/record_layout.h"
#include "search/key_word_scan.h"
#include "search/search_dialogs.h"
#include "search_tables.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

// The year the century windows of these tests lie around.
constexpr int kYear = 2026;

// Sets only kind and text: the tests that use it hand the field's type and value to MatchValue
// themselves. The default empty end date is what selects an equality condition.
Condition DateCondition(int format, std::string_view from, std::string_view to = {}) {
  Condition c;
  c.kind = to.empty() ? kConditionEqual : kConditionRange;
  // The format travels as a single byte in front of the digits. DateCondition(kDateMmYy, "1199",
  // "0200") thus gives that byte followed by RangeText("1199", "0200"), while an equality
  // condition has just the one date after it.
  c.text = std::string(1, static_cast<char>(format)) +
           (to.empty() ? std::string(from) : RangeText(from, to));
  return c;
}

// The counterpart of DateCondition for numbers and texts, whose condition text has no leading
// format byte.
Condition ValueCondition(std::string_view from, std::string_view to = {}) {
  Condition c;
  c.kind = to.empty() ? kConditionEqual : kConditionRange;
  c.text = to.empty() ? std::string(from) : RangeText(from, to);
  return c;
}

TEST(DateCheck, TheFormatsAcceptRealDatesOnly) {
  struct Case {
    const char* digits;
    int format;
    bool valid;
  };
  // Without a year nothing can rule out 29 February, so 0229 passes where 022987 fails. 043188
  // fails on April's 30 days, and 1388 and 0088 on months outside 1 to 12. "12 188" has the six
  // characters its format asks for, so it is the blank that makes it invalid.
  const Case cases[] = {
      {"0229", kDateMmDd, true},       // 29 February is a date in some year
      {"022987", kDateMmDdYy, false},  // 1987 is no leap year
      {"022988", kDateMmDdYy, true},
      {"022900", kDateMmDdYy, true},  // year 00 is divisible by 4
      {"0230", kDateMmDd, false},
      {"043188", kDateMmDdYy, false},
      {"1388", kDateMmYy, false},
      {"1288", kDateMmYy, true},
      {"0088", kDateMmYy, false},
      {"12318", kDateMmDdYy, false},  // the length must be the format's
      {"1231888", kDateMmDdYy, false},
      {"12 188", kDateMmDdYy, false},
      {"0101", kDateMmDdYy, false},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop run on after a failure, so the digits and the format are printed to
    // tell which row failed.
    EXPECT_EQ(IsValidConditionDate(c.digits, c.format), c.valid) << c.digits << " " << c.format;
  }
}

TEST(MatchValue, DatesNumbersAndTexts) {
  struct Case {
    Condition condition;
    int type;
    const char* value;
    bool birth;
    bool matched;
  };
  // Both ends of a range belong to it. Dates must be compared as dates, not as digits: 120199 to
  // 013100 runs from December 1999 to January 2000, so 011000 lies inside and 121598, a year too
  // early, does not. A format without a year ignores the value's year, as 01-31-75 shows. Numbers
  // compare by amount, so 045 equals 45 and 12.50 equals 12.5. Texts ignore case but must be equal
  // as a whole: SMITH does not find Smithson.
  const Case cases[] = {
      {DateCondition(kDateMmDdYy, "010188", "123188"), kDashedDate, "06-15-88", false, true},
      {DateCondition(kDateMmDdYy, "010188", "123188"), kDashedDate, "01-01-89", false, false},
      {DateCondition(kDateMmDdYy, "010188", "123188"), kDate, "123188", false, true},
      {DateCondition(kDateMmDdYy, "010188", "123188"), kDate, "010188", false, true},
      // A range over the turn of the century holds both sides of it.
      {DateCondition(kDateMmDdYy, "120199", "013100"), kDashedDate, "12-15-99", false, true},
      {DateCondition(kDateMmDdYy, "120199", "013100"), kDate, "011000", false, true},
      {DateCondition(kDateMmDdYy, "120199", "013100"), kDate, "020100", false, false},
      {DateCondition(kDateMmDdYy, "120199", "013100"), kDate, "121598", false, false},
      {DateCondition(kDateMmYy, "1199", "0200"), kDate, "011500", false, true},
      // Dates of birth read their years as the latest year not after 2026:
      // 30 is 1930, 45 is 1945 (other dates would read 30 as 2030).
      {DateCondition(kDateMmDdYy, "010130", "123145"), kDate, "050535", true, true},
      {DateCondition(kDateMmDdYy, "010130", "123145"), kDate, "050535", false, false},
      {DateCondition(kDateMmDd, "0229"), kDate, "022988", false, true},
      {DateCondition(kDateMmDd, "0101", "0131"), kDashedDate, "01-31-75", false, true},
      {DateCondition(kDateMmYy, "0688"), kDashedDate, "06-15-88", false, true},
      {DateCondition(kDateMmDdYy, "061588"), kDashedDate, "06-15-88", false, true},
      {DateCondition(kDateMmDdYy, "010188", "123188"), kDate, "", false, false},
      {DateCondition(kDateMmDdYy, "010100", "123199"), kDateOrAge, "45", true, false},  // an age
      {ValueCondition("100", "200"), kNumeric, "100", false, true},
      {ValueCondition("100", "200"), kNumeric, "200", false, true},
      {ValueCondition("100", "200"), kNumeric, "200.01", false, false},
      {ValueCondition("100", "200"), kNumeric, "99", false, false},
      {ValueCondition("0", "30"), kNumeric, "", false, false},  // no value is not 0
      {ValueCondition("45"), kNumeric, "45", false, true},
      {ValueCondition("45"), kZeroFilledNumber, "045", false, true},
      {ValueCondition("12.5"), kPercent, "12.50", false, true},
      {ValueCondition("SMITH"), kAlphanumeric, "Smith", false, true},
      {ValueCondition("SMITH"), kAlphanumeric, "Smithson", false, false},
      {ValueCondition("female"), kToggle, "Female", false, true},
      {ValueCondition("x"), kTime, "10:30", false, true},  // other types always match
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchValue(c.condition, c.type, c.value, c.birth, 2026), c.matched)
        << c.value << " type " << c.type;
  }
}

TEST(MatchConditions, GroupsAndQualifyModes) {
  SearchTables t;
  t.Define(4, 1, kAlphanumeric, 30);
  t.Define(4, 22, kAlphanumeric, 20);
  t.Define(5, 3, kAlphanumeric, 20);
  ScreenTables& tables = t.tables;
  const ScreenSet allowed = ScreenRange(4, 5);
  tables.field_values[4][1] = "John Smith";
  tables.field_values[4][22] = "Albany";
  tables.field_values[5][3] = "Boston";
  // Screen 0 holds the values that belong to the client's file as a whole. The file date is
  // matched from there although the allowed set is screens 4 and 5.
  tables.field_values[0][kFileDateField] = "06-15-88";

  // City on screens 4 and 5 is one search: one group, either field.
  ConditionList list;
  // The third number of a condition is its group, counted from 1. The byte before the date range
  // is the format, in the place where DateCondition puts it.
  list.conditions = {
      {4, 22, 1, kConditionEqual, "BOSTON"},
      {5, 3, 1, kConditionEqual, "BOSTON"},
      {0, kKeyWordField, 2, kConditionKeyWord, "smi"},
      {0, kFileDateField, 3, kConditionRange, "\x01" + RangeText("010189", "123189")}};
  list.group_count = 3;
  std::string groups;
  MatchConditions(allowed, tables, list, DateWindow(kYear), groups);
  // Group n reports in byte n - 1. Albany fails but Boston on screen 5 carries group 1, "smi" is
  // found in John Smith, and 06-15-88 lies before the 1989 range. The s suffix is needed because a
  // plain literal would end at the zero byte.
  EXPECT_EQ(groups, "\x01\x01\x00"s);
  EXPECT_FALSE(Qualifies(groups, kQualifyEvery));
  EXPECT_TRUE(Qualifies(groups, kQualifyAny));

  // EVERY with a key word and a date range: both must hold.
  tables.field_values[0][kFileDateField] = "06-15-89";
  MatchConditions(allowed, tables, list, DateWindow(kYear), groups);
  EXPECT_TRUE(Qualifies(groups, kQualifyEvery));
  // Takes away the one value that held "smi", so group 2 fails while the city and the date still
  // match.
  tables.field_values[4][1] = "John Doe";
  MatchConditions(allowed, tables, list, DateWindow(kYear), groups);
  EXPECT_FALSE(Qualifies(groups, kQualifyEvery));

  // The key word is looked for on the allowed screens only.
  list.conditions = {{0, kKeyWordField, 1, kConditionKeyWord, "bost"}};
  list.group_count = 1;
  MatchConditions(allowed, tables, list, DateWindow(kYear), groups);
  // The string still held three bytes from the calls above; with group_count 1 it must come back
  // as a single byte, so a call replaces the old result.
  EXPECT_EQ(groups, "\x01"s);
  // Boston stands on screen 5 only, so narrowing the allowed screens to 4 loses the match.
  MatchConditions(ScreenRange(4, 4), tables, list, DateWindow(kYear), groups);
  EXPECT_EQ(groups, "\x00"s);
}

TEST(ShippedDateWindow, NamesTheDatesOfBirthOnEveryLayout) {
  const DateWindow window = ShippedDateWindow(kYear, 6);
  // The element type is deduced from the first pair, which is why that one alone is spelled out.
  for (auto [screen, field] :
       {std::pair{4, 4}, {4, 14}, {5, 12}, {5, 24}, {3, 4}, {3, 9}, {6, 19}, {6, 23}}) {
    EXPECT_TRUE(window.IsBirthDate(screen, field)) << screen << "." << field;
  }
  EXPECT_FALSE(window.IsBirthDate(4, 30));  // a follow-up date
  EXPECT_FALSE(window.IsBirthDate(6, 5));   // a policy's issue date
}

// The second case shows that the last comma divides the name: "Smith, Jr." stays together as the
// surname part. A text without a comma is only trimmed.
TEST(KeyTextAsName, TurnsAKeyTextBackIntoAName) {
  EXPECT_EQ(KeyTextAsName("Smith, John"), "John Smith");
  EXPECT_EQ(KeyTextAsName("Smith, Jr., John"), "John Smith, Jr.");
  EXPECT_EQ(KeyTextAsName("  Delgado,Rosa  "), "Rosa Delgado");  // no blank after the comma
  EXPECT_EQ(KeyTextAsName("ACME LIFE "), "ACME LIFE");
}

TEST(BuildSearchTypeItems, LabelsOnceWithoutBracketsThenTheFixedItems) {
  OptionTable options(kSearchOptionsCapacity);
  options.entries = {{3, 1, "Client Name"}, {4, 1, "Client Name"},   {4, 22, "City"},
                     {5, 3, "City"},        {5, 35, "Agent[AGENT]"}, {6, 3, "Insurance Company"}};
  const SearchTypeItems menu = BuildSearchTypeItems(options, ScreenRange(4, 5));
  auto item = [](std::string_view label) {
    std::string text(label);
    // Menu items are compared byte for byte, so the expected labels need the same NUL padding up
    // to kItemWidth.
    text.resize(kItemWidth, '\0');
    return text;
  };
  // The line between the labels and the fixed items begins with a NUL and then has kItemWidth line
  // characters, which makes it one byte longer than the other items.
  const std::vector<std::string> expected = {
      item("Client Name"),   item("City"),
      item("Agent"),         "\0"s + std::string(kItemWidth, '\xC4'),
      item("File Key Word"), item("File Date")};
  EXPECT_EQ(menu.items, expected);
  // Entries are numbered from 1. City is on entries 3 and 4 and keeps the first; Client Name is
  // entry 2, because entry 1 lies on screen 3, outside the range. Items that stand for no option
  // have -1.
  EXPECT_EQ(menu.entries, (std::vector<int>{2, 3, 5, -1, -1, -1}));
  // With no option on the allowed screens the fixed items are left out too.
  EXPECT_TRUE(BuildSearchTypeItems(options, ScreenRange(7, 8)).items.empty());
}

// The key word found in stored bytes agrees with the key word looked for in
// the unpacked values, over fields of every kind.
TEST(KeyWordScan, AgreesWithTheUnpackedValues) {
  SearchTables t;
  t.Define(4, 1, kAlphanumeric, 12);
  t.Define(4, 2, kNumeric, 7, 2);
  t.Define(4, 3, kToggle, 1);
  t.Define(4, 4, kDashedDate);
  t.Define(4, 5, kTime);
  t.Define(4, 6, kDate);
  t.Define(4, 7, kZeroFilledNumber, 5);
  t.Define(4, 8, kConcealed, 6);
  t.Define(4, 9, kFileName, 8);
  t.Define(5, 1, kAlphanumeric, 10);
  ScreenTables& tables = t.tables;
  struct Values {
    const char* text;
    const char* number;
    const char* toggle;
    const char* dashed;
    const char* time;
    const char* date;
    const char* zero;
    const char* secret;
    const char* page2;
  };
  const Values records[] = {
      {"John Smith", "1234.5", "Male", "06-15-88", "10:30", "123199", "42", "pw", "Boston"},
      {"", "", "", "", "", "", "", "", ""},
      {"Mary Jones", "-7", "Female", "01-01-00", "", "070445", "00123", "SMITH", ""},
      // A value that fills its field runs on into the next one's bytes.
      {"Ann", "", "", "", "", "", "", "abcdef", "ghi"},
  };
  const char* words[] = {"smith", "SMITH", "a",    "fem",  "male", "1234", "34.5",
                         "-7",    "06-15", "10:3", "1231", "0012", "00",   "",
                         "ones",  "x",     "-",    "fg",   "defg", "ghi",  "bost"};
  const int record_length = RecordSize(4, 5, tables);
  const ScreenSet allowed = ScreenRange(4, 5);
  // The places follow from the field definitions, so one list made before any values are set
  // serves every record.
  const std::vector<StoredPlace> places = RecordPlaces(tables, 4, allowed);
  for (const Values& v : records) {
    auto& f = tables.field_values;
    f[4][1] = v.text;
    f[4][2] = v.number;
    f[4][3] = v.toggle;
    f[4][4] = v.dashed;
    f[4][5] = v.time;
    f[4][6] = v.date;
    f[4][7] = v.zero;
    f[4][8] = v.secret;
    f[5][1] = v.page2;
    // A new buffer of NULs for each record keeps bytes of the previous one from being found.
    std::string record(static_cast<size_t>(record_length), '\0');
    ASSERT_TRUE(BuildRecord(4, 5, tables, record));
    // Overwrites the values just assigned with those read back from the bytes, so both routes
    // search the same stored content.
    SplitRecord(4, 5, record, tables);  // the values as a search of the whole record sees them
    for (const char* word : words) {
      const Condition condition{0, kKeyWordField, 1, kConditionKeyWord, word};
      const KeyWordScan scan(word, tables.toggle_lists);
      // No result is written down for a word; the test asks only that both routes give the same
      // answer, the empty word included.
      EXPECT_EQ(scan.InRecord(record, scan.MakePlan(places)),
                MatchCondition(condition, allowed, tables, DateWindow(kYear)))
          << "'" << word << "' in " << v.text;
    }
  }
}

TEST(KeyWordScan, BytesAfterAValuesEndAreNoPartOfIt) {
  SearchTables t;
  t.Define(4, 1, kAlphanumeric, 12);
  t.tables.field_values[4][1] = "Ann";
  std::string record(12, '\0');
  ASSERT_TRUE(BuildRecord(4, 4, t.tables, record));
  // Ann takes bytes 0 to 2 of the 12-byte field, so Lee at 6 to 8 lies inside the field but behind
  // the end of its value.
  record.replace(6, 3, "Lee");  // left over behind the value's NUL
  const KeyWordScan scan("lee", t.tables.toggle_lists);
  EXPECT_FALSE(scan.InRecord(record, scan.MakePlan(RecordPlaces(t.tables, 4, ScreenRange(4, 4)))));
}

TEST(KeyWordScan, NotesLinesInCapitalsWithoutTheSoftBreak) {
  SearchTables t;
  const KeyWordScan scan("call", t.tables.toggle_lists);
  EXPECT_TRUE(scan.InLines({"Please CALL back\xFF"}));
  // Each line is searched by itself: CALL split over two lines is not found.
  EXPECT_FALSE(scan.InLines({"Please CAL\xFF", "L back"}));
  const KeyWordScan broken("back\xFF", t.tables.toggle_lists);
  EXPECT_FALSE(broken.InLines({"call back\xFF"}));  // the soft break is no character of the line
}

}  // namespace
}  // namespace clientdb
