/*
 * Adapts the shell to a start by a companion program: the client list's option mask and footer
 * both hang on the entered_from_companion flag, and the exit path uses it to decide whether
 * LaunchModule hands control back. PrintProposals does not look at the flag; it runs the module
 * menu and lends it the location map as a callback.
 */
#include "shell/family.h"

#include "batch/module_launcher.h"
#include "batch/module_menu.h"
#include "platform/environment.h"
#include "shell/loading.h"
#include "shell/location_map.h"
#include "shell/selection_loop.h"
#include "ui/menu.h"

namespace clientdb {
namespace {

// Counted from 1: the ten characters of the text replace those from index 51 on, so its leading
// blank falls on column 52 and the "[" on column 53.
constexpr size_t kLoadKeyColumn = 52;
constexpr char kLoadKeyText[] = " [F8]Load ";
constexpr char kBaseDirectory[] = ".";

bool FromCompanion(const Shell& shell) { return shell.shared.entered_from_companion != 0; }

}  // namespace

int ClientListOptionsFor(const Shell& shell) {
  return kClientListOptions | (FromCompanion(shell) ? MenuFunctionKeyOption(8) : 0);
}

std::string ClientListFooterFor(const Shell& shell) {
  std::string footer = kClientListFooter;
  if (FromCompanion(shell)) {
    footer.replace(kLoadKeyColumn - 1, sizeof kLoadKeyText - 1, kLoadKeyText);
  }
  return footer;
}

void HandBackToCompanion(Shell& shell) {
  if (!FromCompanion(shell)) return;
  UnloadSubSystems(shell.tables, shell.options, shell.state);
  const std::optional<std::string> comspec = ProcessEnvironment()("COMSPEC");
  LaunchContext context{shell.ui, shell.dos, shell.home_directory, shell.state_file,
                        comspec.value_or("COMMAND.COM")};
  // The user saw the launcher's box; the report gives the exit status that
  // tells whoever started the family that control did not come back.
  if (LaunchModule(context, kBaseDirectory, shell.shared, 0, shell.hand_over) !=
      LaunchOutcome::kStarted) {
    shell.exit_report.push_back("control could not be handed back to the companion program");
  }
}

bool PrintProposals(Shell& shell) {
  // Holds shell by reference, so it must not be kept beyond this call.
  auto show_map = [&shell] {
    const LocationMapSource map{shell.dos, shell.shared.client_summary};
    ShowLocationMap(shell.ui, shell.colors(), map, kPlaceModuleSelectionMenu);
  };
  ModuleMenuContext context{
      shell.ui, shell.dos, shell.messages, kBaseDirectory, shell.state.arrows_text, show_map};
  return PrintSelectedProposals(context, shell.shared);
}

}  // namespace clientdb
