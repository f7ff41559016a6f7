// The home directory: the program's own directory and drive C:. It holds the
// installation's files and, by default, the client data. On the first start
// in a new home the shipped installation is copied into it.
#ifndef CLIENTDB_PLATFORM_HOME_H_
#define CLIENTDB_PLATFORM_HOME_H_

#include <optional>
#include <string>

#include "platform/environment.h"

namespace clientdb {

// The home: option (from --home), else $CLIENTDB_HOME, else
// $XDG_DATA_HOME/clientdb (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/clientdb. A relative choice is taken from the working
// directory. nullopt when none applies (no HOME either).
std::optional<std::string> ChooseHomeDirectory(const std::optional<std::string>& option,
                                               const Environment& environment);

// Where the shipped installation lies: $CLIENTDB_SHARE, else
// <directory of this executable>/../share/clientdb-installation as installed
// (beside the default home ~/.local/share/clientdb, never inside it, so that
// installing again leaves the user's files alone), else ../share/clientdb as
// in the build tree.
std::string ShippedInstallationDirectory(const Environment& environment);

// True when the home holds neither CONTROL.FIL nor CLIENT.SCN (in any case).
bool IsFirstStart(const std::string& home);

// True when home is a directory that holds an installation (not a first
// start): the commands that work on an existing home ask for one.
bool IsExistingHome(const std::string& home);

// Makes an existing home the working directory, creating and installing
// nothing; error gets the reason of a failure (false).
bool EnterHome(const std::string& home, std::string& error);

// Copies every file of the shipped installation that the home does not have
// yet (never overwriting one). Returns 0 or a DOS error code with a message.
int InstallDefaultFiles(const std::string& home, const std::string& shipped, std::string& error);

// Creates the home (and the directories above it) when missing, makes it the
// working directory and, on a first start, installs the default files. notice
// gets the one line to show after such an install; error the reason of a
// failure (false).
bool PrepareHome(const std::string& home, const std::string& shipped, std::string& notice,
                 std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_HOME_H_
