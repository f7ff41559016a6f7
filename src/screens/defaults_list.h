// The saved defaults of a field on the screen: the list to pick one from
// (and delete with [F2]), saving a value as a new default with its label,
// and the one-line value window that asks for a value of a field's kind.
#ifndef CLIENTDB_SCREENS_DEFAULTS_LIST_H_
#define CLIENTDB_SCREENS_DEFAULTS_LIST_H_

#include <string>
#include <vector>

#include "platform/clock.h"
#include "screens/field_editor.h"
#include "screens/option_entry.h"
#include "screens/screen_tables.h"

namespace clientdb {

class Dos;

// What the defaults procedures work with. The directory is the defaults
// directory of the loaded screen systems (the .DFT entries, screen numbers
// absolute), held by the caller for as long as the context is used.
struct DefaultsContext {
  FieldEditContext& edit;  // terminal, keys and colours; the editor of the value windows
  Dos& dos;                // the defaults files
  Clock& clock;            // the pause that keeps "Saving the new default." readable
  const ScreenTables& tables;
  const std::vector<OptionEntry>& directory;
};

// ShowDefaults results.
inline constexpr int kDefaultsChosen = 0;  // a default was chosen, or a value entered under "Other"
inline constexpr int kDefaultsCancelled = 1;  // [PgUp] or [Esc]
inline constexpr int kDefaultsNone = -1;      // no defaults file, or no defaults and no "Other"

inline constexpr int kDefaultsListRow = 7;
inline constexpr int kDefaultsListShown = 39;  // the most defaults the list shows

// The defaults list of field of screen, headed by title, at row 7 centred on
// column 41, at least 30 wide. [Enter] or [PgDn] chooses, [PgUp] or [Esc]
// cancels, [F1] explains, [F2] deletes the default under the bar after a
// question. With offer_other, a line and the item "Other" follow the
// defaults, and choosing it (or opening a list without defaults) asks for a
// value in the value window labelled with the title. value receives the
// chosen value with kDefaultsChosen.
int ShowDefaults(const DefaultsContext& context, int screen, int field, bool offer_other,
                 const std::string& title, std::string& value);

// Stores value as a default of field of screen, exactly as given, in its
// sorted place; a value already saved (in capitals, blanks trimmed) only
// gets its label replaced. When the field's defaults carry labels the label
// is asked first, again while empty; [PgUp] or [Shift-Tab] there cancels.
// "Saving the new default." stays up for a second. True when saved; false
// when the field has no defaults, the label was cancelled or the file could
// not be written.
bool SaveDefault(const DefaultsContext& context, int screen, int field, const std::string& value);

// AskFieldValue results.
inline constexpr int kValueAccepted = 0;
inline constexpr int kValueCancelled = 1;  // [PgUp] or [Shift-Tab]

// The value window: a centred one-line window with label and an entry
// field of the kind of field of screen (its type left-aligned, its length,
// decimals and limits; numbers clamped, never a message), with
// "[F1]Help ... [PgUp]Cancel" on row 25, which is put back afterwards.
// value is the starting value and receives the entered one when accepted.
int AskFieldValue(const DefaultsContext& context, int screen, int field, const std::string& label,
                  std::string& value);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_DEFAULTS_LIST_H_
