/*
 * Adds a value to the defaults file of a field. SaveDefault finds the file's name and widths, has
 * AskLabel ask for a label when the file has labels, and only then opens the file and writes,
 * under a message window. It returns false when the field has no defaults, the user leaves the
 * label, or the file work fails.
 */
#include "platform/keys.h"
#include "screens/defaults_list.h"
#include "screens/defaults_support.h"
#include "ui/window.h"

namespace clientdb {

namespace {

constexpr int kSavingPauseMs = 1000;

// Asks for the label of a new default until one is typed; false when the
// user leaves with [PgUp] or [Shift-Tab].
bool AskLabel(const DefaultsContext& context, int label_width, std::string& label) {
  FieldEditContext& edit = context.edit;
  const EntryPlace place = OpenEntryWindow(edit.ui, edit.colors, "Label:", label_width);
  SingleFieldParams params;
  params.length = label_width;
  bool given = false;
  for (;;) {
    label.clear();
    const int code =
        EditSingleField(edit, place.row, place.column, 100 + kAlphanumeric, params, label, 0, 0,
                        context.tables.toggle_lists, FieldEditOptions{}, 0);
    // Tested before the text, so leaving discards even a label already typed.
    if (code == kExitPgUp || code == kExitShiftTab) break;
    if (!label.empty()) {
      given = true;
      break;
    }
  }
  WinClose(edit.ui);
  return given;
}

}  // namespace

bool SaveDefault(const DefaultsContext& context, int screen, int field, const std::string& value) {
  FieldDefaults spec;
  if (!FindFieldDefaults(context, screen, field, spec)) return false;
  std::string label;
  if (spec.label_width > 0 && !AskLabel(context, spec.label_width, label)) return false;

  Ui& ui = context.edit.ui;
  int column = 0;
  int row = 0;
  WinOpen(ui, column, row, {"Saving the new default."}, context.edit.colors);
  ui.video.Present();
  DefaultsFile file;
  bool saved = file.Open(context.dos, spec.file_name, spec.value_width, spec.label_width) == 0 &&
               file.Save(value, label);
  file.Close();
  // The message stays up for a second, after a failed save too.
  context.clock.SleepMs(kSavingPauseMs);
  WinClose(ui);
  return saved;
}

}  // namespace clientdb
