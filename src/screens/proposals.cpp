/*
 * Offers a value for the field being edited and takes it over only when the user agrees. The hook
 * from MakeProposalHook leads to CalcPopup, which uses up the pending code and hands the field to
 * the proposal selected by it. The default and name proposals here act on an empty field only;
 * when the user takes one, it writes value and sets accepted, and otherwise it leaves both alone.
 */
#include "screens/proposals.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "ui/menu.h"
#include "ui/message_box.h"

namespace clientdb {

namespace {

constexpr int kNameMenuRow = 8;
constexpr int kNameMenuColumn = 25;
constexpr int kNameMenuRows = 10;
constexpr int kPopupDraw = 100;
constexpr int kPopupRemove = 103;

}  // namespace

bool AcceptProposal(Ui& ui, const ColorTable& colors, const std::string& line) {
  int column = 0;
  int row = 0;
  int key = 0;
  AskBox(
      ui, column, row,
      {line, "", "Press the [Enter] key to accept this default.", "Press the [Esc] key to abort."},
      colors, key);
  return key == keys::kEnter;
}

void ProposeDefault(const ProposalContext& context, int screen, int field, std::string& value,
                    bool& accepted) {
  if (!value.empty()) return;
  std::string chosen;
  if (ShowDefaults(context.defaults, screen, field, false, "Available Defaults", chosen) ==
      kDefaultsChosen) {
    value = std::move(chosen);
    accepted = true;
  }
}

void ProposeName(const ProposalContext& context, int screen, int field, std::string& value,
                 bool& accepted) {
  if (!value.empty()) return;
  const ScreenTables& tables = context.defaults.tables;
  // The client's name is listed even when it is empty, the spouse's only when there is one.
  std::vector<std::string> names = {tables.field_values[kMasterNameScreen][kClientNameField]};
  const std::string& spouse = tables.field_values[kMasterNameScreen][kSpouseNameField];
  if (!spouse.empty()) names.push_back(spouse);
  const std::string header = names.size() > 1 ? "Client and Spouse Names" : "Client Name";

  FieldEditContext& edit = context.defaults.edit;
  // A menu of the caller's that is still up keeps its saved area.
  MenuSavedArea callers_area = std::exchange(edit.ui.menu_saved, MenuSavedArea{});
  // Starting as kMenuHelp makes the loop run at least once; a later help result shows the menu
  // again, with current and window_row keeping their place.
  int result = kMenuHelp;
  int current = 1;
  int window_row = 1;
  while (result == kMenuHelp) {
    edit.ui.video.Locate(kNameMenuRow, kNameMenuColumn);
    Menu(edit.ui, names, header, edit.keys, edit.colors, 0, kNameMenuRows, 0, kPopupDraw, result,
         current, window_row);
  }
  // The popup is removed before the caller's saved area is put back, so that the removal does not
  // work on the caller's area.
  Menu(edit.ui, names, header, edit.keys, edit.colors, 0, kNameMenuRows, 0, kPopupRemove, result,
       current, window_row);
  edit.ui.menu_saved = std::move(callers_area);
  if (result != kMenuChosen && result != kMenuPageDown) return;
  // current counts from 1. A length of 20 cuts a 25-character name to 20; a negative length is
  // raised to 0, because as a size_t it would become huge and turn the cut off.
  const int length = tables.Def(screen, field).length;
  value =
      names[static_cast<size_t>(current - 1)].substr(0, static_cast<size_t>(std::max(length, 0)));
  accepted = true;
}

void CalcPopup(const ProposalContext& context, int& calc_code, int screen, int field,
               std::string& value, bool& accepted) {
  accepted = false;
  // The code is cleared before the range check, so it is used up even when the field is refused
  // and one request cannot run twice.
  const int code = std::exchange(calc_code, kCalcNone);
  if (screen < 1 || screen > kMaxScreens || field < 1 || field > kMaxFields) return;
  switch (code) {
    case kCalcAge:
      ProposeAge(context, screen, field, value, accepted);
      break;
    case kCalcDefaults:
      ProposeDefault(context, screen, field, value, accepted);
      break;
    case kCalcName:
      ProposeName(context, screen, field, value, accepted);
      break;
    case kCalcPremium:
      ProposePremium(context, screen, field, value, accepted);
      break;
    default:
      break;
  }
}

ProposalHook MakeProposalHook(const ProposalContext& context) {
  return [&context](int& calc_code, int screen, int field, std::string& value, bool& accepted) {
    CalcPopup(context, calc_code, screen, field, value, accepted);
  };
}

}  // namespace clientdb
