/*
 * Converts a field definition between its 30-byte record and the decoded structure, with eleven
 * signed words followed by two MBF singles; the reading and writing functions must keep to the
 * same offsets.
 */
#include "screens/field_def.h"

#include <cstddef>
#include <cstdint>

#include "dos/coding.h"
#include "dos/mbf.h"

namespace clientdb {

namespace {

// Eleven words of two bytes fill offsets 0 to 21; each limit takes four bytes, ending at 30.
constexpr size_t kMinimumOffset = 22;
constexpr size_t kMaximumOffset = 26;

}  // namespace

FieldDef DecodeFieldDef(std::string_view record) {
  FieldDef def;
  def.row = GetSignedWord(record, 0);
  def.column = GetSignedWord(record, 2);
  def.up_field = GetSignedWord(record, 4);
  def.down_field = GetSignedWord(record, 6);
  def.left_field = GetSignedWord(record, 8);
  def.right_field = GetSignedWord(record, 10);
  def.help_first = GetSignedWord(record, 12);
  def.help_last = GetSignedWord(record, 14);
  def.type_code = GetSignedWord(record, 16);
  def.length = GetSignedWord(record, 18);
  def.decimals = GetSignedWord(record, 20);
  def.minimum = MbfValue(record, kMinimumOffset);
  def.maximum = MbfValue(record, kMaximumOffset);
  return def;
}

// The members not read here keep their zero defaults, so the result must not be used for placing
// or range checks.
FieldDef DecodeFieldLayout(std::string_view record) {
  FieldDef def;
  def.type_code = GetSignedWord(record, 16);
  def.length = GetSignedWord(record, 18);
  def.decimals = GetSignedWord(record, 20);
  return def;
}

std::string EncodeFieldDef(const FieldDef& def) {
  std::string record(kFieldDefBytes, '\0');
  // Offsets follow from the order in this list, which must match DecodeFieldDef: row lands at 0,
  // decimals at 20.
  const int words[] = {def.row,        def.column,      def.up_field,   def.down_field,
                       def.left_field, def.right_field, def.help_first, def.help_last,
                       def.type_code,  def.length,      def.decimals};
  size_t offset = 0;
  for (int word : words) {
    PutWord(record, offset, word);
    offset += 2;
  }
  PutMbf(record, kMinimumOffset, def.minimum);
  PutMbf(record, kMaximumOffset, def.maximum);
  return record;
}

}  // namespace clientdb
