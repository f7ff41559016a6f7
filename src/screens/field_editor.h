// The field editor: one field of the loaded screen tables typed or picked
// by the user according to its type, checked, stored in the field values
// and redrawn in its display form. The key that ended the editing comes
// back as an exit code; the caller decides where to go next.
#ifndef CLIENTDB_SCREENS_FIELD_EDITOR_H_
#define CLIENTDB_SCREENS_FIELD_EDITOR_H_

#include <functional>
#include <string>

#include "screens/field_accept.h"
#include "screens/field_def.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "screens/screen_tables.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Edit flags, set by the caller.
inline constexpr int kEditClearOnFirstKey =
    1;  // the first key that is not an exit key empties the value
inline constexpr int kEditAutoAccept = 2;  // typing the last character that fits accepts the field
inline constexpr int kEditNoValidation = 4;  // no messages: numbers are clamped, bad dates refused
inline constexpr int kEditUpperCase = 8;     // a-z typed as A-Z
inline constexpr int kEditDigitsOnly = 16;   // only 0-9 are taken (the search's date entries)

// Exit codes: the key that ended the editing.
inline constexpr int kExitEnter = 0;  // [Enter] or [Tab], or an accepted proposal or auto-accept
inline constexpr int kExitPgUp = 1;
inline constexpr int kExitPgDn = 2;
inline constexpr int kExitUp = 3;     // only when the field names a field above
inline constexpr int kExitDown = 4;   // ... below
inline constexpr int kExitLeft = 5;   // ... on the left
inline constexpr int kExitRight = 6;  // ... on the right
inline constexpr int kExitHome = 7;   // only when the field number is above 1
inline constexpr int kExitEnd = 8;    // only when the field is not the screen's last
inline constexpr int kExitShiftTab = 9;
constexpr int ExitFunctionKey(int n) { return 100 + n; }     // F2-F10 (F1 is help)
constexpr int ExitAltFunctionKey(int n) { return 110 + n; }  // Alt-F2 to Alt-F5

// Function-key mask: which function keys end the editing.
constexpr int FieldFunctionKey(int n) { return 1 << (n - 1); }     // F1-F10
constexpr int FieldAltFunctionKey(int n) { return 1 << (9 + n); }  // Alt-F1 to Alt-F5

// Proposal codes.
inline constexpr int kCalcNone = 0;

// The decoded field the editor works on: the caller's edit flags and the
// field definition. With no validation, a clamped number is reported in the
// type code: kRaisedToMinimum or kLoweredToMaximum.
struct FieldInfo {
  int edit_flags = 0;
  FieldDef def;
};

// Runs the proposal of calc_code for field of screen: value is the field's
// current text and may be replaced; accepted set true ends the editing as if
// [Enter] had been pressed. calc_code is set back to kCalcNone.
using ProposalHook =
    std::function<void(int& calc_code, int screen, int field, std::string& value, bool& accepted)>;

// What every field edited in a run shares.
struct FieldEditContext {
  // current_year_in: the clock's year where the run starts (the century of long dates).
  FieldEditContext(Ui& ui_in, const KeyTable& keys_in, const ColorTable& colors_in,
                   int current_year_in)
      : ui(ui_in), keys(keys_in), colors(colors_in), current_year(current_year_in) {}

  Ui& ui;
  const KeyTable& keys;
  const ColorTable& colors;
  const HelpFile* help = nullptr;  // the open help file; none = help shows the type line only
  int current_year;                // century of long dates
  ProposalHook propose;            // empty: proposals do nothing
};

struct FieldEditOptions {
  std::string status_text;       // shown on row 25 before editing when not empty
  int function_keys = 0;         // FieldFunctionKey / FieldAltFunctionKey bits
  std::string read_only_reason;  // not empty: the field cannot be changed, and this says why
};

// Edits field of screen, whose definition and flags are info, until an exit
// key whose condition holds and whose value passes the accept checks; then
// tables.field_values[screen][field] holds the accepted value, shown in its
// display form, and the exit code is returned. calc_code (in/out) is run
// once, one second into a key wait, and comes back as kCalcNone once run.
// auto_help (in/out): when 1 at the start, the field's help opens at the
// first pause; Alt-F1 switches the setting for the fields that follow.
// Alt-F10 ends the program from the key wait (EmergencyExit).
int EditField(FieldEditContext& context, FieldInfo& info, ScreenTables& tables, int screen,
              int field, const FieldEditOptions& options, int& calc_code, int& auto_help);

// Parameters of a stand-alone field.
struct SingleFieldParams {
  int flags = 0;
  int length = 0;  // characters, integer digits, or the toggle list number
  int decimals = 0;
  double minimum = 0;
  double maximum = 0;
};

// Navigation bits of a stand-alone field: these keys end the editing.
inline constexpr int kNavigateUp = 1;
inline constexpr int kNavigateDown = 2;
inline constexpr int kNavigateLeft = 4;
inline constexpr int kNavigateRight = 8;
inline constexpr int kNavigateHome = 16;
inline constexpr int kNavigateEnd = 32;

// Edits a field that belongs to no loaded screen (search values, sort and
// default prompts) at row and column with type_code (type + 100 x
// alignment): a one-field screen in private tables, never validated (numbers
// are clamped), no read-only reason, no proposal, no automatic help. value
// is in/out; *type_word (when given) receives the field's type word, which
// reports a clamped number. Returns the exit code.
int EditSingleField(FieldEditContext& context, int row, int column, int type_code,
                    const SingleFieldParams& params, std::string& value, int help_first,
                    int help_last, const ToggleListTable& toggle_lists,
                    const FieldEditOptions& options, int navigation, int* type_word = nullptr);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_FIELD_EDITOR_H_
