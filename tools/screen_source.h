// The readable source of a screen system (data/screens/NAME.txt; the format
// is described in data/screens/FORMAT.md) to the model of screen_system.h
// and back.
#ifndef CLIENTDB_TOOLS_SCREEN_SOURCE_H_
#define CLIENTDB_TOOLS_SCREEN_SOURCE_H_

#include <optional>
#include <string>
#include <string_view>

#include "screen_system.h"

namespace clientdb {

// Parses and checks a source: every name resolved, every field placed,
// widths, overlaps, limits and option entries checked, arrow targets
// computed where the source gives none. On an error returns nullopt and sets
// error to "LINE: reason" (LINE counted from 1).
std::optional<ScreenSystem> ParseScreenSource(std::string_view source, std::string& error);

// The source text of a system (name for the heading comment): markers where
// a field's cells are blank and wide enough, at= elsewhere, keys only where
// they differ from what the parser would assume. Parsing the text gives the
// same system back. Fails (nullopt, error set) on what a source cannot
// express, for example a template row holding "@" followed by a digit.
std::optional<std::string> FormatScreenSource(const ScreenSystem& system, std::string_view name,
                                              std::string& error);

// Checks a defaults file name of a defaults entry ("COMPANY", "PLAN[20]",
// "CITY.LST") for a field whose input width is input_width. On failure
// returns false with the reason.
bool CheckDefaultsName(std::string_view name, int input_width, std::string& reason);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_SCREEN_SOURCE_H_
