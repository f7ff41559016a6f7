// Spreadsheet transfers of the command line: the clients (or the records of
// one screen system) as a CSV file in UTF-8 that spreadsheets read, and back.
//
// File format (RFC 4180): records ended by CR LF; a field holding a comma, a
// double quote, a CR or an LF is enclosed in double quotes, with each double
// quote inside doubled. The first record is the header: one name a column.
// A client file has one column per field of the client record (screens 4
// and 5, in field order); a screen-system file has the client's name first,
// then one column per field of the system. Column names come from the merge
// field table (CLIENT.PC, and NAME.PCX for a system), else "Field S.F" (the
// screen counted within its system). A text value that begins with =, +, -,
// @, a tab or a carriage return (after any apostrophes) gets one apostrophe
// in front, so that a spreadsheet does not run it as a formula; the import
// takes it off again.
// Values are the fields' edit forms (numbers without separators, dates as
// typed: MMDDYY, MM-DD-YY).
#ifndef CLIENTDB_BATCH_CSV_TRANSFER_H_
#define CLIENTDB_BATCH_CSV_TRANSFER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/client_import.h"
#include "batch/transfer_clients.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/record_store.h"
#include "store/store_env.h"

namespace clientdb {

// --- RFC 4180
std::string CsvField(std::string_view value);
// The fields joined by commas, ended by CR LF.
std::string CsvRow(const std::vector<std::string>& fields);
struct CsvRecord {
  int line = 0;  // the line the record begins on, from 1
  std::vector<std::string> fields;
};

// Reads records one at a time from a source of bytes, holding only the
// record being read and one buffer of the file. LF alone also ends a record;
// a UTF-8 byte order mark at the start is skipped; blank lines are no records.
class CsvReader {
 public:
  // Fills buffer with up to size bytes; 0 at the end of the input.
  using Source = std::function<size_t(char* buffer, size_t size)>;
  CsvReader(Source source, char separator = ',');
  // The next record; false at the end or at a fault: a quoted field that
  // never ends or a quote inside an unquoted field (bad_line() then names
  // the line).
  bool Next(CsvRecord& record);
  int bad_line() const { return bad_line_; }

 private:
  bool Fill();
  int Peek();
  Source source_;
  char separator_;
  std::string buffer_;
  size_t at_ = 0;
  bool end_ = false;
  bool started_ = false;
  int line_ = 1;
  int bad_line_ = 0;
};
// A reader over a text held in memory.
CsvReader::Source TextSource(std::string_view text);

// Splits text into records (as CsvReader). False, with the line of the
// field, for a quoted field that never ends or a quote inside an unquoted field.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, int& bad_line);

// The separator of a file whose first line (the header) is given: a
// semicolon when the line has more semicolons than commas outside quotes
// (as spreadsheets write CSV where the comma is the decimal mark), else a comma.
char GuessSeparator(std::string_view first_line);

// What a first read of a file tells before it is imported: whether it is
// UTF-8 (else the line of its first byte that is not) and the separator its
// first line suggests.
struct CsvFileSniff {
  bool utf8 = true;
  int bad_line = 0;
  char separator = ',';
};
CsvFileSniff SniffCsv(const CsvReader::Source& source);

// Windows-1252 text (as older spreadsheets save "CSV") as UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

// --- columns
struct CsvColumn {
  std::string name;
  int screen = 0;  // in the loaded tables
  int field = 0;
};
// The names of the merge field table (CLIENT.PC, and system_base + ".PCX"
// with its screens moved to first_screen when system_base is not empty), as
// the print run reads it from the storage place or the current directory.
// None when the table cannot be read.
std::vector<CsvColumn> MergeFieldNames(Dos& dos, std::string_view storage_path,
                                       std::string_view system_base, int first_screen);
// One column per field of screens first to last: the first name given for
// it, else "Field S.F" with S counted from first_screen.
std::vector<CsvColumn> FieldColumns(const ScreenTables& tables, int first_screen, int last_screen,
                                    const std::vector<CsvColumn>& names);

// The column of each header name, compared without regard to case and
// surrounding blanks; nullptr for a name that is no column or a second
// column of one field, each named once in warnings, and for an empty name.
std::vector<const CsvColumn*> MapHeader(const std::vector<std::string>& header,
                                        const std::vector<CsvColumn>& columns,
                                        std::vector<std::string>& warnings);

// --- values
// Code page 437 as UTF-8, keeping tabs and line breaks as themselves.
std::string FieldTextUtf8(std::string_view cp437);
// A field value (code page 437) as UTF-8 for the file, with the formula guard.
std::string CsvExportValue(const FieldDef& def, std::string_view value);
// A value of the file back in code page 437 without the guard; false when it
// holds a character that code page 437 has not (or is not UTF-8).
bool CsvImportValue(const FieldDef& def, std::string_view utf8, std::string& value);

// --- whole files
// The client rows of the MASTER entries (the marked ones unless all), with
// the header; count receives the number of rows.
std::string CsvClientExport(const DataFile& master, ScreenTables& tables,
                            const std::vector<CsvColumn>& columns, bool all, int& count);
// The rows of system's records of those clients: the client's name, then
// the record; system_file is the system's data file, open.
std::string CsvSystemExport(const DataFile& master, const DataFile& system_file,
                            ScreenTables& tables, const std::string& name_header,
                            const std::vector<CsvColumn>& columns, bool all, int& count);

using CsvProblem = ImportProblem;
struct CsvImportResult : ImportResult {
  std::vector<std::string> warnings;  // columns that are no field, ignored
};
struct CsvImportOptions : ImportOptions {
  using ImportOptions::ImportOptions;
  bool cp1252 = false;  // the file is Windows-1252, not UTF-8
};
// Reads a client file row by row: the header names the columns (names
// compared without regard to case and surrounding blanks; a column that is
// no field of the client record is named once in a warning and ignored),
// and each row goes through ClientImport: checked as the record screen
// checks a record, listed when it fails, saved as an imported client when it
// is good (unless check_only).
CsvImportResult CsvClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                const std::vector<CsvColumn>& columns, CsvReader& reader,
                                const CsvImportOptions& options);
// The same over a text in memory, comma-separated.
CsvImportResult CsvClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                const std::vector<CsvColumn>& columns, std::string_view text,
                                WriteMode mode, bool check_only);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_CSV_TRANSFER_H_
