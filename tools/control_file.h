// The installation tool's checks of the shipped CONTROL.FIL, stricter than the
// program's reader (ranges, Yes or No): a mistake in the source fails the
// build with its line. The layout is described once, in shell/control_file.h.
#ifndef CLIENTDB_TOOLS_CONTROL_FILE_H_
#define CLIENTDB_TOOLS_CONTROL_FILE_H_

#include <filesystem>
#include <string>
#include <vector>

#include "shell/control_file.h"

namespace clientdb {

// Checks the lines against the layout, and that the program reads them whole. On an error returns
// false and sets error to "LINE: reason".
bool CheckControlFile(const std::vector<std::string>& lines, std::string& error);

// Copies the readable source to the installation with CR LF line ends, after
// checking it.
bool BuildControlFile(const std::filesystem::path& source, const std::filesystem::path& output,
                      std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_CONTROL_FILE_H_
