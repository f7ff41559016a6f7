#include "screens/field_def.h"

#include <cstddef>
#include <cstdint>

#include "dos/mbf.h"

namespace clientdb {

namespace {

constexpr size_t kMinimumOffset = 22;
constexpr size_t kMaximumOffset = 26;

// The signed little-endian word at offset; bytes past the end read as 0.
int Word(std::string_view record, size_t offset) {
  auto byte = [&](size_t i) -> unsigned {
    return i < record.size() ? static_cast<uint8_t>(record[i]) : 0u;
  };
  return static_cast<int16_t>(static_cast<uint16_t>(byte(offset) | (byte(offset + 1) << 8)));
}

void PutWord(std::string& record, size_t offset, int value) {
  const auto word = static_cast<uint16_t>(value);
  record[offset] = static_cast<char>(word & 0xFF);
  record[offset + 1] = static_cast<char>(word >> 8);
}

}  // namespace

FieldDef DecodeFieldDef(std::string_view record) {
  FieldDef def;
  def.row = Word(record, 0);
  def.column = Word(record, 2);
  def.up_field = Word(record, 4);
  def.down_field = Word(record, 6);
  def.left_field = Word(record, 8);
  def.right_field = Word(record, 10);
  def.help_first = Word(record, 12);
  def.help_last = Word(record, 14);
  def.type_code = Word(record, 16);
  def.length = Word(record, 18);
  def.decimals = Word(record, 20);
  def.minimum = MbfValue(record, kMinimumOffset);
  def.maximum = MbfValue(record, kMaximumOffset);
  return def;
}

FieldDef DecodeFieldLayout(std::string_view record) {
  FieldDef def;
  def.type_code = Word(record, 16);
  def.length = Word(record, 18);
  def.decimals = Word(record, 20);
  return def;
}

std::string EncodeFieldDef(const FieldDef& def) {
  std::string record(kFieldDefBytes, '\0');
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
