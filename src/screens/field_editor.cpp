/*
 * Lets the user edit one field on the screen until an exit key or an accepted proposal ends it. A
 * session works on its own copy of the value, and the screen tables receive the text when the
 * accept checks pass. Each key goes through help and mode switches, then exit keys, then the
 * read-only check, and last the editing itself. A key wait that lasts a second can bring up help
 * or a proposed value. A field outside any loaded screen is edited through the same session, on a
 * private set of tables built for the call.
 */
#include "screens/field_editor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/keys.h"
#include "screens/display_text.h"
#include "screens/field_help.h"
#include "screens/field_input_rules.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace clientdb {

namespace {

constexpr int kPauseMs = 1000;
// The longest long date, such as "September 30, 1950", has 18 characters.
constexpr int kLongDateWidth = 18;
constexpr char kConcealedMark = '\xFE';

// Key table entries the editor reads.
constexpr int kEntryCtrlLeft = 21;
constexpr int kEntryCtrlRight = 22;
constexpr int kEntryCtrlHome = 23;
constexpr int kEntryCtrlEnd = 24;
constexpr int kEntryBackspace = 25;
constexpr int kEntryDelete = 26;
constexpr int kEntryEscape = 27;
constexpr int kEntryTogglePrevious = 28;
constexpr int kEntryToggleNext = 29;
constexpr int kEntryHelp = 30;
constexpr int kEntryInsert = 32;

// A numeric or percent value that starts otherwise is treated as foreign text.
bool IsDigitStart(char ch) { return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-'; }

// Writes text at row from column, dropping what falls outside columns 1-80.
void PutClipped(Ui& ui, int row, int column, std::string_view text, uint8_t attr) {
  if (column < 1) {
    // Starting at column -2, three characters fall on columns -2 to 0 and are dropped.
    const size_t cut = static_cast<size_t>(1 - column);
    if (cut >= text.size()) return;
    text.remove_prefix(cut);
    column = 1;
  }
  if (column > kScreenCols) return;
  // From column 79 two characters still fit: 80 - 79 + 1 = 2.
  text = text.substr(0, std::min<size_t>(text.size(), kScreenCols - column + 1));
  ui.video.Locate(row, column);
  ui.video.PutText(text, 0, attr);
}

// Outcome of the dispatch of one key.
enum class ExitKey { kNone, kIgnored, kExit };

// One editing of one field, from Enter to the exit code. It keeps references to the caller's
// context, info, tables, options and flags, so these must outlive it.
class FieldEditSession {
 public:
  FieldEditSession(FieldEditContext& context, FieldInfo& info, ScreenTables& tables, int screen,
                   int field, const FieldEditOptions& options, int& calc_code, int& auto_help)
      : context_(context),
        ui_(context.ui),
        info_(info),
        def_(info.def),
        tables_(tables),
        screen_(screen),
        field_(field),
        options_(options),
        calc_code_(calc_code),
        auto_help_(auto_help),
        auto_help_at_entry_(auto_help == 1),
        type_(def_.type()),
        value_(tables.field_values[screen][field]) {}

  int Run() {
    Enter();
    bool paused = false;  // the pause of this key wait has passed
    for (;;) {
      // Set before every wait, because the last key may have changed the insert mode.
      ui_.video.SetCursorShape(insert_ ? CursorShape::kBlock : CursorShape::kUnderline);
      // After one timeout the wait is given -1 instead of a second, so the pause work is not
      // repeated until a key has come in.
      const std::optional<KeyPress> press =
          ui_.keyboard.WaitKeyFor(paused ? -1 : kPauseMs, CursorColumn(), def_.row, 1);
      if (!press) {
        paused = true;
        // A proposal marked as accepted leaves the field as [Enter] would, but it still has to
        // pass the accept checks; if it fails them, editing goes on.
        if (OnPause() && Accept()) return kExitEnter;
        continue;
      }
      paused = false;
      if (const std::optional<int> code = OnKey(*press)) return *code;
    }
  }

 private:
  // Entering: status line, area, foreign text, the old display erased and
  // the value shown for editing.
  void Enter() {
    if (!options_.status_text.empty()) DrawFooter(ui_, options_.status_text, context_.colors);
    // The width comes first, as the start column of a right-aligned field depends on it: ending at
    // column 40 with width 5, it starts at 36.
    width_ = EditWidth(def_, tables_.toggle_lists);
    start_column_ = def_.alignment() == 1 ? def_.column : def_.column - width_ + 1;
    if (type_ == kToggle) options_list_ = ToggleOptions(tables_.toggle_lists, def_.length);
    foreign_ = IsForeign(value_);
    clear_first_ = (info_.edit_flags & kEditClearOnFirstKey) != 0;
    // The display text can be longer than the edit form, as with long dates, so it is erased
    // before the value is drawn.
    EraseDisplay();
    ShowEditValue();
  }

  // Foreign text passes the accept checks unchanged and is emptied by the first editing key.
  bool IsForeign(const std::string& value) const {
    return (type_ == kNumeric || type_ == kPercent) && !value.empty() && !IsDigitStart(value[0]);
  }

  std::string Display() const { return DisplayText(def_, value_, tables_, context_.current_year); }

  // The previous display text and one column more; for long dates the 18
  // columns where the longest date may stand.
  void EraseDisplay() {
    int count = static_cast<int>(Display().size()) + 1;
    if (type_ == kDateOrAge || type_ == kDate) count = kLongDateWidth;
    const int first = def_.alignment() == 1 ? def_.column : def_.column - count + 1;
    PutClipped(ui_, def_.row, first, std::string(count, ' '), Attr(context_.colors, 5));
  }

  void ShowEditValue() {
    std::string shown = value_;
    if (type_ == kConcealed) shown.assign(value_.size(), kConcealedMark);
    const size_t width = static_cast<size_t>(width_);
    // A right-aligned option is padded on the left so that it ends at the field's column: "No" in
    // a width of 5 gets three blanks.
    if (type_ == kToggle && def_.alignment() == 0 && shown.size() < width) {
      shown.insert(0, width - shown.size(), ' ');
    }
    // The area never shrinks during a session, so a shorter text covers all that an earlier,
    // longer one left on the screen.
    const size_t area = std::max(width, shown_width_);
    if (shown.size() < area) shown.resize(area, ' ');
    shown_width_ = shown.size();
    PutClipped(ui_, def_.row, start_column_, shown, Attr(context_.colors, 6));
  }

  // For most types the cursor follows p_, which can stand one column past the area. On a
  // right-aligned toggle it sits on the option's first letter: "No" ending at column 40 puts it at
  // 39.
  int CursorColumn() const {
    int column = start_column_ + p_ - 1;
    if (type_ == kToggle && def_.alignment() == 0) {
      column = def_.column - static_cast<int>(value_.size()) + 1;
    }
    return std::clamp(column, 1, kScreenCols);
  }

  bool HasHelp() const { return def_.help_first != 0 && def_.help_last != 0; }

  void ShowHelp() {
    std::vector<std::string> lines;
    if (context_.help != nullptr) lines = context_.help->ReadLines(def_.help_first, def_.help_last);
    const FieldHelpPlacement place = PlaceFieldHelp(def_.row, static_cast<int>(lines.size()));
    ShowFieldHelp(ui_, def_, place.top_row, place.max_lines, lines, context_.colors);
  }

  void Message(const std::vector<std::string>& lines) {
    int column = 0;
    int row = 0;
    MessageBox(ui_, column, row, lines, context_.colors);
  }

  // One second into a key wait. True when a proposal was taken.
  bool OnPause() {
    // Automatic help comes up at most once in a session, and only when it was switched on at
    // entry.
    if (auto_help_at_entry_ && !auto_help_done_) {
      auto_help_done_ = true;
      if (HasHelp()) ShowHelp();
    }
    if (calc_code_ == kCalcNone) return false;
    // The callback works on a copy, so comparing it with value_ tells whether the field must be
    // redrawn.
    std::string proposed = value_;
    bool accepted = false;
    if (context_.propose) context_.propose(calc_code_, screen_, field_, proposed, accepted);
    // The request is used up even when there is no callback, so later pauses do not ask again.
    calc_code_ = kCalcNone;
    if (proposed != value_) {
      value_ = proposed;
      foreign_ = IsForeign(value_);
      p_ = 1;
      ShowEditValue();
    }
    return accepted;
  }

  // The exit code of press, when it is an exit key of the field.
  ExitKey ExitCodeOf(const KeyPress& press, int& code) const {
    for (int entry = kExitEnter; entry <= kExitShiftTab; ++entry) {
      if (!KeyInEntry(context_.keys, entry, press.key)) continue;
      code = entry;
      return ExitAllowed(entry) ? ExitKey::kExit : ExitKey::kIgnored;
    }
    // Scan codes are looked at only for keys without a character, so that typed characters are not
    // taken for function keys.
    if (press.ascii != 0) return ExitKey::kNone;
    if (press.scan >= keys::FunctionKey(2) && press.scan <= keys::kF10) {
      const int n = press.scan - keys::kF1 + 1;
      code = ExitFunctionKey(n);
      return (options_.function_keys & FieldFunctionKey(n)) ? ExitKey::kExit : ExitKey::kIgnored;
    }
    if (press.scan >= keys::AltFunctionKey(2) && press.scan <= keys::AltFunctionKey(5)) {
      const int n = press.scan - keys::kAltF1 + 1;
      code = ExitAltFunctionKey(n);
      return (options_.function_keys & FieldAltFunctionKey(n)) ? ExitKey::kExit : ExitKey::kIgnored;
    }
    return ExitKey::kNone;
  }

  // An arrow needs a neighbouring field, [Home] a field above the first and [End] one before the
  // last. The other exit keys are not restricted.
  bool ExitAllowed(int code) const {
    switch (code) {
      case kExitUp:
        return def_.up_field > 0;
      case kExitDown:
        return def_.down_field > 0;
      case kExitLeft:
        return def_.left_field > 0;
      case kExitRight:
        return def_.right_field > 0;
      case kExitHome:
        return field_ > 1;
      case kExitEnd:
        return field_ < tables_.screen_table[screen_].field_count;
      default:
        return true;
    }
  }

  std::optional<int> OnKey(KeyPress press) {
    if ((info_.edit_flags & kEditUpperCase) && press.ascii >= 'a' && press.ascii <= 'z') {
      // Both the character and the key string change, as the table lookups use one and typing uses
      // the other.
      press.ascii -= 'a' - 'A';
      press.key = std::string(1, static_cast<char>(press.ascii));
    }
    if (KeyInEntry(context_.keys, kEntryHelp, press.key)) {
      if (HasHelp()) ShowHelp();
      return std::nullopt;
    }
    if (press.ascii == 0 && press.scan == keys::kAltF1) {
      // This changes the caller's setting; the current session keeps what it read at entry.
      auto_help_ = auto_help_ == 1 ? 0 : 1;
      return std::nullopt;
    }
    if (type_ != kToggle && KeyInEntry(context_.keys, kEntryInsert, press.key)) {
      insert_ = !insert_;
      return std::nullopt;
    }
    int code = 0;
    switch (ExitCodeOf(press, code)) {
      case ExitKey::kExit:
        // When the checks refuse the value, the exit key has no further effect and the user stays
        // in the field.
        if (Accept()) return code;
        return std::nullopt;
      case ExitKey::kIgnored:
        return std::nullopt;
      case ExitKey::kNone:
        break;
    }
    // Placed after the exit keys, so a read-only field can still be left and its help read; other
    // keys bring up the reason.
    if (!options_.read_only_reason.empty()) {
      Message(ReadOnlyMessageLines(options_.read_only_reason));
      return std::nullopt;
    }
    // The first key to get here starts a fresh value, even if it is a cursor key. Exit keys have
    // returned earlier, so passing through a field keeps its text.
    if (clear_first_ || foreign_) {
      clear_first_ = false;
      foreign_ = false;
      value_.clear();
      p_ = 1;
      ShowEditValue();
    }
    if (type_ == kToggle) {
      ToggleKey(press);
      return std::nullopt;
    }
    if (EditingKey(press)) return std::nullopt;
    // After the last free position is filled, p_ is width_ + 1: in a width of 5 the fifth
    // character moves it to 6, and the field is accepted without [Enter].
    if (press.ascii != 0 && Type(static_cast<char>(press.ascii)) &&
        (info_.edit_flags & kEditAutoAccept) && p_ == width_ + 1 && Accept()) {
      return kExitEnter;
    }
    return std::nullopt;
  }

  // The cursor and deletion keys; true when press was one of them.
  bool EditingKey(const KeyPress& press) {
    const int length = static_cast<int>(value_.size());
    const auto is = [&](int entry) { return KeyInEntry(context_.keys, entry, press.key); };
    if (is(kEntryCtrlLeft)) {
      p_ = std::max(1, p_ - 1);
    } else if (is(kEntryCtrlRight)) {
      p_ = std::min(length + 1, p_ + 1);
    } else if (is(kEntryCtrlHome)) {
      p_ = 1;
    } else if (is(kEntryCtrlEnd)) {
      p_ = length + 1;
    } else if (is(kEntryBackspace)) {
      if (p_ > 1) {
        // With p_ at 3 the second character, index 1, goes and the cursor steps back to 2.
        value_.erase(static_cast<size_t>(p_ - 2), 1);
        --p_;
      }
    } else if (is(kEntryDelete)) {
      if (p_ <= length) value_.erase(static_cast<size_t>(p_ - 1), 1);
    } else if (is(kEntryEscape)) {
      value_.clear();
      p_ = 1;
    } else {
      return false;
    }
    // Each of these keys ends insert mode, even when it changed nothing.
    insert_ = false;
    ShowEditValue();
    return true;
  }

  // A character typed at the cursor; true when it was written.
  bool Type(char ch) {
    if (p_ == width_ + 1) return false;
    // Inserting lengthens the value, so it needs a free place anywhere in the area, while
    // overwriting needs one just at the cursor.
    if (insert_ && static_cast<int>(value_.size()) >= width_) return false;
    if ((info_.edit_flags & kEditDigitsOnly) && (ch < '0' || ch > '9')) return false;
    if (!AcceptsCharacter(def_, width_, value_, p_, insert_, ch)) return false;
    value_ = WriteAt(value_, p_, insert_, ch);
    ++p_;
    ShowEditValue();
    return true;
  }

  void ToggleKey(const KeyPress& press) {
    const int count = static_cast<int>(options_list_.size());
    if (count == 0) return;
    const auto found = std::find(options_list_.begin(), options_list_.end(), value_);
    // Counted from 1; 0 means that the value is empty or not in the list.
    const int current =
        found == options_list_.end() ? 0 : static_cast<int>(found - options_list_.begin()) + 1;
    const auto is = [&](int entry) { return KeyInEntry(context_.keys, entry, press.key); };
    int chosen = current;
    if (is(kEntryToggleNext) || is(kEntryCtrlRight)) {
      // Wraps from the last option to the first: with three options 3 leads to 1, and 0 also leads
      // to 1.
      chosen = current % count + 1;
    } else if (is(kEntryTogglePrevious) || is(kEntryCtrlLeft)) {
      chosen = current <= 1 ? count : current - 1;
    } else if (is(kEntryCtrlHome)) {
      chosen = 1;
    } else if (is(kEntryCtrlEnd)) {
      chosen = count;
    } else if (press.ascii != 0) {
      char letter = static_cast<char>(press.ascii);
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - ('a' - 'A'));
      for (int step = 1; step <= count; ++step) {
        // The search starts after the current option and ends on it, so pressing a letter again
        // steps through the options that begin with it. With three options and the second current,
        // the order is 3, 1, 2.
        const int candidate = (current + step - 1) % count + 1;
        const std::string& option = options_list_[candidate - 1];
        if (!option.empty() && option[0] == letter) {
          chosen = candidate;
          break;
        }
      }
    }
    if (chosen == current) return;
    value_ = options_list_[chosen - 1];
    ShowEditValue();
  }

  // The accept checks; true when the field is left with its value stored.
  bool Accept() {
    const bool validate = (info_.edit_flags & kEditNoValidation) == 0;
    AcceptResult result = CheckFieldValue(def_, value_, foreign_, validate);
    switch (result.verdict) {
      case AcceptVerdict::kStay:
        return false;
      case AcceptVerdict::kRangeMessage:
        Message(RangeMessageLines(def_));
        StartAgainEmpty();
        return false;
      case AcceptVerdict::kDateMessage:
        Message(DateMessageLines());
        StartAgainEmpty();
        return false;
      case AcceptVerdict::kAccept:
        break;
    }
    value_ = std::move(result.value);
    tables_.field_values[screen_][field_] = value_;
    // The clamping is reported through the caller's type code, -1 or -2; def_ is a copy, so
    // drawing still uses the real type.
    if (result.clamped != 0) info_.def.type_code = result.clamped;
    ShowAccepted();
    return true;
  }

  void StartAgainEmpty() {
    value_.clear();
    foreign_ = false;
    p_ = 1;
    ShowEditValue();
  }

  void ShowAccepted() {
    const int area = static_cast<int>(std::max(static_cast<size_t>(width_), shown_width_));
    // The edit area is blanked first, as the display text may be shorter or start at another
    // column.
    PutClipped(ui_, def_.row, start_column_, std::string(area, ' '), Attr(context_.colors, 5));
    const std::string shown = Display();
    const int first =
        def_.alignment() == 1 ? def_.column : def_.column - static_cast<int>(shown.size()) + 1;
    PutClipped(ui_, def_.row, first, shown, Attr(context_.colors, 4));
    insert_ = false;
    ui_.video.SetCursorShape(CursorShape::kUnderline);
    ui_.video.Locate(0, 0, 0);
  }

  FieldEditContext& context_;
  Ui& ui_;
  FieldInfo& info_;
  // A copy, because Accept may overwrite the type code in info_.
  const FieldDef def_;
  ScreenTables& tables_;
  const int screen_;
  const int field_;
  const FieldEditOptions& options_;
  int& calc_code_;
  int& auto_help_;
  const bool auto_help_at_entry_;
  // Initialised from def_, so it must stay declared after it.
  const int type_;

  std::string value_;
  int width_ = 0;
  int start_column_ = 1;
  int p_ = 1;  // cursor, from 1 at the start of the area
  bool insert_ = false;
  bool clear_first_ = false;
  bool foreign_ = false;
  bool auto_help_done_ = false;
  size_t shown_width_ = 0;
  std::vector<std::string> options_list_;
};

}  // namespace

// Returns kExitEnter without touching the screen or the value when the screen or field number is
// out of range.
int EditField(FieldEditContext& context, FieldInfo& info, ScreenTables& tables, int screen,
              int field, const FieldEditOptions& options, int& calc_code, int& auto_help) {
  if (screen < 1 || screen > kMaxScreens || field < 1 || field > kMaxFields) return kExitEnter;
  FieldEditSession session(context, info, tables, screen, field, options, calc_code, auto_help);
  return session.Run();
}

int EditSingleField(FieldEditContext& context, int row, int column, int type_code,
                    const SingleFieldParams& params, std::string& value, int help_first,
                    int help_last, const ToggleListTable& toggle_lists,
                    const FieldEditOptions& options, int navigation, int* type_word) {
  // Home leaves only a field above the first, End only one before the last:
  // the private screen holds the field as its second of three when allowed.
  const int field = (navigation & kNavigateHome) ? 2 : 1;
  auto tables = std::make_unique<ScreenTables>();
  tables->screen_count = 1;
  // With both [Home] and [End] allowed this is field 2 of 3; with neither it is field 1 of 1, and
  // both keys are ignored.
  tables->screen_table[1].field_count = (navigation & kNavigateEnd) ? field + 1 : field;
  tables->toggle_lists = toggle_lists;
  tables->field_values[1][field] = value;

  FieldInfo info;
  // Validation is switched off for each such field, so a number outside its limits is clamped and
  // a bad date refused, with no message.
  info.edit_flags = params.flags | kEditNoValidation;
  info.def.row = row;
  info.def.column = column;
  // Serves as a yes or no: the session tests whether a neighbour is above 0 and returns the exit
  // code without going there.
  info.def.up_field = (navigation & kNavigateUp) ? 1 : 0;
  info.def.down_field = (navigation & kNavigateDown) ? 1 : 0;
  info.def.left_field = (navigation & kNavigateLeft) ? 1 : 0;
  info.def.right_field = (navigation & kNavigateRight) ? 1 : 0;
  info.def.help_first = help_first;
  info.def.help_last = help_last;
  info.def.type_code = type_code;
  info.def.length = params.length;
  info.def.decimals = params.decimals;
  info.def.minimum = params.minimum;
  info.def.maximum = params.maximum;
  tables->field_defs[1][field] = EncodeFieldDef(info.def);

  FieldEditOptions single_options = options;
  // A reason passed in by the caller is dropped, so the field can be edited.
  single_options.read_only_reason.clear();
  // With no calculation requested the propose callback is not called, and automatic help starts
  // switched off.
  int calc_code = kCalcNone;
  int auto_help = 0;
  const int code =
      EditField(context, info, *tables, 1, field, single_options, calc_code, auto_help);
  // The session ends only after a successful accept, so value is replaced for every exit code, and
  // a caller that treats a code as cancelling must keep the old text itself.
  value = tables->field_values[1][field];
  // Holds the given type code, or the negative clamping word when a limit was applied.
  if (type_word != nullptr) *type_word = info.def.type_code;
  return code;
}

}  // namespace clientdb
