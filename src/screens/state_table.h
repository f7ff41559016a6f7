// The 51 postal abbreviations of the United States (the 50 states and the
// District of Columbia) with their full names, in alphabetical order of the
// full names. North Dakota's name keeps its trailing blank: letters and
// printouts have always shown it that way.
#ifndef CLIENTDB_SCREENS_STATE_TABLE_H_
#define CLIENTDB_SCREENS_STATE_TABLE_H_

#include <span>
#include <string_view>

namespace clientdb {

inline constexpr int kStateCount = 51;

struct StateEntry {
  std::string_view code;  // "AL"
  std::string_view name;  // "Alabama"
};

// All 51 entries in table order.
std::span<const StateEntry> StateTable();

// The full name of an abbreviation that is in the table exactly as given
// (capitals); empty otherwise.
std::string_view StateName(std::string_view code);

// True when the value, turned into capitals, is one of the 51 abbreviations.
bool IsStateCode(std::string_view value);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_STATE_TABLE_H_
