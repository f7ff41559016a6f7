// The rules the client record applies after a field was edited: names
// capitalised, salutations taken from names, state codes in capitals, the
// weekday of a follow-up date, and a policy's date of birth copied from the
// client or the spouse.
#ifndef CLIENTDB_SCREENS_CLIENT_RECORD_RULES_H_
#define CLIENTDB_SCREENS_CLIENT_RECORD_RULES_H_

#include <string>
#include <string_view>

#include "screens/record_screen_context.h"

namespace clientdb {

// Capitalises a name in place: a letter that begins the text or follows a
// blank becomes a capital, a capital after any other character becomes
// small, everything else stays ("mary ann SMITH-JONES" -> "Mary Ann
// Smith-jones").
void ProperCase(std::string& text);

// "Sunday" .. "Saturday" for 0-6.
std::string_view WeekdayName(int weekday);

// The weekday name of a follow-up date MMDDYY (the year by the century
// window of current_year); empty when the text is no calendar date.
std::string FollowUpWeekday(std::string_view date, int current_year);

// True when a follow-up date lies in a year before current_year.
bool FollowUpInPastYear(std::string_view date, int current_year);

// Runs the rules of field of screen after it was edited; before is the value
// it had when editing began. Fields the rules change are redrawn. Returns
// true when the field must be edited again (its exit key is then ignored).
bool ApplyFieldRules(RecordScreen& rs, int screen, int field, const std::string& before);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_CLIENT_RECORD_RULES_H_
