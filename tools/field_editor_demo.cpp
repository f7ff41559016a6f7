/*
 * Opens a screen system on the terminal and lets someone edit its fields until told to stop.
 * TryScreensOnTerminal sets up the clock, drives, DOS layer, terminal and user interface, loads
 * the screens, and hands a ScreenTrial references to the results. ScreenTrial::Run draws one
 * screen at a time and passes it to EditScreen, or to WaitOnEmptyScreen when it has no fields;
 * both answer with a step of -1, 0 or +1. Field values sit in the shared ScreenTables, where
 * showing and saving defaults also find them.
 */
#include "field_editor_demo.h"

#include <memory>
#include <string>
#include <utility>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/host_clock.h"
#include "platform/host_settings.h"
#include "platform/keys.h"
#include "platform/terminal_ncurses.h"
#include "screens/defaults_file.h"
#include "screens/defaults_list.h"
#include "screens/field_editor.h"
#include "screens/option_files.h"
#include "screens/proposals.h"
#include "screens/record_screen_setup.h"
#include "screens/screen_loader.h"
#include "screens/screen_painter.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/screen_buffer.h"
#include "ui/ui.h"
#include "ui/video.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kEndKey = 10;          // [F10] ends the trying
constexpr int kShowDefaultsKey = 3;  // [F3] the field's saved defaults
constexpr int kSaveDefaultKey = 4;   // [F4] saves the value as a default

// The record layout whose proposals a screen of the system gets: the
// master system's client screens, the first POLICY screen, or none.
struct TrialLayout {
  RecordLayout layout = RecordLayout::kOther;
  // Stays 0 under kOther.
  int first_screen = 0;
};
// The base name is compared exactly, so "client" in small letters gets the empty layout. Both
// screens of the two-screen form return kTwoScreenFirst and every POLICY screen returns 1, so
// first_screen can differ from the screen asked about.
TrialLayout LayoutOf(const std::string& base, int screen) {
  if (base == "CLIENT" && screen == kOneScreenClient) {
    return {RecordLayout::kMasterOneScreen, kOneScreenClient};
  }
  if (base == "CLIENT" && (screen == kTwoScreenFirst || screen == kTwoScreenSecond)) {
    return {RecordLayout::kMasterTwoScreen, kTwoScreenFirst};
  }
  if (base == "POLICY") return {RecordLayout::kPolicy, 1};
  return {};
}

void Box(FieldEditContext& context, const std::string& line) {
  int column = 0;
  int row = 0;
  MessageBox(context.ui, column, row, {line, "", "Press the [Enter] key to resume work."},
             context.colors);
}

// Holds references to the context, tables and defaults, which the caller must keep alive for the
// whole run; the base name is its own copy.
class ScreenTrial {
 public:
  ScreenTrial(FieldEditContext& context, ScreenTables& tables, const DefaultsContext& defaults,
              std::string base)
      : context_(context), tables_(tables), defaults_(defaults), base_(std::move(base)) {}

  // Runs until [F10]; Alt-F10 leaves by EmergencyExit.
  void Run() {
    int screen = 1;
    for (;;) {
      DrawScreen(context_.ui, screen, screen, kDrawBlank, tables_, context_.colors,
                 context_.current_year);
      // A screen without fields must not reach EditScreen, which starts at field 1: with a count
      // of 0, [Enter] would make NextField compute field % 0.
      const int step = tables_.screen_table[screen].field_count == 0 ? WaitOnEmptyScreen(screen)
                                                                     : EditScreen(screen);
      if (step == 0) return;
      // Adding screen_count keeps the left side of % from going negative. With 5 screens, [PgUp]
      // on screen 1 gives (0 - 1 + 5) % 5 + 1 = 5, and [PgDn] on screen 5 gives (4 + 1 + 5) % 5 +
      // 1 = 1.
      screen = (screen - 1 + step + tables_.screen_count) % tables_.screen_count + 1;
    }
  }

 private:
  std::string StatusText(int screen, int field, int count, bool has_defaults) const {
    return "Screen " + std::to_string(screen) + "/" + std::to_string(tables_.screen_count) +
           " Field " + std::to_string(field) + "/" + std::to_string(count) +
           " [PgUp][PgDn]Screen [F1]Help [F10]End" + (has_defaults ? " [F3]Menu [F4]Save" : "");
  }

  bool HasDefaults(int screen, int field) const {
    std::string name;
    return FindDefaultFile(screen, field, defaults_.directory, name) == 0;
  }

  // The proposal the record screen gives the field.
  int CalcCode(int screen, int field, bool has_defaults) const {
    const TrialLayout trial = LayoutOf(base_, screen);
    // Inputs not set below keep the initial values of FieldSetupInput.
    FieldSetupInput input;
    input.layout = trial.layout;
    input.first_screen = trial.first_screen;
    input.screen = screen;
    input.field = field;
    input.has_defaults = has_defaults;
    return SetUpField(input).calc_code;
  }

  void ShowFieldDefaults(int screen, int field) {
    std::string value;
    const int status = ShowDefaults(defaults_, screen, field, false, "Available Defaults:", value);
    if (status == kDefaultsNone) Box(context_, "No defaults have been saved for this field.");
    // A choice goes straight into the tables, and EditScreen then edits the same field again. Any
    // other status leaves the value as it was.
    if (status == kDefaultsChosen) tables_.field_values[screen][field] = value;
  }

  void SaveFieldDefault(int screen, int field) {
    const std::string& value = tables_.field_values[screen][field];
    if (value.empty()) {
      Box(context_, "An empty field cannot be saved as a default.");
      return;
    }
    SaveDefault(defaults_, screen, field, value);
  }

  // Edits the fields of screen; returns -1 or +1 to change screens, 0 to end.
  int EditScreen(int screen) {
    const int count = tables_.screen_table[screen].field_count;
    int field = 1;
    for (;;) {
      FieldInfo info;
      info.def = tables_.Def(screen, field);
      const bool has_defaults = HasDefaults(screen, field);
      FieldEditOptions options;
      options.status_text = StatusText(screen, field, count, has_defaults);
      options.function_keys = FieldFunctionKey(kEndKey);
      // [F3] and [F4] end the editing just for a field that has a defaults file, in step with the
      // hint StatusText adds under the same condition.
      if (has_defaults) {
        options.function_keys |=
            FieldFunctionKey(kShowDefaultsKey) | FieldFunctionKey(kSaveDefaultKey);
      }
      // Worked out anew on each turn, so nothing carries over from the field edited before.
      int calc_code = CalcCode(screen, field, has_defaults);
      const int code =
          EditField(context_, info, tables_, screen, field, options, calc_code, auto_help_);
      switch (code) {
        case kExitPgUp:
          return -1;
        case kExitPgDn:
          return 1;
        case ExitFunctionKey(kEndKey):
          return 0;
        case ExitFunctionKey(kShowDefaultsKey):
          ShowFieldDefaults(screen, field);
          break;
        case ExitFunctionKey(kSaveDefaultKey):
          SaveFieldDefault(screen, field);
          break;
        default:
          // The two defaults keys above leave field alone, so the next turn returns to the same
          // field; the remaining exits may move it.
          field = NextField(info.def, code, field, count);
      }
    }
  }

  // Turns an exit code into a field number from 1 to count. With 3 fields, [Enter] on field 3
  // gives 3 % 3 + 1 = 1 and [Shift-Tab] on field 1 gives 3. A code not listed keeps the current
  // field.
  static int NextField(const FieldDef& def, int code, int field, int count) {
    int next = field;
    switch (code) {
      case kExitEnter:
        next = field % count + 1;
        break;
      case kExitShiftTab:
        next = field == 1 ? count : field - 1;
        break;
      case kExitUp:
        next = def.up_field;
        break;
      case kExitDown:
        next = def.down_field;
        break;
      case kExitLeft:
        next = def.left_field;
        break;
      case kExitRight:
        next = def.right_field;
        break;
      case kExitHome:
        next = 1;
        break;
      case kExitEnd:
        next = count;
        break;
      default:
        break;
    }
    // The arrow targets come from the field definition; one of 0 or beyond count leaves the cursor
    // where it is.
    return next >= 1 && next <= count ? next : field;
  }

  int WaitOnEmptyScreen(int screen) {
    DrawFooter(context_.ui, StatusText(screen, 0, 0, false), context_.colors);
    for (;;) {
      const KeyPress press = context_.ui.keyboard.WaitKey(1, 1, 0);
      // Keys that carry a character are passed over; the paging and function keys are told apart
      // by scan code.
      if (press.ascii != 0) continue;
      if (press.scan == keys::kPgUp) return -1;
      if (press.scan == keys::kPgDn) return 1;
      if (press.scan == keys::FunctionKey(kEndKey)) return 0;
    }
  }

  FieldEditContext& context_;
  ScreenTables& tables_;
  const DefaultsContext& defaults_;
  const std::string base_;
  // Lives as long as the trial, so each EditField call is handed the same variable, across fields
  // and screens.
  int auto_help_ = 0;
};

}  // namespace

bool TryScreensOnTerminal(const std::filesystem::path& directory, const std::filesystem::path& base,
                          std::string& error) {
  std::unique_ptr<SystemClock> clock = MakeSystemClock(ProcessEnvironment(), error);
  if (!clock) return false;
  DriveMap drives(std::filesystem::absolute(directory).string(), HostSettings{});
  Dos dos(drives, *clock);
  std::unique_ptr<Terminal> terminal = OpenTerminal(DisplayMode::kAuto, &error);
  if (!terminal) return false;
  // A terminal that reports no colours is flagged to Video, and the colour table below follows
  // what video then says of itself.
  Video video(*terminal, terminal->ColorCount() == 0);
  ScreenBuffer sb(video);
  Keyboard keyboard(video);
  Ui ui{video, sb, keyboard};
  const ColorTable colors = DefaultColorSet(video.monochrome());
  const KeyTable keys = DefaultKeyTable();

  auto tables = std::make_unique<ScreenTables>();
  HelpFile help;
  std::string load_error;
  const int status =
      LoadScreenSystem(dos, sb, kLoadFresh, base.string(), *tables, true, &help, &load_error);
  // A system that loads but has no screens is refused too, because Run takes a remainder by
  // screen_count.
  if (status != kLoadOk || tables->screen_count == 0) {
    error = "cannot load the screen system " + base.string() + " in " + directory.string();
    if (!load_error.empty()) error += ": " + load_error;
    return false;
  }
  InitFieldValues(*tables);
  // The fields with saved defaults; a system without a .DFT file has none.
  OptionTables options;
  LoadOptionFiles(dos, base.string(), options, 0, nullptr);

  FieldEditContext context(ui, keys, colors, clock->Now().year);
  context.help = help.is_open() ? &help : nullptr;
  const DefaultsContext defaults{context, dos, *clock, *tables, options.defaults.entries};
  const ProposalContext proposals{defaults, 0};
  // The hook is made from proposals, which is made from defaults, which is made from context. So
  // context has to exist first and receives its hook last, before any field is edited.
  context.propose = MakeProposalHook(proposals);
  // Alt-F10 arrives here as an exception and [F10] as a normal return; both go on to put the
  // display back into text mode and count as success.
  try {
    ScreenTrial(context, *tables, defaults, base.string()).Run();
  } catch (const EmergencyExit&) {
  }
  video.SetTextMode();
  video.Present();
  return true;
}

}  // namespace clientdb
