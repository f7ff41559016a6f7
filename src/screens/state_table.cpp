/*
 * Keeps the state names in one constant table and finds a name through a second table, built from
 * the first at compile time and indexed by the two letters of a code. StateName does the lookup
 * and takes capitals only; IsStateCode converts its value first and then asks StateName. Nothing
 * here changes at run time.
 */
#include "screens/state_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
// The index below reads two letters of each code, so another length must stop the build.
static_assert(std::all_of(kStates.begin(), kStates.end(),
                          [](const StateEntry& state) { return state.code.size() == 2; }));

}  // namespace

// The span points at constant data of this file and stays valid for the whole run.
std::span<const StateEntry> StateTable() { return kStates; }

namespace {

constexpr int kLetters = 26;

// The entry of each pair of capitals: index + 1 into kStates, 0 for none.
constexpr std::array<uint8_t, kLetters* kLetters> kStateByLetters = [] {
  std::array<uint8_t, kLetters * kLetters> table{};
  for (size_t i = 0; i < kStates.size(); ++i) {
    // AL is 0 * 26 + 11 = 11 and holds 1; WY is 22 * 26 + 24 = 596 and holds 51. A code with a
    // character other than a capital would get a wrong index.
    table[static_cast<size_t>((kStates[i].code[0] - 'A') * kLetters + (kStates[i].code[1] - 'A'))] =
        static_cast<uint8_t>(i + 1);
  }
  return table;
}();

}  // namespace

std::string_view StateName(std::string_view code) {
  if (code.size() != 2) return {};  // every code is two capitals
  // Keeps the index within the 676 entries; lower case is refused here as well.
  if (code[0] < 'A' || code[0] > 'Z' || code[1] < 'A' || code[1] > 'Z') return {};
  const uint8_t entry =
      kStateByLetters[static_cast<size_t>((code[0] - 'A') * kLetters + (code[1] - 'A'))];
  // The stored number is one too high so that 0 can mean no state.
  return entry == 0 ? std::string_view() : kStates[entry - 1].name;
}

bool IsStateCode(std::string_view value) {
  if (value.size() != 2) return false;
  // Works on a copy, since the view's characters cannot be changed.
  std::string capitals(value);
  UpperCase(capitals);
  return !StateName(capitals).empty();
}

}  // namespace clientdb
