// Environment variables as a lookup, so that code choosing paths and settings
// from them can be tested with a table instead of the process environment.
#ifndef CLIENTDB_PLATFORM_ENVIRONMENT_H_
#define CLIENTDB_PLATFORM_ENVIRONMENT_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace clientdb {

// The value of a variable; nullopt when it is unset or empty.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The environment of this process.
Environment ProcessEnvironment();
// A fixed table of variables.
Environment TableEnvironment(std::map<std::string, std::string> variables);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_ENVIRONMENT_H_
