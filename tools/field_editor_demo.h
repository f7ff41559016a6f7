// Loads a screen system and lets a person edit every field of its screens
// on the real terminal with the program's field editor: a way to try the
// screens, their keys, checks and help at 80 x 25.
#ifndef CLIENTDB_TOOLS_FIELD_EDITOR_DEMO_H_
#define CLIENTDB_TOOLS_FIELD_EDITOR_DEMO_H_

#include <filesystem>
#include <string>

namespace clientdb {

// directory holds base.SCN, .FLD, .TOG and .HLP (base "CLIENT"). [Enter] or
// [Tab] goes to the next field, [Shift-Tab] to the previous one, the arrows,
// [Home] and [End] where the field definitions lead, [PgUp] and [PgDn] to
// the previous and next screen; [F10] or Alt-F10 ends. The fields propose
// what the record screens propose (ages, saved defaults, names, annualized
// premiums), and [F3] and [F4] show and save the defaults of a field named
// in base.DFT. Today's date is CLIENTDB_CLOCK's when it is set.
bool TryScreensOnTerminal(const std::filesystem::path& directory, const std::filesystem::path& base,
                          std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_FIELD_EDITOR_DEMO_H_
