/*
 * Moves the field values of one screen between the screen tables and a text file that holds one
 * value per line. Reading and writing both take their number of lines from FieldCount, so line i
 * pairs with field i in either direction. A write builds the whole text in memory and resolves
 * both file names before it touches the disk, then goes through WriteAndFlush and a rename.
 */
#include "batch/settings_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/record_file.h"
#include "dos/text.h"
#include "platform/host_files.h"
#include "screens/record_layout.h"

namespace clientdb {
namespace {

// Yields 0 for a screen number outside the tables, so that the field loops of the callers do
// nothing, and caps the stored count at kMaxFields.
int FieldCount(const ScreenTables& tables, int screen) {
  if (screen < 1 || screen > std::min(tables.screen_count, kMaxScreens)) return 0;
  return std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
}

// The name of the temporary file beside name: its extension replaced by $$$.
std::string TemporaryName(std::string_view name) {
  const size_t separator = name.find_last_of(":\\/");
  const size_t leaf = separator == std::string_view::npos ? 0 : separator + 1;
  // The dot is searched from the leaf on, so one in a directory name is not taken for the
  // extension: C:\A.B\MODEM becomes C:\A.B\MODEM.$$$.
  const size_t dot = name.find('.', leaf);
  std::string base(name.substr(0, dot));
  const std::string extension(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  // A name that itself ends in $$$ gets $$T, or the temporary file would be the target.
  return base + (extension == "$$$" ? ".$$T" : ".$$$");
}

int WriteAndFlush(const std::string& path, std::string_view text) {
  HostFile file;
  if (int error = file.Open(path, HostFile::Mode::kCreateTruncate)) return error;
  IoResult written = file.WriteAt(0, text);
  if (written.error != 0) return written.error;
  // A short write without an error code counts as a full disk.
  if (written.count != text.size()) return kDosDiskFull;
  if (int error = file.Sync()) return error;
  return file.Close();
}

}  // namespace

int ReadSettingsFile(Dos& dos, std::string_view name, ScreenTables& tables, int screen) {
  RecordFile file;
  if (int error = file.Open(dos, name, 1, RecordFile::Mode::kRead)) return error;
  std::string text(static_cast<size_t>(file.SizeBytes()), '\0');
  // The whole file is in memory before the first value changes, so a failed read leaves the tables
  // alone.
  if (!file.ReadAt(0, text)) return kDosGeneralFailure;
  const std::vector<std::string> lines = SplitDosLines(text);
  const int fields = FieldCount(tables, screen);
  for (int field = 1; field <= fields; ++field) {
    const size_t i = static_cast<size_t>(field - 1);
    // Lines beyond the last field are ignored.
    tables.field_values[screen][field] = i < lines.size() ? lines[i] : std::string();
  }
  return kDosOk;
}

void EmptySettingsValues(ScreenTables& tables, int screen) {
  const int fields = FieldCount(tables, screen);
  for (int field = 1; field <= fields; ++field) {
    std::string& value = tables.field_values[screen][field];
    value.clear();
    const FieldDef def = tables.Def(screen, field);
    if (def.type() != kToggle) continue;
    // The length of a toggle field is the number of its option list, not a width.
    const std::vector<std::string> options = ToggleOptions(tables.toggle_lists, def.length);
    if (!options.empty()) value = options.front();
  }
}

int WriteSettingsFile(Dos& dos, std::string_view name, const ScreenTables& tables, int screen) {
  std::string text;
  const int fields = FieldCount(tables, screen);
  for (int field = 1; field <= fields; ++field) {
    text += tables.field_values[screen][field];
    text += "\r\n";
  }

  std::string target;
  std::string temporary;
  if (int error = dos.ResolveName(name, target)) return error;
  if (int error = dos.ResolveName(TemporaryName(name), temporary)) return error;
  // Renaming over a read-only file would get round its protection.
  HostEntry old_file;
  if (StatPath(target, old_file) == kDosOk && old_file.read_only) return kDosAccessDenied;

  int error = WriteAndFlush(temporary, text);
  if (error == kDosOk) error = RenameFileDurably(temporary, target);
  if (error != kDosOk) RemoveFile(temporary);
  return error;
}

}  // namespace clientdb
