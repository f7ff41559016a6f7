#include "field_editor_demo.h"

#include <memory>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_clock.h"
#include "platform/host_settings.h"
#include "platform/keys.h"
#include "platform/terminal_ncurses.h"
#include "screens/field_editor.h"
#include "screens/screen_loader.h"
#include "screens/screen_painter.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/ui.h"
#include "ui/video.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kEndKey = 10;  // [F10] ends the trying

class ScreenTrial {
 public:
  ScreenTrial(FieldEditContext& context, ScreenTables& tables)
      : context_(context), tables_(tables) {}

  // Runs until [F10]; Alt-F10 leaves by EmergencyExit.
  void Run() {
    int screen = 1;
    for (;;) {
      DrawScreen(context_.ui, screen, screen, kDrawBlank, tables_, context_.colors,
                 context_.current_year);
      const int step = tables_.screen_table[screen].field_count == 0 ? WaitOnEmptyScreen(screen)
                                                                     : EditScreen(screen);
      if (step == 0) return;
      screen = (screen - 1 + step + tables_.screen_count) % tables_.screen_count + 1;
    }
  }

 private:
  std::string StatusText(int screen, int field, int count) const {
    return "Screen " + std::to_string(screen) + "/" + std::to_string(tables_.screen_count) +
           "  Field " + std::to_string(field) + "/" + std::to_string(count) +
           "  [Enter] next  [PgUp] [PgDn] screen  [F1] help  [F10] end";
  }

  // Edits the fields of screen; returns -1 or +1 to change screens, 0 to end.
  int EditScreen(int screen) {
    const int count = tables_.screen_table[screen].field_count;
    int field = 1;
    for (;;) {
      FieldInfo info;
      info.def = tables_.Def(screen, field);
      FieldEditOptions options;
      options.status_text = StatusText(screen, field, count);
      options.function_keys = FieldFunctionKey(kEndKey);
      int calc_code = kCalcNone;
      const int code =
          EditField(context_, info, tables_, screen, field, options, calc_code, auto_help_);
      switch (code) {
        case kExitPgUp:
          return -1;
        case kExitPgDn:
          return 1;
        case ExitFunctionKey(kEndKey):
          return 0;
        default:
          field = NextField(info.def, code, field, count);
      }
    }
  }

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
    return next >= 1 && next <= count ? next : field;
  }

  int WaitOnEmptyScreen(int screen) {
    DrawFooter(context_.ui, StatusText(screen, 0, 0), context_.colors);
    for (;;) {
      const KeyPress press = context_.ui.keyboard.WaitKey(1, 1, 0);
      if (press.ascii != 0) continue;
      if (press.scan == keys::kPgUp) return -1;
      if (press.scan == keys::kPgDn) return 1;
      if (press.scan == keys::FunctionKey(kEndKey)) return 0;
    }
  }

  FieldEditContext& context_;
  ScreenTables& tables_;
  int auto_help_ = 0;
};

}  // namespace

bool TryScreensOnTerminal(const std::filesystem::path& directory, const std::filesystem::path& base,
                          std::string& error) {
  SystemClock clock;
  DriveMap drives(std::filesystem::absolute(directory).string(), HostSettings{});
  Dos dos(drives, clock);
  std::unique_ptr<Terminal> terminal = OpenTerminal(DisplayMode::kAuto, &error);
  if (!terminal) return false;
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
  if (status != kLoadOk || tables->screen_count == 0) {
    error = "cannot load the screen system " + base.string() + " in " + directory.string();
    if (!load_error.empty()) error += ": " + load_error;
    return false;
  }
  InitFieldValues(*tables);

  FieldEditContext context(ui, keys, colors);
  context.help = help.is_open() ? &help : nullptr;
  context.current_year = clock.Now().year;
  try {
    ScreenTrial(context, *tables).Run();
  } catch (const EmergencyExit&) {
  }
  video.SetTextMode();
  video.Present();
  return true;
}

}  // namespace clientdb
