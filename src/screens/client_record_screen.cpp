/*
 * Runs the editing of a client record as three nested loops over one shared RecordScreen. Run
 * steps from screen to screen, EditScreen repeats a screen until its leaving checks pass, and
 * EditFields edits one field at a time and turns the exit key into the next field or a way out.
 * Field values live in the tables of rs_, so moving between screens loses nothing.
 * EditClientRecord puts the proposal hook in place before the walk and takes it away afterwards.
 */
#include "screens/client_record_screen.h"

#include <algorithm>

#include "screens/client_record_rules.h"
#include "screens/defaults_file.h"
#include "screens/field_editor.h"
#include "screens/leaving_checks.h"
#include "screens/proposals.h"
#include "screens/record_screen_keys.h"
#include "screens/record_screen_setup.h"
#include "screens/screen_painter.h"
#include "ui/message_numbers.h"

namespace clientdb {

namespace {

enum class Leave { kBackward, kForward };

class RecordWalk {
 public:
  explicit RecordWalk(RecordScreen& rs) : rs_(rs), settings_(rs.settings) {}

  ClientRecordResult Run() {
    ClientRecordResult result;
    int k = settings_.first_screen;
    // A start screen counts only when it lies after the first screen and not past the last. With
    // screens 4 to 5, a start of 5 begins at 5, while 0 or 6 begins at 4.
    if (settings_.start_screen > k && settings_.start_screen <= settings_.last_screen) {
      k = settings_.start_screen;
    }
    while (k <= settings_.last_screen) {
      EnterScreen(k);
      if (EditScreen(k) == Leave::kBackward) {
        // Only the first screen has nothing before it, so leaving it backward ends the run; from a
        // later screen the walk goes back one screen.
        if (k == settings_.first_screen) {
          result.cancelled = true;
          break;
        }
        --k;
        continue;
      }
      // EditScreen returns forward only after the checks passed, so a load request seen here
      // belongs to a screen that may be left. It ends the walk on whichever screen it was made.
      if (rs_.load_requested) break;
      ++k;
    }
    result.load_requested = !result.cancelled && rs_.load_requested;
    result.notes_changed = rs_.notes_changed != 0;
    result.changed = Changed();
    return result;
  }

 private:
  // The user changed the record: typed into a field, took a proposal, ran a
  // key that changes values, or changed the notes. What the field rules
  // fill in by themselves (a salutation left empty) counts only with that.
  bool Changed() const { return settings_.changed_before || edited_ || rs_.notes_changed != 0; }

  // Leaving backward from the first screen stores nothing: a changed
  // record is only left when the user agrees to discard the changes.
  bool MayLeaveBackward(int k) const {
    // Going back from a later screen asks nothing, because the changes stay in the tables and the
    // run goes on.
    if (k != settings_.first_screen || !Changed()) return true;
    return rs_.Ask(IsMasterLayout(rs_.layout) ? kMsgDiscardClientChanges
                                              : kMsgDiscardRecordChanges);
  }

  void EnterScreen(int k) {
    DrawScreen(rs_.ui(), k, k, kDrawBlank, rs_.tables(), rs_.colors(), rs_.year());
    if (settings_.show_insurer_name) DrawInsurerName(rs_.ui(), rs_.colors());
    if (settings_.last_update_shown) {
      DrawLastUpdate(rs_.ui(), rs_.colors(), settings_.last_update_text);
    }
  }

  // Edits screen k until the user leaves it backward, or forward with its
  // checks passed. A failed check resumes at the field it names, without
  // drawing the screen again.
  Leave EditScreen(int k) {
    int resume = 1;
    for (;;) {
      // Cleared on each attempt: an [F8] whose checks failed would otherwise still be set when the
      // user later leaves with [PgDn], and Run would end the walk.
      rs_.load_requested = false;
      if (EditFields(k, resume) == Leave::kBackward) return Leave::kBackward;
      const std::optional<LeavingCheckFailure> failure =
          CheckLeavingScreen(rs_.layout, settings_.first_screen, k, rs_.tables());
      if (!failure) return Leave::kForward;
      rs_.Message(failure->message);
      resume = failure->resume_field;
    }
  }

  FieldSetup SetUp(int k, int j) const {
    FieldSetupInput in;
    in.layout = rs_.layout;
    in.first_screen = settings_.first_screen;
    in.screen = k;
    in.field = j;
    std::string file_name;
    // Only the result matters here, 0 meaning that the directory names a usable defaults file; the
    // name itself is dropped.
    in.has_defaults = FindDefaultFile(k, j, rs_.services.defaults.directory, file_name) == 0;
    in.entered_from_companion = settings_.entered_from_companion;
    in.upper_case_entry = settings_.upper_case_entry;
    return SetUpField(in);
  }

  Leave EditFields(int k, int j) {
    const int field_count = rs_.tables().screen_table[k].field_count;
    // A screen without fields counts as left forward. The test must come before the clamp below,
    // which needs an upper bound of at least 1.
    if (field_count <= 0) return Leave::kForward;
    for (;;) {
      // Resume fields and the neighbours from the field definition may lie outside the screen. On
      // a screen of 12 fields, 0 becomes 1 and 15 becomes 12.
      j = std::clamp(j, 1, field_count);
      const FieldSetup setup = SetUp(k, j);
      rs_.f2_mode = setup.f2_mode;
      FieldInfo info;
      info.edit_flags = setup.edit_flags;
      info.def = rs_.tables().Def(k, j);
      const FieldDef def = info.def;
      FieldEditOptions options;
      options.status_text = setup.status_text;
      options.function_keys = setup.function_keys;
      options.read_only_reason = setup.read_only_reason;
      int calc_code = setup.calc_code;
      const std::string before = rs_.Value(k, j);

      const int code = EditField(rs_.services.edit, info, rs_.tables(), k, j, options, calc_code,
                                 rs_.services.auto_help);
      // Compared before the rules run, so that a value filled in by a rule alone is not taken for
      // an edit. Text that ends up as it was does not count either.
      if (rs_.Value(k, j) != before) edited_ = true;
      // The same field is set up and edited again, with its present value as the new starting
      // point.
      if (ApplyFieldRules(rs_, k, j, before)) continue;

      if (code >= ExitFunctionKey(2) && code <= ExitFunctionKey(9)) {
        // [F8] goes out through the forward exit so that EditScreen still runs the leaving checks
        // before Run acts on the request.
        if (code == ExitFunctionKey(8)) {
          rs_.load_requested = true;
          return Leave::kForward;
        }
        const auto values = rs_.tables().field_values[k];
        RunKeyAction(rs_, k, j, code);
        // The comparison covers all values of screen k, not just field j, so a key that fills
        // another field of the screen also marks the record as changed.
        if (rs_.tables().field_values[k] != values) edited_ = true;
        continue;
      }
      switch (code) {
        case kExitPgUp:
          // When the user declines to discard the changes, the loop comes round with j unchanged
          // and edits the same field again.
          if (MayLeaveBackward(k)) return Leave::kBackward;
          break;
        case kExitPgDn:
          return Leave::kForward;
        case kExitUp:
          j = def.up_field;
          break;
        case kExitDown:
          j = def.down_field;
          break;
        case kExitLeft:
          j = def.left_field;
          break;
        case kExitRight:
          j = def.right_field;
          break;
        case kExitHome:
          j = 1;
          break;
        case kExitEnd:
          j = field_count;
          break;
        case kExitShiftTab:
          // Going back from field 1 is leaving the screen backward, with the same question as
          // [PgUp].
          if (j > 1) {
            --j;
          } else if (MayLeaveBackward(k)) {
            return Leave::kBackward;
          }
          break;
        default:
          // Any other exit code moves on to the next field. On a screen of 12 fields, leaving
          // field 12 gives 13 and so leaves the screen forward.
          if (++j > field_count) return Leave::kForward;
          break;
      }
    }
  }

  RecordScreen& rs_;
  const RecordScreenSettings& settings_;
  bool edited_ = false;  // see Changed
};

// Gives an empty proposal hook the record screens' proposals for as long as
// the run lasts.
class ProposalsForTheRun {
 public:
  // A hook the caller has already set is kept. installed_ remembers which case applied, so that
  // the destructor clears only a hook set here.
  ProposalsForTheRun(RecordScreenServices& services, const RecordScreenSettings& settings)
      : edit_(services.edit),
        context_{services.defaults, settings.age_nearest},
        installed_(!edit_.propose) {
    if (installed_) edit_.propose = MakeProposalHook(context_);
  }
  ~ProposalsForTheRun() {
    if (installed_) edit_.propose = nullptr;
  }
  // A copy would clear the hook at its own end while the first object still needed it.
  ProposalsForTheRun(const ProposalsForTheRun&) = delete;
  ProposalsForTheRun& operator=(const ProposalsForTheRun&) = delete;

 private:
  // Must stay declared before installed_, which is initialised by looking at edit_; members are
  // initialised in the order of their declaration.
  FieldEditContext& edit_;
  ProposalContext context_;
  bool installed_;
};

}  // namespace

ClientRecordResult EditClientRecord(RecordScreenServices& services,
                                    const RecordScreenSettings& settings,
                                    std::vector<std::string>& notes) {
  // Declared before the walk starts and destroyed after its result is made, so the hook is there
  // for every field edited.
  const ProposalsForTheRun proposals(services, settings);
  RecordScreen rs(services, settings, notes);
  return RecordWalk(rs).Run();
}

}  // namespace clientdb
