// Whole records of a screen range and single fields of records in a data
// file, both over the one field codec.
#include "screens/record_layout.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace clientdb {

namespace {

// Offsets are worked out in 64 bits and compared with this limit before they are narrowed to
// uint32_t, so a large record number is refused instead of wrapping to a place near the start of
// the file.
constexpr uint64_t kMaxOffset = 0xFFFFFFFFu;

// Clamping keeps loops over 1 to the count inside the field tables even when the stored count is
// negative or too large. The screen itself is not checked here, so callers must bring it into
// range first.
int FieldCount(int screen, const ScreenTables& tables) {
  return std::clamp(tables.screen_table[static_cast<size_t>(screen)].field_count, 0, kMaxFields);
}

// A range that is still reversed after this clamping, such as 5 to 3, visits no fields: its record
// size is 0 and nothing is packed or unpacked.
int FirstScreen(int first_screen) { return std::max(first_screen, 1); }
int LastScreen(int last_screen) { return std::min(last_screen, kMaxScreens); }

// Calls visit(screen, field, def, position) for every field of the range in
// record order, position being the field's offset in the record; def holds
// what the stored bytes depend on (no limits: they are not decoded).
template <typename Visit>
void ForEachField(int first_screen, int last_screen, const ScreenTables& tables, Visit visit) {
  // The position restarts at 0 for the first screen of the range and runs on across screens.
  // Stored sizes of 20, 0, 3 and 4 give positions 0, 20, 20 and 23, so a field without stored
  // bytes shares the position of its successor.
  size_t position = 0;
  for (int screen = FirstScreen(first_screen); screen <= LastScreen(last_screen); ++screen) {
    for (int field = 1; field <= FieldCount(screen, tables); ++field) {
      const FieldDef def = DecodeFieldLayout(tables.field_defs[screen][field]);
      visit(screen, field, def, position);
      position += static_cast<size_t>(FieldStoredSize(def));
    }
  }
}

// The position test comes first because substr throws when it starts past the end. substr shortens
// the last piece itself: a field of 4 bytes at position 8 of a 10-byte record yields 2 bytes, and
// DecodeField takes the rest as NULs.
std::string_view SliceOf(std::string_view record, size_t position, size_t size) {
  if (position >= record.size()) return {};
  return record.substr(position, size);
}

}  // namespace

int RecordSize(int first_screen, int last_screen, const ScreenTables& tables) {
  int size = 0;
  ForEachField(first_screen, last_screen, tables,
               [&](int, int, const FieldDef& def, size_t) { size += FieldStoredSize(def); });
  return size;
}

bool BuildRecord(int first_screen, int last_screen, const ScreenTables& tables,
                 std::string& record) {
  return RecordBuilder(first_screen, last_screen, tables).Build(tables, record);
}

RecordBuilder::RecordBuilder(int first_screen, int last_screen, const ScreenTables& tables) {
  fields_.reserve(static_cast<size_t>(kMaxFields) * 2);
  ForEachField(first_screen, last_screen, tables,
               [&](int screen, int field, const FieldDef& def, size_t) {
                 const auto stored = static_cast<size_t>(FieldStoredSize(def));
                 size_ += stored;
                 // Fields without stored bytes are left out, so Build does not visit them for each
                 // record.
                 if (stored > 0) fields_.push_back({screen, field, def, stored});
               });
}

bool RecordBuilder::Build(const ScreenTables& tables, std::string& record) const {
  // Checked before the first byte is written, since the loop below moves a bare pointer. The
  // placed sizes add up to size_, so passing this test keeps every write inside the record.
  if (record.size() < size_) return false;
  char* out = record.data();
  for (const Placed& placed : fields_) {
    // The definition comes from the time of construction, while the value and toggle lists come
    // from the tables passed now. After a change of field definitions a new builder is needed.
    EncodeFieldInto(placed.def, tables.field_values[placed.screen][placed.field],
                    tables.toggle_lists, out);
    out += placed.size;
  }
  return true;
}

void SplitRecord(int first_screen, int last_screen, std::string_view record, ScreenTables& tables) {
  for (int screen = FirstScreen(first_screen); screen <= LastScreen(last_screen); ++screen) {
    // Runs to kMaxFields, not to the screen's field count, so values left in fields beyond the
    // count do not survive from an earlier record.
    for (int field = 1; field <= kMaxFields; ++field) tables.field_values[screen][field].clear();
  }
  ForEachField(first_screen, last_screen, tables,
               [&](int screen, int field, const FieldDef& def, size_t position) {
                 const auto size = static_cast<size_t>(FieldStoredSize(def));
                 tables.field_values[screen][field] =
                     DecodeField(def, SliceOf(record, position, size), tables.toggle_lists);
               });
}

bool StoredFieldOffset(int record_length, uint32_t record_number, int first_screen, int screen,
                       int field, const ScreenTables& tables, uint32_t& offset) {
  // The order matters: FieldCount indexes by screen, so it is reached only once the screen is
  // known to be in range. Record number 0 would wrap in the subtraction below, and a negative
  // length would turn huge when converted to unsigned.
  if (record_number == 0 || record_length < 0 || first_screen < 1 || screen < first_screen ||
      screen > kMaxScreens || field < 1 || field > FieldCount(screen, tables)) {
    return false;
  }
  uint64_t inside = 0;
  bool found = false;
  ForEachField(first_screen, screen, tables, [&](int s, int f, const FieldDef&, size_t position) {
    if (s == screen && f == field) {
      inside = position;
      found = true;
    }
  });
  if (!found) return false;
  // With a record length of 100, a 3-byte field at 97 ends at 100 and is accepted; a 4-byte one
  // ends at 101 and is refused.
  const uint64_t end = inside + static_cast<uint64_t>(FieldStoredSize(tables.Def(screen, field)));
  if (end > static_cast<uint64_t>(record_length)) return false;
  // The cast applies before the multiplication, which makes the product 64 bits wide. Record 3 of
  // length 200 with the field at 12 gives 2 x 200 + 12 = 412.
  const uint64_t place = static_cast<uint64_t>(record_number - 1) * record_length + inside;
  if (place > kMaxOffset) return false;
  offset = static_cast<uint32_t>(place);
  return true;
}

namespace {

template <typename File>
bool ReadStoredFieldOf(const File& file, int record_length, uint32_t record_number,
                       int first_screen, int screen, int field, ScreenTables& tables) {
  uint32_t offset = 0;
  if (!StoredFieldOffset(record_length, record_number, first_screen, screen, field, tables,
                         offset)) {
    // The place may have been refused because of the screen or field number itself, so both are
    // tested again before they index the table. A field past the screen's count but within
    // kMaxFields is still emptied.
    if (screen >= 1 && screen <= kMaxScreens && field >= 1 && field <= kMaxFields) {
      tables.field_values[screen][field].clear();
    }
    return false;
  }
  std::string& value = tables.field_values[screen][field];
  value.clear();
  const FieldDef def = tables.Def(screen, field);
  // Starting from NULs lets bytes the file does not supply decode as missing ones.
  std::string bytes(static_cast<size_t>(FieldStoredSize(def)), '\0');
  if (bytes.empty()) return true;
  if (!file.ReadAt(offset, bytes)) {
    // As with whole records: a record cut by the end of the file reads as
    // NULs past it, one wholly past the end is not there.
    const uint64_t record_start = static_cast<uint64_t>(record_number - 1) * record_length;
    // The test is on the start of the record, not of the field. With length 200, record 3 starts
    // at 400: after a failed read, a file of 450 bytes still gets its field decoded, while one of
    // 400 bytes gives false and leaves the value empty.
    if (record_start >= file.SizeBytes()) return false;
  }
  value = DecodeField(def, bytes, tables.toggle_lists);
  return true;
}

}  // namespace

bool ReadStoredField(const RecordFile& file, int record_length, uint32_t record_number,
                     int first_screen, int screen, int field, ScreenTables& tables) {
  return ReadStoredFieldOf(file, record_length, record_number, first_screen, screen, field, tables);
}

namespace {

template <typename File>
bool WriteStoredFieldOf(File& file, int record_length, uint32_t record_number, int first_screen,
                        int screen, int field, const ScreenTables& tables) {
  uint32_t offset = 0;
  if (!StoredFieldOffset(record_length, record_number, first_screen, screen, field, tables,
                         offset)) {
    return false;
  }
  const std::string bytes = EncodeField(tables.Def(screen, field),
                                        tables.field_values[screen][field], tables.toggle_lists);
  if (bytes.empty()) return true;
  return static_cast<bool>(file.WriteAt(offset, bytes));
}

}  // namespace

bool WriteStoredField(RecordFile& file, int record_length, uint32_t record_number, int first_screen,
                      int screen, int field, const ScreenTables& tables) {
  return WriteStoredFieldOf(file, record_length, record_number, first_screen, screen, field,
                            tables);
}

bool GetRecordField(std::string_view record, int first_screen, int screen, int field,
                    ScreenTables& tables) {
  uint32_t offset = 0;
  // The buffer is treated as record 1 of a file whose record length is the buffer's size. The
  // offset is then the position inside the record, and the end check guarantees that the substr
  // below gets the whole field.
  if (!StoredFieldOffset(static_cast<int>(record.size()), 1, first_screen, screen, field, tables,
                         offset)) {
    if (screen >= 1 && screen <= kMaxScreens && field >= 1 && field <= kMaxFields) {
      tables.field_values[screen][field].clear();
    }
    return false;
  }
  const FieldDef def = tables.Def(screen, field);
  tables.field_values[screen][field] = DecodeField(
      def, record.substr(offset, static_cast<size_t>(FieldStoredSize(def))), tables.toggle_lists);
  return true;
}

bool PutRecordField(std::string& record, int first_screen, int screen, int field,
                    const ScreenTables& tables) {
  uint32_t offset = 0;
  if (!StoredFieldOffset(static_cast<int>(record.size()), 1, first_screen, screen, field, tables,
                         offset)) {
    return false;
  }
  const std::string bytes = EncodeField(tables.Def(screen, field),
                                        tables.field_values[screen][field], tables.toggle_lists);
  // As many bytes go in as come out, so the record keeps its length and later fields their places.
  // A field without stored bytes replaces nothing and still succeeds.
  record.replace(offset, bytes.size(), bytes);
  return true;
}

}  // namespace clientdb
