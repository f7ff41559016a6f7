/*
 * Builds lookups of environment variables, one reading the process at each call, the other owning
 * a fixed table. Both report an empty value as unset.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <utility>

namespace clientdb {

Environment ProcessEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The copy supplies the terminating NUL that getenv needs.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

Environment TableEnvironment(std::map<std::string, std::string> variables) {
  return [table = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = table.find(std::string(name));
    if (found == table.end() || found->second.empty()) return std::nullopt;
    return found->second;
  };
}

}  // namespace clientdb
