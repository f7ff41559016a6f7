// The agent file's own maintenance (clientdb agents): the AGENT FILE
// SELECTION list over the AGENT data file on the storage drive, where agents
// are entered, edited on screen 2 of the master system, and deleted. The
// client record picks its agent from this file.
#ifndef CLIENTDB_SHELL_AGENT_MAINTENANCE_H_
#define CLIENTDB_SHELL_AGENT_MAINTENANCE_H_

#include <string>
#include <string_view>
#include <vector>

#include "screens/screen_tables.h"
#include "shell/shell.h"
#include "store/client_save.h"
#include "store/key_file.h"
#include "store/store_env.h"
#include "ui/menu.h"

namespace clientdb {

// The agent list's keys: [F2] create and [F3] delete.
inline constexpr int kAgentListOptions = MenuFunctionKeyOption(2) | MenuFunctionKeyOption(3);

// Loads the master system and its messages, opens MASTER (which holds the
// storage lock) and AGENT on the storage drive, and runs the agent list
// until [PgUp]; then closes every file and clears the screen.
void RunAgentMaintenance(Shell& shell);

// Stores the agent of screen 2 in agents: its key text is made from the
// agent's name (field 1) as a client's is ("John Doe" -> "Doe, John").
// old_key_text is the key of the entry that was edited (empty for a new
// agent): that entry keeps its record and moves to the new key when the name
// changed, so a renamed agent is kept once; a new name that another agent
// holds is refused (kNameTaken). A new agent whose name another agent holds
// replaces that agent's record only with replace_existing, else kNameTaken.
// A new entry is added after the free-space check (with the disk-full box).
// failure, when given, receives why a kFailed save failed.
SaveResult SaveAgent(StoreEnv& env, DataFile& agents, ScreenTables& tables,
                     std::string_view old_key_text, bool replace_existing = false,
                     Status* failure = nullptr);

// The texts of the agent list.
std::vector<std::string> NoAgentsLines();
std::vector<std::string> AgentNameRequiredLines();
std::vector<std::string> AgentListHelpLines();
std::string AgentListFooter(std::string_view arrows_text);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_AGENT_MAINTENANCE_H_
