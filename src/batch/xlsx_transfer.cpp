/*
 * Writes client and screen-system records as typed spreadsheet cells and reads client sheets back.
 * On export each record is split into the caller's screen tables, from which the sheet writer
 * takes its row; a row must therefore be written before the next record is split, and the tables'
 * earlier values are lost. The field type chooses the kind of cell, with text for values that do
 * not fit it. On import the first row read is matched to the known columns, and the cells of the
 * later rows go to a ClientImport, whose result is returned with any reader error.
 */
#include "batch/xlsx_transfer.h"

#include <algorithm>

#include "batch/transfer_line.h"
#include "dos/dates.h"
#include "dos/number_text.h"
#include "platform/xlsx_file.h"
#include "screens/record_layout.h"
#include "store/client_save.h"

namespace clientdb {
namespace {

constexpr double kMaxColumnWidth = 40;
constexpr double kDateWidth = 11;

// An empty text does not count as digits, so callers need no separate check.
bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads two digits without checking them: "07" gives 7. The caller must have tested the length and
// the digits.
int Two(std::string_view text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// The month, day and two-digit year of a stored date; false for a value
// that is no date of the type (an age, a partial entry).
bool StoredDateParts(int type, std::string_view value, int& month, int& day, int& yy) {
  // Dashed dates are stored as "02-29-88", the other types as "022988"; both give 2, 29 and 88.
  // The outputs may be set even when the result is false, so they count only after true.
  if (type == kDashedDate) {
    if (value.size() != 8 || value[2] != '-' || value[5] != '-' || !IsDigits(value.substr(0, 2)) ||
        !IsDigits(value.substr(3, 2)) || !IsDigits(value.substr(6, 2))) {
      return false;
    }
    month = Two(value, 0);
    day = Two(value, 3);
    yy = Two(value, 6);
  } else {
    if (value.size() != 6 || !IsDigits(value)) return false;
    month = Two(value, 0);
    day = Two(value, 2);
    yy = Two(value, 4);
  }
  return IsValidDate(month, day, yy);
}

bool IsDateType(int type) {
  return type == kDashedDate || type == kDateOrAge || type == kDate || type == kShortDateOrAge;
}

// Builds one sheet: Open once, then Row for each record, then Close. It keeps references to the
// tables and columns, so both must outlive it, and each Row shows what the tables hold at that
// moment.
class SheetWriter {
 public:
  SheetWriter(const ScreenTables& tables, const std::vector<CsvColumn>& columns, int current_year,
              bool name_first)
      : tables_(tables), columns_(columns), year_(current_year), offset_(name_first ? 1 : 0) {}

  bool Open(const std::string& path, const std::string& sheet, const std::string& name_header,
            std::string& error) {
    if (!xlsx_.Open(path, sheet, error)) return false;
    int col = 0;
    if (offset_ > 0) {
      xlsx_.SetColumn(col, 31, true);
      xlsx_.Header(0, col++, name_header);
    }
    for (const CsvColumn& column : columns_) {
      const FieldDef def = tables_.Def(column.screen, column.field);
      // Pushed in column order, so that defs_[i] belongs to columns_[i] in Row.
      defs_.push_back(def);
      double width = static_cast<double>(column.name.size());
      const bool text = !IsBareNumberType(def.type()) || def.type() == kZeroFilledNumber;
      if (IsDateType(def.type())) {
        width = std::max(width, kDateWidth);
      } else {
        // Decimals add their digits and the point: length 8 with 2 decimals needs 11, and the
        // margin below makes it 12.
        width = std::max(width, static_cast<double>(std::max(def.length, 1)) +
                                    (def.decimals > 0 ? def.decimals + 1 : 0));
      }
      xlsx_.SetColumn(col, std::min(width + 1, kMaxColumnWidth), text && !IsDateType(def.type()));
      xlsx_.Header(0, col++, column.name);
    }
    xlsx_.FreezeHeaderRow();
    return true;
  }

  // One row: the client's name first when the sheet has it.
  void Row(const std::string& name) {
    // Row 0 is the header, so counting up first puts the first record in row 1 and makes row_ the
    // number of records written.
    ++row_;
    if (offset_ > 0 && !name.empty()) xlsx_.Text(row_, 0, FieldTextUtf8(name));
    int col = offset_;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const CsvColumn& column = columns_[i];
      Cell(col++, defs_[i], tables_.field_values[column.screen][column.field]);
    }
  }

  bool Close(std::string& error) { return xlsx_.Close(error); }
  int rows() const { return row_; }

 private:
  void Cell(int col, const FieldDef& def, const std::string& value) {
    // An empty field writes no cell at all, rather than an empty text or a zero.
    if (value.empty()) return;
    const int type = def.type();
    int month = 0;
    int day = 0;
    int yy = 0;
    if ((type == kNumeric || type == kPercent) && !value.empty()) {
      // The order of these tests matters: a date-or-age value is tried as a date first, then as an
      // age of up to three digits, and what is left, such as the partial entry "0612", stays text.
      xlsx_.Number(row_, col, TextToNumber(value), std::max(def.decimals, 0));
    } else if (IsDateType(type) && StoredDateParts(type, value, month, day, yy)) {
      const bool birth = type == kDateOrAge || type == kShortDateOrAge;
      // The two windows differ: in 2026 the year 30 means 1930 for a birth date but 2030 for
      // another date.
      xlsx_.Date(row_, col, birth ? BirthYear(yy, year_) : FullYear(yy, year_), month, day);
    } else if ((type == kDateOrAge || type == kShortDateOrAge) && IsDigits(value) &&
               value.size() <= 3) {
      xlsx_.Number(row_, col, TextToNumber(value), 0);  // an age
    } else {
      xlsx_.Text(row_, col, FieldTextUtf8(value));
    }
  }

  const ScreenTables& tables_;
  const std::vector<CsvColumn>& columns_;
  std::vector<FieldDef> defs_;  // of the columns, decoded once
  int year_;
  int offset_;
  int row_ = 0;
  XlsxWriter xlsx_;
};

bool MarkedOrAll(const KeyEntry& entry, bool all) { return all || entry.batch_flag != 0; }

}  // namespace

bool XlsxClientExport(const std::string& path, const DataFile& master, ScreenTables& tables,
                      const std::vector<CsvColumn>& columns, bool all, int current_year,
                      int& count, std::string& error) {
  // Zeroed before the file is opened, so a failed Open reports no rows.
  count = 0;
  SheetWriter sheet(tables, columns, current_year, false);
  if (!sheet.Open(path, "Clients", "", error)) return false;
  std::vector<KeyEntry> entries;
  master.ReadEntries(1, master.entry_count(), entries);
  std::string record;
  for (const KeyEntry& entry : entries) {
    // Entries whose record cannot be read are skipped and not counted.
    if (!MarkedOrAll(entry, all) || !master.ReadRecord(entry.record_number, record)) continue;
    SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
    sheet.Row("");
    ++count;
  }
  return sheet.Close(error);
}

bool XlsxSystemExport(const std::string& path, const DataFile& master,
                      const DataFile* system_file, ScreenTables& tables,
                      const std::string& name_header, const std::vector<CsvColumn>& columns,
                      bool all, int current_year, int& count, std::string& error) {
  count = 0;
  SheetWriter sheet(tables, columns, current_year, true);
  if (!sheet.Open(path, "Records", name_header, error)) return false;
  if (system_file != nullptr && !columns.empty()) {
    // The first and last column give the range of screens to split, so the columns must be in
    // screen order.
    const int first_screen = columns.front().screen;
    const int last_screen = columns.back().screen;
    std::vector<KeyEntry> entries;
    master.ReadEntries(1, master.entry_count(), entries);
    std::string record;
    for (const KeyEntry& entry : entries) {
      if (!MarkedOrAll(entry, all) || !master.ReadRecord(entry.record_number, record)) continue;
      SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
      // A copy, because splitting the system records below writes to the same tables.
      const std::string name = tables.field_values[kClientFirstScreen][kClientNameField];
      int run = 0;
      const int first = system_file->FindClientRun(entry.record_number, run);
      std::vector<KeyEntry> records;
      // A first position of 0 means the client has no records in this system, and it then gets no
      // row.
      if (first != 0) system_file->ReadEntries(first, run, records);
      for (const KeyEntry& system_entry : records) {
        std::string system_record;
        if (!system_file->ReadRecord(system_entry.record_number, system_record)) continue;
        SplitRecord(first_screen, last_screen, system_record, tables);
        sheet.Row(name);
        ++count;
      }
    }
  }
  return sheet.Close(error);
}

XlsxImportResult XlsxClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                  const std::vector<CsvColumn>& columns, const std::string& path,
                                  const ImportOptions& options) {
  XlsxImportResult result;
  XlsxReader reader;
  if (!reader.Open(path)) {
    result.error = reader.error();
    return result;
  }
  int row_number = 0;
  std::vector<XlsxCell> cells;
  if (!reader.NextRow(row_number, cells)) {
    result.error = reader.error();
    return result;
  }
  std::vector<std::string> header;
  for (const XlsxCell& cell : cells) {
    // Cells carry their own column number and may leave gaps, so the header is filled by position
    // and a gap becomes an empty name.
    if (cell.column >= static_cast<int>(header.size())) {
      header.resize(static_cast<size_t>(cell.column) + 1);
    }
    header[static_cast<size_t>(cell.column)] = cell.text;
  }
  const std::vector<const CsvColumn*> mapped = MapHeader(header, columns, result.warnings);
  std::vector<ImportField> fields;
  for (const CsvColumn& column : columns) {
    fields.push_back(ImportField{column.name, column.screen, column.field});
  }
  ClientImport import(env, master, tables, std::move(fields), options);
  while (!import.stopped() && reader.NextRow(row_number, cells)) {
    import.BeginRow(row_number);
    for (const XlsxCell& cell : cells) {
      const size_t col = static_cast<size_t>(cell.column);
      // Cells beyond the header or under a heading without a known column are ignored.
      if (col >= mapped.size() || mapped[col] == nullptr) continue;
      const CsvColumn& column = *mapped[col];
      switch (cell.kind) {
        case XlsxCell::Kind::kNumber:
          import.SetNumber(column.screen, column.field, cell.number, cell.date, cell.column + 1,
                           column.name);
          break;
        case XlsxCell::Kind::kText:
          import.SetText(column.screen, column.field, cell.text, cell.column + 1, column.name);
          break;
        // TRUE, FALSE and error cells have no field value to stand for, so they refuse the row.
        // Columns count from 0 here but from 1 in the reports.
        default:
          import.RefuseRow(cell.column + 1, column.name + ": the cell holds " +
                                                (cell.kind == XlsxCell::Kind::kBoolean
                                                     ? "TRUE or FALSE"
                                                     : "an error (" + cell.text + ")"));
          break;
      }
    }
    import.EndRow();
  }
  while (import.stopped() && reader.NextRow(row_number, cells)) import.CountUnsavedRow();
  import.Finish();
  // Copies only the base part, so the warnings gathered from the header stay in place.
  static_cast<ImportResult&>(result) = import.result();
  // NextRow returns false at the end and on failure alike; only the error text tells them apart.
  if (!reader.error().empty()) result.error = reader.error();
  return result;
}

}  // namespace clientdb
