#include "screens/state_table.h"

#include <algorithm>
#include <array>
#include <string>

#include "dos/text.h"

namespace clientdb {

namespace {

constexpr std::array<StateEntry, kStateCount> kStates = {{
    {"AL", "Alabama"},        {"AK", "Alaska"},         {"AZ", "Arizona"},
    {"AR", "Arkansas"},       {"CA", "California"},     {"CO", "Colorado"},
    {"CT", "Connecticut"},    {"DE", "Delaware"},       {"DC", "District of Columbia"},
    {"FL", "Florida"},        {"GA", "Georgia"},        {"HI", "Hawaii"},
    {"ID", "Idaho"},          {"IL", "Illinois"},       {"IN", "Indiana"},
    {"IA", "Iowa"},           {"KS", "Kansas"},         {"KY", "Kentucky"},
    {"LA", "Louisiana"},      {"ME", "Maine"},          {"MD", "Maryland"},
    {"MA", "Massachusetts"},  {"MI", "Michigan"},       {"MN", "Minnesota"},
    {"MS", "Mississippi"},    {"MO", "Missouri"},       {"MT", "Montana"},
    {"NE", "Nebraska"},       {"NV", "Nevada"},         {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},     {"NM", "New Mexico"},     {"NY", "New York"},
    {"NC", "North Carolina"}, {"ND", "North Dakota "},  {"OH", "Ohio"},
    {"OK", "Oklahoma"},       {"OR", "Oregon"},         {"PA", "Pennsylvania"},
    {"RI", "Rhode Island"},   {"SC", "South Carolina"}, {"SD", "South Dakota"},
    {"TN", "Tennessee"},      {"TX", "Texas"},          {"UT", "Utah"},
    {"VT", "Vermont"},        {"VA", "Virginia"},       {"WA", "Washington"},
    {"WV", "West Virginia"},  {"WI", "Wisconsin"},      {"WY", "Wyoming"},
}};
static_assert(std::all_of(kStates.begin(), kStates.end(),
                          [](const StateEntry& state) { return state.code.size() == 2; }));

}  // namespace

std::span<const StateEntry> StateTable() { return kStates; }

std::string_view StateName(std::string_view code) {
  if (code.size() != 2) return {};  // every code is two letters
  for (const StateEntry& state : kStates) {
    if (state.code[0] == code[0] && state.code[1] == code[1]) return state.name;
  }
  return {};
}

bool IsStateCode(std::string_view value) {
  if (value.size() != 2) return false;
  std::string capitals(value);
  UpperCase(capitals);
  return !StateName(capitals).empty();
}

}  // namespace clientdb
