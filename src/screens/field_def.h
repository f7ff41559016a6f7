// The 30-byte field definition record of a .FLD file and its decoded form.
//
//   OFFSET SIZE DESCRIPTION (integers 2-byte little-endian signed, reals MBF singles)
//   0      2    row            screen row 1-24
//   2      2    column         last column (alignment 0) or first column (alignment 1)
//   4      2    upField        field reached with [Up]; 0 = none
//   6      2    downField      field reached with [Down]
//   8      2    leftField      field reached with [Left]
//   10     2    rightField     field reached with [Right]
//   12     2    helpFirst      first .HLP record of the field's help; 0 = none
//   14     2    helpLast       last .HLP record
//   16     2    typeCode       field type + 100 * alignment digit
//   18     2    length         characters / integer digits / toggle list number
//   20     2    decimals       decimal places of numeric and percent fields
//   22     4    minimum        smallest accepted value (numeric, percent)
//   26     4    maximum        largest accepted value
#ifndef CLIENTDB_SCREENS_FIELD_DEF_H_
#define CLIENTDB_SCREENS_FIELD_DEF_H_

#include <string>
#include <string_view>

namespace clientdb {

inline constexpr int kFieldDefBytes = 30;

enum FieldType {
  kAlphanumeric = 1,
  kNumeric = 2,
  kPercent = 3,
  kToggle = 4,
  kDashedDate = 5,
  kTime = 6,
  kConcealed = 7,
  kDateOrAge = 8,
  kDate = 9,
  kZeroFilledNumber = 10,
  kFileName = 11,
  kShortDateOrAge = 12,
};

struct FieldDef {
  int row = 0;
  int column = 0;
  int up_field = 0;
  int down_field = 0;
  int left_field = 0;
  int right_field = 0;
  int help_first = 0;
  int help_last = 0;
  int type_code = 0;
  int length = 0;
  int decimals = 0;
  double minimum = 0;
  double maximum = 0;

  int type() const { return type_code % 100; }
  // 0: the value ends at column (right-aligned); 1: it starts at column.
  int alignment() const { return type_code / 100; }
};

// Decodes a record (a shorter one reads as if padded with zero bytes).
FieldDef DecodeFieldDef(std::string_view record);
// Only what a field's stored bytes depend on (type code, length, decimals),
// without the limits: for walking the fields of a record.
FieldDef DecodeFieldLayout(std::string_view record);
// The 30 bytes of a definition.
std::string EncodeFieldDef(const FieldDef& def);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_FIELD_DEF_H_
