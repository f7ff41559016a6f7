// The record screen's actions that live above the screen system, as the
// shell carries them out: the agent pick, the notes and letter editors, the
// dialer, the modem settings screen and the location map.
#ifndef CLIENTDB_SHELL_RECORD_ACTIONS_H_
#define CLIENTDB_SHELL_RECORD_ACTIONS_H_

#include <string>
#include <vector>

#include "output/text_editor.h"
#include "screens/field_editor.h"
#include "screens/record_screen_actions.h"
#include "shell/shell.h"

namespace clientdb {

inline constexpr int kModemSettingsScreen = 1;
inline constexpr char kModemSettingsFile[] = "MODEM.DAT";
// Beside "No data files are available." when the agent file is empty.
inline constexpr char kNoAgentsNote[] = "Agents are entered with the command  clientdb agents";

// The print ports of the text editor: the two printers and the disk file on
// the storage drive.
TextPrintPorts EditorPrintPorts(const SharedState& shared);

class ShellRecordActions : public RecordScreenActions {
 public:
  // edit is the field editing context of the record screen run, which the
  // modem settings screen shares.
  ShellRecordActions(Shell& shell, FieldEditContext& edit) : shell_(shell), edit_(edit) {}

  bool PickAgent(std::string& key_text) override;
  void EditNotes(std::vector<std::string>& notes, int& modified) override;
  void EditLetter(std::vector<std::string>& lines, int used_lines, int cursor_line) override;
  void Dial(int screen, int telephone_field, int& dialer_state) override;
  void EditModemSettings() override;
  void ShowLocationMap(int place) override;

 private:
  Shell& shell_;
  FieldEditContext& edit_;
};

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_RECORD_ACTIONS_H_
