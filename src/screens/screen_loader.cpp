/*
 * Builds a screen system in a scratch Load object, so that the caller's tables, line store and
 * help file can stay untouched until the last step. LoadScreenSystem reads the template file
 * first, because its counts fix how many new screens there are and where their lines go. The field
 * file must agree with that count, and the toggle file then renumbers the toggle fields just read.
 * The first step that fails leaves its text in Load and stops the rest. Parsing toggle text and
 * giving fields their starting values work on their own, outside a load.
 */
#include "screens/screen_loader.h"

#include <algorithm>
#include <cstdint>

#include "dos/coding.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "screens/field_def.h"
#include "screens/record_layout.h"

namespace clientdb {

namespace {

constexpr size_t kLengthOffset = 18;  // the length word of a field definition
constexpr char kEndOfText = '\x1A';

std::string FileName(std::string_view base_name, std::string_view extension) {
  return std::string(base_name) + std::string(extension);
}

std::string OpenError(const std::string& name, int code) {
  if (code == kDosFileNotFound) return name + ": the file is missing";
  return name + ": the file cannot be opened (" + DosErrorMessage(code) + ")";
}

std::string CutShort(const std::string& name) { return name + ": the file is cut short"; }

// "9 screens, more than 8" or "7 screens after the 2 loaded make more than 8".
std::string Beyond(int count, const char* what, int loaded, int limit) {
  std::string text = std::to_string(count) + " " + what;
  if (loaded == 0) return text + ", more than " + std::to_string(limit);
  return text + " after the " + std::to_string(loaded) + " loaded make more than " +
         std::to_string(limit);
}

// Whole records of record_length bytes in a file of size bytes.
uint64_t WholeRecords(uint64_t size, int record_length) {
  // Integer division drops an unfinished last record: 95 bytes in 80-byte records count as 1.
  return size / static_cast<uint64_t>(record_length);
}

// One load in progress: the scratch tables that become the real ones when
// every file has been read and checked.
struct Load {
  Load(Dos& dos_in, std::string_view base) : dos(dos_in), base_name(base) {}

  Dos& dos;
  std::string base_name;
  ScreenTables tables;
  int loaded_screens = 0;  // screens kept from earlier loads
  int loaded_lists = 0;    // toggle lists kept from earlier loads
  // Line store number that the first new template line gets; stays 0 unless an append finds
  // screens already loaded.
  int first_free_line = 0;
  std::vector<int> line_counts;    // of the new screens
  std::vector<std::string> lines;  // their template lines, unscrambled
  std::string error;

  int NewScreens() const { return static_cast<int>(line_counts.size()); }
  int TotalLines() const {
    int total = 0;
    for (int count : line_counts) total += count;
    return total;
  }
  // Returns false so that a reader can store the text and give up in one statement. Readers that
  // return a status ignore the result.
  bool Fail(std::string text) {
    error = std::move(text);
    return false;
  }
};

// Starts a load in mode from the tables as they are.
void StartLoad(int mode, const ScreenTables& tables, Load& load) {
  if (mode == kLoadAppend) {
    load.tables = tables;
    load.loaded_screens = std::clamp(tables.screen_count, 0, kMaxScreens);
    // Searches from the top because an empty list may lie between filled ones and still holds its
    // number. With lists 1 and 3 filled and 2 empty, 3 lists count as loaded and the next file
    // starts at 4.
    for (int i = kMaxToggleLists; i >= 1; --i) {
      if (!tables.toggle_lists[i].empty()) {
        load.loaded_lists = i;
        break;
      }
    }
    load.tables.toggle_count = load.loaded_lists;
    if (load.loaded_screens > 0) {
      const ScreenEntry& last = tables.screen_table[load.loaded_screens];
      load.first_free_line = last.first_line + last.line_count;
    }
    return;
  }
  load.tables = ScreenTables{};
  if (mode != kLoadFresh) load.tables.field_values = tables.field_values;
}

// Reads the line counts of record 1 of the .SCN file and checks them.
bool ReadScreenHeader(const RecordFile& file, const std::string& name, Load& load) {
  const uint64_t size = file.SizeBytes();
  std::string record;
  // The count word needs two bytes, so a file of 0 or 1 byte is refused before the word is read.
  if (!file.Get(1, record) || size < 2) return load.Fail(CutShort(name));
  const int n = GetSignedWord(record, 0);
  if (n < 1) return load.Fail(name + ": the screen count " + std::to_string(n) + " is below 1");
  if (load.loaded_screens + n > kMaxScreens) {
    return load.Fail(name + ": " + Beyond(n, "screens", load.loaded_screens, kMaxScreens));
  }
  // Tested after the limit on n, which keeps the count words inside record 1: 8 screens need 2 +
  // 16 = 18 of its 80 bytes.
  if (size < static_cast<uint64_t>(2 + 2 * n)) return load.Fail(CutShort(name));
  for (int i = 1; i <= n; ++i) {
    const int count = GetSignedWord(record, static_cast<size_t>(2 * i));
    if (count < 1 || count > kTemplateRows) {
      return load.Fail(name + ": screen " + std::to_string(i) + " has " + std::to_string(count) +
                       " template lines, not 1 to " + std::to_string(kTemplateRows));
    }
    load.line_counts.push_back(count);
  }
  // Record 1 holds the counts, so screens of 24 and 22 lines need 47 whole records.
  // ReadTemplateLines relies on this test and does not look at the result of its reads.
  if (WholeRecords(size, kScreenRecordBytes) < static_cast<uint64_t>(1 + load.TotalLines())) {
    return load.Fail(CutShort(name));
  }
  return true;
}

void ReadTemplateLines(const RecordFile& file, Load& load) {
  std::string record;
  for (int k = 0; k < load.TotalLines(); ++k) {
    file.Get(static_cast<uint32_t>(2 + k), record);
    // The same routine that scrambles turns the stored bytes back into plain text.
    Scramble(record);
    load.lines.push_back(record);
  }
}

// Fields of one new screen from the .FLD records, read strictly in sequence.
bool ReadScreenFields(const RecordFile& file, const std::string& name, int file_screen, int screen,
                      uint32_t& next_record, Load& load) {
  const uint64_t records = WholeRecords(file.SizeBytes(), kFieldDefBytes);
  std::string record;
  // next_record belongs to the caller and runs on from screen to screen. If screen 1 has 5 fields,
  // it takes records 2 to 7 and screen 2 finds its count in record 8. The position is tested
  // before each read, because a wrong count would shift every record after it.
  if (next_record > records) return load.Fail(CutShort(name));
  file.Get(next_record++, record);
  const int count = GetSignedWord(record, 0);
  const std::string where = name + ": screen " + std::to_string(file_screen);
  if (count < 0 || count > kMaxFields) {
    return load.Fail(where + " has " + std::to_string(count) + " fields, not 0 to " +
                     std::to_string(kMaxFields));
  }
  auto& defs = load.tables.field_defs[screen];
  // Clears the whole screen, so entries past the new field count hold no definition.
  defs.fill(std::string());
  for (int field = 1; field <= count; ++field) {
    if (next_record > records) return load.Fail(CutShort(name));
    file.Get(next_record++, record);
    const FieldDef def = DecodeFieldDef(record);
    const std::string at = where + ", field " + std::to_string(field);
    // SetRowClasses uses the row as an array index without another test, so a row outside the
    // template has to be stopped here.
    if (def.row < 1 || def.row > kTemplateRows) {
      return load.Fail(at + ": row " + std::to_string(def.row) + " is outside 1 to " +
                       std::to_string(kTemplateRows));
    }
    if (def.type() < kAlphanumeric || def.type() > kShortDateOrAge) {
      return load.Fail(at + ": type code " + std::to_string(def.type_code) +
                       " names no field type");
    }
    // The record is stored undecoded; ScreenTables::Def decodes it at each use, and ReadToggleFile
    // may still change its length word.
    defs[field] = record;
  }
  load.tables.screen_table[screen].field_count = count;
  return true;
}

bool ReadFieldFile(Load& load) {
  const std::string name = FileName(load.base_name, ".FLD");
  RecordFile file;
  if (int code = file.Open(load.dos, name, kFieldDefBytes, RecordFile::Mode::kRead)) {
    return load.Fail(OpenError(name, code));
  }
  std::string record;
  if (WholeRecords(file.SizeBytes(), kFieldDefBytes) < 1) return load.Fail(CutShort(name));
  file.Get(1, record);
  const int n = GetSignedWord(record, 0);
  // Both files must describe the same screens, or fields would be attached to the wrong templates.
  if (n != load.NewScreens()) {
    return load.Fail(name + ": " + std::to_string(n) + " screens, but " +
                     FileName(load.base_name, ".SCN") + " has " +
                     std::to_string(load.NewScreens()));
  }
  uint32_t next_record = 2;
  for (int i = 1; i <= n; ++i) {
    // The file numbers its screens from 1, the tables after those already loaded: with 3 loaded,
    // screen 2 of the file becomes screen 5. Error texts use the file's number.
    if (!ReadScreenFields(file, name, i, load.loaded_screens + i, next_record, load)) return false;
  }
  return true;
}

// Reads the .SCN file; returns a load status.
int ReadTemplateFile(ScreenBuffer& sb, Load& load) {
  const std::string name = FileName(load.base_name, ".SCN");
  RecordFile file;
  if (int code = file.Open(load.dos, name, kScreenRecordBytes, RecordFile::Mode::kRead)) {
    load.Fail(OpenError(name, code));
    return kLoadBadDefinition;
  }
  if (!ReadScreenHeader(file, name, load)) return kLoadBadDefinition;
  // Computed in 64 bits. Lines kept from earlier loads count too, while in the modes that start
  // afresh first_free_line is 0 and only the new lines are weighed.
  const uint64_t needed = uint64_t{kLineRecordBytes} * static_cast<uint64_t>(load.TotalLines());
  const uint64_t used = uint64_t{kLineRecordBytes} * static_cast<uint64_t>(load.first_free_line);
  if (needed + used > sb.SbQuery()) {
    load.Fail(name + ": the screen buffer is too small");
    return kLoadBufferTooSmall;
  }
  // The lines stay in memory for now; a fault in a later file must not find them already in the
  // line store.
  ReadTemplateLines(file, load);
  return kLoadOk;
}

bool OpenNewHelpFile(Load& load, HelpFile& help) {
  if (int code = help.Open(load.dos, load.base_name)) {
    // HelpFile::Open sets its name before it tries the file, so the name is there even after a
    // failure.
    return load.Fail(OpenError(help.file_name(), code));
  }
  return true;
}

void SetScreenEntries(Load& load) {
  int line = load.first_free_line;
  for (int i = 1; i <= load.NewScreens(); ++i) {
    const int screen = load.loaded_screens + i;
    ScreenEntry& entry = load.tables.screen_table[screen];
    entry.first_line = line;
    entry.line_count = load.line_counts[static_cast<size_t>(i - 1)];
    line += entry.line_count;
  }
  load.tables.screen_count = load.loaded_screens + load.NewScreens();
  // After the loop, line is one past the last line used, so it equals the number of lines taken by
  // all loaded systems.
  load.tables.lines_bytes_used = static_cast<unsigned>(line) * kLineRecordBytes;
}

// Needs the field counts and definitions, so it runs after ReadFieldFile. Fields are applied last
// and override the class of their row, even on heading rows 1 and 2.
void SetRowClasses(Load& load) {
  for (int i = 1; i <= load.NewScreens(); ++i) {
    const int screen = load.loaded_screens + i;
    auto& classes = load.tables.row_class[screen];
    classes.fill(kRowHeading);
    for (int row = 3; row <= kTemplateRows; ++row) classes[row] = kRowBody;
    for (int field = 1; field <= load.tables.screen_table[screen].field_count; ++field) {
      classes[load.tables.Def(screen, field).row] = kRowWithField;
    }
  }
}

// Reads the .TOG file when there is one; toggle fields of the new screens
// then name their lists by position in the shared table.
bool ReadToggleFile(Load& load) {
  const std::string name = FileName(load.base_name, ".TOG");
  std::string area;
  // A search that finds nothing ends the step as a success, since a system may have no toggle
  // lists. The count set by StartLoad then stands.
  if (load.dos.DosFindFirst(kAttrArchive, name, area) != kDosOk) return true;
  RecordFile file;
  if (int code = file.Open(load.dos, name, 1, RecordFile::Mode::kRead)) {
    return load.Fail(OpenError(name, code));
  }
  // Opened with records of one byte, the file can have any size and is read in one piece.
  std::string text(static_cast<size_t>(file.SizeBytes()), '\0');
  if (!file.ReadAt(0, text)) return load.Fail(name + ": the file cannot be read");
  const std::vector<std::string> lists = ParseToggleText(text);
  const int total = load.loaded_lists + static_cast<int>(lists.size());
  if (total > kMaxToggleLists) {
    return load.Fail(
        name + ": " +
        Beyond(static_cast<int>(lists.size()), "toggle lists", load.loaded_lists, kMaxToggleLists));
  }
  // In a toggle field the length word is the number of its list, counted within its own file. With
  // 5 lists loaded earlier, list 2 of this file becomes 7. Only new screens are shifted, as the
  // older ones already hold shared numbers, and the change is made in the scratch tables, so a
  // failed load cannot shift a record twice.
  for (int i = 1; i <= load.NewScreens(); ++i) {
    const int screen = load.loaded_screens + i;
    for (int field = 1; field <= load.tables.screen_table[screen].field_count; ++field) {
      std::string& record = load.tables.field_defs[screen][field];
      if (DecodeFieldDef(record).type() != kToggle) continue;
      PutWord(record, kLengthOffset, GetSignedWord(record, kLengthOffset) + load.loaded_lists);
    }
  }
  for (size_t k = 0; k < lists.size(); ++k) {
    // The extra 1 skips the unused index 0: the first new list after 5 loaded ones goes to 6.
    load.tables.toggle_lists[static_cast<size_t>(load.loaded_lists) + 1 + k] = lists[k];
  }
  load.tables.toggle_count = total;
  return true;
}

// Reads one list item from the start of line; rest gets what follows it.
std::string ReadItem(std::string_view line, std::string_view& rest) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  line.remove_prefix(start);
  std::string item;
  size_t comma;
  if (line.front() == '"') {
    const size_t close = line.find('"', 1);
    // For "A,B",C the closing quote is at 4, so 3 characters from 1 give A,B. The comma is
    // searched from the closing quote on, which leaves C as the rest. Without a closing quote the
    // item takes the whole line and nothing remains.
    item = std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
    comma = close == std::string_view::npos ? line.npos : line.find(',', close);
  } else {
    // Without a comma, both the search result and the length are npos, and the item is the rest of
    // the line.
    comma = line.find(',');
    item = std::string(line.substr(0, comma));
    TrimRight(item);
  }
  rest = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  return item;
}

}  // namespace

int HelpFile::Open(Dos& dos, std::string_view base_name) {
  Close();
  file_name_ = FileName(base_name, ".HLP");
  return file_.Open(dos, file_name_, kHelpRecordBytes, RecordFile::Mode::kRead);
}

void HelpFile::Close() { file_.Close(); }

bool HelpFile::ReadLine(int record_number, std::string& line) const {
  line.clear();
  // The number is tested before the cast, which would turn a negative one into a huge record
  // number.
  if (record_number < 1 || !file_.Get(static_cast<uint32_t>(record_number), line)) return false;
  Scramble(line);
  // Bytes past the end of a cut record are not part of the line.
  const uint64_t start = uint64_t{static_cast<uint32_t>(record_number) - 1} * kHelpRecordBytes;
  const uint64_t size = file_.SizeBytes();
  // In a file of 150 bytes record 3 starts at 148, so at most 2 bytes of it count. The cut comes
  // before the trim, which must not measure bytes outside the file.
  if (start + line.size() > size) line.resize(static_cast<size_t>(size - start));
  line.resize(static_cast<size_t>(LastNonBlank(line)));
  return true;
}

std::vector<std::string> HelpFile::ReadLines(int first, int last) const {
  std::vector<std::string> lines;
  std::string line;
  // A blank help line is kept as an empty string, because ReadLine still returns true for it.
  for (int n = first; n >= 1 && n <= last && ReadLine(n, line); ++n) lines.push_back(line);
  return lines;
}

int OpenHelpFile(Dos& dos, std::string_view base_name, HelpFile& help) {
  // Open closes the current file first, so a failure here leaves no help file open.
  // LoadScreenSystem differs: it replaces the caller's file only after a successful load.
  return help.Open(dos, base_name);
}

int LoadScreenSystem(Dos& dos, ScreenBuffer& sb, int mode, std::string_view base_name,
                     ScreenTables& tables, bool open_help, HelpFile* help, std::string* error) {
  if (error != nullptr) error->clear();
  // Returns before any file is opened, with the error text empty.
  if (sb.SbPresent() == 0) return kLoadNoService;
  Load load(dos, base_name);
  StartLoad(mode, tables, load);
  const bool with_help = open_help && help != nullptr;
  // Opened apart from the caller's help file, which stays in use if the load fails.
  HelpFile new_help;
  int status = ReadTemplateFile(sb, load);
  if (status == kLoadOk) {
    SetScreenEntries(load);
    // The order matters: ReadToggleFile walks the field counts and records that ReadFieldFile
    // fills in. The first failure skips the other steps, so its text is the one reported.
    const bool read = ReadFieldFile(load) && ReadToggleFile(load) &&
                      (!with_help || OpenNewHelpFile(load, new_help));
    if (!read) status = kLoadBadDefinition;
  }
  if (status != kLoadOk) {
    if (error != nullptr) *error = load.error;
    return status;
  }
  SetRowClasses(load);
  // From here on nothing is checked any more. The line numbers match the first_line values of
  // SetScreenEntries, as both start at first_free_line.
  for (size_t k = 0; k < load.lines.size(); ++k) {
    sb.SbStoreLine(load.first_free_line + static_cast<int>(k), load.lines[k]);
  }
  tables = std::move(load.tables);
  if (with_help) *help = std::move(new_help);
  return kLoadOk;
}

std::vector<std::string> ParseToggleText(std::string_view text) {
  // If there is no end mark, find gives npos and the whole text is kept.
  text = text.substr(0, text.find(kEndOfText));
  std::vector<std::string> lists;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty line is an empty list, so the lists after it keep their numbers.
    if (line.find_first_not_of(' ') == std::string_view::npos) lists.emplace_back();
    // Each pass takes one item and goes on with what follows its comma. A,,B gives three lists,
    // the middle one empty, while A, gives one, because a blank rest ends the loop.
    while (line.find_first_not_of(' ') != std::string_view::npos) {
      std::string_view rest;
      lists.push_back(ReadItem(line, rest));
      line = rest;
    }
  }
  // Empty lines at the end number no list that a field could name.
  while (!lists.empty() && lists.back().empty()) lists.pop_back();
  return lists;
}

void InitFieldValues(ScreenTables& tables, int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, kMaxScreens);
  for (int screen = first; screen <= last; ++screen) {
    // Clears all entries of the screen, also those past its field count, so no value of an earlier
    // system remains.
    tables.field_values[screen].fill(std::string());
    const int fields = std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
    for (int field = 1; field <= fields; ++field) {
      const FieldDef def = tables.Def(screen, field);
      if (def.type() != kToggle) continue;
      // For a toggle field, length is a list number in the shared table and no width.
      const std::vector<std::string> options = ToggleOptions(tables.toggle_lists, def.length);
      // A list without options leaves the field empty.
      if (!options.empty()) tables.field_values[screen][field] = options.front();
    }
  }
}

void InitFieldValues(ScreenTables& tables) {
  InitFieldValues(tables, 1, std::clamp(tables.screen_count, 0, kMaxScreens));
}

}  // namespace clientdb
