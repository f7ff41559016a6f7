/*
 * Turns rows of cells into client records: each cell is converted, repaired where a spreadsheet
 * has changed it, and checked, and a row without problems is saved as one client. A caller runs
 * BeginRow, then SetText or SetNumber for the cells, then EndRow, and Finish after the last row.
 * The values gather in work_, which EndRow checks as a whole and SaveClient stores. A problem
 * marks only its own row through row_bad_ and is listed in result_, while a failed save ends the
 * saving for the rows that follow.
 */
#include "batch/client_import.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "batch/transfer_line.h"
#include "dos/dates.h"
#include "dos/number_text.h"
#include "dos/text.h"
#include "platform/cp437.h"
#include "screens/leaving_checks.h"
#include "screens/record_layout.h"
#include "screens/record_screen_setup.h"
#include "screens/stored_record_checks.h"
#include "store/client_save.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

constexpr int kRequiredClientFields[] = {1, 3, 5, 23};
constexpr int kClientStateField = 23;
constexpr int kSexField = 3, kBirthDateField = 4, kAgeField = 5;
// The required fields a row may leave blank with incomplete_allowed, and
// values that pass the record screen's checks of them, which stand in for
// the blanks while the rest of the row is checked (nullptr: no check of the
// record screen asks for it).
constexpr std::pair<int, const char*> kCompletableFields[] = {
    {kSexField, nullptr}, {kAgeField, "0"}, {kClientStateField, "CA"}};
constexpr int kOfficeStateField = 4;
// The ZIP codes of the home and the office address: text fields that a
// spreadsheet turns into numbers.
constexpr std::pair<int, int> kZipFields[] = {{4, 24}, {5, 5}};
constexpr int kZipDigits = 5;
constexpr int kDateDigits = 6;

// Every character of the UTF-8 text has a code page 437 byte.
bool FitsCp437(std::string_view utf8, std::string_view cp437) {
  // Counts characters by leaving out UTF-8 continuation bytes (10xxxxxx): an e with an acute
  // accent is two bytes but one character. A converted text of another length has lost or replaced
  // something on the way.
  const auto points = std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return static_cast<size_t>(points) == cp437.size();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Without the blanks (spaces and NULs) at either end.
std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  // The result points into the caller's text, so it is valid only while that text is unchanged.
  return text;
}

bool AllDigits(std::string_view text) {
  // Empty text is not a number here, which keeps empty parts away from the std::stoi calls that
  // follow such a test.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsZipField(int screen, int field) {
  return std::find(std::begin(kZipFields), std::end(kZipFields), std::pair{screen, field}) !=
         std::end(kZipFields);
}

bool IsDateType(int type) {
  return type == kDashedDate || type == kDateOrAge || type == kDate || type == kShortDateOrAge;
}
bool IsBirthDateType(int type) { return type == kDateOrAge || type == kShortDateOrAge; }

// A sign, digits and at most one point: a spreadsheet cell without
// formatting. "52,000", "$52000", "2.5E+06" would otherwise be read as far
// as they look like a number (52, 0, 2), and the row saved with a wrong value.
bool IsPlainNumber(std::string_view text) {
  text = TrimmedView(text);
  // A blank cell passes, as there is no number to misread; "-" or "." alone fails below because no
  // digit was seen.
  if (text.empty()) return true;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Gives the last two digits of a number that is not negative: 7 becomes "07" and 1985 becomes
// "85".
std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// 9 March 85 is "03-09-85" in a dashed field and "030985" in the others.
std::string StoredDate(const FieldDef& def, int month, int day, int yy) {
  if (def.type() == kDashedDate) return TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(yy);
  return TwoDigits(month) + TwoDigits(day) + TwoDigits(yy);
}

// The parts of "M/D/Y" (one or two digits for month and day).
bool SplitSlashDate(std::string_view text, int& month, int& day, std::string_view& year) {
  const size_t first = text.find('/');
  // Without a first slash, second takes over npos, so a single test covers both slashes.
  const size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view m = text.substr(0, first);
  const std::string_view d = text.substr(first + 1, second - first - 1);
  year = text.substr(second + 1);
  // The limit of two digits also keeps std::stoi within its range.
  if (!AllDigits(m) || !AllDigits(d) || m.size() > 2 || d.size() > 2) return false;
  month = std::stoi(std::string(m));
  day = std::stoi(std::string(d));
  return AllDigits(year) && (year.size() == 2 || year.size() == 4);
}

std::string YearWindowFault(const FieldDef& def, int current_year) {
  // For a current year of 2024 this names 1925 to 2024, a span of 100 years in which each
  // two-digit year occurs once.
  if (IsBirthDateType(def.type())) {
    return "a year of birth from " + std::to_string(current_year - 99) + " to " +
           std::to_string(current_year) + " is needed";
  }
  return "a year from " + std::to_string(current_year - kFullYearPast) + " to " +
         std::to_string(current_year + kFullYearFuture) + " is needed";
}

// The two-digit year of a four-digit year in the field's century window.
std::optional<int> WindowedYear(const FieldDef& def, int year, int current_year) {
  // Shortens the year, lets the field's own rule expand it again and accepts it only if the same
  // year comes back. A birth year of 1885 would be stored as 85 and read back as a later year, so
  // it is refused.
  const int yy = year % 100;
  const int full = IsBirthDateType(def.type()) ? BirthYear(yy, current_year)
                                                : FullYear(yy, current_year);
  if (full != year) return std::nullopt;
  return yy;
}

// Days from 1 March of year 0 (proleptic Gregorian), and back.
long DaysFromCivil(int y, int m, int d) {
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year. 30 December 1899 gives era 4, year 299 of the era and day 304 of the year, in
  // all 4 * 146097 + 109511 = 693899.
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}
void CivilFromDays(long z, int& y, int& m, int& d) {
  // Undoes DaysFromCivil step by step: the 400-year era first, then the year within it, the day of
  // the March-based year, and the month. mp counts months from March as 0, so 10 and 11 are
  // January and February of the next calendar year.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// FNV-1a, 64 bits.
uint64_t KeyHash(std::string_view key) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : key) {
    // The cast makes bytes above 127 hash alike whether char is signed or not.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

bool HasFormulaStart(std::string_view text) {
  // Looks past leading apostrophes, so "'=A1" counts as a formula start as "=A1" does. Text that
  // is empty or holds only apostrophes does not.
  const size_t k = text.find_first_not_of('\'');
  return k != std::string_view::npos &&
         std::string_view("=+-@\t\r").find(text[k]) != std::string_view::npos;
}

// An empty result has two meanings. With fault untouched, the text has none of the shapes known
// here and the caller goes on with it as it stands; with fault set, the date was recognized but
// its year does not fit the field.
std::optional<std::string> SpreadsheetDate(const FieldDef& def, std::string_view text,
                                            int current_year, std::string* fault) {
  int month = 0;
  int day = 0;
  std::string_view year;
  const bool dashed = def.type() == kDashedDate;
  // "30985" becomes "030985". A dashed field is left out because its stored form has separators.
  if (!dashed && text.size() == kDateDigits - 1 && AllDigits(text)) {
    std::string date(1, '0');  // MMDDYY that lost its leading zero
    return date.append(text);
  }
  if (text.size() == 10 && text[4] == '-' && text[7] == '-' && AllDigits(text.substr(0, 4)) &&
      AllDigits(text.substr(5, 2)) && AllDigits(text.substr(8, 2))) {
    year = text.substr(0, 4);
    month = std::stoi(std::string(text.substr(5, 2)));
    day = std::stoi(std::string(text.substr(8, 2)));
  } else if (!SplitSlashDate(text, month, day, year)) {
    return std::nullopt;
  }
  int yy = std::stoi(std::string(year)) % 100;
  // A two-digit year is taken as written; only a four-digit one can fall outside the window.
  if (year.size() == 4) {
    const std::optional<int> windowed =
        WindowedYear(def, std::stoi(std::string(year)), current_year);
    if (!windowed) {
      if (fault != nullptr) *fault = YearWindowFault(def, current_year);
      return std::nullopt;
    }
    yy = *windowed;
  }
  // Only the year has been checked here; month and day go on as they were written.
  return StoredDate(def, month, day, yy);
}

// record_builder_ is given work_, so work_ has to be declared before it in the class: members are
// constructed in the order of their declaration, not of this list.
ClientImport::ClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                           std::vector<ImportField> fields, const ImportOptions& options)
    : env_(env),
      master_(master),
      work_(tables),
      fields_(std::move(fields)),
      options_(options),
      record_builder_(kClientFirstScreen, kClientLastScreen, work_) {
  for (int screen = kClientFirstScreen; screen <= kClientLastScreen; ++screen) {
    for (int field = 1; field <= kMaxFields; ++field) defs_[screen][field] = work_.Def(screen, field);
  }
  // Each client is saved whole; the import is synced once at its end.
  if (!options_.check_only) bulk_ = std::make_unique<BulkWrites>(master_);
}

// Ends an import that was left early. A caller that needs the final counts has to call Finish
// itself, since nobody can read them after this.
ClientImport::~ClientImport() { Finish(); }

bool ClientImport::Finish() {
  // A second call only repeats the outcome, so the destructor may follow an explicit Finish
  // without counting the losses twice.
  if (finished_) return !result_.failed;
  finished_ = true;
  Status finished = bulk_ ? bulk_->Finish() : Status::Ok();
  if (!finished.ok()) {
    // With 120 clients saved and 100 durable, the import stopped at saved_lines_[100], the line of
    // the 101st save; 20 are added to unsaved and saved becomes 100.
    const int durable = std::min(result_.saved, static_cast<int>(bulk_->durable()));
    if (durable < result_.saved && !result_.failed) {
      // Saves of the last group did not reach the disk: the import stopped
      // at the first of them.
      result_.stopped_line = saved_lines_[static_cast<size_t>(durable)];
      result_.disk_full = finished.IsNoSpace();
    }
    // Here no save was lost and only the ending failed, so the status itself is handed on. The
    // move comes after the last use of finished.
    if (durable == result_.saved && !result_.failed) result_.unfinished = std::move(finished);
    result_.unsaved += result_.saved - durable;
    result_.saved = durable;
    result_.failed = true;
  }
  return !result_.failed;
}

// Has to come before the cells of each row: values, columns and marks left from the last row would
// otherwise count for this one.
void ClientImport::BeginRow(int line) {
  line_ = line;
  row_bad_ = false;
  row_truncated_ = false;
  // Only the client record's fields are ever set.
  for (int screen = kClientFirstScreen; screen <= kClientLastScreen; ++screen) {
    columns_[screen].fill(0);
    for (std::string& value : work_.field_values[screen]) value.clear();
  }
  ++result_.rows;
}

// Marks the row but does not end it, so problems in several cells of one row are all listed.
void ClientImport::Problem(int column, std::string text) {
  result_.problems.push_back({line_, column, std::move(text)});
  row_bad_ = true;
}

// Lets the caller turn a row down for a reason of its own; EndRow then counts it as refused.
void ClientImport::RefuseRow(int column, std::string text) { Problem(column, std::move(text)); }

std::string ClientImport::NameOf(int screen, int field) const {
  for (const ImportField& f : fields_) {
    if (f.screen == screen && f.field == field) return f.name;
  }
  // For a field without an import column, the third field of the first client screen is named
  // "Field 1.3".
  return "Field " + std::to_string(screen - kClientFirstScreen + 1) + "." + std::to_string(field);
}

int ClientImport::ColumnOf(int screen, int field) const {
  if (screen < 1 || screen > kMaxScreens || field < 1 || field > kMaxFields) return 0;
  // 0 means that no cell of this row was given for the field, as BeginRow fills the columns with
  // 0.
  return columns_[screen][field];
}

bool ClientImport::IsClientField(int screen, int field) {
  // Guards the array indexes in SetText and SetNumber; cells for other screens are passed over
  // without a problem.
  return screen >= kClientFirstScreen && screen <= kClientLastScreen && field >= 1 &&
         field <= kMaxFields;
}

void ClientImport::SetText(int screen, int field, std::string_view utf8, int column,
                           std::string_view name) {
  if (!IsClientField(screen, field)) return;
  // Noted before the test for an empty cell, so that EndRow can point to the right column when a
  // required value is missing.
  columns_[screen][field] = column;
  if (utf8.empty()) return;  // an empty cell: the field stays empty
  const FieldDef& def = defs_[screen][field];
  auto fail = [&](const std::string& why) { Problem(column, std::string(name) + ": " + why); };
  // The row's texts reuse one buffer: most cells are plain ASCII.
  // One pass (without branches, which the compiler vectorizes): the bits
  // of every byte together, and whether one is a NUL.
  unsigned bits = 0;
  unsigned nul = 0;
  for (char c : utf8) {
    bits |= static_cast<unsigned char>(c);
    nul |= static_cast<unsigned>(c == '\0');
  }
  if (nul != 0) return fail("a NUL character cannot be stored");
  const bool ascii = (bits & 0x80) == 0;
  std::string& value = text_;
  if (ascii) {
    value.assign(utf8);
  } else {
    value = Utf8ToCp437(utf8);
    if (!FitsCp437(utf8, value)) return fail("a character the program cannot store");
  }
  const int type = def.type();
  // "'=A1" loses its first apostrophe and "''=A1" keeps one, while "'abc" stays whole because no
  // formula follows. Bare numbers are left alone, so an apostrophe in them is refused further
  // down.
  if (!IsBareNumberType(type) && value.starts_with('\'') &&
      HasFormulaStart(std::string_view(value).substr(1))) {
    value.erase(0, 1);  // the export's formula guard
  }
  // Taken only after the erase above, which shifts the bytes that this view points to.
  const std::string_view trimmed = TrimmedView(value);
  if (IsDateType(type) && !trimmed.empty()) {
    std::string fault;
    // Text in no known date shape is left as it is for ParseTransferValue to judge; only a year
    // outside the window ends here.
    if (const auto date = SpreadsheetDate(def, trimmed, options_.current_year, &fault)) {
      value = *date;
    } else if (!fault.empty()) {
      return fail(fault);
    }
  } else if (IsZipField(screen, field) && trimmed.size() == kZipDigits - 1 &&
             AllDigits(trimmed)) {
    // "2139" becomes "02139". It is built in a string of its own because trimmed still points into
    // value.
    std::string zip(1, '0');
    zip += trimmed;
    value = std::move(zip);
  } else if ((type == kAlphanumeric || type == kConcealed) && def.length >= 0 &&
             static_cast<int>(trimmed.size()) > def.length) {
    if (!options_.truncate) {
      return fail("at most " + std::to_string(def.length) +
                  " characters fit in the field (this has " + std::to_string(trimmed.size()) +
                  "; --truncate cuts it)");
    }
    // Nothing is cut at this point; the mark only lets EndRow count the row if it turns out good.
    row_truncated_ = true;
  }
  // A reference into work_ itself: both refusals below clear it, so that a rejected value does not
  // stay in the row.
  std::string& checked = work_.field_values[screen][field];
  if ((IsBareNumberType(type) && !IsPlainNumber(value)) ||
      !ParseTransferValue(def, work_.toggle_lists, value, false, checked)) {
    checked.clear();
    return fail(FieldTypeHint(def));
  }
  if (auto fault = StoredValueFault(def, work_.toggle_lists, checked)) {
    checked.clear();
    return fail(*fault);
  }
}

void ClientImport::SetNumber(int screen, int field, double number, bool date, int column,
                             std::string_view name) {
  if (!IsClientField(screen, field)) return;
  const FieldDef& def = defs_[screen][field];
  const int type = def.type();
  // Whole numbers are written without a point, 52000.0 as "52000". The limit keeps the conversion
  // to long long in range, and a value that is not finite fails one of the two tests.
  const bool integral = std::floor(number) == number && std::fabs(number) < 1e15;
  std::string text = integral ? std::to_string(static_cast<long long>(number)) : NumberText(number);
  // A date field's number that is not marked as a date goes on as digits, so 30985 can still be
  // read as 030985.
  if (IsDateType(type) && date) {
    // A spreadsheet's day number: days since 30 December 1899.
    if (!integral || number < 61) {
      SetText(screen, field, text, column, name);  // refused as no date
      return;
    }
    int y = 0;
    int m = 0;
    int d = 0;
    // Day 45292 gives 693899 + 45292 = 739191, which is 1 January 2024. The text "2024-01-01" then
    // goes through SetText and its year window like a typed date.
    CivilFromDays(DaysFromCivil(1899, 12, 30) + static_cast<long>(number), y, m, d);
    text = std::to_string(y) + "-" + TwoDigits(m) + "-" + TwoDigits(d);
    // SpreadsheetDate knows this form only with a four-digit year, so other years go on as the
    // plain number.
    if (y < 1000 || y > 9999) text = std::to_string(static_cast<long long>(number));
  }
  SetText(screen, field, text, column, name);
}

// The completable fields that the row leaves blank, after those of a stored
// client of the same name have been taken over.
std::vector<int> ClientImport::BlankRequiredFields() {
  auto& values = work_.field_values[kClientFirstScreen];
  auto blank = [&values] {
    std::vector<int> fields;
    for (const auto& [field, stand_in] : kCompletableFields) {
      if (TrimmedView(values[field]).empty()) fields.push_back(field);
    }
    return fields;
  };
  // Looked up before the store is touched, so complete rows cost no read of the master file.
  std::vector<int> fields = blank();
  if (fields.empty()) return fields;
  bool known = false;
  const int position = master_.FindKey(ClientKeyText(values[kClientNameField]), known);
  KeyEntry entry;
  std::string record;
  if (!known || !master_.ReadEntry(position, entry) ||
      !master_.ReadRecord(entry.record_number, record)) {
    // No such client, or one that cannot be read: the row's blanks stay blank and are reported as
    // lacking.
    return fields;
  }
  // The stored record needs tables of its own, since splitting it into work_ would overwrite the
  // row. They are made once and reused for later rows.
  if (!stored_) stored_ = std::make_unique<ScreenTables>(work_);
  SplitRecord(kClientFirstScreen, kClientLastScreen, record, *stored_);
  const auto& own = stored_->field_values[kClientFirstScreen];
  for (int field : fields) {
    if (TrimmedView(own[field]).empty()) continue;
    values[field] = own[field];
    // The age and the date of birth go together.
    if (field == kAgeField && TrimmedView(values[kBirthDateField]).empty()) {
      values[kBirthDateField] = own[kBirthDateField];
    }
  }
  // Asked again because the loop may have filled some of them; what is left is what the client
  // still lacks.
  return blank();
}

// Checks the row as a whole and saves it, each stage running only if the ones before found no
// problem. True means that the row is good, not that it was saved: it is also returned with
// check_only and after a failed save.
bool ClientImport::EndRow() {
  std::vector<int> blank;
  if (!row_bad_ && options_.incomplete_allowed) blank = BlankRequiredFields();
  auto is_blank = [&blank](int field) {
    return std::find(blank.begin(), blank.end(), field) != blank.end();
  };
  if (!row_bad_) {
    for (int field : kRequiredClientFields) {
      // A copy, so that trimming for the test does not change the value to be saved.
      std::string value = work_.field_values[kClientFirstScreen][field];
      TrimBoth(value);
      if (value.empty() && !is_blank(field)) {
        Problem(ColumnOf(kClientFirstScreen, field),
                NameOf(kClientFirstScreen, field) + ": a value is required");
        break;
      }
    }
  }
  if (!row_bad_) {
    UpperCase(work_.field_values[kClientFirstScreen][kClientStateField]);
    UpperCase(work_.field_values[kClientLastScreen][kOfficeStateField]);
    auto& values = work_.field_values[kClientFirstScreen];
    for (const auto& [field, stand_in] : kCompletableFields) {
      if (is_blank(field) && stand_in != nullptr) values[field] = stand_in;
    }
    const auto fault =
        CheckRecordToStore(RecordLayout::kMasterTwoScreen, kClientFirstScreen, kClientLastScreen,
                           work_, options_.messages, !direct_values_);
    for (int field : blank) values[field].clear();
    if (fault) {
      Problem(ColumnOf(fault->screen, fault->field),
              NameOf(fault->screen, fault->field) + ": " + fault->reason);
    }
  }
  const std::string key_text =
      row_bad_ ? std::string()
               : ClientKeyText(work_.field_values[kClientFirstScreen][kClientNameField]);
  if (!row_bad_) {
    // Two rows of one client: the later one would replace the earlier
    // one's client without a word.
    std::string key = key_text;
    TrimBoth(key);
    UpperCase(key);
    // Rows refused earlier do not get here, so they do not block a later row of the same client.
    // When a client comes a third time, the problem still names the line of the first, as
    // try_emplace keeps the old entry.
    const auto [first, added] = rows_by_key_.try_emplace(KeyHash(key), line_);
    if (!added) {
      Problem(ColumnOf(kClientFirstScreen, kClientNameField),
              NameOf(kClientFirstScreen, kClientNameField) + ": the same client as line " +
                  std::to_string(first->second));
    }
  }
  if (row_bad_) {
    ++result_.refused;
    return false;
  }
  ++result_.good;
  if (row_truncated_) ++result_.truncated;
  auto note_incomplete = [&] {
    if (blank.empty()) return;
    IncompleteClient incomplete{
        line_,
        Cp437ToUtf8(TrimmedView(work_.field_values[kClientFirstScreen][kClientNameField])),
        {},
        {}};
    for (int field : blank) incomplete.lacks.push_back(NameOf(kClientFirstScreen, field));
    result_.incomplete.push_back(std::move(incomplete));
  };
  bool known = false;
  // Asked before the save, which would make the client known, so that a check-only run counts new
  // clients in the same way.
  master_.FindKey(key_text, known);
  if (!known) ++result_.new_clients;
  if (options_.check_only) note_incomplete();
  // After a failed save, later rows are still checked and counted but no longer written.
  if (options_.check_only || result_.failed) return true;
  SaveRequest request;
  request.import = true;
  request.never_replace = options_.mode == WriteMode::kNever;
  request.client_record = &record_builder_;
  int number = 0;
  Status failure;
  const SaveResult saved = SaveClient(env_, master_, work_, request, number, &failure);
  if (SaveFailed(saved)) {
    result_.failed = true;
    result_.stopped_line = line_;
    // Counts this row alone; Finish adds the earlier saves that did not become durable.
    result_.unsaved = 1;
    result_.disk_full = saved == SaveResult::kDiskFull || failure.IsNoSpace();
  } else if (saved == SaveResult::kKept) {
    ++result_.kept;
  } else {
    ++result_.saved;
    // Grows together with result_.saved, because Finish uses the number of durable saves as an
    // index into it. A kept client therefore gets no entry.
    saved_lines_.push_back(line_);
    note_incomplete();
  }
  return true;
}

}  // namespace clientdb
