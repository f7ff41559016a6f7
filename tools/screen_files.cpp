/*
 * Converts a screen system model to the byte images of its files and back. BuildScreenFiles fills
 * the images, turning help indices and first columns into the record numbers and anchor columns
 * that the field definitions store. ReadScreenFiles hands its arguments to a Reader that lives for
 * one call and runs its steps in a fixed order: templates, toggle lists and help lines come before
 * the fields, which rely on all three, and help texts are named once the last field is known. The
 * first step that fails sets the error text and ends the run without a system.
 */
#include "screen_files.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "dos/coding.h"
#include "dos/text.h"
#include "screens/screen_loader.h"

namespace clientdb {

namespace {

constexpr size_t kScnBytes = 80;
constexpr size_t kFldBytes = kFieldDefBytes;
constexpr size_t kHlpBytes = static_cast<size_t>(kHelpLineWidth);
constexpr int kMaxDecimals = 9;

// A zero-filled record with value as its first word. The .SCN, .FLD and option files all start
// with one, and BuildScreenFiles adds the line counts to the .SCN one afterwards.
std::string WordRecord(int value, size_t length) {
  std::string record(length, '\0');
  PutWord(record, 0, value);
  return record;
}

// The count record and the entry records are scrambled together at the end, so ReadOptions has to
// undo the scrambling before it can read the count.
std::string OptionFile(const std::vector<SourceOption>& entries, int record_bytes) {
  const size_t length = static_cast<size_t>(record_bytes);
  std::string image = WordRecord(static_cast<int>(entries.size()), length);
  for (const SourceOption& entry : entries) {
    std::string record(length, '\0');
    record[0] = static_cast<char>(entry.screen);
    record[1] = static_cast<char>(entry.field);
    // At most length - 2 label bytes replace the same number of zero bytes, so the record keeps
    // its size and a longer label is cut. In a 32-byte record a 5-character label fills bytes 2 to
    // 6 and leaves 25 zero bytes; a 30-character label leaves none.
    record.replace(2, std::min(entry.label.size(), length - 2), entry.label, 0, length - 2);
    image += record;
  }
  Scramble(image);
  return image;
}

// The first record of each help text.
std::vector<int> HelpFirstRecords(const std::vector<HelpText>& helps) {
  // The texts lie in the .HLP file without gaps and records count from 1: texts of 3, 5 and 2
  // lines start at records 1, 4 and 9.
  std::vector<int> first;
  int next = 1;
  for (const HelpText& help : helps) {
    first.push_back(next);
    next += static_cast<int>(help.lines.size());
  }
  return first;
}

// ---------------------------------------------------------------------------

class Reader {
 public:
  // Keeps references to files and error, so both must outlive the reader; name is copied.
  Reader(const ScreenFiles& files, std::string_view name, std::string& error)
      : files_(files), name_(name), error_(error) {}

  std::optional<ScreenSystem> Run();

 private:
  bool Fail(std::string_view extension, std::string_view reason) {
    error_ = name_ + std::string(extension) + ": " + std::string(reason);
    return false;
  }
  bool ReadTemplates();
  bool ReadToggles();
  bool ReadHelpLines();
  bool ReadFields();
  bool ReadField(int screen, const FieldDef& def, int field_count, SystemField& field);
  bool NameHelps();
  bool ReadOptions(std::string_view extension, const std::optional<std::string>& file,
                   int record_bytes, std::vector<SourceOption>& out);

  const ScreenFiles& files_;
  std::string name_;
  std::string& error_;
  ScreenSystem system_;
  std::vector<int> line_counts_;
  // The .HLP records in file order, unscrambled and trimmed; record r is element r - 1.
  std::vector<std::string> help_lines_;
  // (helpFirst, helpLast) of each field, by screen and field.
  std::vector<std::vector<std::pair<int, int>>> help_ranges_;
};

bool Reader::ReadTemplates() {
  const std::string& scn = files_.scn;
  if (scn.size() < kScnBytes) return Fail(".SCN", "shorter than one 80-byte record");
  const int n = GetSignedWord(scn, 0);
  if (n < 1 || n > kSystemMaxScreens) {
    return Fail(".SCN", "holds " + std::to_string(n) + " screens; a system has 1 to 8");
  }
  size_t lines = 0;
  // n is at most 8 here, so the last count lies in bytes 16 and 17, inside the 80 bytes checked
  // above.
  for (int i = 1; i <= n; ++i) {
    const int count = GetSignedWord(scn, 2 * static_cast<size_t>(i));
    if (count < 1 || count > kSystemMaxRows) {
      return Fail(".SCN", "screen " + std::to_string(i) + " has " + std::to_string(count) +
                              " template lines; a screen has 1 to 24");
    }
    line_counts_.push_back(count);
    lines += static_cast<size_t>(count);
  }
  // The counts must account for the whole file, header record included, so that the row loop below
  // cannot run past the end. Screens of 24 and 20 lines need 45 records, or 3600 bytes.
  if (scn.size() != (1 + lines) * kScnBytes) {
    return Fail(".SCN", "holds " + std::to_string(scn.size()) + " bytes; its " +
                            std::to_string(lines) + " template lines take " +
                            std::to_string((1 + lines) * kScnBytes));
  }
  // record runs on across screens, since the rows of one directly follow those of the one before.
  // Trailing blanks are padding and are dropped; a blank line becomes an empty row but stays in
  // the list, so row numbers hold.
  size_t record = 1;
  for (int count : line_counts_) {
    SystemScreen screen;
    for (int r = 0; r < count; ++r, ++record) {
      std::string row = scn.substr(record * kScnBytes, kScnBytes);
      Scramble(row);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      screen.rows.push_back(std::move(row));
    }
    system_.screens.push_back(std::move(screen));
  }
  return true;
}

bool Reader::ReadToggles() {
  if (!files_.tog) return true;
  const std::vector<std::string> lists = ParseToggleText(*files_.tog);
  if (static_cast<int>(lists.size()) > kSystemMaxToggleLists) {
    return Fail(".TOG", "holds " + std::to_string(lists.size()) + " lists; at most 24 fit");
  }
  for (size_t i = 0; i < lists.size(); ++i) {
    ToggleList list{"list" + std::to_string(i + 1), {}, 0};
    size_t start = 0;
    while (true) {
      // When no comma is left, comma - start is still far larger than the text, so substr takes
      // the rest. "a,,b" gives three options, the middle one empty.
      const size_t comma = lists[i].find(',', start);
      list.options.push_back(lists[i].substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    system_.toggles.push_back(std::move(list));
  }
  return true;
}

bool Reader::ReadHelpLines() {
  const std::string& hlp = files_.hlp;
  // An empty file passes and gives no help lines.
  if (hlp.size() % kHlpBytes != 0) {
    return Fail(".HLP", "holds " + std::to_string(hlp.size()) +
                            " bytes, not a whole number of 74-byte records");
  }
  for (size_t offset = 0; offset < hlp.size(); offset += kHlpBytes) {
    std::string line = hlp.substr(offset, kHlpBytes);
    Scramble(line);
    TrimRight(line);
    help_lines_.push_back(std::move(line));
  }
  return true;
}

// Checks one definition and copies it into field, whose number the caller has set. It adds the
// help range to the last element of help_ranges_, so ReadFields must have started that element for
// the screen. On failure field may be half filled.
bool Reader::ReadField(int screen, const FieldDef& def, int field_count, SystemField& field) {
  const std::string where =
      "screen " + std::to_string(screen) + ", field " + std::to_string(field.number) + ": ";
  field.type = def.type();
  field.alignment = def.alignment();
  if (def.type_code < 0 || TypeName(field.type).empty() || field.alignment > 1) {
    return Fail(".FLD", where + "type code " + std::to_string(def.type_code) + " is unknown");
  }
  if (def.row < 1 || def.row > kSystemMaxRows) {
    return Fail(".FLD", where + "row " + std::to_string(def.row) + " is outside 1 to 24");
  }
  field.row = def.row;
  field.decimals = def.decimals;
  field.minimum = def.minimum;
  field.maximum = def.maximum;
  if (field.decimals < 0 || field.decimals > kMaxDecimals) {
    return Fail(".FLD", where + std::to_string(def.decimals) + " decimal places");
  }
  // The length slot has two uses: for a toggle field it holds the 1-based number of its list, for
  // other types the length. The list number must be in range before ScreenWidth is given the field
  // and the lists.
  if (field.type == kToggle) {
    field.list = def.length;
    if (field.list < 1 || field.list > static_cast<int>(system_.toggles.size())) {
      return Fail(".FLD",
                  where + "toggle list " + std::to_string(def.length) + " is not in the .TOG file");
    }
  } else {
    field.length = def.length;
    if (field.length < (TypeNeedsLength(field.type) ? 1 : 0) || field.length > 999) {
      return Fail(".FLD", where + "length " + std::to_string(def.length) + " is out of range");
    }
  }
  const std::array<int, 4> arrows = {def.up_field, def.down_field, def.left_field, def.right_field};
  for (size_t a = 0; a < 4; ++a) {
    // 0 is accepted and means that the key stays in the field. A target may be a later field of
    // the screen, so the limit is the screen's field count, not the fields read so far.
    if (arrows[a] < 0 || arrows[a] > field_count) {
      return Fail(".FLD", where + "an arrow key names field " + std::to_string(arrows[a]) +
                              ", which the screen does not have");
    }
    field.arrows[a] = arrows[a];
  }
  const int width = ScreenWidth(field, ToggleTable(system_.toggles));
  // The file stores an anchor column: the first cell of a left-aligned field (alignment 1), the
  // last cell of a right-aligned one. A right-aligned field 8 wide at column 40 starts at 33;
  // BuildScreenFiles reverses this with 33 + 8 - 1.
  field.first_column = field.alignment == 1 ? def.column : def.column - width + 1;
  if (field.first_column < 1 || field.first_column + width - 1 > kScreenColumns) {
    return Fail(".FLD", where + "the field does not fit in row " + std::to_string(def.row) +
                            " (column " + std::to_string(def.column) + ", " +
                            std::to_string(width) + " wide)");
  }
  const int records = static_cast<int>(help_lines_.size());
  // A first record of 0 means no help, whatever help_last holds. Such a field still gets an entry,
  // (0, 0), so that help_ranges_ stays parallel to the fields.
  if (def.help_first != 0 &&
      (def.help_first < 1 || def.help_last < def.help_first || def.help_last > records)) {
    return Fail(".FLD", where + "help records " + std::to_string(def.help_first) + " to " +
                            std::to_string(def.help_last) + " are not in the .HLP file (" +
                            std::to_string(records) + " records)");
  }
  help_ranges_.back().push_back(def.help_first == 0 ? std::pair(0, 0)
                                                    : std::pair(def.help_first, def.help_last));
  return true;
}

bool Reader::ReadFields() {
  const std::string& fld = files_.fld;
  if (fld.size() % kFldBytes != 0 || fld.empty()) {
    return Fail(".FLD", "holds " + std::to_string(fld.size()) +
                            " bytes, not a whole number of 30-byte records");
  }
  const size_t records = fld.size() / kFldBytes;
  auto record = [&](size_t k) { return std::string_view(fld).substr(k * kFldBytes, kFldBytes); };
  const int n = GetSignedWord(record(0), 0);
  if (n != static_cast<int>(system_.screens.size())) {
    return Fail(".FLD", "holds " + std::to_string(n) + " screens, the .SCN file " +
                            std::to_string(system_.screens.size()));
  }
  // next walks the records once: for each screen its count record, then its definitions. Screens
  // with 3 and 0 fields take 1 + 1 + 3 + 1 = 6 records; a leftover record is an error.
  size_t next = 1;
  for (int s = 1; s <= n; ++s) {
    if (next >= records) return Fail(".FLD", "ends before screen " + std::to_string(s));
    const int count = GetSignedWord(record(next++), 0);
    if (count < 0 || count > kSystemMaxFields) {
      return Fail(".FLD", "screen " + std::to_string(s) + " has " + std::to_string(count) +
                              " fields; a screen has 0 to 64");
    }
    if (next + static_cast<size_t>(count) > records) {
      return Fail(".FLD", "ends inside the fields of screen " + std::to_string(s));
    }
    help_ranges_.emplace_back();
    SystemScreen& screen = system_.screens[static_cast<size_t>(s) - 1];
    for (int f = 1; f <= count; ++f) {
      SystemField field;
      field.number = f;
      if (!ReadField(s, DecodeFieldDef(record(next++)), count, field)) return false;
      screen.fields.push_back(field);
    }
  }
  if (next != records) {
    return Fail(".FLD", "holds " + std::to_string(records - next) +
                            " records after the last screen's fields");
  }
  return true;
}

// Turns record ranges into help texts that together cover every .HLP record in order, then points
// each field at its text. With 10 records and fields using 3-5 and 8-9, the texts hold 1-2, 3-5,
// 6-7, 8-9 and 10, so the fields get help 2 and 4. Covering the gaps keeps record numbers the same
// when BuildScreenFiles lays the texts out again.
bool Reader::NameHelps() {
  // Every distinct range, named after the first field that uses it.
  std::map<std::pair<int, int>, std::string> ranges;
  for (size_t s = 0; s < help_ranges_.size(); ++s) {
    for (size_t f = 0; f < help_ranges_[s].size(); ++f) {
      const std::pair<int, int> range = help_ranges_[s][f];
      if (range.first == 0) continue;
      // emplace keeps the existing name when a range turns up again, so fields that share a help
      // text share one entry.
      ranges.emplace(range, "help-" + std::to_string(s + 1) + "-" + std::to_string(f + 1));
    }
  }
  std::map<std::pair<int, int>, int> index;
  int next_record = 1;
  int unused = 0;
  auto add = [&](int first, int last, std::string name) {
    HelpText help{std::move(name), {}, 0};
    for (int r = first; r <= last; ++r) {
      help.lines.push_back(help_lines_[static_cast<size_t>(r) - 1]);
    }
    system_.helps.push_back(std::move(help));
  };
  for (const auto& [range, name] : ranges) {
    // The map sorts ranges by first record, so a comparison with the next free record finds any
    // overlap: after 3-5, next_record is 6 and a range 5-7 is refused.
    if (range.first < next_record) {
      return Fail(".FLD", "the help records " + std::to_string(range.first) + " to " +
                              std::to_string(range.second) +
                              " overlap those of another field; a source cannot write that");
    }
    if (range.first > next_record)
      add(next_record, range.first - 1, "unused-" + std::to_string(++unused));
    add(range.first, range.second, name);
    // The size after the push is the text's 1-based index, which leaves 0 for no help.
    index[range] = static_cast<int>(system_.helps.size());
    next_record = range.second + 1;
  }
  if (next_record <= static_cast<int>(help_lines_.size())) {
    add(next_record, static_cast<int>(help_lines_.size()), "unused-" + std::to_string(++unused));
  }
  for (size_t s = 0; s < help_ranges_.size(); ++s) {
    for (size_t f = 0; f < help_ranges_[s].size(); ++f) {
      const std::pair<int, int> range = help_ranges_[s][f];
      system_.screens[s].fields[f].help = range.first == 0 ? 0 : index.at(range);
    }
  }
  return true;
}

bool Reader::ReadOptions(std::string_view extension, const std::optional<std::string>& file,
                         int record_bytes, std::vector<SourceOption>& out) {
  if (!file) return true;
  const size_t length = static_cast<size_t>(record_bytes);
  std::string plain = *file;
  Scramble(plain);
  if (plain.size() < length) {
    return Fail(extension, "shorter than one " + std::to_string(record_bytes) + "-byte record");
  }
  const int n = GetSignedWord(plain, 0);
  // A negative count is ruled out first, because the cast to size_t would make it huge.
  if (n < 0 || plain.size() != (static_cast<size_t>(n) + 1) * length) {
    return Fail(extension, "holds " + std::to_string(plain.size()) + " bytes for " +
                               std::to_string(n) + " entries of " + std::to_string(record_bytes) +
                               " bytes");
  }
  for (int i = 1; i <= n; ++i) {
    const std::string record = plain.substr(static_cast<size_t>(i) * length, length);
    SourceOption entry;
    entry.screen = static_cast<uint8_t>(record[0]);
    entry.field = static_cast<uint8_t>(record[1]);
    // A label that fills its record has no NUL. find then gives npos, and npos - 2 is still large
    // enough for substr to take everything to the end.
    entry.label = record.substr(2, record.find('\0', 2) - 2);
    out.push_back(std::move(entry));
  }
  return true;
}

std::optional<ScreenSystem> Reader::Run() {
  if (!ReadTemplates() || !ReadToggles() || !ReadHelpLines() || !ReadFields() || !NameHelps() ||
      !ReadOptions(".SRC", files_.src, kSearchRecordBytes, system_.search) ||
      !ReadOptions(".DFT", files_.dft, kDefaultsRecordBytes, system_.defaults) ||
      !ReadOptions(".SRT", files_.srt, kSortRecordBytes, system_.sort)) {
    return std::nullopt;
  }
  // system_ is a member, so without std::move it would be copied.
  return std::move(system_);
}

}  // namespace

ScreenFiles BuildScreenFiles(const ScreenSystem& system) {
  ScreenFiles files;
  const int n = static_cast<int>(system.screens.size());

  files.scn = WordRecord(n, kScnBytes);
  for (int i = 0; i < n; ++i) {
    PutWord(files.scn, 2 * static_cast<size_t>(i + 1),
            static_cast<int>(system.screens[static_cast<size_t>(i)].rows.size()));
  }
  std::string lines;
  for (const SystemScreen& screen : system.screens) {
    for (const std::string& row : screen.rows) {
      std::string record = row.substr(0, kScnBytes);
      record.resize(kScnBytes, ' ');
      lines += record;
    }
  }
  // Scrambled before it is appended, so that the count record stays plain.
  Scramble(lines);
  files.scn += lines;

  const ToggleListTable toggles = ToggleTable(system.toggles);
  const std::vector<int> help_first = HelpFirstRecords(system.helps);
  files.fld = WordRecord(n, kFldBytes);
  for (const SystemScreen& screen : system.screens) {
    files.fld += WordRecord(static_cast<int>(screen.fields.size()), kFldBytes);
    for (const SystemField& field : screen.fields) {
      FieldDef def = SizeDef(field);
      const int width = ScreenWidth(field, toggles);
      def.row = field.row;
      def.column = field.alignment == 1 ? field.first_column : field.first_column + width - 1;
      def.up_field = field.arrows[kArrowUp];
      def.down_field = field.arrows[kArrowDown];
      def.left_field = field.arrows[kArrowLeft];
      def.right_field = field.arrows[kArrowRight];
      if (field.help > 0) {
        const size_t h = static_cast<size_t>(field.help) - 1;
        def.help_first = help_first[h];
        // The last record is inclusive: a text of 5 lines that starts at record 4 ends at 8.
        def.help_last = help_first[h] + static_cast<int>(system.helps[h].lines.size()) - 1;
      }
      files.fld += EncodeFieldDef(def);
    }
  }

  if (!system.toggles.empty()) {
    files.tog = std::string();
    for (size_t i = 1; i <= system.toggles.size(); ++i) *files.tog += "\"" + toggles[i] + "\"\r\n";
  }

  for (const HelpText& help : system.helps) {
    for (const std::string& line : help.lines) {
      std::string record = line.substr(0, kHlpBytes);
      record.resize(kHlpBytes, ' ');
      files.hlp += record;
    }
  }
  Scramble(files.hlp);

  files.src = OptionFile(system.search, kSearchRecordBytes);
  files.dft = OptionFile(system.defaults, kDefaultsRecordBytes);
  files.srt = OptionFile(system.sort, kSortRecordBytes);
  return files;
}

std::optional<ScreenSystem> ReadScreenFiles(const ScreenFiles& files, std::string_view name,
                                            std::string& error) {
  Reader reader(files, name, error);
  return reader.Run();
}

}  // namespace clientdb
