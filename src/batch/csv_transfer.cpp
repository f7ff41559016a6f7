#include "batch/csv_transfer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "batch/transfer_line.h"
#include "dos/number_text.h"
#include "dos/text.h"
#include "output/merge_fields.h"
#include "platform/cp437.h"
#include "screens/record_layout.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

constexpr char kFormulaStarts[] = "=+-@";
constexpr int kRequiredClientFields[] = {1, 3, 5, 23};
constexpr int kClientStateField = 23;
constexpr int kOfficeStateField = 4;

bool NeedsGuard(std::string_view value) {
  const size_t k = value.find_first_not_of('\'');
  return k != std::string_view::npos &&
         std::string_view(kFormulaStarts).find(value[k]) != std::string_view::npos;
}

// Code page 437 as UTF-8, keeping tabs and line breaks as themselves.
std::string ToUtf8(std::string_view cp437) {
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= cp437.size(); ++i) {
    if (i == cp437.size() || cp437[i] == '\n' || cp437[i] == '\r' || cp437[i] == '\t') {
      out += Cp437ToUtf8(cp437.substr(start, i - start));
      if (i < cp437.size()) out += cp437[i];
      start = i + 1;
    }
  }
  return out;
}

int CodePoints(std::string_view utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Trimmed(std::string text) {
  TrimBoth(text);
  return text;
}

bool MarkedOrAll(const KeyEntry& entry, bool all) { return all || entry.batch_flag != 0; }

std::vector<std::string> ClientCells(const ScreenTables& tables,
                                     const std::vector<CsvColumn>& columns) {
  std::vector<std::string> cells;
  for (const CsvColumn& column : columns) {
    cells.push_back(CsvExportValue(tables.Def(column.screen, column.field),
                                   tables.field_values[column.screen][column.field]));
  }
  return cells;
}

std::vector<std::string> Header(const std::vector<CsvColumn>& columns) {
  std::vector<std::string> names;
  for (const CsvColumn& column : columns) names.push_back(column.name);
  return names;
}

// The column of each header name; problems for names that are not columns.
std::vector<const CsvColumn*> MapHeader(const CsvRecord& header,
                                        const std::vector<CsvColumn>& columns,
                                        std::vector<CsvProblem>& problems) {
  std::vector<const CsvColumn*> mapped;
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name = Trimmed(header.fields[i]);
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&name](const CsvColumn& c) { return c.name == name; });
    if (it == columns.end()) {
      problems.push_back({header.line, static_cast<int>(i) + 1,
                          "\"" + name + "\" is not a field of the client record"});
      mapped.push_back(nullptr);
    } else {
      mapped.push_back(&*it);
    }
  }
  return mapped;
}

// A number as a spreadsheet cell without formatting holds it: a sign,
// digits and at most one point, blanks around. "52,000", "$52000", "2.5E+06"
// or "abc" would otherwise be read as far as they look like a number (52, 0,
// 2, 0), and the row saved with a wrong value.
bool IsPlainNumber(std::string text) {
  TrimBoth(text);
  if (text.empty()) return true;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

std::string TypeHint(const FieldDef& def) {
  switch (def.type()) {
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return "a number from " + NumberText(def.minimum) + " to " + NumberText(def.maximum) +
             " is needed";
    case kToggle:
      return "one of the field's options is needed";
    case kDashedDate:
      return "a date MM-DD-YY is needed";
    case kTime:
      return "a time HH:MM is needed";
    case kDateOrAge:
      return "a date MMDDYY or a two-digit age is needed";
    case kDate:
      return "a date MMDDYY is needed";
    default:
      return "the value is not accepted";
  }
}

}  // namespace

std::string CsvField(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += CsvField(fields[i]);
  }
  return row + "\r\n";
}

bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, int& bad_line) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  records.clear();
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    bool end_of_record = false;
    while (!end_of_record) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        const int field_line = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            bad_line = field_line;
            return false;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          bad_line = line;
          return false;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          if (text[i] == '"') {
            bad_line = line;
            return false;
          }
          field += text[i++];
        }
      }
      record.fields.push_back(std::move(field));
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      end_of_record = true;
    }
    const bool blank = record.fields.size() == 1 && record.fields[0].empty();
    if (!blank) records.push_back(std::move(record));
  }
  return true;
}

std::vector<CsvColumn> MergeFieldNames(Dos& dos, std::string_view storage_path,
                                       std::string_view system_base, int first_screen) {
  MergeFieldTable table;
  std::vector<CsvColumn> names;
  if (LoadMergeFields(dos, storage_path, system_base, first_screen, table).status !=
      MergeFieldsStatus::kLoaded) {
    return names;
  }
  for (const MergeField& field : table.fields) {
    if (field.screen > 0 && field.field > 0 && !field.name.empty()) {
      names.push_back(CsvColumn{Cp437ToUtf8(field.name), field.screen, field.field});
    }
  }
  return names;
}

std::vector<CsvColumn> FieldColumns(const ScreenTables& tables, int first_screen, int last_screen,
                                    const std::vector<CsvColumn>& names) {
  std::vector<CsvColumn> columns;
  for (int screen = first_screen; screen <= last_screen && screen <= kMaxScreens; ++screen) {
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      std::string name =
          "Field " + std::to_string(screen - first_screen + 1) + "." + std::to_string(field);
      const auto named = std::find_if(names.begin(), names.end(), [&](const CsvColumn& c) {
        return c.screen == screen && c.field == field;
      });
      const bool taken = named != names.end() &&
                         std::none_of(columns.begin(), columns.end(), [&named](const CsvColumn& c) {
                           return c.name == named->name;
                         });
      if (taken) name = named->name;
      columns.push_back(CsvColumn{name, screen, field});
    }
  }
  return columns;
}

std::string CsvExportValue(const FieldDef& def, std::string_view value) {
  std::string text = ToUtf8(value);
  if (!IsBareNumberType(def.type()) && NeedsGuard(text)) text.insert(0, "'");
  return text;
}

bool CsvImportValue(const FieldDef& def, std::string_view utf8, std::string& value) {
  std::string text(utf8);
  if (!IsBareNumberType(def.type()) && text.starts_with('\'') &&
      NeedsGuard(std::string_view(text).substr(1))) {
    text.erase(0, 1);
  }
  value = Utf8ToCp437(text);
  return static_cast<int>(value.size()) == CodePoints(text);
}

std::string CsvClientExport(const DataFile& master, ScreenTables& tables,
                            const std::vector<CsvColumn>& columns, bool all, int& count) {
  count = 0;
  std::string out = CsvRow(Header(columns));
  std::vector<KeyEntry> entries;
  master.ReadEntries(1, master.entry_count(), entries);
  for (const KeyEntry& entry : entries) {
    std::string record;
    if (!MarkedOrAll(entry, all) || !master.ReadRecord(entry.record_number, record)) continue;
    SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
    out += CsvRow(ClientCells(tables, columns));
    ++count;
  }
  return out;
}

std::string CsvSystemExport(const DataFile& master, const DataFile& system_file,
                            ScreenTables& tables, const std::string& name_header,
                            const std::vector<CsvColumn>& columns, bool all, int& count) {
  count = 0;
  std::vector<std::string> header = Header(columns);
  header.insert(header.begin(), name_header);
  std::string out = CsvRow(header);
  if (columns.empty()) return out;
  const int first_screen = columns.front().screen;
  const int last_screen = columns.back().screen;
  std::vector<KeyEntry> entries;
  master.ReadEntries(1, master.entry_count(), entries);
  for (const KeyEntry& entry : entries) {
    std::string record;
    if (!MarkedOrAll(entry, all) || !master.ReadRecord(entry.record_number, record)) continue;
    SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
    const std::string name = CsvExportValue(tables.Def(kClientFirstScreen, kClientNameField),
                                            tables.field_values[kClientFirstScreen][1]);
    int run = 0;
    const int first = system_file.FindClientRun(entry.record_number, run);
    std::vector<KeyEntry> records;
    if (first != 0) system_file.ReadEntries(first, run, records);
    for (const KeyEntry& system_entry : records) {
      std::string system_record;
      if (!system_file.ReadRecord(system_entry.record_number, system_record)) continue;
      SplitRecord(first_screen, last_screen, system_record, tables);
      std::vector<std::string> cells = ClientCells(tables, columns);
      cells.insert(cells.begin(), name);
      out += CsvRow(cells);
      ++count;
    }
  }
  return out;
}

CsvImportResult CsvClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                const std::vector<CsvColumn>& columns, std::string_view text,
                                WriteMode mode, bool check_only) {
  CsvImportResult result;
  std::vector<CsvRecord> records;
  int bad_line = 0;
  if (!ParseCsv(text, records, bad_line)) {
    result.problems.push_back({bad_line, 0, "a double quote that does not close or open a value"});
    return result;
  }
  if (records.empty()) return result;
  // Each client is saved whole; the import is synced once at its end.
  BulkWrites bulk(master);
  const std::vector<const CsvColumn*> mapped = MapHeader(records[0], columns, result.problems);
  if (!result.problems.empty()) return result;

  ScreenTables work = tables;
  SaveRequest request;
  request.import = true;
  request.never_replace = mode == WriteMode::kNever;
  std::map<std::string, int> rows_by_key;  // the line of each client's row
  for (size_t r = 1; r < records.size() && !result.failed; ++r) {
    const CsvRecord& row = records[r];
    const size_t problems_before = result.problems.size();
    if (row.fields.size() != mapped.size()) {
      result.problems.push_back({row.line, 0,
                                 std::to_string(row.fields.size()) +
                                     " values where the header has " +
                                     std::to_string(mapped.size())});
      continue;
    }
    // A column the file does not have stays empty: no choice is made up for
    // it (a new client's first options, "Smoker: No", would be).
    for (int screen = kClientFirstScreen; screen <= kClientLastScreen; ++screen) {
      work.field_values[screen].fill(std::string());
    }
    for (size_t c = 0; c < mapped.size(); ++c) {
      const CsvColumn& column = *mapped[c];
      const FieldDef def = work.Def(column.screen, column.field);
      std::string value;
      std::string checked;
      if (!CsvImportValue(def, row.fields[c], value)) {
        result.problems.push_back({row.line, static_cast<int>(c) + 1,
                                   column.name + ": a character the program cannot store"});
      } else if ((IsBareNumberType(def.type()) && !IsPlainNumber(value)) ||
                 !ParseTransferValue(def, work.toggle_lists, value, false, checked)) {
        result.problems.push_back(
            {row.line, static_cast<int>(c) + 1, column.name + ": " + TypeHint(def)});
      } else {
        work.field_values[column.screen][column.field] = checked;
      }
    }
    if (result.problems.size() == problems_before) {
      for (int field : kRequiredClientFields) {
        if (Trimmed(work.field_values[kClientFirstScreen][field]).empty()) {
          const auto at = std::find_if(mapped.begin(), mapped.end(), [field](const CsvColumn* c) {
            return c->screen == kClientFirstScreen && c->field == field;
          });
          const int column = at == mapped.end() ? 0 : static_cast<int>(at - mapped.begin()) + 1;
          const std::string name =
              at == mapped.end() ? "Field 1." + std::to_string(field) : (*at)->name;
          result.problems.push_back({row.line, column, name + ": a value is required"});
          break;
        }
      }
    }
    if (result.problems.size() == problems_before) {
      // Two rows of one client: the later one would replace the earlier
      // one's client without a word.
      std::string key = ClientKeyText(work.field_values[kClientFirstScreen][kClientNameField]);
      TrimBoth(key);
      UpperCase(key);
      const auto [first, added] = rows_by_key.try_emplace(key, row.line);
      if (!added) {
        const auto at = std::find_if(mapped.begin(), mapped.end(), [](const CsvColumn* c) {
          return c->screen == kClientFirstScreen && c->field == kClientNameField;
        });
        result.problems.push_back(
            {row.line, static_cast<int>(at - mapped.begin()) + 1,
             (*at)->name + ": the same client as line " + std::to_string(first->second)});
      }
    }
    if (result.problems.size() != problems_before) continue;
    ++result.good;
    if (check_only) continue;
    UpperCase(work.field_values[kClientFirstScreen][kClientStateField]);
    UpperCase(work.field_values[kClientLastScreen][kOfficeStateField]);
    int number = 0;
    const SaveResult saved = SaveClient(env, master, work, request, number);
    if (SaveFailed(saved)) {
      result.failed = true;
      result.stopped_line = row.line;
      result.unsaved = static_cast<int>(records.size() - r);
      const Journal* journal = master.journal();
      result.disk_full = saved == SaveResult::kDiskFull ||
                         (journal != nullptr && journal->last_error() == kDosDiskFull);
    } else if (saved == SaveResult::kKept) {
      ++result.kept;
    } else {
      ++result.saved;
    }
  }
  if (!bulk.Finish()) {
    // Saves of the last group that did not reach the disk are not counted.
    const int durable = std::min(result.saved, static_cast<int>(bulk.durable()));
    if (durable == result.saved && !result.failed && master.journal() != nullptr) {
      result.unfinished_error = master.journal()->last_error();
      if (result.unfinished_error == kDosOk) result.unfinished_error = kDosGeneralFailure;
    }
    result.unsaved += result.saved - durable;
    result.saved = durable;
    result.failed = true;
  }
  return result;
}

}  // namespace clientdb
