/*
 * Writes client records and the records of other systems as CSV text, and reads CSV back into
 * clients. An export walks the master file's key entries, splits each readable record into the
 * caller's ScreenTables and passes the cells through CsvExportValue and CsvRow. An import pulls
 * records from a CsvReader, takes the first as the header, pairs its positions with fields through
 * MapHeader and hands the rows to ClientImport, which checks and saves them. SniffCsv reads its
 * source to the end to find encoding and separator, so the reader that follows needs a source that
 * starts again at the first byte.
 */
#include "batch/csv_transfer.h"

#include <algorithm>
#include <utility>

#include "batch/transfer_line.h"
#include "dos/number_text.h"
#include "dos/text.h"
#include "output/merge_fields.h"
#include "platform/cp437.h"
#include "screens/record_layout.h"
#include "store/client_loading.h"
#include "store/client_save.h"

namespace clientdb {
namespace {

// Also the length past which SniffCsv stops gathering a first line, so that a file without line
// breaks is not collected whole.
constexpr size_t kReadChunk = 64 * 1024;

// Windows-1252's characters of the bytes 80-9F (0: no character); the other
// bytes are those of ISO 8859-1.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

}  // namespace

// Line breaks and tabs are copied as they are, and just the pieces between them go through the
// code page conversion. The loop runs one step past the last byte to flush the final piece:
// "AB\nC" converts "AB" at the break and "C" at the end.
std::string FieldTextUtf8(std::string_view cp437) {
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

namespace {

// Counts the bytes that do not have the form 10xxxxxx, since those continue a character: C3 A9 is
// two bytes but one code point. Needs well-formed UTF-8 to be exact.
int CodePoints(std::string_view utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool MarkedOrAll(const KeyEntry& entry, bool all) { return all || entry.batch_flag != 0; }

// Reads whatever record was last split into the tables, so SplitRecord has to come first. It
// serves system records as well as clients.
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

// Folds A-Z alone, byte by byte, so the bytes of multi-byte UTF-8 characters pass unchanged. "
// Last Name " and "last name" give the same key.
std::string HeaderKey(std::string name) {
  TrimBoth(name);
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return name;
}

}  // namespace

// The result has one entry for each header position, null where the column is to be ignored, so
// its size is also the width a row must have. The entries point into columns, which must outlive
// the result unchanged. With a field called Name, the header "Name,,NAME" gives that field, null,
// null and one warning, for column 3: the first column of a field wins.
std::vector<const CsvColumn*> MapHeader(const std::vector<std::string>& header,
                                        const std::vector<CsvColumn>& columns,
                                        std::vector<std::string>& warnings) {
  std::vector<const CsvColumn*> mapped;
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string key = HeaderKey(header[i]);
    if (key.empty()) {  // a column without a name: nothing to read into
      mapped.push_back(nullptr);
      continue;
    }
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&key](const CsvColumn& c) { return HeaderKey(c.name) == key; });
    const bool taken = it != columns.end() && std::find(mapped.begin(), mapped.end(), &*it) !=
                                                  mapped.end();
    if (it == columns.end() || taken) {
      std::string name = header[i];
      TrimBoth(name);
      warnings.push_back("column " + std::to_string(i + 1) + " \"" + name + "\" is " +
                         (taken ? "a second column of the same field" :
                                  "not a field of the client record") +
                         ": ignored");
      mapped.push_back(nullptr);
    } else {
      mapped.push_back(&*it);
    }
  }
  return mapped;
}

// Quotes a value just when a comma, a double quote or a line break would be misread, and doubles
// the quotes inside it: 5" pipe becomes "5"" pipe".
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

CsvReader::CsvReader(Source source, char separator)
    : source_(std::move(source)), separator_(separator) {}

// Drops the bytes already taken, then appends one chunk. This moves at_ back to 0, so an index
// into buffer_ kept from before the call is stale. Once the source gives 0 bytes, end_ stays set
// and the source is not asked again.
bool CsvReader::Fill() {
  if (end_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  const size_t got = source_(buffer_.data() + old, kReadChunk);
  buffer_.resize(old + got);
  if (got == 0) end_ = true;
  return got > 0;
}

// The next byte without taking it; -1 at the end.
int CsvReader::Peek() {
  if (at_ >= buffer_.size() && !Fill()) return -1;
  // Without the cast a byte FF could come out as -1 and be taken for the end of the file.
  return static_cast<unsigned char>(buffer_[at_]);
}

// False means the end or a misplaced quote; bad_line_ is nonzero just for the latter, and then
// each later call fails too. After a false return the record may be half filled.
bool CsvReader::Next(CsvRecord& record) {
  if (bad_line_ != 0) return false;
  if (!started_) {
    started_ = true;
    // A source may give fewer than three bytes at a time, so it is asked until the byte order mark
    // can be compared whole or the input ends.
    while (buffer_.size() - at_ < 3 && Fill()) {
    }
    if (std::string_view(buffer_).substr(at_).starts_with("\xEF\xBB\xBF")) at_ += 3;
  }
  for (;;) {
    if (Peek() < 0) return false;
    record.line = line_;
    // The fields of the last record keep their room for this one's.
    size_t count = 0;
    bool end_of_record = false;
    while (!end_of_record) {
      if (count == record.fields.size()) record.fields.emplace_back();
      std::string& field = record.fields[count++];
      field.clear();
      // A quote opens a quoted value only as the first byte of the field; further on in a plain
      // value it is a fault.
      if (Peek() == '"') {
        const int field_line = line_;
        ++at_;
        for (;;) {
          const int c = Peek();
          if (c < 0) {
            // Reports the line where the value opened: the missing quote is noticed only at the
            // end of the file, perhaps thousands of lines later.
            bad_line_ = field_line;
            return false;
          }
          ++at_;
          if (c == '"') {
            // Two quotes in a row stand for one in the value; a single one closes it.
            if (Peek() == '"') {
              field += '"';
              ++at_;
              continue;
            }
            break;
          }
          // Line breaks belong to a quoted value but still count, so that the next record gets its
          // true line. CR LF counts once, by its LF.
          if (c == '\n') ++line_;
          field += static_cast<char>(c);
        }
        // After the closing quote just a separator, a line end or the end of the input may follow;
        // "ab"c is refused.
        const int after = Peek();
        if (after >= 0 && after != separator_ && after != '\r' && after != '\n') {
          bad_line_ = line_;
          return false;
        }
      } else {
        for (int c = Peek(); c >= 0 && c != separator_ && c != '\r' && c != '\n'; c = Peek()) {
          if (c == '"') {
            bad_line_ = line_;
            return false;
          }
          // Plain bytes up to the next special one go in one piece.
          size_t end = at_;
          // The scan stops at the end of the buffer, not of the value. A value that crosses into
          // the next chunk is continued by the outer loop, whose Peek refills; at_ must be moved
          // on before that, because Fill erases everything up to it.
          while (end < buffer_.size()) {
            const char b = buffer_[end];
            if (b == separator_ || b == '"' || b == '\r' || b == '\n') break;
            ++end;
          }
          field.append(buffer_, at_, end - at_);
          at_ = end;
        }
      }
      // A separator promises another field, so "a,b," gives three fields, the last one empty.
      if (Peek() == separator_) {
        ++at_;
        continue;
      }
      // Takes CR LF, a lone LF or a lone CR as one line end; at the end of the input neither test
      // matches and the record closes all the same.
      if (Peek() == '\r') ++at_;
      if (Peek() == '\n') ++at_;
      ++line_;
      end_of_record = true;
    }
    // Removes fields left over from an earlier, wider record.
    record.fields.resize(count);
    // An empty line is passed over but has been counted in line_. A line holding just "" looks the
    // same here; a line with a lone separator has two fields and is returned.
    const bool blank = record.fields.size() == 1 && record.fields[0].empty();
    if (!blank) return true;
  }
}

// Holds a view, not a copy, and shortens it with each call until it returns 0. The text must
// outlive the reader that uses the source.
CsvReader::Source TextSource(std::string_view text) {
  return [text](char* buffer, size_t size) mutable {
    const size_t n = std::min(size, text.size());
    std::copy_n(text.data(), n, buffer);
    text.remove_prefix(n);
    return n;
  };
}

// All or nothing: a misplaced quote anywhere also discards the good records before it. bad_line is
// 0 on success.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& records, int& bad_line) {
  records.clear();
  CsvReader reader(TextSource(text));
  CsvRecord record;
  while (reader.Next(record)) records.push_back(record);
  bad_line = reader.bad_line();
  if (bad_line != 0) records.clear();
  return bad_line == 0;
}

// Separators inside quotes do not count, and a tie goes to the comma. For "a,b";c;d there are 0
// commas and 2 semicolons, so the answer is a semicolon. A doubled quote flips the state twice and
// changes nothing.
char GuessSeparator(std::string_view first_line) {
  int commas = 0;
  int semicolons = 0;
  bool quoted = false;
  for (char c : first_line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',') ++commas;
    if (c == ';') ++semicolons;
  }
  return semicolons > commas ? ';' : ',';
}

CsvFileSniff SniffCsv(const CsvReader::Source& source) {
  CsvFileSniff sniff;
  std::string first_line;
  bool first_line_done = false;
  int line = 1;
  std::string buffer(kReadChunk, '\0');
  std::string pending;  // a character cut by the end of a chunk
  for (;;) {
    const size_t got = source(buffer.data(), buffer.size());
    if (got == 0) break;
    std::string_view chunk(buffer.data(), got);
    if (!first_line_done) {
      const size_t end = chunk.find('\n');
      first_line.append(chunk.substr(0, end));
      first_line_done = end != std::string_view::npos || first_line.size() > kReadChunk;
    }
    // After the first invalid character the chunks are still read, but just to complete the first
    // line.
    if (!sniff.utf8) continue;
    // Puts a character split between two chunks together again: C3 at the end of one waits in
    // pending for the A9 that begins the next.
    std::string text = pending + std::string(chunk);
    std::string_view rest = text;
    while (!rest.empty()) {
      const size_t plain = std::find_if(rest.begin(), rest.end(), [](char c) {
                             return c == '\n' || (static_cast<unsigned char>(c) & 0x80) != 0;
                           }) - rest.begin();
      rest.remove_prefix(plain);
      if (rest.empty()) break;
      if (rest[0] == '\n') {
        ++line;
        rest.remove_prefix(1);
        continue;
      }
      const Utf8Char ch = DecodeUtf8(rest);
      if (ch.status == Utf8Char::Status::kIncomplete) break;
      if (ch.status == Utf8Char::Status::kInvalid) {
        sniff.utf8 = false;
        sniff.bad_line = line;
        break;
      }
      rest.remove_prefix(ch.length);
    }
    // An incomplete character has at most three bytes, so a longer rest can only come from the
    // invalid case and is not kept.
    pending = std::string(rest.size() < 4 ? rest : std::string_view());
  }
  // Bytes still waiting at the end mean that the text stops in the middle of a character, which is
  // not valid UTF-8.
  if (sniff.utf8 && !pending.empty()) {
    sniff.utf8 = false;
    sniff.bad_line = line;
  }
  if (std::string_view(first_line).starts_with("\xEF\xBB\xBF")) first_line.erase(0, 3);
  sniff.separator = GuessSeparator(first_line);
  return sniff;
}

// Bytes from A0 up equal their code points; 80-9F go through the table, so 93 becomes U+201C. A
// byte with no character there becomes U+FFFD, the replacement character.
std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xA0) {
      AppendUtf8(kCp1252High[byte - 0x80] != 0 ? kCp1252High[byte - 0x80] : 0xFFFD, out);
    } else {
      AppendUtf8(byte, out);
    }
  }
  return out;
}

// Returns an empty list when the table cannot be loaded; FieldColumns then falls back to its
// "Field S.F" names.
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

// Gives the columns in order of screen and field, which CsvSystemExport relies on. Screens are
// numbered from first_screen in the fallback names: with first_screen 3, field 2 of screen 4 is
// "Field 2.2".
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
      // True when the field has a name that no earlier column uses; a repeated name is left to the
      // first field, so that a header can tell the two apart.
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

// Number types are exempt, so that -5 stays a number. Other texts get one more apostrophe even if
// they already begin with some: =A1 becomes '=A1 and '=A1 becomes ''=A1, so taking one off
// restores either exactly.
std::string CsvExportValue(const FieldDef& def, std::string_view value) {
  std::string text = FieldTextUtf8(value);
  if (!IsBareNumberType(def.type()) && HasFormulaStart(text)) text.insert(0, "'");
  return text;
}

// Takes off one apostrophe, and only in front of a formula start, so 'tis keeps its own. The
// result is false when the converted text does not have one byte for each character; value is set
// in either case.
bool CsvImportValue(const FieldDef& def, std::string_view utf8, std::string& value) {
  std::string text(utf8);
  if (!IsBareNumberType(def.type()) && text.starts_with('\'') &&
      HasFormulaStart(std::string_view(text).substr(1))) {
    text.erase(0, 1);
  }
  value = Utf8ToCp437(text);
  return static_cast<int>(value.size()) == CodePoints(text);
}

// Overwrites the field values in tables with each record. Records that cannot be read are left
// out, and count covers the rows written without the header.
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

// Writes one row for each system record, led by its client's name; a client without such records
// gets no row. The screens to split into run from the first column's to the last one's, so columns
// must be in screen order.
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
    // Made once for each client, before the system records are split into the same tables.
    const std::string name = CsvExportValue(tables.Def(kClientFirstScreen, kClientNameField),
                                            tables.field_values[kClientFirstScreen][1]);
    int run = 0;
    // A result of 0 means that the client has no records in this system; otherwise it is the
    // position of the first of run entries in a row.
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
                                const std::vector<CsvColumn>& columns, CsvReader& reader,
                                const CsvImportOptions& options) {
  CsvImportResult result;
  CsvRecord header;
  if (!reader.Next(header)) {
    if (reader.bad_line() != 0) {
      result.problems.push_back(
          {reader.bad_line(), 0, "a double quote that does not close or open a value"});
      ++result.refused;
    }
    return result;
  }
  // The header must be UTF-8 before MapHeader compares it with the column names, or names with
  // accents would not match.
  if (options.cp1252) {
    for (std::string& name : header.fields) name = Cp1252ToUtf8(name);
  }
  const std::vector<const CsvColumn*> mapped = MapHeader(header.fields, columns, result.warnings);
  std::vector<ImportField> fields;
  for (const CsvColumn& column : columns) {
    fields.push_back(ImportField{column.name, column.screen, column.field});
  }
  ClientImport import(env, master, tables, std::move(fields), options);
  CsvRecord row;
  // Owns the bytes that text views during SetText, hence declared outside the loop over the cells.
  std::string converted;
  // stopped() is asked before Next, so a stop does not swallow a row: the next one is still there
  // for the loop that counts unsaved rows.
  while (!import.stopped() && reader.Next(row)) {
    import.BeginRow(row.line);
    if (row.fields.size() != mapped.size()) {
      import.RefuseRow(0, std::to_string(row.fields.size()) + " values where the header has " +
                              std::to_string(mapped.size()));
    } else {
      for (size_t c = 0; c < mapped.size(); ++c) {
        // An ignored column still counts towards the row's width, but its value is dropped.
        if (mapped[c] == nullptr) continue;
        std::string_view text = row.fields[c];
        if (options.cp1252) {
          converted = Cp1252ToUtf8(text);
          text = converted;
        }
        import.SetText(mapped[c]->screen, mapped[c]->field, text, static_cast<int>(c) + 1,
                       mapped[c]->name);
      }
    }
    import.EndRow();
  }
  // The rows after a stop are counted, not read into clients.
  while (import.stopped() && reader.Next(row)) import.CountUnsavedRow();
  import.Finish();
  // Replaces just the ImportResult part, so the header's warnings stay. The problems list is
  // overwritten, which is why the reader's own fault is added after this. Rows saved before that
  // fault remain saved.
  static_cast<ImportResult&>(result) = import.result();
  if (reader.bad_line() != 0) {
    result.problems.push_back(
        {reader.bad_line(), 0, "a double quote that does not close or open a value"});
    ++result.refused;
  }
  return result;
}

// Imports a text already in memory, taking the year and the messages from env; the text must stay
// in place until the call returns.
CsvImportResult CsvClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                const std::vector<CsvColumn>& columns, std::string_view text,
                                WriteMode mode, bool check_only) {
  CsvReader reader(TextSource(text));
  CsvImportOptions options(env.dos.clock().Now().year);
  options.mode = mode;
  options.check_only = check_only;
  options.messages = env.messages;
  return CsvClientImport(env, master, tables, columns, reader, options);
}

}  // namespace clientdb
