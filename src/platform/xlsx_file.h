// Spreadsheet files (Office Open XML, .xlsx) through Debian's libraries:
// written with libxlsxwriter (constant-memory mode: each row goes to the
// file as it is written, strings inline), read with minizip (the zip
// container) and expat (the sheet's XML, parsed a chunk at a time).
//
// Only the first worksheet is read. Its cells come row by row: a text (a
// shared string, an inline string or a formula's text result), a number
// (dates are numbers: days since 30 December 1899), a boolean or an error.
// The shared-string table is held in memory (at most kMaxSharedStringBytes);
// the sheet itself is never held whole.
#ifndef CLIENTDB_PLATFORM_XLSX_FILE_H_
#define CLIENTDB_PLATFORM_XLSX_FILE_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clientdb {

class XlsxWriter {
 public:
  XlsxWriter();
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Creates the workbook at path with one sheet; false with error set.
  bool Open(const std::string& path, const std::string& sheet_name, std::string& error);
  // Column col (from 0) width in characters; text columns are formatted as
  // text ("@"), so that a value typed into them later stays text.
  void SetColumn(int col, double width, bool text);
  // Keeps the first row in view when scrolling.
  void FreezeHeaderRow();
  // Cells; rows (from 0) must come in order, cells of a row in any order.
  void Header(int row, int col, std::string_view utf8);  // bold text
  void Text(int row, int col, std::string_view utf8);
  void Number(int row, int col, double value, int decimals);
  void Date(int row, int col, int year, int month, int day);
  // Writes the file; false with error set.
  bool Close(std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct XlsxCell {
  enum class Kind { kText, kNumber, kBoolean, kError };
  int column = 0;  // from 0
  Kind kind = Kind::kText;
  std::string text;  // the text, or the number as written in the file
  double number = 0;
  bool date = false;  // a number shown as a date or time (its cell format)
};

inline constexpr size_t kMaxSharedStringBytes = 64u << 20;

class XlsxReader {
 public:
  XlsxReader();
  ~XlsxReader();
  XlsxReader(const XlsxReader&) = delete;
  XlsxReader& operator=(const XlsxReader&) = delete;

  // Opens the file and its first worksheet; false with error() set.
  bool Open(const std::string& path);
  // The next row that holds a cell: its number (from 1) and its cells in
  // column order. False at the end of the sheet or at a fault (error() set).
  bool NextRow(int& row, std::vector<XlsxCell>& cells);
  const std::string& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_XLSX_FILE_H_
