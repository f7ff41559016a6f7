/*
 * Gathers the shell's state into the contexts that the search and the data mode choice work from.
 * The search command builds them in layers, from field editing through defaults and dialogs to the
 * command itself, and then runs it.
 */
#include "shell/search_command.h"

#include "screens/defaults_list.h"
#include "search/search_run.h"
#include "shell/location_map.h"

namespace clientdb {

DataModeContext MakeDataModeContext(Shell& shell) {
  // The list of systems starts empty and is filled below; with a sub_system_count of 0 it stays
  // so.
  DataModeContext context{
      shell.ui, shell.keys(),           shell.colors(), shell.messages, shell.state.db_mode,
      {},       shell.state.arrows_text};
  for (int i = 0; i < shell.state.sub_system_count; ++i) {
    // The four arrays run in parallel: index i gives the title, name and screen range of one
    // system.
    context.systems.push_back({shell.state.sub_system_title[i], shell.state.sub_system_name[i],
                               shell.state.sub_system_first_screen[i],
                               shell.state.sub_system_last_screen[i]});
  }
  return context;
}

void RunSearchCommand(Shell& shell) {
  FieldEditContext edit(shell.ui, shell.keys(), shell.colors(), shell.dos.clock().Now().year);
  const DefaultsContext defaults{edit, shell.dos, shell.dos.clock(), shell.tables,
                                 shell.options.defaults.entries};
  const LocationMapSource map{shell.dos, shell.shared.client_summary};
  // The map action captures the shell and the map by reference, so it can be called only while
  // this function runs.
  const SearchDialogContext dialogs{
      defaults, shell.options.search, shell.messages, shell.master.location(),
      [&] { ShowLocationMap(shell.ui, shell.colors(), map, kPlaceSearchTypeSelection); }};
  const DataModeContext modes = MakeDataModeContext(shell);
  const SearchCommand command{dialogs,
                              modes,
                              shell.store_env,
                              shell.tables,
                              shell.master,
                              shell.shared.storage_drive,
                              shell.shared.file_version,
                              kSearchRefreshMs,
                              shell.shared.age_nearest != 0};
  // The contexts are locals of this function and last until the search returns.
  RunSearch(command);
}

}  // namespace clientdb
