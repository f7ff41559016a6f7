// The checks a record screen runs before the user leaves it forward: the
// fields a client or a policy cannot be stored without, and the state
// abbreviations.
#ifndef CLIENTDB_SCREENS_LEAVING_CHECKS_H_
#define CLIENTDB_SCREENS_LEAVING_CHECKS_H_

#include <optional>

#include "screens/record_screen_setup.h"
#include "screens/screen_tables.h"

namespace clientdb {

// The first check that failed: the message to show and the field where
// editing resumes.
struct LeavingCheckFailure {
  int message = 0;
  int resume_field = 0;
};

// Runs the checks of screen (first_screen being the run's first screen) in
// their order; nullopt when all pass or the screen has none.
std::optional<LeavingCheckFailure> CheckLeavingScreen(RecordLayout layout, int first_screen,
                                                      int screen, const ScreenTables& tables);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_LEAVING_CHECKS_H_
