// Shows every message of a message file on the real terminal, one after the
// other, as the program shows it: a way to read the texts at 80 x 25.
#ifndef CLIENTDB_TOOLS_MESSAGE_VIEWER_H_
#define CLIENTDB_TOOLS_MESSAGE_VIEWER_H_

#include <filesystem>
#include <string>

namespace clientdb {

// directory holds base.MSG (base "CLIENT"). Each message waits for the keys
// it waits for in the program; a window left open waits for any key.
// Alt-F10 ends the viewing.
bool ShowMessagesOnTerminal(const std::filesystem::path& directory,
                            const std::filesystem::path& base, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_MESSAGE_VIEWER_H_
