/*
 * Edits a settings file as a form on one screen of the loaded system. The file's values are read
 * into the fields of the shared tables, changed there by the field editor, and written back from
 * the same tables. EditSettingsFile checks the screen and its field count before it touches the
 * file, then loops: the exit code of one field picks the next field or ends the edit. Saving has
 * its own loop, which returns only after a successful write or [Esc].
 */
#include "shell/settings_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "batch/settings_file.h"
#include "platform/host_files.h"
#include "screens/screen_painter.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kWindowTextWidth = 74;
constexpr int kFooterRightColumn = 54;

std::string SettingsFooter() {
  // The right-hand text starts at column 54, counted from 1, so the left part is padded to 53
  // characters; the 27 that follow end the line at column 80.
  std::string footer = "[F1]Help";
  footer.resize(kFooterRightColumn - 1, ' ');
  return footer + "[F9]Location  [PgUp] [PgDn]";
}

std::string Fit(std::string line) {
  // A long file name or error text is cut at 74 characters so that it cannot widen the box;
  // shorter lines are not padded.
  if (line.size() > kWindowTextWidth) line.resize(kWindowTextWidth);
  return line;
}

void TellUnreadable(Ui& ui, std::string_view file_name, int error, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row,
             {Fit("The settings file " + std::string(file_name) + " cannot be read"),
              Fit("(" + DosErrorMessage(error) + ")."), "", "Press the [Enter] key to continue."},
             colors);
}

// Writes the values until it works or the user gives up with [Esc].
SettingsOutcome Save(Ui& ui, Dos& dos, const ScreenTables& tables, int screen,
                     std::string_view file_name, const ColorTable& colors) {
  while (true) {
    const int error = WriteSettingsFile(dos, file_name, tables, screen);
    if (error == kDosOk) return SettingsOutcome::kSaved;
    int column = 0;
    int row = 0;
    int key = 0;
    AskBox(ui, column, row,
           {Fit("The settings could not be saved in " + std::string(file_name)),
            Fit("(" + DosErrorMessage(error) + "). The file is as it was."), "",
            "Press the [Enter] key to try again,", "or the [Esc] key to leave without saving."},
           colors, key);
    // The values stay in the tables, so any key but [Esc] (27) simply writes them again.
    if (key == 27) return SettingsOutcome::kSaveFailed;
  }
}

// The field an arrow key leads to, or the current one when the definition
// names no field of the screen.
int ArrowTarget(int target, int current, int fields) {
  // With 6 fields, a target of 7 or 0 from field 3 stays on field 3.
  return target >= 1 && target <= fields ? target : current;
}

}  // namespace

SettingsOutcome EditSettingsFile(FieldEditContext& context, Dos& dos, ScreenTables& tables,
                                 int screen, std::string_view file_name, int& auto_help,
                                 const LocationMapSource& map, int map_place) {
  Ui& ui = context.ui;
  const ColorTable& colors = context.colors;
  // Both limits are checked because the number indexes the screen table below.
  if (screen < 1 || screen > std::min(tables.screen_count, kMaxScreens)) {
    return SettingsOutcome::kNotSaved;
  }
  const int fields = std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
  if (fields == 0) return SettingsOutcome::kNotSaved;

  const int error = ReadSettingsFile(dos, file_name, tables, screen);
  if (error == kDosFileNotFound) {
    EmptySettingsValues(tables, screen);
  } else if (error != kDosOk) {
    // Leaving here, before anything can be edited, keeps a later save from replacing a file whose
    // values were never read.
    TellUnreadable(ui, file_name, error, colors);
    return SettingsOutcome::kNotSaved;
  }
  DrawScreen(ui, screen, screen, kDrawBlank, tables, colors, context.current_year);
  DrawFooter(ui, SettingsFooter(), colors);

  FieldEditOptions options;
  options.function_keys = FieldFunctionKey(9);
  int field = 1;
  while (true) {
    FieldInfo info{0, tables.Def(screen, field)};
    int calc_code = kCalcNone;
    const int exit = EditField(context, info, tables, screen, field, options, calc_code, auto_help);
    switch (exit) {
      case kExitPgUp:
        // Only the file is left alone; edits already made remain in the tables.
        return SettingsOutcome::kNotSaved;
      case kExitPgDn:
        return Save(ui, dos, tables, screen, file_name, colors);
      case kExitUp:
        field = ArrowTarget(info.def.up_field, field, fields);
        break;
      case kExitDown:
        field = ArrowTarget(info.def.down_field, field, fields);
        break;
      case kExitLeft:
        field = ArrowTarget(info.def.left_field, field, fields);
        break;
      case kExitRight:
        field = ArrowTarget(info.def.right_field, field, fields);
        break;
      case kExitHome:
        field = 1;
        break;
      case kExitEnd:
        field = fields;
        break;
      case kExitShiftTab:
        if (field == 1) return SettingsOutcome::kNotSaved;
        --field;
        break;
      case ExitFunctionKey(9):
        ShowLocationMap(ui, colors, map, map_place);
        break;
      default:
        if (field == fields) return Save(ui, dos, tables, screen, file_name, colors);
        ++field;
        break;
    }
  }
}

}  // namespace clientdb
