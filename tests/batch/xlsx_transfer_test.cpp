/*
 * Checks that client data survives a trip through an xlsx workbook, and that number cells from a
 * spreadsheet become the text the client fields need. One test exports two clients, deletes the
 * store files, reopens the storage and imports the workbook. The other builds a sheet by hand with
 * XlsxWriter and imports that. Both then read record 1 back from master_ and compare single fields
 * by screen and field number.
 */
#include "batch/xlsx_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xlsx_file.h"
#include "transfer_fixture.h"

namespace clientdb {
namespace {

class XlsxTransferTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    env_->messages = &messages_;
  }
  std::vector<CsvColumn> Columns() {
    return FieldColumns(tables_, kClientFirstScreen, kClientLastScreen,
                        MergeFieldNames(*dos_, "C:.\\", "", 0));
  }
  XlsxImportResult Import(const std::string& path) {
    ImportOptions options(dos_->clock().Now().year);
    return XlsxClientImport(*env_, master_, tables_, Columns(), path, options);
  }
  // Splits the record into a copy of the tables, so tables_ keeps its values between checks. Only
  // screens 4 and 5 are filled from the record.
  std::string Stored(int screen, int field) {
    ScreenTables read = tables_;
    std::string record;
    EXPECT_TRUE(master_.ReadRecord(1, record));
    SplitRecord(4, 5, record, read);
    return read.field_values[screen][field];
  }
};

TEST_F(XlsxTransferTest, ExportAndImportIntoAnEmptyHomeKeepEveryValue) {
  AddClient(master_, "John Doe");
  tables_.field_values[4][24] = "07302";  // ZIP
  tables_.field_values[4][26] = "055";    // phone exchange
  SaveRequest replace;
  // AddClient has already saved John Doe, so this second save with the leading-zero values has to
  // replace him.
  replace.replace_existing = true;
  int number = 0;
  ASSERT_EQ(SaveClient(*env_, master_, tables_, replace, number), SaveResult::kSaved);
  AddClient(master_, "Mary Roe");
  const std::string path = root_.Path("c.xlsx");
  ScreenTables work = tables_;
  int count = 0;
  std::string error;
  ASSERT_TRUE(XlsxClientExport(path, master_, work, Columns(), true, 2026, count, error)) << error;
  EXPECT_EQ(count, 2);
  // The store is closed before its files are removed, so that OpenStorage starts from an empty
  // home and the values checked below can only come from the workbook.
  master_.Close();
  for (const char* name : {"MASTER.KEY", "MASTER.DTA", "NOTES.DTA"}) {
    std::filesystem::remove(root_.Path(std::string("home/") + name));
  }
  OpenStorage();
  const XlsxImportResult result = Import(path);
  EXPECT_TRUE(result.error.empty()) << result.error;
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(result.problems.empty()) << result.problems.front().text;
  EXPECT_EQ(result.saved, 2);
  EXPECT_EQ(Stored(4, 24), "07302");
  EXPECT_EQ(Stored(4, 26), "055");
  EXPECT_EQ(Stored(4, 4), "061587");  // a date cell of 1987
}

// Number cells as a spreadsheet leaves them: digits in text and date fields
// (their zeros put back), a date-formatted day number in a date field.
TEST_F(XlsxTransferTest, NumberCellsReadAsTheFieldNeeds) {
  const std::string path = root_.Path("n.xlsx");
  XlsxWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, "Sheet1", error));
  const std::vector<std::string> header = {"Name",     "Sex",      "Age",           "Home State",
                                           "Home ZIP", "Birth Date", "Follow-Up 1 Date",
                                           "Home Area Code"};
  for (size_t i = 0; i < header.size(); ++i) writer.Header(0, static_cast<int>(i), header[i]);
  writer.Text(1, 0, "John Doe");
  writer.Text(1, 1, "Male");
  writer.Number(1, 2, 40, 0);
  writer.Text(1, 3, "TX");
  // As a number the ZIP has lost its zero: 7302 must be stored as 07302, just as area code 55
  // below becomes 055.
  writer.Number(1, 4, 7302, 0);
  writer.Number(1, 5, 21881, 0);     // MMDDYY digits that lost their zero
  writer.Date(1, 6, 2027, 3, 5);     // a date cell
  writer.Number(1, 7, 55, 0);
  ASSERT_TRUE(writer.Close(error)) << error;
  const XlsxImportResult result = Import(path);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front().text;
  ASSERT_EQ(result.saved, 1);
  EXPECT_EQ(Stored(4, 24), "07302");
  EXPECT_EQ(Stored(4, 4), "021881");
  EXPECT_EQ(Stored(4, 30), "030527");
  EXPECT_EQ(Stored(4, 25), "055");

  // A file that cannot be opened is reported in error, separately from the problems list.
  const XlsxImportResult none = Import(root_.Path("missing.xlsx"));
  EXPECT_FALSE(none.error.empty());
}

}  // namespace
}  // namespace clientdb
