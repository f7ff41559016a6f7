/*
 * Keeps the agent file: a key list from which agents are created, edited and deleted. The list
 * loop passes each key result to Act, whose answer says whether to repaint, stay in the list or
 * leave. Agents travel through the shell's screen tables: a stored record is split into the fields
 * of the agent screen, edited there and built back into a record by SaveAgent. The tables must
 * therefore hold the right agent before an edit starts, and saving uses one transaction for the
 * key entry and the record.
 */
#include "shell/agent_maintenance.h"

#include <algorithm>

#include "dos/text.h"
#include "platform/keys.h"
#include "screens/record_layout.h"
#include "shell/damaged_store.h"
#include "shell/loading.h"
#include "shell/record_editing.h"
#include "shell/save_conflict.h"
#include "shell/selection_loop.h"
#include "store/client_summary.h"
#include "store/data_file_open.h"
#include "store/free_space.h"
#include "store/key_list.h"
#include "store/store_messages.h"
#include "store/store_transaction.h"
#include "ui/help_window.h"
#include "ui/message_box.h"
#include "ui/message_file.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kAgentNameField = 1;

// What the list loop does next: kTop repaints the screen and checks for an empty file, kList goes
// on with the list as it stands, kLeave ends it.
enum class Next { kTop, kList, kLeave };

std::string AgentName(const ScreenTables& tables) {
  std::string name = tables.field_values[kAgentScreen][kAgentNameField];
  TrimBoth(name);
  return name;
}

void DrawAgentScreen(Shell& shell) {
  ClearScreen(shell.ui, shell.colors());
  DrawTitles(shell.ui, "Client Database", "AGENT FILE SELECTION", shell.colors());
  DrawFooter(shell.ui, AgentListFooter(shell.state.arrows_text), shell.colors());
}

// A new agent starts with empty fields, except that a toggle field starts on the first option of
// its list, if that has one.
void ClearAgentFields(ScreenTables& tables) {
  auto& values = tables.field_values[kAgentScreen];
  for (std::string& value : values) value.clear();
  const int count = std::min(tables.screen_table[kAgentScreen].field_count, kMaxFields);
  for (int field = 1; field <= count; ++field) {
    const FieldDef def = tables.Def(kAgentScreen, field);
    if (def.type() != kToggle) continue;
    // For a toggle field the length selects its option list.
    const std::vector<std::string> options = ToggleOptions(tables.toggle_lists, def.length);
    if (!options.empty()) values[field] = options.front();
  }
}

// The record screen over the agent of screen 2, then the agent stored.
// False when the user cancelled.
// The record number of the agent of key_text (0: none).
int AgentRecordOfKey(const DataFile& agents, std::string_view key_text) {
  // FindKey returns a position even when the key is missing, so the index counts only if equal is
  // set.
  bool equal = false;
  const int index = agents.FindKey(key_text, equal);
  KeyEntry entry;
  return equal && agents.ReadEntry(index, entry) ? entry.record_number : 0;
}

// Goes round between the record screen and SaveAgent until the agent is stored, the user cancels
// or changes are refused; the last two return false. old_key_text and loaded_record tie the edit
// to a stored agent. Both are blank for a new one, and clearing them partway makes the next save
// store a new agent.
bool EditAndStoreAgent(Shell& shell, DataFile& agents, RecordRun run,
                       std::string_view loaded_key_text) {
  std::vector<std::string> no_notes;
  std::string old_key_text(loaded_key_text);
  int loaded_record = old_key_text.empty() ? 0 : AgentRecordOfKey(agents, old_key_text);
  for (;;) {
    const ClientRecordResult result = RunRecordScreen(shell, run, no_notes);
    if (result.cancelled) return false;
    // Carried into the next round, so that coming back to the screen after a refused save does not
    // forget earlier changes.
    run.changed_before = result.changed;
    if (AgentName(shell.tables).empty()) {
      int column = 0;
      int row = 0;
      MessageBox(shell.ui, column, row, AgentNameRequiredLines(), shell.colors());
      continue;
    }
    if (RefuseChange(shell, agents)) return false;
    const std::string typed_name = NameKeyText(AgentName(shell.tables));
    // Checked before saving, because SaveAgent would not find the old key and would quietly store
    // the agent as a new one.
    if (DeletedByAnotherAgent(agents, loaded_record)) {
      ShowDeletedByAnotherAgent(shell, typed_name, "agent");
      old_key_text.clear();  // the next save stores a new agent
      loaded_record = 0;
      continue;
    }
    Status failure;
    SaveResult saved =
        SaveAgent(shell.store_env, agents, shell.tables, old_key_text, false, &failure);
    const std::string key_text = ClientKeyText(AgentName(shell.tables));
    bool replace = false;
    if (saved == SaveResult::kNameTaken) {
      // Declining returns to the record screen with the typed fields intact, so the user can
      // choose another name.
      if (!ConfirmNameHolderReplaced(shell, agents, key_text, !old_key_text.empty(),
                                     kMsgReplaceAgent, kMsgAgentNameTaken)) {
        continue;
      }
      replace = true;
      saved = SaveAgent(shell.store_env, agents, shell.tables, old_key_text, true, &failure);
    }
    bool back_to_record = false;
    // Storing over the other change can itself meet a newer one, so the question is repeated until
    // the save ends some other way.
    while (saved == SaveResult::kFailed && ChangedByAnotherAgent(failure)) {
      // A new agent has no loaded record, so the conflict is then with whatever record holds the
      // typed name.
      const int record = loaded_record != 0 ? loaded_record : AgentRecordOfKey(agents, key_text);
      std::string theirs;
      const ConflictAnswer answer =
          AnswerSaveConflict(shell, agents, record, typed_name, "agent", theirs);
      if (answer == ConflictAnswer::kStoreMine) {
        saved = SaveAgent(shell.store_env, agents, shell.tables, old_key_text, replace, &failure);
        continue;
      }
      if (answer == ConflictAnswer::kShowTheirs) {
        // Replaces the typed fields with the stored ones, so from here the edit starts over from
        // their version.
        SplitRecord(kAgentScreen, kAgentScreen, theirs, shell.tables);
        KeyEntry entry;
        if (agents.ReadEntry(agents.FindRecordEntry(record), entry)) {
          old_key_text = entry.key_text;  // theirs may be under another name
        }
        // The fields now equal the stored record, so nothing counts as changed yet.
        run.changed_before = false;
      } else {
        // Cuts the tie to the stored agent, so the next save is treated as that of a new one.
        old_key_text.clear();
        loaded_record = 0;
      }
      back_to_record = true;
      break;
    }
    // A continue inside the conflict loop would only repeat that loop, so the flag carries the
    // decision out here.
    if (back_to_record) continue;
    // kNameTaken can come back even after the replacement was confirmed, because SaveAgent never
    // lets a renamed agent take over another's entry. It is reported like a failure and the record
    // screen opens again.
    if (!SaveFailed(saved) && saved != SaveResult::kNameTaken) break;
    ShowSaveFailure(shell, saved, agents, failure);
  }
  agents.Reopen();
  return true;
}

RecordRun AgentRun() {
  RecordRun run;
  run.system = kAgentDataFile;
  run.first_screen = kAgentScreen;
  run.last_screen = kAgentScreen;
  return run;
}

bool CreateAgent(Shell& shell, DataFile& agents) {
  if (RefuseChange(shell, agents)) return false;
  // Tested before the screen opens, so nobody types a record that has no room. SaveAgent tests
  // again, since space may have gone meanwhile.
  if (!RoomForNewRecord(shell.store_env, agents)) {
    ShowDiskFull(shell.ui, shell.colors());
    return false;
  }
  ClearAgentFields(shell.tables);
  return EditAndStoreAgent(shell, agents, AgentRun(), "");
}

void EditAgent(Shell& shell, DataFile& agents, DataFileHealth& health, const KeyListState& list) {
  if (!EntryUsable(shell, agents, health, list.current)) return;
  KeyEntry entry;
  std::string record;
  if (!agents.ReadEntry(list.current, entry) || !agents.ReadRecord(entry.record_number, record)) {
    int column = 0;
    int row = 0;
    int key = 0;
    shell.messages.ShowMessage(shell.ui, shell.colors(), kMsgRecordNotRead, kMsgTypeBox, column,
                               row, key);
    return;
  }
  SplitRecord(kAgentScreen, kAgentScreen, record, shell.tables);
  RecordRun run = AgentRun();
  run.last_update_shown = true;
  run.last_update_text = UpdateDateText(entry.updated);
  // Passes the key as stored, which is how SaveAgent recognises a changed name as a move of this
  // entry.
  EditAndStoreAgent(shell, agents, run, entry.key_text);
}

Next NoAgents(Shell& shell, DataFile& agents) {
  DrawAgentScreen(shell);
  int column = 0;
  int row = 0;
  int key = 0;
  AskBox(shell.ui, column, row, NoAgentsLines(), shell.colors(), key);
  if (key != keys::kEnter) return Next::kLeave;
  CreateAgent(shell, agents);
  // Also after a cancelled entry: the loop counts the agents again and, if there are still none,
  // shows this box once more.
  return Next::kTop;
}

// result is what KeyList returned. 102 and 103 are [F2] and [F3], the two keys enabled by
// kAgentListOptions.
Next Act(Shell& shell, DataFile& agents, DataFileHealth& health, KeyListState& list, int result) {
  switch (result) {
    case 0:
    case 2:
      EditAgent(shell, agents, health, list);
      return Next::kTop;
    case 1:
      return Next::kLeave;
    case 30:
      HelpWindow(shell.ui, 1, 1, AgentListHelpLines(), kMessageHelpHeader, shell.colors());
      return Next::kList;
    case 102:
      CreateAgent(shell, agents);
      return Next::kTop;
    case 103:
      // The refusal comes first, so no confirmation is asked for a deletion that cannot be made.
      if (RefuseChange(shell, agents) || !ConfirmDelete(shell.ui, shell.colors())) {
        return Next::kList;
      }
      if (Status deleted = agents.DeleteEntry(list.current, true); !deleted.ok()) {
        ShowChangeNotWritten(shell.ui, shell.colors(), deleted);
      }
      // Reopened after a failed deletion too, before the list is drawn again.
      agents.Reopen();
      list.position_text.clear();
      return Next::kTop;
    case kKeyListEmpty:
      return Next::kTop;
    default:
      return Next::kList;
  }
}

void RunAgentList(Shell& shell, DataFile& agents, DataFileHealth& health) {
  // Lives across the rounds, so the list keeps its state after an edit.
  KeyListState list;
  Next next = Next::kTop;
  while (next != Next::kLeave) {
    int mode = kKeyListTakeKeys;
    if (next == Next::kTop) {
      // KeyList is not entered with an empty file; the box for the first agent takes its place.
      if (agents.entry_count() == 0) {
        next = NoAgents(shell, agents);
        continue;
      }
      DrawAgentScreen(shell);
      mode = kKeyListDrawAndTake;
    }
    int result = 0;
    KeyList(shell.ui, agents, "Agents Available:", shell.keys(), shell.colors(), kAgentListOptions,
            mode, result, list);
    next = Act(shell, agents, health, list, result);
  }
}

}  // namespace

// Finds the edited agent's own entry, then the place of the new key, and from these decides
// between refusing, moving, updating and inserting. Each return before the Commit at the end
// leaves the transaction uncommitted. failure may be null.
SaveResult SaveAgent(StoreEnv& env, DataFile& agents, ScreenTables& tables,
                     std::string_view old_key_text, bool replace_existing, Status* failure) {
  // A failed write's status is kept for the box.
  auto failed = [&](Status status) {
    if (failure != nullptr) *failure = std::move(status);
    return SaveResult::kFailed;
  };
  const std::string key_text = ClientKeyText(tables.field_values[kAgentScreen][kAgentNameField]);
  const Stamp now = StampFromDateTime(env.dos.clock().Now());
  // The entry, its move under a new name and the record go together.
  StoreTransaction transaction(agents);
  KeyEntry entry;
  // The edited agent's entry, which keeps its record under a new name.
  int own_index = 0;
  // Stays 0, meaning none, for a new agent and also when the old key is no longer found; the save
  // then follows the rules for a new agent.
  if (!old_key_text.empty()) {
    bool found = false;
    const int index = agents.FindKey(old_key_text, found);
    if (found && agents.ReadEntry(index, entry)) own_index = index;
  }
  bool equal = false;
  int position = agents.FindKey(key_text, equal);
  // Renaming the agent at index 3 to a name held at index 5 is refused even with replace_existing,
  // as own_index is not 0. A new agent may take over index 5 with replace_existing. An unchanged
  // name finds its own index and passes.
  if (equal && position != own_index && (own_index != 0 || !replace_existing)) {
    return SaveResult::kNameTaken;
  }
  if (!equal && own_index != 0) {
    if (Status moved = agents.MoveEntry(own_index, key_text); !moved.ok()) return failed(moved);
    // Moving an entry can shift positions, so the key is looked up again. Finding it sets equal,
    // which leads into the update branch and keeps the record number.
    position = agents.FindKey(key_text, equal);
  }

  std::string record;
  if (equal) {
    if (!agents.ReadEntry(position, entry)) {
      return failed(Status::Corruption(agents.base() + ".KEY: an entry cannot be read"));
    }
    // An unreadable record does not stop the save: it is rebuilt from zero bytes below.
    if (!agents.ReadRecord(entry.record_number, record)) record.clear();
    entry.key_text = key_text;
    entry.updated = now;
    if (Status written = agents.WriteEntry(position, entry); !written.ok()) return failed(written);
  } else {
    // Both limits are tested before InsertEntry, so a refused agent leaves no key entry behind.
    if (agents.entry_count() >= kMaxRecordNumber) return SaveResult::kFileFull;
    if (!RoomForNewRecord(env, agents)) {
      ShowDiskFull(env.ui, env.colors);
      return SaveResult::kDiskFull;
    }
    entry = KeyEntry{};
    entry.key_text = key_text;
    entry.updated = now;
    if (Status inserted = agents.InsertEntry(position, entry); !inserted.ok()) {
      return failed(inserted);
    }
  }
  // Brings the buffer to the full record length with zero bytes; bytes already read from an
  // existing record stay for BuildRecord to work on.
  record.resize(static_cast<size_t>(agents.record_length()), '\0');
  if (!BuildRecord(kAgentScreen, kAgentScreen, tables, record)) {
    return failed(Status::Corruption(agents.base() + ".DTA: the record does not fit its fields"));
  }
  if (Status written = agents.WriteRecord(entry.record_number, record); !written.ok()) {
    return failed(written);
  }
  // Comes only after both the key entry and the record were written, so neither is committed
  // without the other.
  Status committed = transaction.Commit();
  return committed.ok() ? SaveResult::kSaved : failed(std::move(committed));
}

void RunAgentMaintenance(Shell& shell) {
  if (!LoadMasterSystem(shell)) return;
  DataFile agents;
  DataFileHealth health;
  // The agent file is tried only once MASTER is open. Closing and ExitPath run whether or not the
  // list was shown.
  if (OpenMaster(shell) && OpenDataFile(shell.store_env, shell.shared.storage_drive, ".",
                                        kAgentDataFile, shell.shared.file_version, kAgentScreen,
                                        kAgentScreen, shell.tables, 0, agents, &health)) {
    RunAgentList(shell, agents, health);
  }
  agents.Close();
  ExitPath(shell);
}

std::vector<std::string> NoAgentsLines() {
  return {"No agent has been entered yet.", "", "Press the [Enter] key to enter the first agent.",
          std::string(kMessageEscLine)};
}

std::vector<std::string> AgentNameRequiredLines() {
  return {"An agent cannot be stored without a name.", "", std::string(kMessageEnterLine)};
}

std::vector<std::string> AgentListHelpLines() {
  return {
      "Select an agent with the arrow keys, [Home] and [End], or type the first",
      "letter of the agent's last name.  Then press one of these keys:",
      "",
      "[Enter]   Edit the agent's record.",
      "[F2]      Enter a new agent.",
      "[F3]      Delete the agent.",
      "[PgUp]    Leave the agent file.",
      "",
      "The agent field of a client record takes its agent from this file: press",
      "[F2] on that field to pick one.",
  };
}

std::string AgentListFooter(std::string_view arrows_text) {
  const std::string right = "[" + std::string(arrows_text) + "]Select [Enter]Edit [PgUp]Quit";
  std::string text = "[F1]Help [F2]Create [F3]Delete";
  // Pads or cuts the left part so that the whole line is exactly kScreenCols wide.
  text.resize(kScreenCols - right.size(), ' ');
  return text + right;
}

}  // namespace clientdb
