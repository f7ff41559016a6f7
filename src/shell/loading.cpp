/*
 * Brings the screen tables, the messages and MASTER into the Shell in a fixed order, and takes
 * appended screen systems out again. LoadProgram starts with the master system, because the later
 * steps use its tables and messages, then opens MASTER under the storage lock and appends the
 * sub-systems when the mode is 0. LoadMasterSystem records how far the master system reaches;
 * LoadSubSystems appends behind that mark and UnloadSubSystems cuts back to it. A screen system
 * that fails to load, or a lock held elsewhere, leaves its reason in exit_report.
 */
#include "shell/loading.h"

#include <algorithm>
#include <set>

#include "screens/screen_loader.h"
#include "store/client_save.h"
#include "store/data_file_open.h"
#include "store/start_files.h"
#include "store/storage_lock.h"
#include "store/store_messages.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"
#include "ui/screen_buffer.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kBackgroundSlot = 5;

// Clears the screen and writes the lines from row 1, as the program's last
// words before it ends.
void PrintOnCleanScreen(Ui& ui, const ColorTable& colors, const std::vector<std::string>& lines) {
  ClearScreen(ui, colors);
  int row = 1;
  for (const std::string& line : lines) {
    ui.video.Locate(row++, 1);
    ui.video.PutText(line, kScreenCols, Attr(colors, kBackgroundSlot));
  }
  // Leaves the cursor on the row below the last line written.
  ui.video.Locate(row, 1);
  ui.video.Present();
}

// An option file that held more than its table takes, or that could not be
// read whole: the box names it and the program goes on with what was read.
void TellOptionFileProblem(Ui& ui, const ColorTable& colors, const std::string& error) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, {error, "", "Press the [Enter] key to continue."}, colors);
}

// A problem is told here and goes no further: the caller gets no result, so loading continues.
void LoadOptionsOf(Shell& shell, const std::string& name, int screen_offset) {
  std::string error;
  if (!LoadOptionFiles(shell.dos, name, shell.options, screen_offset, &error)) {
    TellOptionFileProblem(shell.ui, shell.colors(), error);
  }
}

// The number of the last toggle list in use, 0 when there is none.
int LastToggleList(const ScreenTables& tables) {
  // Searched from the top, so an empty list between used ones does not lower the result: with
  // lists 1, 2 and 4 filled it is 4.
  for (int i = kMaxToggleLists; i >= 1; --i) {
    if (!tables.toggle_lists[i].empty()) return i;
  }
  return 0;
}

// Cuts an option table before its first entry of a removed screen.
void CutOptionTable(OptionTable& table, const std::set<int>& removed) {
  // Everything from that entry on goes, whatever screen it names. This relies on the master
  // system's options being loaded before those of the sub-systems, so that no master entry stands
  // behind an appended one. A table that names no removed screen stays whole.
  for (size_t i = 0; i < table.entries.size(); ++i) {
    if (removed.contains(table.entries[i].screen)) {
      table.entries.resize(i);
      return;
    }
  }
}

// Cuts text at blanks into lines of at most width characters.
std::vector<std::string> WrapLine(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > width) {
    // The search begins at index width, so a blank right after a full line still ends it. With
    // width 5, "ab cdefg" is cut at index 2 and gives "ab" and "cdefg".
    size_t cut = rest.rfind(' ', width);
    // Without a blank, or with one only at the front, the text is cut hard at width, so no empty
    // line is made and each round shortens the rest. This needs a width above 0.
    if (cut == std::string::npos || cut == 0) cut = width;
    lines.push_back(rest.substr(0, cut));
    // Drops one blank at the cut; a second one would begin the next line. The rest is longer than
    // width here, so rest[cut] exists.
    rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
  }
  lines.push_back(rest);
  return lines;
}

}  // namespace

void ShowRefusedRestorePlans(Shell& shell) {
  for (const RefusedRestorePlan& plan : shell.dos.journals().TakeRefusedPlans()) {
    std::vector<std::string> lines = {"CLIENTDB.RST, a restore plan, was not carried out:"};
    for (const std::string& line : WrapLine(plan.reason + ".", 60)) lines.push_back(line);
    lines.insert(lines.end(), {"Nothing of it was done, and it was left as it is.",
                               "Look at it and remove it: it was not written by a restore",
                               "of these client files.", "", "Press the [Enter] key to continue."});
    int column = 0;
    int row = 0;
    MessageBox(shell.ui, column, row, lines, shell.colors());
  }
}

// The reason has to stay the third line, because LoadSubSystems picks it out as lines[2].
std::vector<std::string> LoadErrorLines(int status, const std::string& detail) {
  std::string reason = detail;
  if (status == kLoadNoService) reason = "The screen system buffer is not loaded.";
  if (status == kLoadBufferTooSmall) reason = "The screen system buffer is too small.";
  return {"ERROR:", "", reason, "Program aborted."};
}

bool LoadMasterSystem(Shell& shell) {
  ShellState& state = shell.state;
  // A matching name means the tables already hold the master system. RunOnTerminal clears the name
  // after taking over a companion's state, which forces the full load.
  if (shell.shared.screen_system_name != kMasterSystemName) {
    shell.shared.screen_system_name = kMasterSystemName;
    shell.tables.screen_count = 0;
    LoadOptionsOf(shell, kMasterSystemName, 0);
    std::string error;
    const int status = LoadScreenSystem(shell.dos, shell.ui.sb, kLoadFresh, kMasterSystemName,
                                        shell.tables, true, &shell.help, &error);
    if (status != kLoadOk) {
      shell.exit_report = LoadErrorLines(status, error);
      PrintOnCleanScreen(shell.ui, shell.colors(), shell.exit_report);
      return false;
    }
  } else {
    OpenHelpFile(shell.dos, kMasterSystemName, shell.help);
  }

  // Without its messages the program could ask nothing (a question that
  // cannot be shown counts as [Esc]), so it would not even let the user go.
  if (const int code = shell.messages.OpenMessageFile(shell.dos, kMasterSystemName); code != 0) {
    shell.exit_report = LoadErrorLines(
        -1, "The message file " + std::string(kMasterSystemName) + ".MSG cannot be read.");
    PrintOnCleanScreen(shell.ui, shell.colors(), shell.exit_report);
    return false;
  }
  shell.messages.SetPortDevices(shell.shared.port_devices);

  // Taken before anything is appended: UnloadSubSystems treats whatever lies beyond these two
  // counts as sub-system data.
  state.master_screen_count = shell.tables.screen_count;
  state.master_toggle_count = LastToggleList(shell.tables);
  state.sub_system_count = 0;
  state.current_system.clear();
  state.arrows_text = "\x18\x19";
  return true;
}

bool LockStorage(Shell& shell) {
  if (LockStorageDrive(shell.store_env, shell.shared.storage_drive, shell.storage_lock)) {
    return true;
  }
  // Two lines are joined into one entry, since RunProgram prints each report entry as a message of
  // its own.
  const std::vector<std::string> lines =
      FilesInUseLines(ShownDrive(shell.dos, shell.shared.storage_drive));
  shell.exit_report = {lines[0] + " " + lines[1]};
  return false;
}

bool OpenMaster(Shell& shell) {
  StoreEnv& env = shell.store_env;
  const std::string& drive = shell.shared.storage_drive;
  // Only the storage drive's restore plan is ever carried out.
  shell.dos.journals().SetStoragePlace(drive);
  if (!OpenDataFile(env, drive, ".", kMasterDataFile, shell.shared.file_version, kClientFirstScreen,
                    kClientLastScreen, shell.tables, kNotesLinkLength, shell.master,
                    &shell.master_health)) {
    // Refused plans are shown on this path too, as the opening can find them and still fail.
    ShowRefusedRestorePlans(shell);
    return false;
  }
  // A drive that had no MASTER yet had nothing to lock before.
  if (!LockStorage(shell)) {
    // MASTER must not stay open without the lock.
    shell.master.Close();
    return false;
  }
  // Opening completed what the journal held of an earlier program's changes.
  if (!shell.dos.journals().TakeRecoveryNotices().empty()) {
    int column = 0;
    int row = 0;
    int key = 0;
    shell.messages.ShowMessage(shell.ui, shell.colors(), kMsgChangesCompleted, kMsgTypeBox, column,
                               row, key);
  }
  ShowRefusedRestorePlans(shell);
  shell.state.client_count = shell.master.entry_count();
  return true;
}

bool LoadSubSystems(Shell& shell) {
  ShellState& state = shell.state;
  ScreenTables& tables = shell.tables;
  const std::vector<ListedSystem> systems = ReadSubSystemList(shell.dos);
  for (const ListedSystem& system : systems) {
    // Both values are taken before the load raises screen_count. With 20 screens loaded and a
    // system of 5, the options get offset 20, first is 21 and the last screen becomes 25.
    const int first = tables.screen_count + 1;
    LoadOptionsOf(shell, system.name, tables.screen_count);
    std::string error;
    const int status = LoadScreenSystem(shell.dos, shell.ui.sb, kLoadAppend, system.name, tables,
                                        false, nullptr, &error);
    if (status != kLoadOk) {
      int column = 0;
      int row = 0;
      int key = 0;
      shell.messages.ShowMessage(shell.ui, shell.colors(), kMsgSubSystemNotLoaded, kMsgTypeBox,
                                 column, row, key);
      const std::vector<std::string> lines = LoadErrorLines(status, error);
      shell.exit_report = {system.title + " (" + system.name + "): " + lines[2]};
      return false;
    }
    // Recorded only after a successful load: a system that failed gets no entry, while those
    // appended before it keep theirs.
    const int i = state.sub_system_count++;
    state.sub_system_title[i] = system.title;
    state.sub_system_name[i] = system.name;
    state.sub_system_first_screen[i] = first;
    state.sub_system_last_screen[i] = tables.screen_count;
  }
  return true;
}

// A mode other than 0 skips the sub-systems and still ends in kReady. kAborted is kept apart from
// kExit because LoadMasterSystem has by then put its error lines on the cleared screen.
LoadingOutcome LoadProgram(Shell& shell) {
  if (!LoadMasterSystem(shell)) return LoadingOutcome::kAborted;
  if (!OpenMaster(shell)) return LoadingOutcome::kExit;
  shell.state.db_mode = ReadDbMode(shell.dos);
  if (shell.state.db_mode == 0 && !LoadSubSystems(shell)) return LoadingOutcome::kExit;
  return LoadingOutcome::kReady;
}

void UnloadSubSystems(ScreenTables& tables, OptionTables& options, ShellState& state) {
  for (int i = state.master_toggle_count + 1; i <= kMaxToggleLists; ++i) {
    tables.toggle_lists[i].clear();
  }
  tables.toggle_count = state.master_toggle_count;

  // Has to run while screen_count still covers the appended screens. With 20 master screens and 25
  // in all, the values of screens 21 to 25 are emptied and those numbers collected for the option
  // tables.
  std::set<int> removed;
  for (int screen = state.master_screen_count + 1; screen <= tables.screen_count; ++screen) {
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) tables.field_values[screen][field].clear();
    removed.insert(screen);
  }

  CutOptionTable(options.search, removed);
  CutOptionTable(options.defaults, removed);
  CutOptionTable(options.sort, removed);

  tables.screen_count = state.master_screen_count;
  // The line store space of the removed screens is free for the next append.
  if (tables.screen_count > 0) {
    const ScreenEntry& last = tables.screen_table[tables.screen_count];
    // The end of the last master screen is the new fill mark: with first_line 400 and line_count
    // 25, 425 records count as used.
    tables.lines_bytes_used = static_cast<unsigned>(last.first_line + last.line_count) *
                              static_cast<unsigned>(kLineRecordBytes);
  }
  for (int i = 0; i < state.sub_system_count && i < kMaxSubSystems; ++i) {
    state.sub_system_title[i].clear();
    state.sub_system_name[i].clear();
  }
  state.sub_system_count = 0;
}

}  // namespace clientdb
