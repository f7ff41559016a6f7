#include <array>
#include <string>

#include "dos/dates.h"
#include "screens/proposals.h"

namespace clientdb {

namespace {

// Days before each month in a year without 29 February.
constexpr std::array<int, 13> kDaysBefore = {0,   0,   31,  59,  90,  120, 151,
                                             181, 212, 243, 273, 304, 334};
// A birthday further away than this (in days) is nearer in the other year.
constexpr int kHalfYearDays = 182;

// The number of the digits of text at offset (up to count of them); a
// missing or non-digit part reads as 0.
int PartNumber(std::string_view text, size_t offset, size_t count) {
  int number = 0;
  for (size_t i = offset; i < offset + count && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

}  // namespace

std::optional<int> AgeOnDate(std::string_view birth, const DateTime& today, bool nearest) {
  if (birth.size() <= 2) return std::nullopt;  // empty, or an age rather than a date
  const bool dashed = birth.size() == 8 && birth[2] == '-' && birth[5] == '-';
  const int month = PartNumber(birth, 0, 2);
  const int day = PartNumber(birth, dashed ? 3 : 2, 2);
  const int yy = PartNumber(birth, dashed ? 6 : 4, 2);
  if (month < 1 || month > 12 || today.month < 1 || today.month > 12) return std::nullopt;

  const int today_day = kDaysBefore[static_cast<size_t>(today.month)] + today.day;
  const int birth_day = kDaysBefore[static_cast<size_t>(month)] + day;
  int birth_year = BirthYear(yy, today.year);
  // A birthday later this year than today belongs a century back.
  if (birth_year == today.year && birth_day > today_day) birth_year -= 100;
  int age = today.year - birth_year;
  if (!nearest) {
    if (birth_day > today_day) --age;
  } else {
    if (today_day + kHalfYearDays < birth_day) --age;
    if (birth_day + kHalfYearDays < today_day) ++age;
  }
  return age;
}

std::string AgeProposalLine(int age, bool nearest) {
  return std::string("An age ") + (nearest ? "nearest" : "last") + " birthday of " +
         std::to_string(age) + " has been calculated.";
}

void ProposeAge(const ProposalContext& context, int screen, int field, std::string& value,
                bool& accepted) {
  if (field < 2) return;
  const bool nearest = context.age_nearest != 0;
  const std::optional<int> age = AgeOnDate(context.defaults.tables.field_values[screen][field - 1],
                                           context.defaults.clock.Now(), nearest);
  if (!age) return;
  const std::string text = std::to_string(*age);
  if (text == value) return;
  FieldEditContext& edit = context.defaults.edit;
  if (!AcceptProposal(edit.ui, edit.colors, AgeProposalLine(*age, nearest))) return;
  value = text;
  accepted = true;
}

}  // namespace clientdb
