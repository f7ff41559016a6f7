#include "batch/csv_transfer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/fault_file_io.h"
#include "transfer_fixture.h"

namespace clientdb {
namespace {

TEST(CsvFormatTest, QuotingAndParsingKeepCommasQuotesAndLineBreaks) {
  // The row is parsed twice over below, since a quoted line break must not end a record. The value
  // =1+2 passes unchanged because CsvRow does the quoting alone; the formula guard belongs to
  // CsvExportValue.
  const std::vector<std::string> values = {"plain", "a, b", "say \"hi\"", "two\r\nlines",
                                           "",      "=1+2", "Zoë Müller"};
  const std::string row = CsvRow(values);
  EXPECT_EQ(row, "plain,\"a, b\",\"say \"\"hi\"\"\",\"two\r\nlines\",,=1+2,Zoë Müller\r\n");
  std::vector<CsvRecord> records;
  int bad_line = 0;
  ASSERT_TRUE(ParseCsv(row + row, records, bad_line));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, values);
  EXPECT_EQ(records[1].line, 3);  // the first record spans two lines
}

TEST(CsvFormatTest, ParserEdges) {
  const struct {
    const char* text;
    bool ok;
    size_t records;
    int bad_line;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "a,b\n1,2\n",
       true, 2, 0},                          // byte order mark, LF line ends
      {"a,b\r\n\r\n1,2", true, 2, 0},        // a blank line, no end on the last
      {"a,\"b\r\nc", false, 0, 1},           // a quote that never closes
      {"a,b\r\n1,x\"y\r\n", false, 0, 2},    // a quote inside an unquoted field
      {"a,b\r\n\"1\"x,2\r\n", false, 0, 2},  // text after a closing quote
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CsvRecord> records;
    int bad_line = 0;
    EXPECT_EQ(ParseCsv(c.text, records, bad_line), c.ok);
    if (c.ok) {
      EXPECT_EQ(records.size(), c.records);
    } else {
      EXPECT_EQ(bad_line, c.bad_line);
    }
  }
}

TEST(CsvFormatTest, FormulaGuardOnTextOnlyAndTakenOffAgain) {
  FieldDef text;
  text.type_code = kAlphanumeric;
  FieldDef number;
  number.type_code = kNumeric;
  const struct {
    const FieldDef& def;
    const char* value;
    const char* exported;
  } cases[] = {
      {text, "=HYPERLINK(1)", "'=HYPERLINK(1)"},
      {text, "+1", "'+1"},
      {text, "-x", "'-x"},
      {text, "@SUM", "'@SUM"},
      {text, "'=x", "''=x"},
      {text, "it's", "it's"},
      {text, "'quoted'", "'quoted'"},
      {text, "\tcmd", "'\tcmd"},  // a tab or a CR starts a formula in some spreadsheets
      {text, "\rcmd", "'\rcmd"},
      {number, "-5", "-5"},
      {text, "Zo\x89 M\x81ller", "Zoë Müller"},  // code page 437 ë and ü
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CsvExportValue(c.def, c.value), c.exported);
    std::string back;
    EXPECT_TRUE(CsvImportValue(c.def, c.exported, back));
    EXPECT_EQ(back, c.value);
  }
  std::string back;
  EXPECT_FALSE(CsvImportValue(text, "中文", back));  // no code page 437 form
}

class CsvImportTest : public TransferTest {
 protected:
  std::vector<CsvColumn> Columns() {
    return FieldColumns(tables_, kClientFirstScreen, kClientLastScreen, names_);
  }
  std::string Export(bool all = true) {
    int count = 0;
    ScreenTables work = tables_;
    return CsvClientExport(master_, work, Columns(), all, count);
  }
  CsvImportResult Import(const std::string& text, WriteMode mode = WriteMode::kAlways,
                         bool check_only = false) {
    return CsvClientImport(*env_, master_, tables_, Columns(), text, mode, check_only);
  }
  // Closes master_ before deleting, so that it does not go on with files that are gone, then
  // removes clients and policies together and opens the storage afresh.
  void EmptyStorage() {
    master_.Close();
    for (const char* name : {"MASTER.KEY", "MASTER.DTA", "POLICY.KEY", "POLICY.DTA"}) {
      std::filesystem::remove(root_.Path(std::string("home/") + name));
    }
    OpenStorage();
  }
  // Name, screen and field of three columns. The others fall back to names such as Field 1.2,
  // where screens count from the first one exported: screen 4 is 1 and screen 5 is 2.
  std::vector<CsvColumn> names_ = {{"Name", 4, 1}, {"Sex", 4, 3}, {"Age", 4, 5}};
};

TEST_F(CsvImportTest, RoundTripThroughAnEmptyHomeGivesTheSameFile) {
  AddClient(master_, "John Doe");
  tables_.field_values[4][9] = "Says \"hi\", often";    // occupation
  tables_.field_values[5][33] = "Mornings, or late";  // best time to call
  SaveRequest replace;
  replace.replace_existing = true;  // the client saved just before, changed
  int number = 0;
  ASSERT_EQ(SaveClient(*env_, master_, tables_, replace, number), SaveResult::kSaved);
  EXPECT_TRUE(master_.WriteBatchFlag(1, 1));
  AddClient(master_, "Zo\x89 M\x81ller, Jr.");  // "Zoë Müller, Jr."
  AddClient(master_, "=cmd|' /C calc'!A0");
  const std::string exported = Export();
  EXPECT_TRUE(exported.starts_with("Name,Field 1.2,Sex,Field 1.4,Age,")) << exported;
  EXPECT_NE(exported.find("\"Zoë Müller, Jr.\""), std::string::npos) << exported;
  EXPECT_NE(exported.find("\r\n'=cmd|' /C calc'!A0,"), std::string::npos) << exported;
  EXPECT_NE(exported.find(",\"Says \"\"hi\"\", often\","), std::string::npos) << exported;
  EXPECT_NE(exported.find(",\"Mornings, or late\","), std::string::npos) << exported;

  EmptyStorage();
  const CsvImportResult result = Import(exported);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front().text;
  EXPECT_EQ(result.saved, 3);
  EXPECT_EQ(Export(false), exported);  // imported clients are marked
  ExpectSound("C:.\\");
}

TEST_F(CsvImportTest, BadRowsAreListedWithLineAndColumnAndNotSaved) {
  AddClient(master_, "John Doe");
  AddClient(master_, "Mary Roe");
  const std::string exported = Export();
  std::vector<CsvRecord> records;
  int bad_line = 0;
  ASSERT_TRUE(ParseCsv(exported, records, bad_line));
  // Record 0 is the header, 1 is John Doe and 2 is Mary Roe. The bad rows start from John's so
  // that just the changed fields are at fault.
  std::vector<std::string> mary = records[2].fields;
  std::vector<std::string> broken = records[1].fields;
  broken[0] = "Ann Bad";
  broken[2] = "Unknown";  // Sex
  broken[4] = "200";      // Age above its maximum
  std::vector<std::string> no_age = records[1].fields;
  no_age[0] = "Bo Blank";
  no_age[4] = "";
  std::vector<std::string> short_row = {"Cy Short"};
  const std::string text = CsvRow(records[0].fields) + CsvRow(broken) + CsvRow(no_age) +
                           CsvRow(short_row) + CsvRow(mary);
  EmptyStorage();

  CsvImportResult check = Import(text, WriteMode::kAlways, true);
  EXPECT_EQ(check.good, 1);
  EXPECT_EQ(check.saved, 0);
  EXPECT_EQ(master_.entry_count(), 0);  // --check changes nothing
  ASSERT_EQ(check.problems.size(), 4u);
  EXPECT_EQ(check.problems[0].line, 2);
  EXPECT_EQ(check.problems[0].column, 3);
  EXPECT_EQ(check.problems[0].text, "Sex: one of the field's options is needed");
  EXPECT_EQ(check.problems[1].column, 5);
  EXPECT_EQ(check.problems[2].line, 3);
  EXPECT_EQ(check.problems[2].text, "Age: a value is required");
  EXPECT_EQ(check.problems[3].line, 4);
  EXPECT_EQ(check.problems[3].column, 0);

  CsvImportResult result = Import(text);
  EXPECT_EQ(result.saved, 1);
  EXPECT_EQ(result.problems.size(), 4u);
  EXPECT_EQ(Keys(master_), std::vector<std::string>{"Roe, Mary"});
}

// The header may name a few columns in an order of its own. Options and states are stored in the
// field's own form, so female becomes Female and tx becomes TX; fields the header leaves out must
// be empty on both client screens.
TEST_F(CsvImportTest, ColumnsNotInTheFileStayEmpty) {
  const CsvImportResult result = Import("Age,Name,Sex,Field 1.23\r\n45,Jane Roe,female,tx\r\n");
  ASSERT_TRUE(result.problems.empty()) << result.problems.front().text;
  EXPECT_EQ(result.saved, 1);
  ScreenTables read = tables_;
  std::string record;
  ASSERT_TRUE(master_.ReadRecord(1, record));
  SplitRecord(4, 5, record, read);
  for (int screen = 4; screen <= 5; ++screen) {
    for (int field = 1; field <= read.screen_table[screen].field_count; ++field) {
      const bool given = screen == 4 && (field == 1 || field == 3 || field == 5 || field == 23);
      if (!given) {
        EXPECT_EQ(read.field_values[screen][field], "") << screen << "." << field;
      }
    }
  }
  EXPECT_EQ(read.field_values[4][3], "Female");
  EXPECT_EQ(read.field_values[4][23], "TX");
}

// A number written as a spreadsheet formats it is refused, not read as far
// as it looks like a number.
TEST_F(CsvImportTest, NumbersThatAreNotPlainNumbersAreRefused) {
  // The age is pasted into the CSV text as it stands, so 1,2 carries quotes to remain one field.
  // Blanks around a number and a leading plus are dropped, and 42.9 is stored as 42. The value 4O
  // ends in a letter, not a zero.
  const struct {
    const char* age;
    bool good;
    const char* stored;
  } cases[] = {
      {"40", true, "40"},     {" 41 ", true, "41"}, {"42.9", true, "42"}, {"+43", true, "43"},
      {"\"1,2\"", false, ""}, {"$44", false, ""},   {"4O", false, ""},    {"4.5E+01", false, ""},
      {"-", false, ""},       {".", false, ""},     {"1.2.3", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    EmptyStorage();
    const CsvImportResult result =
        Import(std::string("Name,Sex,Age,Field 1.23\r\nJohn Doe,Male,") + c.age + ",TX\r\n");
    EXPECT_EQ(result.good, c.good ? 1 : 0);
    if (!c.good) {
      ASSERT_EQ(result.problems.size(), 1u);
      // The column is the place in this file's header, so Age is 3 here and not 5 as in a full
      // export.
      EXPECT_EQ(result.problems[0].column, 3);
      EXPECT_EQ(result.problems[0].text, "Age: a number from 0 to 120 is needed");
      continue;
    }
    ScreenTables read = tables_;
    std::string record;
    ASSERT_TRUE(master_.ReadRecord(1, record));
    SplitRecord(4, 5, record, read);
    EXPECT_EQ(read.field_values[4][5], c.stored);
  }
}

// "JOHN SMITH" after "John Smith" is the same client: the later row is
// listed, not saved over the earlier one.
TEST_F(CsvImportTest, SecondRowOfTheSameClientIsRefused) {
  const std::string text =
      "Name,Sex,Age,Field 1.23\r\nJohn Smith,Male,40,TX\r\nJane Roe,Female,30,CA\r\n"
      "JOHN SMITH,Male,41,TX\r\n";
  // The check run saves nothing, so the repeat has to be found by comparing the rows of the file,
  // not by meeting a stored client. Both runs must report it.
  for (const bool check_only : {true, false}) {
    const CsvImportResult result = Import(text, WriteMode::kAlways, check_only);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].line, 4);
    EXPECT_EQ(result.problems[0].column, 1);
    EXPECT_EQ(result.problems[0].text, "Name: the same client as line 2");
    EXPECT_EQ(result.good, 2);
  }
  // Keys come in name order while record numbers follow the order of saving, so John Smith, saved
  // first, is record 1.
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Roe, Jane", "Smith, John"}));
  ScreenTables read = tables_;
  std::string record;
  ASSERT_TRUE(master_.ReadRecord(1, record));
  SplitRecord(4, 5, record, read);
  EXPECT_EQ(read.field_values[4][5], "40");  // the first row's client
}

TEST_F(CsvImportTest, UnknownColumnIsNamedOnceAndIgnored) {
  const CsvImportResult result = Import(
      "Name,Sex,Age,Field 1.23,Shoe Size\r\nJohn Doe,Male,40,TX,11\r\nJane Roe,Female,30,CA,7\r\n");
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0], "column 5 \"Shoe Size\" is not a field of the client record: ignored");
  EXPECT_TRUE(result.problems.empty());
  EXPECT_EQ(result.saved, 2);
  // A misspelt name column leaves every row without its name.
  EmptyStorage();
  const CsvImportResult misspelt = Import("Nmae,Sex,Age,Field 1.23\r\nJohn Doe,Male,40,TX\r\n");
  EXPECT_EQ(misspelt.warnings.size(), 1u);
  ASSERT_EQ(misspelt.problems.size(), 1u);
  EXPECT_EQ(misspelt.problems[0].text, "Name: a value is required");
  EXPECT_EQ(misspelt.refused, 1);
  EXPECT_EQ(master_.entry_count(), 0);
}

TEST_F(CsvImportTest, NeverKeepsExistingClients) {
  AddClient(master_, "John Doe");
  std::string text = Export();
  const size_t income = text.find(",55000,");
  ASSERT_NE(income, std::string::npos);
  text.replace(income, 7, ",66000,");
  // The storage is not emptied, so the client is already there: kNever leaves the old income, and
  // then the same text with kAlways replaces it.
  const CsvImportResult kept = Import(text, WriteMode::kNever);
  EXPECT_EQ(kept.kept, 1);
  EXPECT_EQ(Export().find("66000"), std::string::npos);
  EXPECT_EQ(Import(text).saved, 1);
  EXPECT_NE(Export().find("66000"), std::string::npos);
}

TEST_F(CsvImportTest, SystemRowsCarryTheClientName) {
  AddClient(master_, "John Doe", true, {}, {"Life 1", "Life 2"});
  AddClient(master_, "Mary Roe", false, {}, {"Home 1"});
  const TransferSystem& policy = System("POLICY");
  DataFile file;
  ASSERT_EQ(file.Open(*dos_, "C:.\\POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  int count = 0;
  ScreenTables work = tables_;
  const std::string text = CsvSystemExport(
      master_, file, work, "Client",
      FieldColumns(tables_, policy.first_screen, policy.last_screen, {}), false, count);
  // John Doe's two policies are counted. Mary Roe's is left out, because the export asks for
  // marked clients and she was added without the mark.
  EXPECT_EQ(count, 2);
  std::vector<CsvRecord> records;
  int bad_line = 0;
  ASSERT_TRUE(ParseCsv(text, records, bad_line));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].fields[0], "Client");
  EXPECT_EQ(records[0].fields[1], "Field 1.1");
  EXPECT_EQ(records[1].fields[0], "John Doe");
  EXPECT_EQ(records[1].fields[1], "Life 1");
  EXPECT_EQ(records[2].fields[1], "Life 2");
}

TEST_F(CsvImportTest, FieldNamesFromTheMergeFieldTable) {
  // The first line of a table ends in the number of entries; an entry is a name, a screen and a
  // field. Notes has 0,0, so it belongs to no field.
  root_.Write("home/CLIENT.PC",
              "0,3\r\n\"Client Name\",4,1\r\n\"Notes\",0,0\r\n\"Spouse, Name\",4,11\r\n");
  root_.Write("home/POLICY.PCX", "0,1\r\n\"Policy Number\",1,1\r\n");
  const std::vector<CsvColumn> names = MergeFieldNames(*dos_, "C:.\\", "", 0);
  ASSERT_EQ(names.size(), 2u);  // the notes are no column
  EXPECT_EQ(names[1].name, "Spouse, Name");
  const std::vector<CsvColumn> columns = FieldColumns(tables_, 4, 5, names);
  EXPECT_EQ(columns[0].name, "Client Name");
  EXPECT_EQ(columns[10].name, "Spouse, Name");
  // Indexes count from 0: field 11 of screen 4 is column 10, and screen 4 fills columns 0 to 40,
  // so column 41 is the first field of screen 5.
  EXPECT_EQ(columns[41].name, "Field 2.1");  // not named
  const TransferSystem& policy = System("POLICY");
  const std::vector<CsvColumn> policy_columns =
      FieldColumns(tables_, policy.first_screen, policy.last_screen,
                   MergeFieldNames(*dos_, "C:.\\", "POLICY", policy.first_screen));
  EXPECT_EQ(policy_columns[0].name, "Policy Number");
  EXPECT_EQ(policy_columns[1].name, "Field 1.2");
}

// A full disk at each write of an import: the import stops at a row and
// names it with the rows not saved, or (when every save is in the journal
// but the files could not take them) says the changes are unfinished; after
// the next open the files are sound and every row counted as saved is there.
// An import writes its journal records and its new records in large
// pieces, not one write (or two) per row (the journal's space, reserved
// with zeros a page at a time, aside).
TEST_F(CsvImportTest, AnImportWritesInLargePieces) {
  class DataWrites : public FileIo {
   public:
    IoResult WriteAt(HostFile& file, uint64_t offset, std::string_view data) override {
      if (data.find_first_not_of('\0') != std::string_view::npos) ++count;
      return FileIo::WriteAt(file, offset, data);
    }
    int count = 0;
  };
  std::string text = "Name,Sex,Age,Field 1.23\r\n";
  constexpr int kRows = 200;
  for (int i = 0; i < kRows; ++i) {
    text += "Ann Lee" + std::to_string(1000 + i) + ",female,30,tx\r\n";
  }
  DataWrites writes;
  dos_->set_file_io(&writes);
  const CsvImportResult result = Import(text);
  dos_->set_file_io(nullptr);
  EXPECT_EQ(result.saved, kRows);
  EXPECT_LT(writes.count, 20);
  master_.Close();
  OpenStorage();
  EXPECT_EQ(static_cast<int>(Keys(master_).size()), kRows);
}

TEST_F(CsvImportTest, ADiskFullAtAnyWriteStopsTheImportAndSaysWhere) {
  const std::string text =
      "Name,Sex,Age,Field 1.23\r\nAnn Lee,female,30,tx\r\nBob Stone,male,40,ca\r\n"
      "Cy Young,male,50,ny\r\n";
  namespace fs = std::filesystem;
  master_.Close();
  std::map<std::string, std::string> base;
  for (const auto& item : fs::directory_iterator(root_.Path("home"))) {
    base[item.path().filename().string()] = root_.Read("home/" + item.path().filename().string());
  }
  const auto restore = [&] {
    master_.Close();
    for (const auto& item : fs::directory_iterator(root_.Path("home"))) fs::remove(item.path());
    for (const auto& [name, bytes] : base) root_.Write("home/" + name, bytes);
  };
  OpenStorage();
  CountingFileIo counter;
  dos_->set_file_io(&counter);
  ASSERT_EQ(Import(text).saved, 3);
  dos_->set_file_io(nullptr);
  master_.Close();
  ASSERT_GT(counter.writes(), 0);

  bool stopped = false;
  bool unfinished = false;
  for (int at = 1; at <= counter.writes(); ++at) {
    SCOPED_TRACE("disk full at write " + std::to_string(at));
    restore();
    OpenStorage();
    FaultyFileIo full(FaultyFileIo::Fault::kDiskFull, at);
    dos_->set_file_io(&full);
    const CsvImportResult result = Import(text);
    master_.Close();
    dos_->set_file_io(nullptr);
    if (result.failed && result.unfinished.dos_error() == kDosOk) {
      stopped = true;
      EXPECT_TRUE(result.disk_full);
      EXPECT_GE(result.stopped_line, 2);
      EXPECT_EQ(result.saved + result.unsaved, 3);
    } else if (result.failed) {
      unfinished = true;
      EXPECT_EQ(result.unfinished.dos_error(), kDosDiskFull);
      EXPECT_EQ(result.saved, 3);
    } else {
      EXPECT_EQ(result.saved, 3);
    }
    dos_->journals().Recover("C:.\\");
    ExpectSound("C:.\\");
    OpenStorage();
    EXPECT_GE(static_cast<int>(Keys(master_).size()), result.saved);
  }
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(unfinished);
}

// An import on a disk that fills up: the room check counts what the open
// group will still write, so the import stops at a row with everything
// before it stored, never with saves in the journal that the files cannot
// take.
TEST_F(CsvImportTest, AnImportOnASmallDiskStopsBeforeTheDiskIsFull) {
  std::string text = "Name,Sex,Age,Field 1.23\r\n";
  for (int i = 0; i < 300; ++i) text += "Client" + std::to_string(1000 + i) + " Lee,female,30,tx\r\n";
  // (The rows take 250 KB of records, and their journal as much.)
  for (const uint64_t room : {300u << 10, 400u << 10, 1200u << 10}) {
    SCOPED_TRACE(room);
    EmptyStorage();
    master_.Close();  // the next open starts its journal on the small disk
    SmallDiskFileIo disk(room + kJournalSpareBytes);
    dos_->set_file_io(&disk);
    OpenStorage();
    const CsvImportResult result = Import(text);
    master_.Close();
    dos_->set_file_io(nullptr);
    ASSERT_TRUE(result.failed);
    EXPECT_TRUE(result.disk_full);
    EXPECT_EQ(result.unfinished.dos_error(), kDosOk);
    EXPECT_EQ(result.saved + result.unsaved, 300);
    EXPECT_EQ(result.stopped_line, result.saved + 2);
    EXPECT_GE(disk.free_bytes(), kJournalSpareBytes);
    dos_->journals().Recover("C:.\\");
    ExpectSound("C:.\\");
    OpenStorage();
    EXPECT_EQ(static_cast<int>(Keys(master_).size()), result.saved);
  }
}

class SpreadsheetImportTest : public CsvImportTest {
 protected:
  void SetUp() override {
    CsvImportTest::SetUp();
    names_ = MergeFieldNames(*dos_, "C:.\\", "", 0);  // the shipped CLIENT.PC
    env_->messages = &messages_;                      // the record screen's texts
  }
  // The stored value of a field of the client saved first.
  std::string Stored(int screen, int field) {
    ScreenTables read = tables_;
    std::string record;
    EXPECT_TRUE(master_.ReadRecord(1, record));
    SplitRecord(4, 5, record, read);
    return read.field_values[screen][field];
  }
};

// Every value the record screen would not store is refused with its
// column, and the row is not saved.
TEST_F(SpreadsheetImportTest, RefusesWhatTheRecordScreenRefuses) {
  const struct {
    const char* header;  // after Name,Sex,Age
    const char* values;  // CSV text after John Doe,Male,40
    int column;
    const char* text;
  } cases[] = {
      {"Home State", "ZZ", 4,
       "Home State: You must enter a valid two-letter state abbreviation, for example TX."},
      {"Home State,Occupation", "TX,\"Nurse\nnight shift\"", 5,
       "Occupation: a line break cannot be stored in a one-line field"},
      {"Home State,Occupation", "TX,\"Nurse\tnights\"", 5,
       "Occupation: a tab cannot be stored in a one-line field"},
      {"Home State,Occupation", "TX,NUL", 5,  // "Nul Per\0son", made below
       "Occupation: a NUL character cannot be stored"},
      {"Home State,Birth Date", "TX,022987", 5, "Birth Date: The date entered is not valid."},
      {"Home State,Spouse Name", "TX,Mary Doe", 0,
       "Spouse Age: A spouse is named: you must also enter the spouse's age."},
      {"Home State,Office State", "TX,Q1", 5,
       "Office State: You must enter a valid two-letter state abbreviation, for example TX."},
      {"Home State,Home City", "TX,Sacramento Valley Heights CA", 5,
       "Home City: at most 20 characters fit in the field (this has 28; --truncate cuts it)"},
      {"Home State,Home Area Code", "TX,1234", 5,
       "Home Area Code: a number from 0 to 999 is needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EmptyStorage();
    std::string values = c.values;
    if (values == "TX,NUL") values = std::string("TX,Nul Per\0son", 15);
    const std::string text =
        std::string("Name,Sex,Age,") + c.header + "\r\nJohn Doe,Male,40," + values + "\r\n";
    const CsvImportResult result =
        CsvClientImport(*env_, master_, tables_, Columns(), text, WriteMode::kAlways, false);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].line, 2);
    EXPECT_EQ(result.problems[0].column, c.column);
    EXPECT_EQ(result.problems[0].text, c.text);
    EXPECT_EQ(result.refused, 1);
    EXPECT_EQ(master_.entry_count(), 0);
  }
}

// What a spreadsheet writes back: numbers where zero-filled text was, its
// own date forms, four-digit years.
TEST_F(SpreadsheetImportTest, ValuesAsSpreadsheetsWriteThemBack) {
  const struct {
    const char* column;
    const char* value;
    int screen;
    int field;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"Birth Date", "21881", 4, 4, "021881"},       // MMDDYY that lost its zero
      {"Birth Date", "1981-02-18", 4, 4, "021881"},  // ISO
      {"Birth Date", "02/18/1981", 4, 4, "021881"},  // MM/DD/YYYY
      {"Birth Date", "2/8/81", 4, 4, "020881"},      // M/D/YY
      {"Birth Date", "45", 4, 4, "45"},              // an age stays an age
      {"Birth Date", "2030-01-01", 4, 4, nullptr},   // born in the future
      {"Follow-Up 1 Date", "2027-03-05", 4, 30, "030527"},
      {"Follow-Up 1 Date", "1901-03-05", 4, 30, nullptr},  // outside the window
      {"Client Since", "1/2/1999", 5, 28, "010299"},
      {"Home ZIP", "7302", 4, 24, "07302"},
      {"Home ZIP", "07302-1234", 4, 24, "07302-1234"},
      {"Home ZIP", "730", 4, 24, "730"},  // not a lost zero: kept as written
      {"Home Area Code", "55", 4, 25, "055"},
      {"Home City", "Sacramento Valley Heights CA", 4, 22, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.value);
    EmptyStorage();
    const std::string text = std::string("Name,Sex,Age,Home State,") + c.column +
                             "\nJohn Doe,Male,40,TX,\"" + c.value + "\"\n";
    const CsvImportResult result = Import(text);
    EXPECT_EQ(result.good, c.stored != nullptr ? 1 : 0);
    if (c.stored != nullptr) {
      EXPECT_EQ(Stored(c.screen, c.field), c.stored);
    } else {
      ASSERT_EQ(result.problems.size(), 1u);
      EXPECT_EQ(result.problems[0].column, 5);
    }
  }
}

// A file made the way LibreOffice saves CSV: a byte order mark, LF line
// ends, every text quoted, numbers without their leading zeros, header names
// in other capitals with blanks around them.
TEST_F(SpreadsheetImportTest, FileAsLibreOfficeSavesIt) {
  const std::string text =
      "\xEF\xBB\xBF\" NAME \",\"sex\",\"Birth Date\",\"Age\",\"Home State\",\"home zip\","
      "\"Home Area Code\"\n"
      "\"John Doe\",\"Male\",21881,45,\"TX\",7302,55\n"
      "\"Mary Roe\",\"Female\",\"1961-12-01\",65,\"ca\",95814,916\n";
  const CsvImportResult result = Import(text);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front().text;
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.saved, 2);
  EXPECT_EQ(Stored(4, 4), "021881");
  EXPECT_EQ(Stored(4, 24), "07302");
  EXPECT_EQ(Stored(4, 25), "055");
}

TEST_F(SpreadsheetImportTest, SemicolonsWindows1252AndTruncation) {
  const std::string semicolons = "Name;Sex;Age;Home State;Home City\r\nJos\xE9 D\xED" "az;Male;40;TX;"
                                 "\"Sacramento; Valley Heights\"\r\n";
  EXPECT_EQ(GuessSeparator("Name;Sex;Age;Home State"), ';');
  EXPECT_EQ(GuessSeparator("Name,\"a;b;c\",Sex"), ',');
  EXPECT_FALSE(SniffCsv(TextSource(semicolons)).utf8);
  EXPECT_EQ(SniffCsv(TextSource(semicolons)).bad_line, 2);
  EXPECT_EQ(SniffCsv(TextSource(semicolons)).separator, ';');
  EXPECT_TRUE(SniffCsv(TextSource("Name\nZo\xC3\xAB\n")).utf8);

  CsvReader reader(TextSource(semicolons), ';');
  CsvImportOptions options(dos_->clock().Now().year);
  options.cp1252 = true;
  options.truncate = true;
  const CsvImportResult result =
      CsvClientImport(*env_, master_, tables_, Columns(), reader, options);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front().text;
  EXPECT_EQ(result.saved, 1);
  EXPECT_EQ(result.truncated, 1);
  EXPECT_EQ(Stored(4, 1), "Jos\x82 D\xA1" "az");  // code page 437 e and i acute
  EXPECT_EQ(Stored(4, 22), "Sacramento; Valley H");
}

// Records come one at a time out of a source read in pieces.
TEST(CsvFormatTest, ReaderAcrossPieces) {
  std::string text = "\xEF\xBB\xBFName,Notes\r\n";
  for (int i = 0; i < 3000; ++i) {
    text += "\"Client " + std::to_string(i) + "\",\"two\r\nlines, \"\"quoted\"\"\"\r\n";
  }
  size_t at = 0;
  CsvReader reader([&](char* buffer, size_t size) {
    const size_t n = std::min({size, text.size() - at, size_t{7}});
    std::copy_n(text.data() + at, n, buffer);
    at += n;
    return n;
  });
  CsvRecord record;
  ASSERT_TRUE(reader.Next(record));
  EXPECT_EQ(record.fields, (std::vector<std::string>{"Name", "Notes"}));
  int rows = 0;
  while (reader.Next(record)) {
    ASSERT_EQ(record.fields.size(), 2u);
    EXPECT_EQ(record.fields[1], "two\r\nlines, \"quoted\"");
    EXPECT_EQ(record.line, 2 + 2 * rows);
    ++rows;
  }
  EXPECT_EQ(rows, 3000);
  EXPECT_EQ(reader.bad_line(), 0);
}

}  // namespace
}  // namespace clientdb
