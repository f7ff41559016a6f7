/*
 * Fills the search, defaults and sort tables from one scrambled fixed-record file each.
 * LoadOptionFiles pairs every file kind with its table and hands both to LoadOptionFile, which
 * takes the count from record 1 and appends one decoded entry for each record after it. Problems
 * travel back as message text, with an empty string for success, so trouble in one file does not
 * keep the next from loading.
 */
#include "screens/option_files.h"

#include <cstdint>

#include "dos/record_file.h"
#include "dos/text.h"

namespace clientdb {

namespace {

constexpr size_t kLabelOffset = 2;

struct OptionFileKind {
  const char* extension;
  int record_bytes;
  const char* what;  // for messages: "CLIENT.SRC holds more <what> than fit"
};

// Each byte goes through uint8_t so that a high byte value is not sign-extended: 2C 01 (hex) gives
// 300. FF FF gives -1, and the entry loop then does not run.
int CountOf(std::string_view record) {
  if (record.size() < 2) return 0;
  const auto word = static_cast<uint16_t>(static_cast<uint8_t>(record[0]) |
                                          (static_cast<uint8_t>(record[1]) << 8));
  return static_cast<int16_t>(word);
}

OptionEntry EntryOf(std::string_view record, int screen_offset) {
  OptionEntry entry;
  // The sum wraps to one byte: screen 2 at offset 5 becomes 7, but 250 at offset 10 becomes 4.
  entry.screen = record.empty() ? 0 : (static_cast<uint8_t>(record[0]) + screen_offset) & 0xFF;
  entry.field = record.size() < 2 ? 0 : static_cast<uint8_t>(record[1]);
  if (record.size() > kLabelOffset) {
    const std::string_view label = record.substr(kLabelOffset);
    entry.label = std::string(label.substr(0, label.find('\0')));
  }
  return entry;
}

// Loads one option file into table; returns the message of a problem, or "".
std::string LoadOptionFile(Dos& dos, std::string_view base_name, const OptionFileKind& kind,
                           OptionTable& table, int screen_offset) {
  const std::string name = std::string(base_name) + kind.extension;
  std::string area;
  if (dos.DosFindFirst(kAttrArchive, name, area) != 0) return "";
  const std::string shown = ReadFindArea(area).name;

  RecordFile file;
  if (file.Open(dos, name, kind.record_bytes, RecordFile::Mode::kRead) != 0) {
    return shown + " could not be read.";
  }
  std::string record;
  if (!file.Get(1, record)) return "";  // an empty file holds no entries
  Scramble(record);
  const int count = CountOf(record);
  for (int i = 1; i <= count; ++i) {
    // Entry i sits in record i + 1, behind the count.
    if (!file.Get(static_cast<uint32_t>(i) + 1, record)) {
      return shown + " ends before its " + std::to_string(count) + " entries.";
    }
    // Entries of systems loaded earlier count too: with 60 of 64 places taken, the fifth new entry
    // is refused.
    if (table.count() >= table.capacity) {
      return shown + " holds more " + kind.what + " than fit (" + std::to_string(table.capacity) +
             ").";
    }
    Scramble(record);
    table.entries.push_back(EntryOf(record, screen_offset));
  }
  return "";
}

}  // namespace

std::string OptionTable::Element(int index) const {
  if (index == 0) {
    const auto word = static_cast<uint16_t>(count());
    return {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
  }
  if (index < 1 || index > count()) return "";
  return entries[static_cast<size_t>(index - 1)].Text();
}

bool LoadOptionFiles(Dos& dos, std::string_view base_name, OptionTables& tables, int screen_offset,
                     std::string* error) {
  if (screen_offset == 0) {
    tables.search.entries.clear();
    tables.defaults.entries.clear();
    tables.sort.entries.clear();
  }
  const OptionFileKind kinds[] = {
      {".SRC", kSearchOptionRecordBytes, "search fields"},
      {".DFT", kDefaultsOptionRecordBytes, "fields with defaults"},
      {".SRT", kSortOptionRecordBytes, "sort fields"},
  };
  // Must stay in the order of kinds, since one index picks both.
  OptionTable* targets[] = {&tables.search, &tables.defaults, &tables.sort};
  std::string first_problem;
  for (size_t i = 0; i < 3; ++i) {
    const std::string problem =
        LoadOptionFile(dos, base_name, kinds[i], *targets[i], screen_offset);
    if (first_problem.empty()) first_problem = problem;
  }
  if (first_problem.empty()) return true;
  if (error != nullptr) *error = first_problem;
  return false;
}

}  // namespace clientdb
