// The client summary kept for companion programs: built from the client
// record (screens 4 and 5 of the master screen system) and, for the agent
// lines, from the agent's record (laid out as screen 2).
#ifndef CLIENTDB_STORE_CLIENT_SUMMARY_H_
#define CLIENTDB_STORE_CLIENT_SUMMARY_H_

#include <array>
#include <string>
#include <string_view>

#include "screens/screen_tables.h"
#include "ui/shared_state.h"

namespace clientdb {

// The master screen that the agent file's records are laid out as.
inline constexpr int kAgentScreen = 2;

// "John and Mary Smith" for John Smith and Mary Smith (the same last name),
// "John Smith and Mary Jones" otherwise, the client name alone without a
// spouse.
std::string CombinedNames(std::string_view client_name, std::string_view spouse_name);

// Every item but the agent lines (left empty) from the values of screens 4
// and 5.
ClientSummary BuildClientSummary(const ScreenTables& tables, int client_number);

// The six agent lines from the values of the agent screen: name, two lines,
// city, state and ZIP, telephone, and the last line.
std::array<std::string, kSummaryAgentLines> AgentLines(const ScreenTables& tables);

// A numeric field value taken to the nearest whole number (0 when empty).
int WholeNumber(std::string_view value);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_CLIENT_SUMMARY_H_
