/*
 * Replaces stored ages of the master record by ages computed from the dates of birth. One table of
 * places serves both the lookup of a single field and the refresh of a whole record, so the two
 * agree on which fields are ages.
 */
#include "screens/current_age.h"

#include <array>

#include "screens/proposals.h"

namespace clientdb {
namespace {

// The age fields of the stored master record; each is computed from the
// field before it.
constexpr std::array<FieldPlace, 6> kMasterAgeFields = {
    {{4, 5}, {4, 15}, {5, 13}, {5, 17}, {5, 21}, {5, 25}}};

}  // namespace

std::optional<FieldPlace> BirthFieldOfAge(int screen, int field) {
  for (const FieldPlace& age : kMasterAgeFields) {
    // The age at screen 4, field 15 gives the birth field at screen 4, field 14.
    if (age.screen == screen && age.field == field) return FieldPlace{screen, field - 1};
  }
  return std::nullopt;
}

std::string CurrentAgeText(std::string_view stored_age, std::string_view birth,
                           const AgeRule& rule) {
  const std::optional<int> age = AgeOnDate(birth, rule.today, rule.nearest);
  if (!age) return std::string(stored_age);
  return std::to_string(*age);
}

void RefreshMasterAges(ScreenTables& tables, const AgeRule& rule) {
  for (const FieldPlace& age : kMasterAgeFields) {
    // Places beyond the field count of the loaded screen are skipped, so no value outside the
    // screen is touched.
    if (age.field > tables.screen_table[age.screen].field_count) continue;
    std::string& value = tables.field_values[age.screen][age.field];
    value = CurrentAgeText(value, tables.field_values[age.screen][age.field - 1], rule);
  }
}

}  // namespace clientdb
