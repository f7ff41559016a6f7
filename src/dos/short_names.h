// DOS 8.3 names and their 11-byte form (8 bytes of name and 3 of extension,
// blank-padded) in which wildcard patterns are compared.
#ifndef CLIENTDB_DOS_SHORT_NAMES_H_
#define CLIENTDB_DOS_SHORT_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

namespace clientdb {

inline constexpr size_t kFcbNameSize = 11;

// True when name is a DOS name: 1-8 characters, optionally "." and 1-3
// more, none of them blank, control, "." or one of  " * + , / : ; < = > ? [ \ ] |.
// Small letters count as their capitals.
bool IsShortName(std::string_view name);

// The 11-byte form of a name or pattern in capitals. "*" fills the rest of
// its part with "?"; characters past 8 (name) or 3 (extension) are dropped.
// nullopt for an empty name, "." or "..", or a name starting with ".".
std::optional<std::string> FcbForm(std::string_view name);

// Each byte of pattern is "?" or equal to the byte of name.
bool FcbMatches(std::string_view pattern, std::string_view name);

// "NAME.EXT" (or "NAME" without an extension) from the 11-byte form.
std::string NameFromFcb(std::string_view fcb);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_SHORT_NAMES_H_
