// Matching a client's field values against the conditions of a search.
//
// Per condition: a key word is looked for, in capitals, in every field value
// of every allowed screen; a text, toggle or concealed value must equal the
// condition text (both in capitals); a number must equal the value, or lie
// within a range, both ends included; a date is cut to the condition's
// format (MMDDYY, MMYY, MMDD) and must equal the date, or lie within a
// range. Each match sets its group's result; a client qualifies when every
// group (EVERY) or some group (ANY) matched.
//
// Date ranges compare the two-digit years by their position in a century
// window, so a range across the turn of the century (120199 to 013100)
// holds 12-15-99 and 01-10-00: dates of birth by the window of birth years
// (the latest year not after the current one), every other date by the
// window of dos/dates.h FullYear. An empty field never matches a number or
// a date condition (an empty field is no value, not 0).
#ifndef CLIENTDB_SEARCH_MATCHING_H_
#define CLIENTDB_SEARCH_MATCHING_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screens/data_mode.h"
#include "screens/screen_tables.h"
#include "search/conditions.h"

namespace clientdb {

// The century windows of date ranges, around the clock's year where the
// search starts.
struct DateWindow {
  struct Place {
    int screen = 0;
    int field = 0;
  };
  explicit DateWindow(int year, std::vector<Place> births = {})
      : current_year(year), birth_dates(std::move(births)) {}

  int current_year;
  std::vector<Place> birth_dates;  // fields read through the birth-year window

  bool IsBirthDate(int screen, int field) const;
};

// The dates of birth of the shipped screens: the client's, the spouse's and
// the four further persons' on screens 4 and 5, their places on screen 3,
// and, when policy_first_screen is not 0, the insured's and the
// beneficiary's of the POLICY system whose first screen that is. Fields of
// type DateOrAge are dates of birth wherever they are.
DateWindow ShippedDateWindow(int current_year, int policy_first_screen);

// The type a condition's field is matched as: screen 0 field 1 a dashed
// date, screen 0 field 2 a time, any other field its definition's type.
int ConditionFieldType(const ScreenTables& tables, int screen, int field);

// One condition against the values in tables.field_values (screen 0 field 1
// holds the File Date).
bool MatchCondition(const Condition& condition, const ScreenSet& allowed,
                    const ScreenTables& tables, const DateWindow& window);
// A value of a field of type against a non-key-word condition.
bool MatchValue(const Condition& condition, int type, std::string_view value, bool birth_date,
                int current_year);

// All conditions: group_results gets one byte per group, 1 when some
// condition of the group matched, else 0.
void MatchConditions(const ScreenSet& allowed, const ScreenTables& tables,
                     const ConditionList& list, const DateWindow& window,
                     std::string& group_results);

// EVERY (kQualifyEvery): no group is 0; ANY (kQualifyAny): some group is 1.
bool Qualifies(std::string_view group_results, int qualify_mode);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_MATCHING_H_
