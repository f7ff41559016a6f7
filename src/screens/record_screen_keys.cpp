/*
 * Carries out the function key that ended the editing of a record field. RunKeyAction chooses a
 * helper by exit code, and for [F2] by rs.f2_mode as well. The helpers share the RecordScreen:
 * they reach the field through rs.Value, redraw it after a change, and hand longer work such as
 * dialing, notes or the agent pick to rs.services.actions.
 */
#include "screens/record_screen_keys.h"

#include "dos/text.h"
#include "screens/defaults_list.h"
#include "screens/field_editor.h"
#include "screens/screen_painter.h"
#include "ui/message_numbers.h"

namespace clientdb {

namespace {

constexpr char kDefaultsTitle[] = "Available Defaults:";
constexpr int kMapPlaceMaster = 2;
constexpr int kMapPlaceOther = 9;

void ShowDefaultsKey(RecordScreen& rs, int screen, int field) {
  std::string value;
  const int status =
      ShowDefaults(rs.services.defaults, screen, field, false, kDefaultsTitle, value);
  // Any other status leaves the field as it was, without a message.
  if (status == kDefaultsNone) {
    rs.Message(kMsgNoDefaults);
  } else if (status == kDefaultsChosen) {
    rs.Value(screen, field) = value;
    rs.Redraw(screen, field);
  }
}

void SaveDefaultKey(RecordScreen& rs, int screen, int field) {
  const std::string& value = rs.Value(screen, field);
  if (value.empty()) {
    rs.Message(kMsgEmptyDefault);
    return;
  }
  SaveDefault(rs.services.defaults, screen, field, value);
}

// The telephone's first field (the area code) for a dial from field.
int TelephoneField(const RecordScreen& rs, int screen, int field) {
  // In the two-screen layout fields 25 to 27 of the first screen share area code field 25, and the
  // other dial fields, 6 to 8 of the second, share 6; so a dial from field 8 there starts at 6.
  if (rs.layout == RecordLayout::kMasterOneScreen) return 15;
  if (screen == rs.settings.first_screen && field >= 25 && field <= 27) return 25;
  return 6;
}

void ModemSettings(RecordScreen& rs, int screen) {
  rs.services.actions.EditModemSettings();
  // [F5] hands this state to Dial, so the next call after a visit to the settings starts from 0.
  rs.services.dialer_state = 0;
  DrawScreen(rs.ui(), screen, screen, kDrawBlank, rs.tables(), rs.colors(), rs.year());
  if (rs.settings.show_insurer_name) DrawInsurerName(rs.ui(), rs.colors());
}

void Notes(RecordScreen& rs) {
  int modified = 0;
  rs.services.actions.EditNotes(rs.notes, modified);
  // Only set here and not cleared, so a later visit without changes does not hide an earlier
  // change.
  if (modified != 0) rs.notes_changed = 1;
}

}  // namespace

std::string AgentNameFromKey(std::string_view key_text) {
  // The last comma splits, so a suffix stays with the surname: "Doe, Jr., John" becomes "John Doe,
  // Jr.".
  const size_t comma = key_text.rfind(',');
  std::string name(key_text);
  if (comma != std::string_view::npos) {
    std::string_view after = key_text.substr(comma + 1);
    // Key texts are written "Doe, John": the blank after the comma goes.
    // Without a blank nothing is dropped, so no letter of the name is lost.
    if (!after.empty() && after.front() == ' ') after.remove_prefix(1);
    name = std::string(after) + " " + std::string(key_text.substr(0, comma));
  }
  TrimBoth(name);
  return name;
}

void SelectAgent(RecordScreen& rs, int screen, int field) {
  std::string key_text;
  if (!rs.services.actions.PickAgent(key_text)) return;
  std::string& value = rs.Value(screen, field);
  // A copy, because value is a reference that the next line overwrites.
  const std::string old = value;
  value = AgentNameFromKey(key_text);
  if (value != old) rs.Redraw(screen, field);
}

void RunKeyAction(RecordScreen& rs, int screen, int field, int exit_code) {
  switch (exit_code) {
    case ExitFunctionKey(2):
      if (rs.f2_mode == kF2SelectAgent) SelectAgent(rs, screen, field);
      if (rs.f2_mode == kF2Letter) ComposeLetter(rs, screen, field);
      if (rs.f2_mode == kF2Transfer) TransferFollowUp(rs, screen, field);
      break;
    case ExitFunctionKey(3):
      ShowDefaultsKey(rs, screen, field);
      break;
    case ExitFunctionKey(4):
      SaveDefaultKey(rs, screen, field);
      break;
    case ExitFunctionKey(5):
      rs.services.actions.Dial(screen, TelephoneField(rs, screen, field), rs.services.dialer_state);
      break;
    case ExitFunctionKey(6):
      ModemSettings(rs, screen);
      break;
    case ExitFunctionKey(7):
      Notes(rs);
      break;
    case ExitFunctionKey(9):
      rs.services.actions.ShowLocationMap(IsMasterLayout(rs.layout) ? kMapPlaceMaster
                                                                    : kMapPlaceOther);
      break;
    default:
      break;
  }
}

}  // namespace clientdb
