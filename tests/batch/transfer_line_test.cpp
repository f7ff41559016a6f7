/*
 * Checks the text line in which a transfer carries one record across a range of screens. Each test
 * builds small tables with MakeTables, then writes a line from field_values, parses one into them,
 * or does both in turn. The parser is held to the type, length and limits of each field and to the
 * exact number of values. ProperCase, which the parser applies to texts, is also tested by itself.
 */
#include "batch/transfer_line.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/client_record_rules.h"

namespace clientdb {
namespace {

// Screen 4: the fields of every type the transfer treats apart; screen 5 one
// more text, so that a line spans two screens.
ScreenTables MakeTables() {
  ScreenTables tables;
  tables.screen_count = 5;
  tables.toggle_lists[1] = "Male,Female";
  // The last call for a screen fixes its field_count, so fields must be set in rising order. The
  // limits are 0 to 1e6 unless a maximum is given.
  auto set = [&tables](int screen, int field, int type, int length, int decimals = 0,
                       double maximum = 1e6) {
    FieldDef def;
    def.type_code = type;
    def.length = length;
    def.decimals = decimals;
    def.minimum = 0;
    def.maximum = maximum;
    tables.field_defs[screen][field] = EncodeFieldDef(def);
    tables.screen_table[screen].field_count = field;
  };
  set(4, 1, kAlphanumeric, 20);
  set(4, 2, kNumeric, 7, 2);
  set(4, 3, kToggle, 1);
  set(4, 4, kDashedDate, 8);
  set(4, 5, kTime, 5);
  set(4, 6, kDateOrAge, 6);
  set(4, 7, kDate, 6);
  set(4, 8, kZeroFilledNumber, 3, 0, 999);
  set(4, 9, kNumeric, 3, 0, 120);
  set(5, 1, kAlphanumeric, 10);
  return tables;
}

TEST(TransferLineTest, NumbersBareTextsQuotedNothingEscaped) {
  ScreenTables tables = MakeTables();
  // Fields count from 1, so position 0 is a placeholder. The empty field 9 is numeric and leaves
  // nothing between its commas, where an empty text would leave a pair of quotes.
  tables.field_values[4] = {"",      "Smith, John", "1200",   "Male", "02-29-87",
                            "09:30", "45",          "061587", "007",  ""};
  tables.field_values[5][1] = "say \"hi\"";
  EXPECT_EQ(WriteTransferLine("", 4, 5, tables),
            "\"Smith, John\",1200,\"Male\",\"02-29-87\",\"09:30\",\"45\",\"061587\",007,,"
            "\"say \"hi\"\"");
  // The prefix goes directly before the first value, with no comma between them.
  EXPECT_EQ(WriteTransferLine("*POLICY*", 5, 5, tables), "*POLICY*\"say \"hi\"\"");
}

TEST(TransferLineTest, WrittenLineReadsBack) {
  ScreenTables tables = MakeTables();
  // These values are already in stored form (proper case, at most two decimals, zero-filled to
  // three digits), so parsing leaves them unchanged and whole screens can be compared. Reading
  // goes into fresh tables, so nothing can be left over from the writing side.
  tables.field_values[4] = {"", "Smith, John", "12.5", "Female", "12-31-99", "23:59",
                            "", "010100",      "042",  "120"};
  tables.field_values[5][1] = "Extra";
  const std::string line = WriteTransferLine("", 4, 5, tables);
  ScreenTables read = MakeTables();
  ASSERT_TRUE(ParseTransferLine(line, 4, 5, read));
  EXPECT_EQ(read.field_values[4], tables.field_values[4]);
  EXPECT_EQ(read.field_values[5][1], "Extra");
}

// One value at a time in field 1 (text), 2 (2 decimals) ... of screen 4, the
// others given valid.
TEST(TransferLineTest, ValuesCheckedByType) {
  // Each row puts one value into an otherwise valid line, so a refusal can be blamed on that
  // value. The long name is cut at the 20 characters of field 1, and 1000 and 121 each pass the
  // maximum of their field by one.
  const struct {
    int field;
    const char* written;  // as it stands in the line
    bool valid;
    const char* stored;
  } cases[] = {
      {1, "\"  jOHN o'BRIEN  \"", true, "John O'brien"},  // blanks cut, ProperCase
      {1, "\"a very long name that is cut\"", true, "A Very Long Name Tha"},
      {1, "\"Smith, John\"", true, "Smith, John"},  // a comma inside the quotes
      {1, "Smith", false, ""},                      // text without quotes
      {1, "\"Smith", false, ""},                    // no closing quote
      {2, "12.345", true, "12.34"},                 // cut, not rounded
      {2, " 12.999 ", true, "12.99"},
      {2, "", true, ""},
      {2, "-1", false, ""},  // below the minimum
      {3, "\"male\"", true, "Male"},
      {3, "\"MALE\"", true, "Male"},
      {3, "\"Unknown\"", false, ""},
      {4, "\"02-29-87\"", true, "02-29-87"},  // February always has 29 days
      {4, "\"02-30-87\"", false, ""},
      {4, "\"13-01-87\"", false, ""},
      {4, "\"02/28/87\"", false, ""},
      {5, "\"23:59\"", true, "23:59"},
      {5, "\"24:00\"", false, ""},
      {5, "\"9:30\"", false, ""},
      {6, "\"45\"", true, "45"},
      {6, "\"4\"", false, ""},
      {6, "\"061587\"", true, "061587"},
      {7, "\"063187\"", false, ""},
      {7, "\"\"", true, ""},
      {8, "7", true, "007"},
      {8, "1000", false, ""},
      {9, "120", true, "120"},
      {9, "121", false, ""},
  };
  const char* valid[] = {"\"x\"",      "1", "\"Male\"", "\"01-01-90\"", "\"10:00\"", "\"30\"",
                         "\"010190\"", "1", "1"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    std::string line;
    for (int field = 1; field <= 9; ++field) {
      // Nine values each followed by a comma, then the text of screen 5, make the ten values
      // expected. The std::string is needed because the chosen value is a plain character pointer.
      line += (field == c.field ? c.written : valid[field - 1]) + std::string(",");
    }
    line += "\"z\"";
    ScreenTables tables = MakeTables();
    EXPECT_EQ(ParseTransferLine(line, 4, 5, tables), c.valid);
    if (c.valid) {
      // Looked at for accepted lines only; what a refused line leaves in the tables is not fixed
      // by this test.
      EXPECT_EQ(tables.field_values[4][c.field], c.stored);
    }
  }
}

TEST(TransferLineTest, TooFewOrTooManyValuesAndQuotesInsideAValue) {
  // The nine values of screen 4 without the one of screen 5. Its first four characters are the
  // quoted x and its comma, so substr(4) below starts at the second value.
  const std::string head = "\"x\",1,\"Male\",\"01-01-90\",\"10:00\",\"30\",\"010190\",1,1";
  ScreenTables tables = MakeTables();
  EXPECT_TRUE(ParseTransferLine(head + ",\"z\"", 4, 5, tables));
  EXPECT_FALSE(ParseTransferLine(head, 4, 5, tables));              // one too few
  // The trailing comma opens an eleventh value, and even an empty one counts.
  EXPECT_FALSE(ParseTransferLine(head + ",\"z\",", 4, 5, tables));  // one too many
  EXPECT_FALSE(ParseTransferLine(head + ",\"z\",1", 4, 5, tables));
  // A double quote inside a value ends it: the rest of it up to the comma is lost.
  EXPECT_TRUE(ParseTransferLine("\"say \"hi\"\"," + head.substr(4) + ",\"z\"", 4, 5, tables));
  // The value ends at the quote before hi, which leaves the word and a blank; the blank is cut and
  // the word put in proper case.
  EXPECT_EQ(tables.field_values[4][1], "Say");
}

TEST(TransferLineTest, ProperCase) {
  // A capital comes at the start and after a blank, and everything else is lowered, so the letter
  // after a hyphen stays small.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"john smith", "John Smith"},
               {"JOHN SMITH", "John Smith"},
               {"mcDonald-JONES", "Mcdonald-jones"},
               {" x", " X"},
               {"", ""}};
  for (const auto& c : cases) {
    std::string text = c.in;
    ProperCase(text);
    EXPECT_EQ(text, c.out);
  }
}

}  // namespace
}  // namespace clientdb
