/*
 * Carries out the record screen's actions by handing each to its own module along with the shell's
 * screen, drives, keys and colors. The notes and letter editors share one helper, which sets up
 * printing and trims the lines afterwards. Dialing carries its state between calls in the caller's
 * dialer_state, and the modem settings screen works in the field editing context given to the
 * constructor.
 */
#include "shell/record_actions.h"

#include <algorithm>

#include "shell/loading.h"
#include "shell/location_map.h"
#include "shell/settings_screen.h"
#include "store/pick_record.h"

namespace clientdb {
namespace {

// Runs the editor over lines, which hold the lines in use before and after.
void RunEditor(Shell& shell, const TextEditorLayout& layout, std::vector<std::string>& lines,
               int cursor_line, int& modified) {
  const PrintDevices devices{shell.dos.drives(), ProcessEnvironment(), &shell.shared.printer_codes};
  int cursor_column = 1;
  int used_lines = 0;
  EditText(shell.ui, devices, layout, EditorPrintPorts(shell.shared), modified, cursor_column,
           cursor_line, lines, used_lines, shell.colors(), shell.keys());
  // The editor reports the lines in use through used_lines, and the vector takes exactly that
  // size: with 3 reported, the caller gets 3 elements.
  lines.resize(static_cast<size_t>(used_lines));
}

}  // namespace

TextPrintPorts EditorPrintPorts(const SharedState& shared) {
  TextPrintPorts ports;
  ports.primary_name = shared.port_devices[0];
  ports.secondary_name = shared.port_devices[1];
  // The file name is joined straight to the drive text with no separator added. Entry 2 of
  // port_devices is passed over here.
  ports.disk_file_name = shared.storage_drive + shared.port_devices[3];
  return ports;
}

bool ShellRecordActions::PickAgent(std::string& key_text) {
  // Agents are looked for beside the open MASTER file; the storage drive stands in only while
  // MASTER is not open.
  const std::string location =
      shell_.master.is_open() ? shell_.master.location() : shell_.shared.storage_drive;
  return PickRecord(shell_.ui, shell_.dos, location, kAgentDataFile, shell_.keys(), shell_.colors(),
                    key_text, kNoAgentsNote) == kPickChosen;
}

void ShellRecordActions::EditNotes(std::vector<std::string>& notes, int& modified) {
  RunEditor(shell_, NotesEditorLayout(), notes, 1, modified);
}

// A negative used_lines counts as 0, because its cast to size_t would ask for an enormous vector.
void ShellRecordActions::EditLetter(std::vector<std::string>& lines, int used_lines,
                                    int cursor_line) {
  // The letter is shown, printed or dropped in the editor; it is never kept.
  lines.resize(static_cast<size_t>(std::max(used_lines, 0)));
  int modified = 0;
  RunEditor(shell_, LetterEditorLayout(), lines, cursor_line, modified);
}

void ShellRecordActions::Dial(int screen, int telephone_field, int& dialer_state) {
  // A dialer_state of 0 resets the dialer before it dials; the state afterwards goes back as 1 or
  // 0 for the next call.
  if (dialer_state == 0) shell_.dialer.ResetInitialisation();
  shell_.dialer.DialClient(shell_.ui, shell_.dos, shell_.colors(), shell_.tables,
                           kModemSettingsScreen, kModemSettingsFile, screen, telephone_field);
  dialer_state = shell_.dialer.initialised() ? 1 : 0;
}

void ShellRecordActions::EditModemSettings() {
  const LocationMapSource map{shell_.dos, shell_.shared.client_summary};
  EditSettingsFile(edit_, shell_.dos, shell_.tables, kModemSettingsScreen, kModemSettingsFile,
                   shell_.shared.auto_help, map, kPlaceModemSettings);
}

void ShellRecordActions::ShowLocationMap(int place) {
  const LocationMapSource map{shell_.dos, shell_.shared.client_summary};
  // The namespace is needed: inside the class the plain name finds this one-argument member, which
  // hides the free function.
  clientdb::ShowLocationMap(shell_.ui, shell_.colors(), map, place);
}

}  // namespace clientdb
