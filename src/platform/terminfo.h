// The few terminfo look-ups the terminal backend needs, kept apart because
// <term.h> defines many short macros.
#ifndef CLIENTDB_PLATFORM_TERMINFO_H_
#define CLIENTDB_PLATFORM_TERMINFO_H_

#include <optional>
#include <string>

namespace clientdb::terminfo {

// Loads the description of the terminal type for the terminal on fd and makes
// it current. Returns false and a one-line error when the type is unknown, the
// database is missing, or the terminal cannot place the cursor; never exits.
bool Load(const std::string& term, int fd, std::string* error);

// Frees the description loaded by Load (newterm loads its own).
void Unload();

// A string capability of the current terminal without its padding
// ("$<5>"), or nullopt when the terminal has none.
std::optional<std::string> String(const char* capability);

// A string capability with one numeric parameter applied.
std::optional<std::string> WithParameter(const char* capability, int value);

}  // namespace clientdb::terminfo

#endif  // CLIENTDB_PLATFORM_TERMINFO_H_
