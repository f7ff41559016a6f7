// The client record screen as the client file selection runs it: the values
// of the loaded client edited on the client screens (one screen or two, by
// DbMode) and saved into MASTER with the client's notes.
#ifndef CLIENTDB_SHELL_CLIENT_EDITING_H_
#define CLIENTDB_SHELL_CLIENT_EDITING_H_

#include <string>

#include "shell/shell.h"
#include "store/client_loading.h"

namespace clientdb {

class ShellClientEditor : public ClientEditor {
 public:
  // list_options: the option mask of the list shown before, which the
  // screen-system selection's menu takes over.
  ShellClientEditor(Shell& shell, int list_options) : shell_(shell), list_options_(list_options) {}

  // Shows the record screen for the values of screens 4 and 5 (copied to
  // screen 3 and back with DbMode 1) and, unless the user cancels, saves
  // the client with its notes when they were changed. A save that cannot be
  // written keeps the user on the record screen with the values.
  RecordScreenOutcome EditClient(LoadedClient& client) override;
  void SelectScreenSystem() override;
  // The next EditClient opens on screen (0: the first); it is used once.
  void OpenOnScreen(int screen) { start_screen_ = screen; }

 private:
  // Puts another agent's version of client_number (its stored record)
  // into screens 4 and 5, with its notes and update date.
  void ShowTheirs(int client_number, const std::string& record, LoadedClient& client);

  Shell& shell_;
  int list_options_;
  int start_screen_ = 0;
};

// Closes and opens again the data files that are open (MASTER and the
// chosen system's), so that everything written is on the disk.
void ReopenDataFiles(Shell& shell);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_CLIENT_EDITING_H_
