// The stored record of a range of screens: the packed form of their field
// values, field by field in screen order (each screen's fields 1 to
// fieldCount), with no separators, padding or header. The layout follows from
// the field definitions alone; a data file may keep bytes of its own after it.
//
// Stored encoding of one field (edit form <-> bytes):
//   TYPE                           SIZE    STORED VALUE                   EMPTY
//   1 Alphanumeric, 7 Concealed    length  the text, NUL-padded           length NULs
//   2 Numeric, 3 Percent,          4       MBF single of the number       FF FF FF FF
//     10 ZeroFilledNumber
//   4 Toggle                       1       option ordinal, 1 = first      0
//   5 DashedDate                   3       month, day, year (MM-DD-YY)    0 0 0
//   8 DateOrAge, 9 Date            3       month, day, year (MMDDYY);     0 0 0
//                                          an age of 1-2 digits: age 0 0
//   6 Time                         2       hour, minute (HH:MM)           0 0
//   11 FileName, 12 ShortDateOrAge 0       not stored                     -
// Any other type code is not stored either. FileName fields take no bytes in
// every routine alike: record size, packing, unpacking and one-field access.
//
// Unpacked numbers are rounded to `decimals` places (floor of x * 10^d + 0.5,
// over 10^d), written in the plain decimal text of dos/number_text.h ("-" for
// negatives, no leading blank, seven significant digits at most) and cut
// after `decimals` decimal places; a ZeroFilledNumber then gets zeros after
// its sign until its integer part has `length` digits.
//
// Values that do not fit their encoding:
// - a text longer than `length` is cut to `length` characters;
// - a date or time part is read as a number: one that is not a number reads
//   0, a negative part 0, a part above 255 is clamped to 255; a stored byte
//   above 99 unpacks as "99", so the edit form keeps its width;
// - a number that would encode as FF FF FF FF (at or below minus the largest
//   single) is stored as the next value inside the range, so it never reads
//   back as empty; a magnitude above the largest single stores the largest;
// - a ZeroFilledNumber with more integer digits than `length` keeps them all;
// - FormatValue cuts a display longer than 16 characters at 16;
// - a Toggle value that is in no option of its list stores 1 (the first
//   option); a stored ordinal past the end of its list unpacks as empty.
// Buffers are never overrun: a record or field shorter than the layout reads
// as NUL bytes past its end, and packing into a record shorter than the
// layout is refused.
#ifndef CLIENTDB_SCREENS_RECORD_LAYOUT_H_
#define CLIENTDB_SCREENS_RECORD_LAYOUT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/record_file.h"
#include "screens/field_def.h"
#include "screens/screen_tables.h"

namespace clientdb {

inline constexpr int kFormatValueWidth = 16;

using ToggleListTable = std::array<std::string, kMaxToggleLists + 1>;

// The options of toggle list list_number (1-24), split at the commas; an
// unknown or empty list has none.
std::vector<std::string> ToggleOptions(const ToggleListTable& toggle_lists, int list_number);
// True when value is one of the options of the list (compared exactly).
bool IsToggleOption(const ToggleListTable& toggle_lists, int list_number, std::string_view value);

// Bytes a field takes in a stored record.
int FieldStoredSize(const FieldDef& def);
int FieldStoredSize(int screen, int field, const ScreenTables& tables);

// Size of the record of screens first to last (screens clamped to 1-8,
// field counts to 0-64).
int RecordSize(int first_screen, int last_screen, const ScreenTables& tables);

// The stored bytes of one value (FieldStoredSize(def) long).
std::string EncodeField(const FieldDef& def, std::string_view value,
                        const ToggleListTable& toggle_lists);
// The same written to out, which has room for FieldStoredSize(def) bytes.
void EncodeFieldInto(const FieldDef& def, std::string_view value,
                     const ToggleListTable& toggle_lists, char* out);
// The edit form of stored bytes; bytes shorter than the field read as NULs.
std::string DecodeField(const FieldDef& def, std::string_view bytes,
                        const ToggleListTable& toggle_lists);
// The same into value, in its room (a pass over many records copies no text
// of its own for a text field).
void DecodeFieldInto(const FieldDef& def, std::string_view bytes,
                     const ToggleListTable& toggle_lists, std::string& value);

// Writes every field of screens first to last into record, which the caller
// has made RecordSize long; bytes past the last field are left alone. A
// record shorter than the layout is left untouched and false returned.
bool BuildRecord(int first_screen, int last_screen, const ScreenTables& tables,
                 std::string& record);

// BuildRecord with the layout of screens first to last decoded once, for a
// run that builds many records of one layout (an import).
class RecordBuilder {
 public:
  RecordBuilder(int first_screen, int last_screen, const ScreenTables& tables);
  // As BuildRecord; tables holds the layout this was made from.
  bool Build(const ScreenTables& tables, std::string& record) const;

 private:
  struct Placed {
    int screen = 0;
    int field = 0;
    FieldDef def;
    size_t size = 0;
  };
  std::vector<Placed> fields_;  // the stored fields, in record order
  size_t size_ = 0;
};
// Empties fields 1-64 of every screen of the range, then unpacks the record
// into field_values.
void SplitRecord(int first_screen, int last_screen, std::string_view record, ScreenTables& tables);

// Byte offset of a field in a data file: (record_number - 1) x record_length
// plus the sizes of the fields before it in the record of screens
// first_screen on. False when the place is not valid: record number 0, a
// screen outside first_screen..8 or a field outside 1..fieldCount, a field
// that ends past record_length, or an offset past 32 bits.
bool StoredFieldOffset(int record_length, uint32_t record_number, int first_screen, int screen,
                       int field, const ScreenTables& tables, uint32_t& offset);

// Reads one field of one record straight from a data file into
// field_values[screen][field]. A field cut by the end of the file reads its
// missing bytes as NULs; false (and the value emptied) when the place is not
// valid or the field lies wholly past the end of the file.
bool ReadStoredField(const RecordFile& file, int record_length, uint32_t record_number,
                     int first_screen, int screen, int field, ScreenTables& tables);
// Encodes field_values[screen][field] and writes it in place. False when the
// place is not valid or the write failed. Fields without stored bytes
// succeed without writing.
bool WriteStoredField(RecordFile& file, int record_length, uint32_t record_number, int first_screen,
                      int screen, int field, const ScreenTables& tables);

// One field of a record already read (a DataFile's ReadRecord) into
// field_values[screen][field], and field_values[screen][field] encoded into
// its place in such a record, to be written back whole. False (and for the
// read the value emptied) when the place is not valid or lies past the
// record's end.
bool GetRecordField(std::string_view record, int first_screen, int screen, int field,
                    ScreenTables& tables);
bool PutRecordField(std::string& record, int first_screen, int screen, int field,
                    const ScreenTables& tables);

// Characters typed into a field and characters it shows on lists and
// printouts.
void FieldWidths(int screen, int field, const ScreenTables& tables, int& input_width,
                 int& display_width);
void FieldWidths(const FieldDef& def, const ToggleListTable& toggle_lists, int& input_width,
                 int& display_width);

// Display form of a number text: thousands separators, exactly `decimals`
// decimal places (extra ones cut), "%" when percent; at most 16 characters.
std::string FormatValue(std::string_view text, int decimals, bool percent);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_RECORD_LAYOUT_H_
