/*
 * Reads string capabilities from terminfo and returns them as plain byte strings with the padding
 * marks taken out. Load makes one terminal description current; String and WithParameter ask
 * whichever description is current, so one must be loaded before they are called, and Unload frees
 * it.
 */
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

namespace clientdb::terminfo {
namespace {

// Drops "$<...>" delays: the terminals in use need none, and the bytes are
// also written raw by the signal handlers.
std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // "a$<5>b" becomes "ab"; a "$<" with no closing ">" is kept as ordinary text.
    if (p[0] == '$' && p[1] == '<') {
      const char* close = p + 2;
      while (*close != '\0' && *close != '>') ++close;
      if (*close == '>') {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// tigetstr returns -1 cast to a pointer for a name that is no string capability, and null for one
// the terminal lacks; both count as absent.
bool Present(const char* value) { return value != nullptr && value != reinterpret_cast<char*>(-1); }

}  // namespace

bool Load(const std::string& term, int fd, std::string* error) {
  int status = 0;
  // Passing &status makes setupterm report a failure here; with a null pointer it would print a
  // message and exit.
  if (setupterm(term.c_str(), fd, &status) != OK) {
    if (status == 0) {
      *error = "terminal type \"" + term + "\" is not known to terminfo";
    } else if (status == 1) {
      *error = "terminal type \"" + term + "\" is a hardcopy terminal";
    } else {
      *error = "no terminfo database found for terminal type \"" + term + "\"";
    }
    return false;
  }
  if (!String("cup")) {
    Unload();
    *error = "terminal type \"" + term + "\" cannot place the cursor";
    return false;
  }
  return true;
}

void Unload() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

std::optional<std::string> String(const char* capability) {
  const char* value = tigetstr(capability);
  if (!Present(value)) return std::nullopt;
  return WithoutPadding(value);
}

std::optional<std::string> WithParameter(const char* capability, int value) {
  const char* pattern = tigetstr(capability);
  if (!Present(pattern)) return std::nullopt;
  const char* result = tiparm(pattern, value);
  if (result == nullptr) return std::nullopt;
  return WithoutPadding(result);
}

}  // namespace clientdb::terminfo
