// The date and number conditions of a search (a date, a date range, a
// number or a range of numbers, each typed and checked as the searched field
// takes it), and the date range alone that the agenda asks with them.
#ifndef CLIENTDB_SEARCH_CONDITION_DIALOGS_H_
#define CLIENTDB_SEARCH_CONDITION_DIALOGS_H_

#include <string>
#include <string_view>

#include "search/search_dialogs.h"

namespace clientdb {

// A range of two dates asked as the date condition asks it, in the format
// MM/DD/YY ("From Date", "To Date" under label), each checked; from and to
// hold the six digits MMDDYY in and out. False when cancelled.
bool AskDateRange(const SearchDialogContext& context, std::string_view label, std::string& from,
                  std::string& to);

// The date condition: the format menu, the mode menu (today, one date, a
// range), then the dates, checked. text receives the condition text and
// kind kConditionEqual or kConditionRange. Returns 0, or 1 when cancelled.
int AskDateCondition(const SearchDialogContext& context, std::string_view label, std::string& text,
                     int& kind);
// The number condition for field of screen: one value or a range, typed in
// fields of the searched field's kind. Returns 0, or 1 when cancelled.
int AskNumberCondition(const SearchDialogContext& context, std::string_view label, int screen,
                       int field, std::string& text, int& kind);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_CONDITION_DIALOGS_H_
