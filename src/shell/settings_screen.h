// The settings screen (module CONFIG): a settings file of one value per line
// (MODEM.DAT) edited on a screen of the loaded screen system, one field per
// line.
#ifndef CLIENTDB_SHELL_SETTINGS_SCREEN_H_
#define CLIENTDB_SHELL_SETTINGS_SCREEN_H_

#include <string_view>

#include "dos/dos.h"
#include "screens/field_editor.h"
#include "screens/screen_tables.h"
#include "shell/location_map.h"

namespace clientdb {

enum class SettingsOutcome {
  kSaved,       // the file holds the values on the screen
  kNotSaved,    // left with [PgUp] or [Shift-Tab] on the first field
  kSaveFailed,  // the values could not be written; the file is as it was
};

// Reads file_name into the fields of screen (a missing file starts from the
// screen's empty values), draws the screen with the footer "[F1]Help" and
// "[F9]Location  [PgUp] [PgDn]", and edits field by field from field 1:
// [PgUp] leaves without saving; [PgDn] saves; the arrow keys go to the
// field the current field names for that direction; [Home] to field 1,
// [End] to the last field; [Shift-Tab] to the previous field, or leaves
// without saving on field 1; [F9] shows the location map at map_place and
// stays; [Enter], [Tab] and any other exit go to the next field, and
// leaving the last field saves. Saving replaces the file whole (see
// batch/settings_file.h); when it fails a box names the file and offers to
// try again. auto_help is the automatic-help setting (in/out).
SettingsOutcome EditSettingsFile(FieldEditContext& context, Dos& dos, ScreenTables& tables,
                                 int screen, std::string_view file_name, int& auto_help,
                                 const LocationMapSource& map, int map_place);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_SETTINGS_SCREEN_H_
