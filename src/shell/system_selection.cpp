/*
 * Leads the user from the choice of a screen system to the current client's records in it, where
 * they are created, opened, marked and deleted. SelectScreenSystem opens the system's data file,
 * hands control to RunRecordList and closes the file afterwards. The list is a snapshot of key
 * entries, so storing or deleting makes RunRecordList read it again. A record travels through the
 * shared field tables: they are filled from the file or with empty values, edited on the record
 * screen, and saved from there by EditAndStore.
 */
#include "shell/system_selection.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dos/text.h"
#include "platform/keys.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "shell/client_editing.h"
#include "shell/damaged_store.h"
#include "shell/location_map.h"
#include "shell/record_editing.h"
#include "shell/save_conflict.h"
#include "store/client_delete.h"
#include "store/client_save.h"
#include "store/data_file_open.h"
#include "store/free_space.h"
#include "store/key_list.h"
#include "store/store_messages.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kSystemMenuRow = 5;
constexpr int kSystemMenuRows = 12;
constexpr int kRecordMenuRow = 7;
constexpr int kRecordMenuRows = 10;
constexpr int kMenuColumn = 21;
constexpr int kMenuMinWidth = 34;
constexpr int kClientRow = 5;
constexpr int kLabelSlot = 2;
constexpr int kValueSlot = 3;

// The system chosen, by its place in the shell's list (from 0).
struct ChosenSystem {
  // One index serves the parallel arrays of titles, names and first and last screens in the shell
  // state.
  int index = 0;
  const std::string& title(const Shell& shell) const { return shell.state.sub_system_title[index]; }
  const std::string& name(const Shell& shell) const { return shell.state.sub_system_name[index]; }
  int first(const Shell& shell) const { return shell.state.sub_system_first_screen[index]; }
  int last(const Shell& shell) const { return shell.state.sub_system_last_screen[index]; }
};

// The current client's records of the open system file: at most 30 entries
// from the first of its run, in key order.
struct RecordList {
  // 0 when the client has no entries.
  int first_entry = 0;  // position of the run's first entry in the key file
  std::vector<std::string> items;
  std::vector<int> records;
  // Menu items and key file positions both count from 1: with first_entry 12, item 3 is entry 14.
  int entry_of(int item) const { return first_entry + item - 1; }  // item from 1
};

// Returns the key the message reported, which matters only for a question; callers that merely
// inform ignore it.
int ShowNumbered(Shell& shell, int number, int type) {
  int column = 0;
  int row = 0;
  int key = 0;
  shell.messages.ShowMessage(shell.ui, shell.colors(), number, type, column, row, key);
  return key;
}

std::string Footer(std::string_view left, std::string_view right) {
  std::string text(left);
  // Pads so that right ends at the screen edge. When the two texts do not fit together, left is
  // kept whole and the line grows longer. right must not be longer than kScreenCols, because the
  // subtraction is unsigned.
  text.resize(std::max<size_t>(text.size(), kScreenCols - right.size()), ' ');
  return text + std::string(right);
}

void DrawSystemScreen(Shell& shell) {
  ClearScreen(shell.ui, shell.colors());
  DrawTitles(shell.ui, "Client Database", "SCREEN SYSTEM SELECTION", shell.colors());
  DrawFooter(shell.ui, Footer("[F1]Help", "[" + shell.state.arrows_text + "]Select  [PgUp]Cancel"),
             shell.colors());
}

// The system menu; nullopt for [PgUp].
std::optional<int> ChooseSystem(Shell& shell, int options) {
  std::vector<std::string> items;
  for (int i = 0; i < shell.state.sub_system_count; ++i) {
    items.push_back(shell.state.sub_system_title[i]);
  }
  DrawSystemScreen(shell);
  int result = 0;
  int current = 1;
  int window_row = 1;
  // Mode 0 goes with a freshly drawn screen. After the help it becomes 1, and current and
  // window_row keep the user's place in the menu.
  int mode = 0;
  for (;;) {
    shell.ui.video.Locate(kSystemMenuRow, kMenuColumn);
    Menu(shell.ui, items, "Systems Available:", shell.keys(), shell.colors(), options,
         kSystemMenuRows, kMenuMinWidth, mode, result, current, window_row);
    if (result == kMenuHelp) {
      ShowNumbered(shell, kMsgHelpSystemSelection, kMsgTypeHelp);
      mode = 1;
      continue;
    }
    if (result == kMenuCancelled) return std::nullopt;
    // Every result other than help and cancel counts as a choice. The menu counts from 1, the
    // shell's list from 0.
    return current - 1;
  }
}

RecordList ReadRecordList(Shell& shell) {
  RecordList list;
  int count = 0;
  const int client = shell.shared.client_summary.client_number;
  list.first_entry = shell.system_file.FindClientRun(client, count);
  // Position 0 means that no run was found; the list stays empty and the caller offers to create a
  // record.
  if (list.first_entry == 0) return list;
  std::vector<KeyEntry> entries;
  // A longer run is cut: of 34 entries the first 30 are read.
  shell.system_file.ReadEntries(list.first_entry, std::min(count, kMaxClientRecords), entries);
  for (const KeyEntry& entry : entries) {
    list.items.push_back(RecordItemText(entry));
    list.records.push_back(entry.record_number);
  }
  return list;
}

void DrawRecordScreen(Shell& shell, const ChosenSystem& system) {
  const ColorTable& colors = shell.colors();
  ClearScreen(shell.ui, colors);
  DrawTitles(shell.ui, "Client Database", system.title(shell) + " FILE SELECTION", colors);
  DrawFooter(shell.ui,
             "[F1]Help [F2]Create [F3]Delete       [F9]Map [" + shell.state.arrows_text +
                 "]Select [Space]Mark [PgUp]Cancel",
             colors);
  const std::string& name = shell.shared.client_summary.client_name;
  // Centres the label, 8 characters long, together with the name. A name of 20 characters gives 40
  // - 28 / 2 = 26, so the name itself starts at column 34. A very long name would give a column
  // below 1, which the calls below raise to 1.
  const int column = 40 - static_cast<int>(8 + name.size()) / 2;
  shell.ui.video.Locate(kClientRow, std::max(column, 1));
  shell.ui.video.PutText("Client: ", 0, Attr(colors, kLabelSlot));
  shell.ui.video.Locate(kClientRow, std::max(column, 1) + 8);
  shell.ui.video.PutText(name, 0, Attr(colors, kValueSlot));
}

// Callers test only for kStored, which makes them read the list again; the other two values leave
// the file's list as it was.
enum class Edited { kStored, kCancelled, kFailed };

// The record screen over the values in the tables, then the record stored
// for the current client (loaded_record: the record opened, 0 for a new
// one). A save that cannot be written, or a name that another of the
// client's records holds, keeps the user on the record screen.
// The record number of the entry of key_text in file (0: none).
int RecordOfKey(const DataFile& file, std::string_view key_text) {
  bool equal = false;
  const int index = file.FindKey(key_text, equal);
  KeyEntry entry;
  // An index alone is not enough: without an exact match, or when the entry cannot be read, the
  // answer is 0.
  return equal && file.ReadEntry(index, entry) ? entry.record_number : 0;
}

// Each pass of the loop shows the record screen and then tries to save. A continue goes back to
// the screen with the values in the tables, and the break after a successful save is the only way
// to kStored. loaded_record may drop to 0 on the way, which turns the record into a new one for
// the next save.
Edited EditAndStore(Shell& shell, const ChosenSystem& system, RecordRun run, int loaded_record) {
  std::vector<std::string> no_notes;
  const int client = shell.shared.client_summary.client_number;
  const int first = system.first(shell);
  const int last = system.last(shell);
  for (;;) {
    const ClientRecordResult result = RunRecordScreen(shell, run, no_notes);
    if (result.cancelled) return Edited::kCancelled;
    // OpenRecord does not ask this beforehand, so a record can be looked at even when changes are
    // refused. The refusal then comes here, after the screen, and the edit ends as cancelled.
    if (RefuseChange(shell, shell.system_file)) return Edited::kCancelled;
    // The loop may return to the screen with the values still unsaved, so the next pass has to
    // know that they were changed.
    run.changed_before = result.changed;
    // Field 1 of the system's first screen holds the record's name. The trimmed copy serves the
    // messages only; the key below is made from the field itself.
    std::string typed_name = shell.tables.field_values[first][1];
    TrimBoth(typed_name);
    // Checked before saving, so that the user sees the message and the record screen again before
    // the values are stored as a new record.
    if (DeletedByAnotherAgent(shell.system_file, loaded_record)) {
      ShowDeletedByAnotherAgent(shell, typed_name, "record");
      loaded_record = 0;  // the next save stores it as a new record
      continue;
    }
    // Made anew in each pass: a consent to replace another record holds for this attempt and its
    // retries, not for a name typed later.
    SaveRequest request;
    request.loaded_record = loaded_record;
    Status failure;
    SaveResult saved = SaveScreenRecord(shell.store_env, shell.system_file, shell.tables, first,
                                        last, client, request, &failure);
    const std::string key_text = ClientRecordKey(client, shell.tables.field_values[first][1]);
    if (saved == SaveResult::kNameTaken) {
      // Declining returns to the record screen, where the name can be changed; agreeing repeats
      // the save with replacement allowed.
      if (!ConfirmNameHolderReplaced(shell, shell.system_file, key_text, loaded_record != 0,
                                     kMsgReplaceRecord, kMsgRecordNameTaken)) {
        continue;
      }
      request.replace_existing = true;
      saved = SaveScreenRecord(shell.store_env, shell.system_file, shell.tables, first, last,
                               client, request, &failure);
    }
    bool back_to_record = false;
    // A loop, because the repeated save can itself meet another agent's change, and the question
    // must then be asked again. A failure of another kind leaves the loop and is reported below.
    while (saved == SaveResult::kFailed && ChangedByAnotherAgent(failure)) {
      // A new record has no number yet, so the record it conflicts with is looked up by its key.
      const int record =
          loaded_record != 0 ? loaded_record : RecordOfKey(shell.system_file, key_text);
      std::string theirs;
      const ConflictAnswer answer =
          AnswerSaveConflict(shell, shell.system_file, record, typed_name, "record", theirs);
      if (answer == ConflictAnswer::kStoreMine) {
        saved = SaveScreenRecord(shell.store_env, shell.system_file, shell.tables, first, last,
                                 client, request, &failure);
        continue;
      }
      if (answer == ConflictAnswer::kShowTheirs) {
        // Overwrites the typed values with the other agent's record. The screen then matches what
        // was stored, hence no change is pending.
        SplitRecord(first, last, theirs, shell.tables);
        run.changed_before = false;
      } else {
        // The typed values stay, but lose their tie to the loaded record, so the next save stores
        // them as a new one.
        loaded_record = 0;
      }
      // The flag is needed because a continue here would only repeat the inner loop, not return to
      // the record screen.
      back_to_record = true;
      break;
    }
    if (back_to_record) continue;
    if (!SaveFailed(saved) && saved != SaveResult::kNameTaken) break;
    // The values remain in the tables, so after the message the user is back on the record screen
    // with nothing lost.
    ShowSaveFailure(shell, saved, shell.system_file, failure);
  }
  ReopenDataFiles(shell);
  return Edited::kStored;
}

RecordRun RunOf(const Shell& shell, const ChosenSystem& system) {
  RecordRun run;
  run.system = system.name(shell);
  run.first_screen = system.first(shell);
  run.last_screen = system.last(shell);
  return run;
}

Edited CreateRecord(Shell& shell, const ChosenSystem& system) {
  // Both checks come before the empty screen, so that nobody fills in a record that could not be
  // stored.
  if (RefuseChange(shell, shell.system_file)) return Edited::kFailed;
  if (!RoomForNewRecord(shell.store_env, shell.system_file)) {
    ShowDiskFull(shell.ui, shell.colors());
    return Edited::kFailed;
  }
  // The tables may still hold the values of a record opened earlier.
  InitFieldValues(shell.tables, system.first(shell), system.last(shell));  // a new record
  return EditAndStore(shell, system, RunOf(shell, system), 0);
}

Edited OpenRecord(Shell& shell, const ChosenSystem& system, const RecordList& list, int item) {
  if (!EntryUsable(shell, shell.system_file, shell.system_health, list.entry_of(item))) {
    return Edited::kFailed;
  }
  KeyEntry entry;
  std::string record;
  // The key entry is read first because it holds the number under which the record is found.
  if (!shell.system_file.ReadEntry(list.entry_of(item), entry) ||
      !shell.system_file.ReadRecord(entry.record_number, record)) {
    ShowNumbered(shell, kMsgRecordNotRead, kMsgTypeBox);
    return Edited::kFailed;
  }
  // Must come before EditAndStore, which shows and saves whatever the tables hold.
  SplitRecord(system.first(shell), system.last(shell), record, shell.tables);
  RecordRun run = RunOf(shell, system);
  run.last_update_shown = true;
  // The date comes from the key entry, not from the record's text.
  run.last_update_text = UpdateDateText(entry.updated);
  return EditAndStore(shell, system, run, entry.record_number);
}

void ToggleMark(Shell& shell, RecordList& list, int item) {
  if (RefuseChange(shell, shell.system_file)) return;
  KeyEntry entry;
  const int index = list.entry_of(item);
  if (!shell.system_file.ReadEntry(index, entry)) return;
  // Any flag other than 0 counts as marked and is cleared.
  const int flag = entry.batch_flag != 0 ? 0 : 1;
  // The file is written before the list item is changed, so a failed write leaves the row showing
  // the old state.
  if (Status written = shell.system_file.WriteBatchFlag(index, flag); !written.ok()) {
    ShowChangeNotWritten(shell.ui, shell.colors(), written);
    return;
  }
  // Changes the shown row in place, at the same position where RecordItemText puts the mark, so
  // the list need not be read again and the highlight stays. Item 3 is items[2].
  list.items[static_cast<size_t>(item - 1)][kKeyListRowLength - 1] =
      flag != 0 ? kMarkCharacter : ' ';
  ReopenDataFiles(shell);
}

enum class ListExit { kBack, kToClientList };

// The record list of the chosen system, from the scan of the client's
// entries (step 8) on.
ListExit RunRecordList(Shell& shell, const ChosenSystem& system) {
  const bool one_system = shell.state.sub_system_count == 1;
  for (;;) {
    RecordList list = ReadRecordList(shell);
    // Also reached when the last record has just been deleted. With one system only [Enter] goes
    // on to create a record; with several, the choice of the system was already the user's
    // request, and the record screen opens at once.
    if (list.items.empty()) {
      if (one_system &&
          ShowNumbered(shell, kMsgCreateFirstRecord, kMsgTypeQuestion) != keys::kEnter) {
        return ListExit::kBack;
      }
      // Without a stored record the list would still be empty, and staying in the loop would ask
      // or open the screen again without end.
      if (CreateRecord(shell, system) != Edited::kStored) return ListExit::kBack;
      continue;
    }

    // rescan leaves the inner loop to read the entries again. draw only repaints the same list and
    // returns to its first item. With neither set, as after the help, a mark or the map, the menu
    // goes on at the current item.
    bool rescan = false;
    bool draw = true;
    int current = 1;
    int window_row = 1;
    while (!rescan) {
      int mode = 1;
      if (draw) {
        DrawRecordScreen(shell, system);
        current = 1;
        window_row = 1;
        mode = 0;
        draw = false;
      }
      int result = 0;
      shell.ui.video.Locate(kRecordMenuRow, kMenuColumn);
      Menu(shell.ui, list.items, "Files Available:", shell.keys(), shell.colors(),
           kRecordListOptions, kRecordMenuRows, kMenuMinWidth, mode, result, current, window_row);
      switch (result) {
        case kMenuCancelled:
          return ListExit::kBack;
        case kMenuPageDown:
          return ListExit::kToClientList;
        case kMenuHelp:
          ShowNumbered(shell, kMsgHelpRecordSelection, kMsgTypeHelp);
          break;
        case kMenuMarked:
          ToggleMark(shell, list, current);
          break;
        case 102:  // [F2]
          // ReadRecordList stops at the limit, so a full list has exactly 30 items even if the
          // file holds more.
          if (static_cast<int>(list.items.size()) >= kMaxClientRecords) {
            ShowNumbered(shell, kMsgTooManyRecords, kMsgTypeBox);
          } else if (CreateRecord(shell, system) == Edited::kStored) {
            rescan = true;
          } else {
            draw = true;
          }
          break;
        case 103:  // [F3]
          // The refusal is tested first, so the user is not asked to confirm a deletion that
          // cannot take place.
          if (!RefuseChange(shell, shell.system_file) && ConfirmDelete(shell.ui, shell.colors())) {
            if (Status deleted = DeleteScreenRecord(shell.system_file, list.entry_of(current));
                !deleted.ok()) {
              ShowChangeNotWritten(shell.ui, shell.colors(), deleted);
            }
            ReopenDataFiles(shell);
            // Set after a failed deletion too, so that the list shows what the file really holds.
            rescan = true;
          }
          break;
        case 109: {  // [F9]
          const LocationMapSource map{shell.dos, shell.shared.client_summary};
          ShowLocationMap(shell.ui, shell.colors(), map, kPlaceRecordFileSelection);
          break;
        }
        default:
          // Any result not handled above opens the highlighted record.
          if (OpenRecord(shell, system, list, current) == Edited::kStored) {
            rescan = true;
          } else {
            draw = true;
          }
          break;
      }
    }
  }
}

}  // namespace

std::string RecordItemText(const KeyEntry& entry) {
  // Skips the first two bytes of the key. The key text must have at least those two, or substr
  // throws.
  std::string text = entry.key_text.substr(2, kRecordNameLength);
  // Besides padding, this gives each row its full length, so that the last place exists for the
  // mark here and in ToggleMark.
  text.resize(kKeyListRowLength, ' ');
  if (entry.batch_flag != 0) text[kKeyListRowLength - 1] = kMarkCharacter;
  return text;
}

void SelectScreenSystem(Shell& shell, int options) {
  const bool one_system = shell.state.sub_system_count == 1;
  for (;;) {
    ChosenSystem system;
    if (!one_system) {
      const std::optional<int> chosen = ChooseSystem(shell, options);
      if (!chosen) return;
      system.index = *chosen;
    }
    // These are set before the file is opened and keep their new values even if opening fails.
    shell.state.current_system = system.name(shell);
    shell.state.client_screen_first = system.first(shell);
    shell.state.client_screen_last = system.last(shell);
    if (!OpenDataFile(shell.store_env, shell.shared.storage_drive, ".", system.name(shell),
                      shell.shared.file_version, system.first(shell), system.last(shell),
                      shell.tables, 0, shell.system_file, &shell.system_health)) {
      // With one system there is no menu to fall back on, and another pass would only try the same
      // file again. With several, the menu returns.
      if (one_system) return;
      continue;
    }
    OpenHelpFile(shell.dos, system.name(shell), shell.help);
    const ListExit exit = RunRecordList(shell, system);
    // Closed on every way out of the list, before the next pass opens another system into the same
    // object.
    shell.system_file.Close();
    // With one system [PgUp] on the record list also ends here, as there is no system menu to
    // return to.
    if (one_system || exit == ListExit::kToClientList) return;
    // Back on the system menu, which now takes the record list's keys.
    options = kRecordListOptions;
  }
}

}  // namespace clientdb
