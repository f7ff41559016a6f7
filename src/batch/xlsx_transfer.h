// Spreadsheet transfers as .xlsx workbooks: the same rows and header as
// the CSV files (csv_transfer.h), but each cell of its kind, so that a
// spreadsheet keeps what it holds:
//   - zero-filled numbers, text, options and times: text cells (telephone
//     parts, ZIP codes, SSN parts and policy numbers keep their zeros)
//   - numbers and percentages: number cells shown with the field's decimals
//   - dates: date cells with their full years (BirthYear for dates of
//     birth, FullYear for other dates); an age in a date-or-age field is a
//     number; a value that is no calendar date stays text
// No formula guard is needed: a text cell is never run as a formula.
// The header row is frozen and the columns are as wide as their fields.
#ifndef CLIENTDB_BATCH_XLSX_TRANSFER_H_
#define CLIENTDB_BATCH_XLSX_TRANSFER_H_

#include <string>
#include <vector>

#include "batch/client_import.h"
#include "batch/csv_transfer.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"

namespace clientdb {

// The client rows of the MASTER entries (the marked ones unless all) into a
// workbook at path; count receives the number of rows. False with error set
// when the file cannot be written.
bool XlsxClientExport(const std::string& path, const DataFile& master, ScreenTables& tables,
                      const std::vector<CsvColumn>& columns, bool all, int current_year,
                      int& count, std::string& error);
// The rows of a screen system's records of those clients, the client's name
// first (name_header); system_file is the system's data file, open, or
// nullptr for a header alone.
bool XlsxSystemExport(const std::string& path, const DataFile& master,
                      const DataFile* system_file, ScreenTables& tables,
                      const std::string& name_header, const std::vector<CsvColumn>& columns,
                      bool all, int current_year, int& count, std::string& error);

struct XlsxImportResult : ImportResult {
  std::vector<std::string> warnings;
  std::string error;  // the file cannot be read as a spreadsheet
};
// Reads a client workbook of the export's layout (its first sheet; the
// header in the first row holding cells) row by row through ClientImport.
XlsxImportResult XlsxClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                  const std::vector<CsvColumn>& columns, const std::string& path,
                                  const ImportOptions& options);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_XLSX_TRANSFER_H_
