/*
 * Asks for one field value in a small window and reports whether it was accepted. The footer row
 * is saved before the window opens and restored after it closes, around a stand-alone edit built
 * from the field's definition.
 */
#include "screens/defaults_list.h"
#include "screens/defaults_support.h"
#include "screens/record_layout.h"
#include "ui/window.h"

namespace clientdb {

namespace {

const char kValueStatus[] =
    "[F1]Help                                                            [PgUp]Cancel";

}  // namespace

int AskFieldValue(const DefaultsContext& context, int screen, int field, const std::string& label,
                  std::string& value) {
  FieldEditContext& edit = context.edit;
  const FieldDef def = context.tables.Def(screen, field);
  int input_width = 0;
  int display_width = 0;
  FieldWidths(def, context.tables.toggle_lists, input_width, display_width);

  SavedFooterRow footer(edit.ui);
  const EntryPlace place = OpenEntryWindow(edit.ui, edit.colors, label, input_width);
  SingleFieldParams params;
  params.length = def.length;
  params.decimals = def.decimals;
  params.minimum = def.minimum;
  params.maximum = def.maximum;
  FieldEditOptions options;
  options.status_text = kValueStatus;
  // Editing works on a copy, so a cancelled entry leaves the caller's value as it was.
  std::string entered = value;
  // 100 + type means alignment 1. With navigation 0 the arrow keys, [Home] and [End] do not end
  // the entry.
  const int code = EditSingleField(edit, place.row, place.column, 100 + def.type(), params, entered,
                                   0, 0, context.tables.toggle_lists, options, 0);
  WinClose(edit.ui);
  footer.Restore();
  // Any other exit code, [PgDn] included, accepts the entry.
  if (code == kExitPgUp || code == kExitShiftTab) return kValueCancelled;
  value = std::move(entered);
  return kValueAccepted;
}

}  // namespace clientdb
