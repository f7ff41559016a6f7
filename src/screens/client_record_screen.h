// The client record screen: the walk over a run of screens of one screen
// system (the client's master screens, or a CLIENT.SUB system's screens),
// field by field with the field editor, with the client record's field
// rules, function keys and leaving checks.
#ifndef CLIENTDB_SCREENS_CLIENT_RECORD_SCREEN_H_
#define CLIENTDB_SCREENS_CLIENT_RECORD_SCREEN_H_

#include <string>
#include <vector>

#include "screens/record_screen_context.h"

namespace clientdb {

struct ClientRecordResult {
  bool cancelled = false;       // left backward from the first screen: store nothing
  bool load_requested = false;  // ended with [F8] after the screen's checks passed
  bool notes_changed = false;   // the notes editor or a follow-up transfer changed notes
  // The user changed the record in this run (or it was changed before it,
  // settings.changed_before): a run again over the same values must ask
  // before [PgUp] discards them.
  bool changed = false;
};

// Edits the values of screens settings.first_screen to last_screen in
// services.tables (loaded by the caller, stored by the caller unless
// cancelled). notes is the client's notes table, changed in place by [F7]
// and the follow-up transfer.
ClientRecordResult EditClientRecord(RecordScreenServices& services,
                                    const RecordScreenSettings& settings,
                                    std::vector<std::string>& notes);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_CLIENT_RECORD_SCREEN_H_
