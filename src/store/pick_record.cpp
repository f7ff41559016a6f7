/*
 * Shows the entries of one data file in a pop-up list and hands back the key text of the one
 * chosen. The file is opened for reading only, and one that cannot be opened or has no entries
 * ends in a message box before a list is built. One KeyListState then runs through a fixed order
 * of KeyList calls: draw and take keys, take keys again after each help panel, and remove.
 */
#include "store/pick_record.h"

#include "dos/text.h"
#include "store/data_file_health.h"
#include "store/key_file.h"
#include "store/key_list.h"
#include "ui/help_window.h"
#include "ui/menu.h"
#include "ui/message_box.h"

namespace clientdb {

namespace {

constexpr char kPickHeader[] = "Files Available:";
constexpr char kHelpHeader[] = "MENU: Use the arrow keys to select an option.";

std::vector<std::string> PickHelpLines() {
  return {"Select an option from the database and press the [Enter] key to load.", "",
          "Press the [PgUp] key to abort this menu.", "Press the [PgDn] key to load."};
}

}  // namespace

std::vector<std::string> NoDataFilesLines(std::string_view empty_note) {
  std::vector<std::string> lines = {"No data files are available."};
  if (!empty_note.empty()) lines.emplace_back(empty_note);
  lines.insert(lines.end(), {"", "Press the [Enter] key to continue."});
  return lines;
}

int PickRecord(Ui& ui, Dos& dos, std::string_view location, std::string_view name,
               const KeyTable& keys, const ColorTable& colors, std::string& key_text,
               std::string_view empty_note) {
  DataFile file;
  const std::string base = std::string(location) + std::string(name);
  // The entry count is asked only once the open has succeeded, so both failures share one box.
  if (file.Open(dos, base, DataFile::Access::kReadOnly, 0, 0) != 0 || file.entry_count() <= 0) {
    int column = 0;
    int row = 0;
    MessageBox(ui, column, row, NoDataFilesLines(empty_note), colors);
    return kPickNothing;
  }
  // Only the entries the key file holds are listed (a damaged header may
  // count more); the pick returns a key text only.
  file.LimitEntries(CheckOpenedDataFile(file).entries_held);

  KeyListState list;
  int result = 0;
  KeyList(ui, file, kPickHeader, keys, colors, 0, kKeyListPopup + kKeyListDrawAndTake, result,
          list);
  while (result == kMenuHelp) {
    HelpWindow(ui, 1, 1, PickHelpLines(), kHelpHeader, colors);
    // The flags leave out drawing here: the list from the first call goes on through the same
    // state.
    KeyList(ui, file, kPickHeader, keys, colors, 0, kKeyListPopup + kKeyListTakeKeys, result, list);
  }
  KeyList(ui, file, kPickHeader, keys, colors, 0, kKeyListPopup + kKeyListRemove, result, list);
  file.Close();
  // A list whose entries all went while it was shown picks nothing.
  if (result == kMenuCancelled || result == kKeyListEmpty) return kPickCancelled;
  // The text comes from the rows kept in the list state, since the file is closed by now.
  key_text = list.row_texts[list.window_row];
  TrimBoth(key_text);
  return kPickChosen;
}

}  // namespace clientdb
