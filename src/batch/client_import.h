// The path every import of clients from outside takes, one row (one client)
// at a time: values of the file are read into the client record's fields
// (what spreadsheets write back is read too: lost leading zeros, ISO and
// MM/DD/YYYY dates), the row is checked as the record screen checks a record
// before it stores it, and a good row is saved as an imported (marked) client.
// A row that fails is listed with its line and column and not saved.
//
//   ClientImport import(env, master, tables, options);
//   for each row:
//     import.BeginRow(line);
//     import.SetText(screen, field, utf8_text, column);   // or SetNumber
//     import.EndRow();
//   import.Finish();
//   import.result()
#ifndef CLIENTDB_BATCH_CLIENT_IMPORT_H_
#define CLIENTDB_BATCH_CLIENT_IMPORT_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "screens/record_layout.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/record_store.h"
#include "store/store_env.h"
#include "ui/message_file.h"

namespace clientdb {

class BulkWrites;

struct ImportProblem {
  int line = 0;
  int column = 0;  // from 1; 0 for the row as a whole
  std::string text;
};

struct ImportOptions {
  // year: the clock's year where the import starts.
  explicit ImportOptions(int year) : current_year(year) {}

  WriteMode mode = WriteMode::kAlways;
  bool check_only = false;  // check every row, save none
  bool truncate = false;    // cut text longer than its field instead of refusing the row
  int current_year;         // the century windows of four-digit years
  const MessageFile* messages = nullptr;  // the record screen's texts
  // A row may leave the client's sex, age (and date of birth) and home state
  // blank, as the cards of a phone's address book do: it is saved with them
  // blank (marked, as every imported client) and listed in
  // ImportResult::incomplete. A client it replaces keeps its own values of
  // them, so that an import never blanks what is stored.
  bool incomplete_allowed = false;
};

// A client saved (or, with check_only, good) without some of the values the
// record screen asks for.
struct IncompleteClient {
  int line = 0;
  std::string name;                // the client's name as the row gave it
  std::vector<std::string> lacks;  // the names of the blank fields
  std::string why;                 // what the file lacks that would give them
};

struct ImportResult {
  int rows = 0;         // rows read
  int good = 0;         // rows that passed the checks
  int refused = 0;      // rows that did not
  int saved = 0;        // rows saved (replaced or added)
  int kept = 0;         // rows of existing clients left alone (write-over "never")
  int truncated = 0;    // rows with a text cut to its field (--truncate)
  int new_clients = 0;  // good rows of clients that MASTER does not hold yet
  std::vector<ImportProblem> problems;
  std::vector<IncompleteClient> incomplete;  // incomplete_allowed: good rows with blanks
  bool failed = false;  // a save failed: the import stopped there
  int stopped_line = 0;    // the line of the row whose save failed
  int unsaved = 0;         // rows from there on, and saved rows not made durable
  bool disk_full = false;  // it stopped because the disk is full
  // Every save is in the journal, but the files could not take them all
  // (the next start completes them): why (a full disk); ok otherwise.
  Status unfinished;
};

// A field of the client record and its name in messages (the column's
// header, or "Field S.F").
struct ImportField {
  std::string name;
  int screen = 0;
  int field = 0;
};

// A date of the file in the form a field of the type stores: MMDDYY, or
// MM-DD-YY for a dashed date. Besides that form it reads YYYY-MM-DD,
// M/D/YYYY, M/D/YY and five digits (MMDDYY that lost its leading zero); a
// four-digit year must lie in the field's century window (BirthYear for a
// date of birth, FullYear for other dates). nullopt when the text is none
// of these (fault, when given, then names a four-digit year outside the
// window); the calendar is checked later.
std::optional<std::string> SpreadsheetDate(const FieldDef& def, std::string_view text,
                                           int current_year, std::string* fault = nullptr);

// True for a text that a spreadsheet would take as a formula: after any
// apostrophes it begins with =, +, -, @, a tab or a carriage return. The
// export puts one apostrophe in front of such a text; the import takes it off.
bool HasFormulaStart(std::string_view text);

class ClientImport {
 public:
  // fields names the fields of the client record for messages about fields
  // that no column of the file holds.
  ClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
               std::vector<ImportField> fields, const ImportOptions& options);
  ~ClientImport();
  ClientImport(const ClientImport&) = delete;
  ClientImport& operator=(const ClientImport&) = delete;

  // Starts a row: every field of the client record empty (a field the file
  // does not have stays empty: no choice is made up for it).
  void BeginRow(int line);
  // A text of the file (UTF-8) for a field; column and name for messages.
  void SetText(int screen, int field, std::string_view utf8, int column, std::string_view name);
  // A number of the file (a spreadsheet's numeric cell): with date (the
  // cell is formatted as a date) a day number, days since 30 December 1899;
  // else digits, as a text field or a date field written MMDDYY holds them
  // when a spreadsheet took them for a number, or a number.
  void SetNumber(int screen, int field, double number, bool date, int column,
                 std::string_view name);
  // A fault of the row found by the reader itself (too many values, ...).
  void RefuseRow(int column, std::string text);
  // Checks the row and, unless check_only, saves it. True when it was good.
  bool EndRow();
  // A row after the import stopped, counted as not saved.
  void CountUnsavedRow() { ++result_.unsaved; }
  // Syncs what was saved; false when that failed (saves that did not reach
  // the disk are then counted as not saved).
  bool Finish();

  const ImportResult& result() const { return result_; }
  bool stopped() const { return result_.failed; }
  // The row's values, for a reader that sets fields itself (they are then
  // all checked at EndRow).
  ScreenTables& values() {
    direct_values_ = true;
    return work_;
  }

 private:
  void Problem(int column, std::string text);
  std::string NameOf(int screen, int field) const;
  int ColumnOf(int screen, int field) const;
  static bool IsClientField(int screen, int field);
  std::vector<int> BlankRequiredFields();

  StoreEnv& env_;
  DataFile& master_;
  ScreenTables work_;
  std::vector<ImportField> fields_;
  ImportOptions options_;
  RecordBuilder record_builder_;  // the client record's layout
  std::unique_ptr<BulkWrites> bulk_;
  ImportResult result_;
  int line_ = 0;
  bool row_bad_ = false;
  bool row_truncated_ = false;
  bool direct_values_ = false;
  // Decoded once: the definitions of the client record's fields.
  PerField<FieldDef> defs_;
  // The column of each field in this row (0: none).
  std::array<std::array<int, kMaxFields + 1>, kMaxScreens + 1> columns_{};
  // The line of each client's row, by a 64-bit hash of the client's key
  // (8 bytes a row instead of the key; two keys of one import sharing a
  // hash is as likely as 1 in 10^10 for 30,000 rows, and would only refuse
  // a row, never store a wrong one).
  std::unordered_map<uint64_t, int> rows_by_key_;
  // The line of each saved row, in the order of the saves.
  std::vector<int> saved_lines_;
  bool finished_ = false;
  // The text of the cell being read, in code page 437.
  std::string text_;
  // A stored client read to complete an incomplete row (made when needed).
  std::unique_ptr<ScreenTables> stored_;
};

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_CLIENT_IMPORT_H_
