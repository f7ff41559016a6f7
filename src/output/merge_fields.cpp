/*
 * Loads the table that ties merge code names to screen and field numbers, and looks up a client's
 * values by those numbers. The client file is read first and the screen system's file, if there is
 * one, is added behind it in the same table. Each file states its number of entries in the first
 * line, and parsing stops at the first bad line. The two value classes answer the same lookup, one
 * from a map and one from the loaded screen tables, and give an empty string for what they do not
 * hold.
 */
#include "output/merge_fields.h"

#include <charconv>

#include "output/document_text.h"

namespace clientdb {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool ParseInteger(std::string_view text, int& value) {
  text = Trim(text);
  // from_chars does not accept a plus sign, so it is taken off here. The number must fill the rest
  // of the text, so "4x" and an empty text fail.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "name,screen,field" with the name bare or in double quotes.
bool ParseEntry(std::string_view line, MergeField& field) {
  line = Trim(line);
  std::string_view rest;
  if (!line.empty() && line.front() == '"') {
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return false;
    // Blanks inside the quotes are kept, while a bare name is trimmed. The entry "Last, First",2,5
    // gives the name with its comma, screen 2 and field 5.
    field.name = std::string(line.substr(1, close - 1));
    rest = Trim(line.substr(close + 1));
    if (rest.empty() || rest.front() != ',') return false;
    rest.remove_prefix(1);
  } else {
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    field.name = std::string(Trim(line.substr(0, comma)));
    rest = line.substr(comma + 1);
  }
  // A third comma makes the entry fail, because the field number would then hold more than digits.
  const size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return false;
  return !field.name.empty() && ParseInteger(rest.substr(0, comma), field.screen) &&
         ParseInteger(rest.substr(comma + 1), field.field) && field.screen >= 0 && field.field >= 0;
}

// The file's lines from the storage path, else from the current directory.
int ReadFieldFile(Dos& dos, std::string_view storage_path, const std::string& name,
                  std::vector<std::string>& lines) {
  // The path is put directly before the name, so it must already end in its colon or separator.
  // Any read error there, not only a missing file, leads to the current directory.
  if (!storage_path.empty() &&
      ReadTextLines(dos, std::string(storage_path) + name, lines) == kDosOk) {
    return kDosOk;
  }
  return ReadTextLines(dos, name, lines);
}

}  // namespace

std::string MergeValueTable::Value(int screen, int field) const {
  const auto found = values_.find({screen, field});
  return found == values_.end() ? std::string() : found->second;
}

std::string ScreenTableValues::Value(int screen, int field) const {
  // Both upper limits are themselves valid indexes, so only numbers beyond them give the empty
  // value.
  if (screen < 0 || screen > kMaxScreens || field < 0 || field > kMaxFields) return {};
  return tables_.field_values[static_cast<size_t>(screen)][static_cast<size_t>(field)];
}

int ParseMergeFieldLines(const std::vector<std::string>& lines, std::vector<MergeField>& fields) {
  fields.clear();
  if (lines.empty()) return 1;
  const size_t comma = lines[0].find(',');
  int unused = 0;
  int count = 0;
  if (comma == std::string::npos ||
      !ParseInteger(std::string_view(lines[0]).substr(0, comma), unused) ||
      !ParseInteger(std::string_view(lines[0]).substr(comma + 1), count) || count < 0) {
    return 1;
  }
  for (int n = 1; n <= count; ++n) {
    // Entry n stands at index n, which is line n + 1 counted from 1. On a fault, fields keeps the
    // entries read so far; lines after the last counted entry are ignored.
    if (n >= static_cast<int>(lines.size())) return n + 1;
    MergeField field;
    if (!ParseEntry(lines[n], field)) return n + 1;
    fields.push_back(std::move(field));
  }
  return 0;
}

MergeFieldsResult LoadMergeFields(Dos& dos, std::string_view storage_path,
                                  std::string_view system_base, int first_screen,
                                  MergeFieldTable& table) {
  table = MergeFieldTable{};
  std::vector<std::string> files = {std::string(kClientFieldsFile)};
  if (!system_base.empty())
    files.push_back(std::string(system_base) + std::string(kSystemFieldsExtension));
  // Entries are collected apart and moved to table only when all files are good, so each early
  // return leaves table empty.
  MergeFieldTable loaded;
  for (size_t f = 0; f < files.size(); ++f) {
    std::vector<std::string> lines;
    if (ReadFieldFile(dos, storage_path, files[f], lines) != kDosOk) {
      return {MergeFieldsStatus::kMissing, files[f], 0};
    }
    std::vector<MergeField> fields;
    if (const int bad_line = ParseMergeFieldLines(lines, fields)) {
      return {MergeFieldsStatus::kMalformed, files[f], bad_line};
    }
    for (MergeField& field : fields) {
      // With first_screen 11, screen 1 of the system file becomes 11 and screen 3 becomes 13.
      // Screen 0 must stay, since it marks the notes field and the derived values.
      if (f > 0 && field.screen != 0) field.screen += first_screen - 1;
      if (static_cast<int>(loaded.fields.size()) == kMaxMergeFields) {
        return {MergeFieldsStatus::kTooMany, files[f], 0};
      }
      // The name is copied before the field is moved away. Both vectors grow together, so a
      // position found in names is also the position in fields.
      loaded.names.push_back(field.name);
      loaded.fields.push_back(std::move(field));
    }
  }
  table = std::move(loaded);
  return {};
}

}  // namespace clientdb
