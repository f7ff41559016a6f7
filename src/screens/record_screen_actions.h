// The actions of the client record screen's function keys that live in the
// layers above the screen system (the client file store, the text editor,
// the dialer, the settings screen and the location map). The shell
// implements them; the record screen only calls them.
#ifndef CLIENTDB_SCREENS_RECORD_SCREEN_ACTIONS_H_
#define CLIENTDB_SCREENS_RECORD_SCREEN_ACTIONS_H_

#include <string>
#include <vector>

namespace clientdb {

class RecordScreenActions {
 public:
  virtual ~RecordScreenActions() = default;

  // [F2] on the agent field: the "Files Available:" pick over the AGENT data
  // file on the storage drive. True with the chosen entry's key text (blanks
  // removed at both ends); false when cancelled or when there is nothing to
  // pick (the pick has said so itself).
  virtual bool PickAgent(std::string& key_text) = 0;

  // [F7]: the text editor titled "Notes" over the client's notes: at most
  // 30 lines, the cursor at line 1, column 1. notes holds the lines in use
  // before and after (trailing empty lines dropped); modified is set to 1
  // when the user changed the text and left alone otherwise.
  virtual void EditNotes(std::vector<std::string>& notes, int& modified) = 0;

  // The client letter: the text editor titled "Letter" over lines (the
  // letter table, line 1 first), used_lines of them in use, the cursor at
  // column 1 of cursor_line; the disk output goes to the storage drive. The
  // letter is shown, printed or discarded there and never stored.
  virtual void EditLetter(std::vector<std::string>& lines, int used_lines, int cursor_line) = 0;

  // [F5]: dials the telephone number in fields telephone_field (area code),
  // + 1 and + 2 of screen with the modem settings of MODEM.DAT.
  // dialer_state: 0 = the modem is initialised first, then set to 1.
  virtual void Dial(int screen, int telephone_field, int& dialer_state) = 0;

  // [F6]: the modem settings screen over MODEM.DAT (settings screen 1,
  // location map place 7). The record screen redraws itself afterwards.
  virtual void EditModemSettings() = 0;

  // [F9]: the location map of CLIENT.LOC with place as the current place.
  virtual void ShowLocationMap(int place) = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_RECORD_SCREEN_ACTIONS_H_
