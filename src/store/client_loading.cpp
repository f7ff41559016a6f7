/*
 * Moves one client between MASTER and the shared screen tables. Loading fills screens 4 and 5,
 * creating empties them for the editor, and making a client current turns their values into the
 * summary. The tables are the common state, so SetCurrentClient must run while they still hold
 * that client's values. A create checks for room, clears, edits, makes the client current and then
 * reopens MASTER, in that order.
 */
#include "store/client_loading.h"

#include <cstdio>

#include "dos/text.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "store/client_save.h"
#include "store/client_summary.h"
#include "store/free_space.h"
#include "store/notes_file.h"
#include "store/record_store.h"
#include "store/store_messages.h"
#include "store/temporary_files.h"

namespace clientdb {

namespace {

constexpr char kAgentFile[] = "AGENT";
constexpr int kSpouseSexField = 13;
constexpr int kFirstFollowUpWeekday = 34;
constexpr int kSecondFollowUpWeekday = 40;

// The remainders keep each part short enough for the buffer: a year of 104 prints as 04.
std::string DateText(const Stamp& stamp) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", stamp.month % 100, stamp.day % 100,
                stamp.year % 100);
  return text;
}

std::string Trimmed(std::string text) {
  TrimBoth(text);
  return text;
}

}  // namespace

bool LoadClient(Dos& dos, const DataFile& master, const KeyListState& list, ScreenTables& tables,
                LoadedClient& client) {
  KeyEntry entry;
  std::string record;
  const int client_number = list.current_record();
  // Both reads come before anything is changed, so a failure leaves the caller's client and the
  // tables as they were.
  if (!master.ReadEntry(list.current, entry) || !master.ReadRecord(client_number, record)) {
    return false;
  }
  client = LoadedClient{};
  client.last_update_shown = true;
  client.last_update_text = DateText(entry.updated);
  client.client_number = client_number;
  SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
  // A link of 0 means that the client has no notes. A chain that ends early does not fail the
  // load; the reason goes into notes_fault.
  if (const int link = GetNotesLink(record); link != 0) {
    ReadNotes(dos, master.location(), link, kMaxNoteLines, client.notes, &client.notes_fault);
  }
  return true;
}

void ClearClientFields(ScreenTables& tables) {
  InitFieldValues(tables, kClientFirstScreen, kClientLastScreen);
  // These three come after InitFieldValues, which would otherwise put its own starting values over
  // them.
  auto& home = tables.field_values[kClientFirstScreen];
  home[kSpouseSexField] = "Female";
  home[kFirstFollowUpWeekday].clear();
  home[kSecondFollowUpWeekday].clear();
}

CreateResult CreateClient(StoreEnv& env, DataFile& master, ScreenTables& tables,
                          ClientSummary& summary, LoadedClient& client, ClientEditor& editor,
                          bool sub_systems_loaded, bool& load_requested) {
  load_requested = false;
  // Tested before client and tables are cleared, so a full disk leaves both untouched.
  if (!RoomForNewRecord(env, master)) {
    ShowDiskFull(env.ui, env.colors);
    return CreateResult::kFailed;
  }
  client = LoadedClient{};
  ClearClientFields(tables);
  const RecordScreenOutcome outcome = editor.EditClient(client);
  if (outcome.cancelled) return CreateResult::kCancelled;
  SetCurrentClient(env.dos, master, tables, client.client_number, summary);
  load_requested = outcome.load_requested;
  if (load_requested) return CreateResult::kCreated;
  ReopenMaster(master);
  if (sub_systems_loaded) editor.SelectScreenSystem();
  return CreateResult::kCreated;
}

void SetCurrentClient(Dos& dos, DataFile& master, ScreenTables& tables, int client_number,
                      ClientSummary& summary) {
  // The current client is a convenience of the next start: a write that
  // fails only leaves the one before.
  (void)master.WriteCurrentClient(client_number);
  const std::string name = Trimmed(tables.field_values[kClientFirstScreen][kClientNameField]);
  // This needs the previous client's name, so it must come before the summary is rebuilt. An empty
  // name means that no client was current yet, and nothing is deleted.
  if (!summary.client_name.empty() && summary.client_name != name) {
    DeleteTemporaryFiles(dos, master.location());
  }
  summary = BuildClientSummary(tables, client_number);
  const std::string agent = Trimmed(summary.agent_name);
  if (agent.empty()) return;
  Stamp stamp;
  // The lookup puts the agent's record into screen 2, where AgentLines reads it. Without a match
  // the agent lines stay empty.
  if (LookupRecord(dos, master.location(), kAgentFile, NameKeyText(agent), stamp, kAgentScreen,
                   kAgentScreen, tables) == LookupResult::kFound) {
    summary.agent_lines = AgentLines(tables);
  }
}

bool ReopenMaster(DataFile& master) { return master.Reopen() == kDosOk; }

}  // namespace clientdb
