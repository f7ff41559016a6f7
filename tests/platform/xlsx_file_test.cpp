#include "platform/xlsx_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

// What the writer puts in each cell comes back from the reader as its kind:
// text, a number, a date (a day number with a date format); empty rows and
// cells are left out, and cells keep their columns.
TEST(XlsxFileTest, CellsComeBackAsTheirKind) {
  TempDirectory dir;
  const std::string path = dir.Path("book.xlsx");
  XlsxWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, "Clients", error)) << error;
  writer.SetColumn(0, 30, true);
  writer.FreezeHeaderRow();
  writer.Header(0, 0, "Name");
  writer.Header(0, 1, "Age");
  writer.Header(0, 3, "Birth Date");
  writer.Text(1, 0, "Zoë <Müller> & \"Co\"");
  writer.Number(1, 1, 45, 0);
  writer.Date(1, 3, 1981, 2, 18);
  writer.Text(3, 2, "055");  // row 3 (from 0): the sheet's row 4
  ASSERT_TRUE(writer.Close(error)) << error;

  XlsxReader reader;
  ASSERT_TRUE(reader.Open(path)) << reader.error();
  int row = 0;
  std::vector<XlsxCell> cells;
  ASSERT_TRUE(reader.NextRow(row, cells));
  EXPECT_EQ(row, 1);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2].column, 3);
  EXPECT_EQ(cells[2].text, "Birth Date");
  ASSERT_TRUE(reader.NextRow(row, cells));
  EXPECT_EQ(row, 2);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].kind, XlsxCell::Kind::kText);
  EXPECT_EQ(cells[0].text, "Zoë <Müller> & \"Co\"");
  EXPECT_EQ(cells[1].kind, XlsxCell::Kind::kNumber);
  EXPECT_EQ(cells[1].number, 45);
  EXPECT_FALSE(cells[1].date);
  EXPECT_EQ(cells[2].kind, XlsxCell::Kind::kNumber);
  EXPECT_TRUE(cells[2].date);
  EXPECT_EQ(cells[2].number, 29635);  // 18 February 1981
  ASSERT_TRUE(reader.NextRow(row, cells));
  EXPECT_EQ(row, 4);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].column, 2);
  EXPECT_EQ(cells[0].text, "055");
  EXPECT_FALSE(reader.NextRow(row, cells));
  EXPECT_TRUE(reader.error().empty()) << reader.error();
}

TEST(XlsxFileTest, FilesThatAreNoWorkbookAreNamed) {
  TempDirectory dir;
  const struct {
    const char* bytes;
    const char* error;
  } cases[] = {
      {"Name,Age\r\nJohn Doe,40\r\n", "the file is not a spreadsheet (.xlsx): no zip container"},
      {"", "the file is not a spreadsheet (.xlsx): no zip container"},
  };
  for (const auto& c : cases) {
    dir.Write("not.xlsx", c.bytes);
    XlsxReader reader;
    EXPECT_FALSE(reader.Open(dir.Path("not.xlsx")));
    EXPECT_EQ(reader.error(), c.error);
  }
  XlsxReader missing;
  EXPECT_FALSE(missing.Open(dir.Path("nothing-here.xlsx")));
}

}  // namespace
}  // namespace clientdb
