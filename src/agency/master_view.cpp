/*
 * Walks the screens' field definitions in record order, adding up stored sizes to find each
 * field's offset, and passes the resulting columns to the database function that builds the view.
 * MasterViewFields only computes; CreateMasterFieldsView turns its list into five parallel arrays
 * and makes one call in a transaction.
 */
#include "agency/master_view.h"

#include <algorithm>

#include "platform/cp437.h"
#include "screens/record_layout.h"

namespace clientdb {
namespace {

const char* KindOf(int type) {
  switch (type) {
    case kAlphanumeric:
      return "text";
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return "number";
    case kToggle:
      return "toggle";
    case kDashedDate:
    case kDate:
      return "date";
    case kDateOrAge:
      return "date_or_age";
    case kTime:
      return "time";
    default:
      return nullptr;  // concealed, or nothing stored
  }
}

// A PostgreSQL array value in its text form, every element quoted: a value
// passed as one parameter.
std::string ArrayValue(const std::vector<std::string>& items) {
  // Quoting keeps the commas of a toggle's options inside one element. The item a"b is written as
  // "a\"b", since a bare quote would end the element early.
  std::string text = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    text += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + "}";
}

}  // namespace

std::vector<ViewField> MasterViewFields(int first_screen, int last_screen,
                                        const ScreenTables& tables) {
  std::vector<ViewField> fields;
  int offset = 0;
  // The bounds are kept within the tables, so a range that reaches beyond them yields fewer
  // fields.
  for (int screen = std::max(first_screen, 1); screen <= std::min(last_screen, kMaxScreens);
       ++screen) {
    const int count = std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      const FieldDef def = tables.Def(screen, field);
      const int size = FieldStoredSize(def);
      if (const char* kind = KindOf(def.type()); kind != nullptr && size > 0) {
        ViewField column{"s" + std::to_string(screen) + "_f" + std::to_string(field), offset, size,
                         kind, ""};
        // For a toggle, length is the number of its option list and not a width; a number outside
        // the lists leaves the options empty.
        if (def.type() == kToggle && def.length >= 1 && def.length <= kMaxToggleLists) {
          column.options = Cp437ToUtf8(tables.toggle_lists[def.length]);
        }
        fields.push_back(std::move(column));
      }
      // Fields left out of the view count too: if one at offset 0 stores 10 bytes, the next column
      // still starts at 10.
      offset += size;
    }
  }
  return fields;
}

AgencyStatus CreateMasterFieldsView(SqlConnection& sql, const std::vector<ViewField>& fields) {
  std::vector<std::string> names, offsets, lengths, kinds, options;
  // One pass fills all five lists, so that element i of each describes the same column.
  for (const ViewField& field : fields) {
    names.push_back(field.name);
    offsets.push_back(std::to_string(field.offset));
    lengths.push_back(std::to_string(field.length));
    kinds.push_back(field.kind);
    options.push_back(field.options);
  }
  return InTransaction(sql, [&]() -> AgencyStatus {
    SqlResult made = sql.Execute(
        "SELECT clientdb.create_master_view($1::text[], $2::integer[], $3::integer[], "
        "$4::text[], $5::text[])",
        {SqlParam::Text(ArrayValue(names)), SqlParam::Text(ArrayValue(offsets)),
         SqlParam::Text(ArrayValue(lengths)), SqlParam::Text(ArrayValue(kinds)),
         SqlParam::Text(ArrayValue(options))});
    return made.ok() ? AgencyStatus{} : AgencyStatus::FromSql(made.error());
  });
}

}  // namespace clientdb
