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
// screen counted within its system). A text value that begins with =, +, -
// or @ (after any apostrophes) gets one apostrophe in front, so that a
// spreadsheet does not run it as a formula; the import takes it off again.
// Values are the fields' edit forms (numbers without separators, dates as
// typed: MMDDYY, MM-DD-YY).
#ifndef CLIENTDB_BATCH_CSV_TRANSFER_H_
#define CLIENTDB_BATCH_CSV_TRANSFER_H_

#include <string>
#include <string_view>
#include <vector>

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
// Splits text into records (LF alone also ends a record; a UTF-8 byte order
// mark at the start is skipped; blank lines are no records). False, with the
// line of the field, for a quoted field that never ends or a quote inside an
// unquoted field.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, int& bad_line);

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

// --- values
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

struct CsvProblem {
  int line = 0;
  int column = 0;  // from 1; 0 for the row as a whole
  std::string text;
};
struct CsvImportResult {
  int saved = 0;  // rows saved (replaced or added)
  int kept = 0;   // rows of existing clients left alone (write-over "never")
  int good = 0;   // rows that passed the checks
  std::vector<CsvProblem> problems;
  bool failed = false;  // a save failed: the import stopped there
  int stopped_line = 0;    // the line of the row whose save failed
  int unsaved = 0;         // rows from there on, and saved rows not made durable
  bool disk_full = false;  // it stopped because the disk is full
  // Every save is in the journal, but the files could not take them all
  // (the next start completes them): error is why (39: the disk is full).
  int unfinished_error = 0;
};
// Reads a client file: every row is checked as an ASCII import checks a
// master line (text is kept as written, not put into proper case); a row that
// fails is listed and not saved. Unless check_only, the good rows are saved
// as imported clients (marked), replacing an existing client of the same name
// unless mode is kNever. A header with an unknown column saves nothing.
CsvImportResult CsvClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                const std::vector<CsvColumn>& columns, std::string_view text,
                                WriteMode mode, bool check_only);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_CSV_TRANSFER_H_
