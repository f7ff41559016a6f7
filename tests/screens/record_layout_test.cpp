#include "screens/record_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "dos/mbf.h"
#include "dos/record_file.h"
#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

FieldDef Def(int type, int length = 0, int decimals = 0, double minimum = 0) {
  FieldDef def;
  def.row = 5;
  def.column = 20;
  def.type_code = type;
  def.length = length;
  def.decimals = decimals;
  def.minimum = minimum;
  def.maximum = 1e6;
  return def;
}

// Appends a field to a screen of hand-built tables; returns its number.
int AddField(ScreenTables& tables, int screen, const FieldDef& def) {
  ScreenEntry& entry = tables.screen_table[screen];
  const int field = ++entry.field_count;
  tables.field_defs[screen][field] = EncodeFieldDef(def);
  if (tables.screen_count < screen) tables.screen_count = screen;
  return field;
}

ToggleListTable Toggles() {
  ToggleListTable lists{};
  lists[1] = "Male,Female";
  lists[2] = "Single,Married,Divorced,Widowed";
  return lists;
}

TEST(FieldDefTest, WordsAreLittleEndianSignedAndRealsMbf) {
  FieldDef def = Def(108, 2);
  def.up_field = -1;
  def.help_first = 300;
  def.minimum = 1.0;
  def.maximum = -0.5;
  const std::string record = EncodeFieldDef(def);
  ASSERT_EQ(record.size(), 30u);
  EXPECT_EQ(record.substr(0, 6), "\x05\x00\x14\x00\xFF\xFF"s);
  EXPECT_EQ(record.substr(12, 2), "\x2C\x01"s);
  EXPECT_EQ(record.substr(16, 2), "\x6C\x00"s);
  EXPECT_EQ(record.substr(22, 4), "\x00\x00\x00\x81"s);
  EXPECT_EQ(record.substr(26, 4), "\x00\x00\x80\x80"s);

  const FieldDef back = DecodeFieldDef(record);
  EXPECT_EQ(back.up_field, -1);
  EXPECT_EQ(back.help_first, 300);
  EXPECT_EQ(back.type(), kDateOrAge);
  EXPECT_EQ(back.alignment(), 1);
  EXPECT_EQ(back.minimum, 1.0);
  EXPECT_EQ(back.maximum, -0.5);

  // A cut record reads as if padded with zero bytes.
  const FieldDef cut = DecodeFieldDef(record.substr(0, 17));
  EXPECT_EQ(cut.type_code, 0x6C);
  EXPECT_EQ(cut.length, 0);
  EXPECT_EQ(cut.minimum, 0.0);
}

TEST(RecordLayoutTest, RecordSizeSumsTheStoredFields) {
  ScreenTables tables;
  AddField(tables, 1, Def(kAlphanumeric, 10));
  AddField(tables, 1, Def(kNumeric, 5, 2));
  AddField(tables, 1, Def(kToggle, 1));
  AddField(tables, 1, Def(kDashedDate));
  AddField(tables, 1, Def(kTime));
  EXPECT_EQ(RecordSize(1, 1, tables), 20);

  // Types that are not stored add nothing; the alignment digit does not count.
  AddField(tables, 2, Def(kFileName, 12));
  AddField(tables, 2, Def(kShortDateOrAge));
  AddField(tables, 2, Def(100 + kConcealed, 6));
  AddField(tables, 2, Def(kDateOrAge));
  AddField(tables, 2, Def(kDate));
  AddField(tables, 2, Def(kPercent, 3));
  AddField(tables, 2, Def(kZeroFilledNumber, 5));
  EXPECT_EQ(RecordSize(2, 2, tables), 6 + 3 + 3 + 4 + 4);
  EXPECT_EQ(RecordSize(1, 2, tables), 40);
  EXPECT_EQ(RecordSize(0, 99, tables), 40);  // the range is clamped to 1-8
  EXPECT_EQ(RecordSize(2, 1, tables), 0);
}

struct CodecCase {
  FieldDef def;
  std::string value;     // edit form packed
  std::string bytes;     // stored bytes
  std::string unpacked;  // edit form read back from the bytes
};

TEST(RecordLayoutTest, FieldEncodingsBothWays) {
  const CodecCase cases[] = {
      {Def(kAlphanumeric, 10), "Smith", "Smith\0\0\0\0\0"s, "Smith"},
      {Def(kAlphanumeric, 4), "", "\0\0\0\0"s, ""},
      {Def(kAlphanumeric, 4), "Jonathan", "Jona", "Jona"},  // cut to length
      {Def(kConcealed, 3), "pw", "pw\0"s, "pw"},
      {Def(kNumeric, 5, 2), "", "\xFF\xFF\xFF\xFF", ""},
      {Def(kNumeric, 5, 2), "0", "\0\0\0\0"s, "0"},
      {Def(kNumeric, 5, 2), "2.5", MbfBytes(2.5), "2.5"},
      {Def(kNumeric, 5, 2), "1.999", MbfBytes(1.999), "2"},
      {Def(kNumeric, 5, 2), "-1.999", MbfBytes(-1.999), "-2"},
      {Def(kNumeric, 5, 2), "-.006", MbfBytes(-0.006), "-.01"},
      {Def(kNumeric, 5, 2), "-.004", MbfBytes(-0.004), "0"},
      {Def(kNumeric, 5, 2), "3.14159", MbfBytes(3.14159), "3.14"},
      {Def(kNumeric, 7, 0), "1234.5", MbfBytes(1234.5), "1235"},
      {Def(kNumeric, 7, 0), "abc", "\0\0\0\0"s, "0"},  // no digits read as 0
      {Def(kNumeric, 7, 0), "-0.4", MbfBytes(-0.4), "0"},
      {Def(kNumeric, 7, 0), "-2.5", MbfBytes(-2.5), "-2"},
      {Def(kNumeric, 7, 0), "9999999.4", MbfBytes(9999999.4), "9999999"},
      {Def(kNumeric, 7, 0), "0.5", MbfBytes(0.5), "1"},  // whole numbers: halves up
      {Def(kNumeric, 7, 0), "-0.5", MbfBytes(-0.5), "0"},
      {Def(kNumeric, 7, 0), "2.5", MbfBytes(2.5), "3"},
      {Def(kNumeric, 7, 0), "-1.5", MbfBytes(-1.5), "-1"},
      {Def(kNumeric, 7, 0), "0.0001", MbfBytes(0.0001), "0"},
      {Def(kNumeric, 7, 0), "12345.6", MbfBytes(12345.6), "12346"},
      {Def(kNumeric, 7, 0), "-4096", MbfBytes(-4096), "-4096"},
      {Def(kPercent, 3, 1), "12.25", MbfBytes(12.25), "12.3"},
      {Def(kZeroFilledNumber, 5), "123", MbfBytes(123), "00123"},
      {Def(kZeroFilledNumber, 5), "-42", MbfBytes(-42), "-00042"},
      {Def(kZeroFilledNumber, 5, 1), ".5", MbfBytes(0.5), "00000.5"},
      {Def(kZeroFilledNumber, 5), "1234567", MbfBytes(1234567), "1234567"},
      {Def(kToggle, 2), "Married", "\x02", "Married"},
      {Def(kToggle, 2), "", "\0"s, ""},
      {Def(kToggle, 2), "Engaged", "\x01", "Single"},  // not in the list
      {Def(kToggle, 2), "married", "\x01", "Single"},  // options match exactly
      {Def(kToggle, 9), "Yes", "\x01", ""},            // an empty list
      {Def(kDashedDate), "03-05-50", "\x03\x05\x32", "03-05-50"},
      {Def(kDashedDate), "", "\0\0\0"s, ""},
      {Def(kTime), "13:45", "\x0D\x2D", "13:45"},
      {Def(kTime), "00:00", "\0\0"s, ""},
      {Def(kTime), "00:30", "\0\x1E"s, "00:30"},
      {Def(kDateOrAge), "7", "\x07\0\0"s, "07"},
      {Def(kDateOrAge), "45", "\x2D\0\0"s, "45"},
      {Def(kDateOrAge), "010100", "\x01\x01\0"s, "010100"},
      {Def(kDateOrAge), "120350", "\x0C\x03\x32", "120350"},
      {Def(kDate), "093099", "\x09\x1E\x63", "093099"},
      {Def(kDate), "", "\0\0\0"s, ""},
      {Def(kFileName, 12), "LETTER.MRG", "", ""},
      {Def(kShortDateOrAge), "45", "", ""},
      {Def(0, 5), "x", "", ""},
  };
  const ToggleListTable lists = Toggles();
  for (const CodecCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.def.type_code) + " value \"" + c.value + "\"");
    EXPECT_EQ(EncodeField(c.def, c.value, lists), c.bytes);
    EXPECT_EQ(FieldStoredSize(c.def), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(DecodeField(c.def, c.bytes, lists), c.unpacked);
  }
}

TEST(RecordLayoutTest, ValuesThatDoNotFitTheirEncoding) {
  const ToggleListTable lists = Toggles();
  // Date and time parts that are not numbers, or negative, store 0.
  EXPECT_EQ(EncodeField(Def(kDate), "ab0199", lists), "\0\x01\x63"s);
  EXPECT_EQ(EncodeField(Def(kDashedDate), "-5-01-50", lists), "\0\x01\x32"s);
  EXPECT_EQ(EncodeField(Def(kTime), "9", lists), "\x09\0"s);
  // Stored bytes above 99 read as 99, so the edit form keeps its width.
  EXPECT_EQ(DecodeField(Def(kDashedDate), "\xC8\x05\x32", lists), "99-05-50");
  EXPECT_EQ(DecodeField(Def(kTime), "\x0C\xFF", lists), "12:99");
  // An ordinal past the end of its list reads as empty.
  EXPECT_EQ(DecodeField(Def(kToggle, 1), "\x03", lists), "");
  // A number at or below minus the largest single never stores the empty marker.
  const std::string huge(41, '9');
  const std::string lowest = EncodeField(Def(kNumeric, 9), "-" + huge, lists);
  EXPECT_EQ(lowest, "\xFE\xFF\xFF\xFF");
  EXPECT_NE(DecodeField(Def(kNumeric, 9), lowest, lists), "");
  EXPECT_EQ(EncodeField(Def(kNumeric, 9), huge, lists), "\xFF\xFF\x7F\xFF");
  // Bytes shorter than the field read as NULs.
  EXPECT_EQ(DecodeField(Def(kAlphanumeric, 5), "AB", lists), "AB");
  EXPECT_EQ(DecodeField(Def(kNumeric, 5), "\xFF\xFF", lists), "0");
  EXPECT_EQ(DecodeField(Def(kDateOrAge), "\x07", lists), "07");
  EXPECT_EQ(DecodeField(Def(kToggle, 1), "", lists), "");
}

// Screen 1: name (10), premium (numeric), sex (toggle 1), birth date, time.
// Screen 2: a file name prompt between two stored fields.
ScreenTables TwoScreens() {
  ScreenTables tables;
  tables.toggle_lists = Toggles();
  AddField(tables, 1, Def(kAlphanumeric, 10));
  AddField(tables, 1, Def(kNumeric, 5, 2));
  AddField(tables, 1, Def(kToggle, 1));
  AddField(tables, 1, Def(kDashedDate));
  AddField(tables, 1, Def(kTime));
  AddField(tables, 2, Def(kAlphanumeric, 3));
  AddField(tables, 2, Def(kFileName, 8));
  AddField(tables, 2, Def(kDateOrAge));
  return tables;
}

TEST(RecordLayoutTest, BuildRecordPacksFieldsInScreenOrder) {
  ScreenTables tables = TwoScreens();
  auto& v = tables.field_values;
  v[1][1] = "Smith";
  v[1][2] = "1200.5";
  v[1][3] = "Female";
  v[1][4] = "03-05-50";
  v[1][5] = "";
  v[2][1] = "abc";
  v[2][2] = "LETTER.MRG";
  v[2][3] = "7";
  v[1][6] = "not a field";  // past the field count: not stored

  std::string record(RecordSize(1, 2, tables) + 4, 'x');
  ASSERT_EQ(record.size(), 20u + 6 + 4);
  ASSERT_TRUE(BuildRecord(1, 2, tables, record));
  EXPECT_EQ(record, "Smith\0\0\0\0\0"s + MbfBytes(1200.5) + "\x02\x03\x05\x32\0\0"s +
                        "abc\x07\0\0"s + "xxxx");

  // A record shorter than the layout is refused and left as it was.
  std::string short_record(25, 'y');
  EXPECT_FALSE(BuildRecord(1, 2, tables, short_record));
  EXPECT_EQ(short_record, std::string(25, 'y'));
}

TEST(RecordLayoutTest, SplitRecordEmptiesTheRangeAndUnpacks) {
  ScreenTables tables = TwoScreens();
  auto& v = tables.field_values;
  v[1][1] = "Smith";
  v[1][2] = "2.5";
  v[1][3] = "Unknown";
  v[1][4] = "12-31-99";
  v[1][5] = "08:15";
  v[2][1] = "abc";
  v[2][3] = "010100";
  std::string record(RecordSize(1, 2, tables), '\0');
  ASSERT_TRUE(BuildRecord(1, 2, tables, record));

  ScreenTables other = TwoScreens();
  other.field_values[1][40] = "stale";
  other.field_values[2][2] = "LETTER.MRG";
  other.field_values[3][1] = "outside the range";
  SplitRecord(1, 2, record, other);
  const auto& w = other.field_values;
  EXPECT_EQ(w[1][1], "Smith");
  EXPECT_EQ(w[1][2], "2.5");
  EXPECT_EQ(w[1][3], "Male");  // stored as the first option
  EXPECT_EQ(w[1][4], "12-31-99");
  EXPECT_EQ(w[1][5], "08:15");
  EXPECT_EQ(w[2][1], "abc");
  EXPECT_EQ(w[2][2], "");  // the file name is not stored
  EXPECT_EQ(w[2][3], "010100");
  EXPECT_EQ(w[1][40], "");
  EXPECT_EQ(w[3][1], "outside the range");

  // A record shorter than the layout reads as NULs past its end.
  SplitRecord(1, 2, record.substr(0, 12), other);
  EXPECT_EQ(w[1][1], "Smith");
  EXPECT_EQ(w[1][2], "0");  // two of the four bytes, the rest NUL
  EXPECT_EQ(w[1][3], "");
  EXPECT_EQ(w[2][1], "");
  EXPECT_EQ(w[2][3], "");
}

class StoredFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(file_.Open(dos_, "POLICY.DTA", kRecordLength, RecordFile::Mode::kOpenOrCreate), 0);
  }

  static constexpr int kRecordLength = 120;
  TempDirectory home_;
  DriveMap drives_{home_.path(), HostSettings{}};
  VirtualClock clock_;
  Dos dos_{drives_, clock_};
  RecordFile file_;
};

TEST_F(StoredFieldTest, FieldIsReadAndWrittenAtItsPlace) {
  ScreenTables tables = TwoScreens();
  // Field 3 (the toggle) of record 5: 480 + 10 + 4.
  uint32_t offset = 0;
  ASSERT_TRUE(StoredFieldOffset(kRecordLength, 5, 1, 1, 3, tables, offset));
  EXPECT_EQ(offset, 494u);
  ASSERT_TRUE(file_.Put(6, std::string(kRecordLength, '\0')));  // the file has records 1-6

  tables.field_values[1][3] = "Female";
  ASSERT_TRUE(WriteStoredField(file_, kRecordLength, 5, 1, 1, 3, tables));
  const std::string bytes = home_.Read("POLICY.DTA");
  EXPECT_EQ(bytes.size(), 720u);
  EXPECT_EQ(bytes.substr(493, 3), "\0\x02\0"s);  // exactly one byte written

  tables.field_values[1][3] = "";
  ASSERT_TRUE(ReadStoredField(file_, kRecordLength, 5, 1, 1, 3, tables));
  EXPECT_EQ(tables.field_values[1][3], "Female");

  // A record of screens 1 and 2 read from its first screen on: the field of
  // screen 2 after the file name comes after the 20 bytes of screen 1 and 3.
  ASSERT_TRUE(StoredFieldOffset(kRecordLength, 2, 1, 2, 3, tables, offset));
  EXPECT_EQ(offset, 120u + 20 + 3);
  // The same screen as the first screen of a record of its own.
  ASSERT_TRUE(StoredFieldOffset(kRecordLength, 2, 2, 2, 3, tables, offset));
  EXPECT_EQ(offset, 123u);
  tables.field_values[2][3] = "45";
  ASSERT_TRUE(WriteStoredField(file_, kRecordLength, 2, 2, 2, 3, tables));
  EXPECT_EQ(home_.Read("POLICY.DTA").substr(123, 3), "\x2D\0\0"s);
}

TEST_F(StoredFieldTest, FileNameFieldsTakeNoBytes) {
  ScreenTables tables = TwoScreens();
  uint32_t after = 0;
  uint32_t name = 0;
  ASSERT_TRUE(StoredFieldOffset(kRecordLength, 1, 2, 2, 2, tables, name));
  ASSERT_TRUE(StoredFieldOffset(kRecordLength, 1, 2, 2, 3, tables, after));
  EXPECT_EQ(name, 3u);
  EXPECT_EQ(after, 3u);
  ASSERT_TRUE(file_.Put(1, std::string(kRecordLength, 'z')));
  tables.field_values[2][2] = "LETTER.MRG";
  EXPECT_TRUE(WriteStoredField(file_, kRecordLength, 1, 2, 2, 2, tables));
  EXPECT_EQ(home_.Read("POLICY.DTA"), std::string(kRecordLength, 'z'));
  EXPECT_TRUE(ReadStoredField(file_, kRecordLength, 1, 2, 2, 2, tables));
  EXPECT_EQ(tables.field_values[2][2], "");
}

TEST_F(StoredFieldTest, PlacesOutsideTheRecordAreRefused) {
  ScreenTables tables = TwoScreens();
  uint32_t offset = 0;
  EXPECT_FALSE(StoredFieldOffset(kRecordLength, 0, 1, 1, 1, tables, offset));  // record 0
  EXPECT_FALSE(StoredFieldOffset(kRecordLength, 1, 1, 1, 6, tables, offset));  // past the count
  EXPECT_FALSE(StoredFieldOffset(kRecordLength, 1, 1, 1, 0, tables, offset));
  EXPECT_FALSE(StoredFieldOffset(kRecordLength, 1, 2, 1, 1, tables, offset));  // before first
  EXPECT_FALSE(StoredFieldOffset(kRecordLength, 1, 1, 9, 1, tables, offset));
  // The field would end past the record length (it would spill into the next).
  EXPECT_FALSE(StoredFieldOffset(12, 1, 1, 1, 2, tables, offset));
  EXPECT_TRUE(StoredFieldOffset(14, 1, 1, 1, 2, tables, offset));
  // The offset must stay within 32 bits.
  EXPECT_TRUE(StoredFieldOffset(kRecordLength, 35791394, 1, 1, 1, tables, offset));
  EXPECT_EQ(offset, 35791393u * 120u);
  EXPECT_FALSE(StoredFieldOffset(kRecordLength, 35791396, 1, 1, 1, tables, offset));

  tables.field_values[1][1] = "Smith";
  EXPECT_FALSE(WriteStoredField(file_, kRecordLength, 0, 1, 1, 1, tables));
  EXPECT_EQ(file_.SizeBytes(), 0u);
  tables.field_values[1][6] = "stale";
  EXPECT_FALSE(ReadStoredField(file_, kRecordLength, 1, 1, 1, 6, tables));
  EXPECT_EQ(tables.field_values[1][6], "");
}

TEST_F(StoredFieldTest, ReadsPastTheEndAgreeWithWholeRecords) {
  ScreenTables tables = TwoScreens();
  // Record 1 is whole, record 2 is cut after 12 bytes, record 3 is missing.
  tables.field_values[1][1] = "Jones";
  tables.field_values[1][2] = "7";
  std::string record(kRecordLength, '\0');
  ASSERT_TRUE(BuildRecord(1, 2, tables, record));
  home_.Write("POLICY.DTA", record + record.substr(0, 12));

  ScreenTables read = TwoScreens();
  ASSERT_TRUE(ReadStoredField(file_, kRecordLength, 1, 1, 1, 2, read));
  EXPECT_EQ(read.field_values[1][2], "7");
  ASSERT_TRUE(ReadStoredField(file_, kRecordLength, 2, 1, 1, 2, read));

  ScreenTables whole = TwoScreens();
  std::string cut;
  ASSERT_TRUE(file_.Get(2, cut));
  SplitRecord(1, 2, cut, whole);
  EXPECT_EQ(read.field_values[1][2], whole.field_values[1][2]);
  ASSERT_TRUE(ReadStoredField(file_, kRecordLength, 2, 1, 1, 3, read));
  EXPECT_EQ(read.field_values[1][3], whole.field_values[1][3]);

  read.field_values[1][2] = "stale";
  EXPECT_FALSE(ReadStoredField(file_, kRecordLength, 3, 1, 1, 2, read));
  EXPECT_EQ(read.field_values[1][2], "");
}

TEST(RecordLayoutTest, FieldWidthsPerType) {
  struct Case {
    FieldDef def;
    int input;
    int display;
  };
  const Case cases[] = {
      {Def(kAlphanumeric, 25), 25, 25},
      {Def(kConcealed, 8), 8, 8},
      {Def(kNumeric, 7, 2), 10, 12},     // 7 + 2 + point; two separators
      {Def(kNumeric, 7, 0, -5), 8, 10},  // a sign place for a negative minimum
      {Def(kNumeric, 3, 0), 3, 3},
      {Def(kNumeric, 4, 0), 4, 5},
      {Def(kPercent, 3, 1), 6, 6},           // 3 + 1 + point + "%"
      {Def(kZeroFilledNumber, 7, 0), 7, 7},  // no separators
      {Def(kToggle, 2), 8, 8},               // "Divorced"
      {Def(kToggle, 7), 0, 0},               // an empty list
      {Def(kDashedDate), 8, 8},
      {Def(kTime), 5, 5},
      {Def(kDateOrAge), 6, 18},
      {Def(kDate), 6, 18},
      {Def(kFileName, 12), 0, 0},
      {Def(kShortDateOrAge), 0, 0},
  };
  ScreenTables tables;
  tables.toggle_lists = Toggles();
  for (const Case& c : cases) {
    const int field = AddField(tables, 3, c.def);
    int input = -1;
    int display = -1;
    FieldWidths(3, field, tables, input, display);
    EXPECT_EQ(input, c.input) << "field " << field;
    EXPECT_EQ(display, c.display) << "field " << field;
  }
}

TEST(RecordLayoutTest, FormatValueShowsNumbers) {
  struct Case {
    std::string text;
    int decimals;
    bool percent;
    std::string shown;
  };
  const Case cases[] = {
      {"1234567.5", 2, false, "1,234,567.50"},
      {"-1234", 0, false, "-1,234"},
      {"3.14159", 2, false, "3.14"},
      {".5", 2, false, ".50"},
      {"12", 1, true, "12.0%"},
      {"999", 0, false, "999"},
      {"1000", 0, false, "1,000"},
      {"2.5", 0, false, "2"},  // decimals are cut, not rounded
      {"0", 2, false, "0.00"},
      {"1234567890123", 2, false, "1,234,567,890,12"},  // cut at 16
      {"1234567890", 2, true, "1,234,567,890.00"},      // the "%" falls past 16
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatValue(c.text, c.decimals, c.percent), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace clientdb
