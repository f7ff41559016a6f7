// Ages of people with a date of birth are their ages today. The master
// record stores an age beside each date of birth (the client's, the
// spouse's, the four further persons'); a stored age goes stale as the
// years pass, so every reader that searches, sorts, prints or shows one
// computes it again from the date of birth (the age rule of CONTROL.FIL,
// the birth-year rule of dates of birth). An age without a date of birth
// is used as stored.
#ifndef CLIENTDB_SCREENS_CURRENT_AGE_H_
#define CLIENTDB_SCREENS_CURRENT_AGE_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "screens/one_screen_copy.h"
#include "screens/screen_tables.h"

namespace clientdb {

// What an age is computed against: today and the age rule.
struct AgeRule {
  DateTime today{};
  bool nearest = false;  // at the nearest birthday, else at the last one
};

// The place of the date of birth an age field of the master record is
// computed from: its field before it on the same screen. Places are those of
// the stored (two-screen) record, screens 4 and 5; nothing for any other
// field.
std::optional<FieldPlace> BirthFieldOfAge(int screen, int field);

// The age text of an age field whose stored value is stored_age and whose
// date of birth field holds birth: the age today when birth is a date, else
// stored_age unchanged.
std::string CurrentAgeText(std::string_view stored_age, std::string_view birth,
                           const AgeRule& rule);

// Brings every age field of the master record unpacked into screens 4 and 5
// of tables up to today.
void RefreshMasterAges(ScreenTables& tables, const AgeRule& rule);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_CURRENT_AGE_H_
