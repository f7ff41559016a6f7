// A settings file of one value per line (MODEM.DAT): line i is the value of
// field i of the screen that shows the settings, as many lines as that
// screen has fields. Lines end in CR LF (a lone LF is read too); a byte 26
// ends the text; missing lines read as empty values.
#ifndef CLIENTDB_BATCH_SETTINGS_FILE_H_
#define CLIENTDB_BATCH_SETTINGS_FILE_H_

#include <string_view>

#include "dos/dos.h"
#include "screens/screen_tables.h"

namespace clientdb {

// Reads the file into the fields of screen. Returns 0, or the DOS error of
// the open or read (2 for a missing file), leaving the values as they were.
int ReadSettingsFile(Dos& dos, std::string_view name, ScreenTables& tables, int screen);

// The values of a screen with nothing entered: every field empty, a toggle
// field on the first option of its list.
void EmptySettingsValues(ScreenTables& tables, int screen);

// Writes the fields of screen, one per line, in place of the file: the lines
// go to a temporary file beside it (extension $$$), which is flushed to the
// disk and then renamed over the old file, so that a failure at any point
// leaves the old settings whole. Returns 0 or the DOS error (5 when the old
// file is read-only).
int WriteSettingsFile(Dos& dos, std::string_view name, const ScreenTables& tables, int screen);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_SETTINGS_FILE_H_
