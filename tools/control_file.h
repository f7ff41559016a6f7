// CONTROL.FIL, the installation settings: a text file whose items are read
// in a fixed order (line by line; "numbers" are comma-separated items).
//   1      free text
//   2      Client Storage drive: "Default" or a drive such as "B:"
//   3-6    device names of output ports 1 to 4
//   7      CGA logo background and palette (-1,-1: the two-colour logo)
//   8      logo inversion: "Yes" or "No"
//   9      data file version (a real)
//   10     a working value of list printing (not used when read)
//   11-13  auto-help, upper-case entry, age at nearest birthday (0 or not 0)
//   14     monochrome colour set, slots 1-15
//   15     colour set, slots 1-15
//   16-75  for each port 1 to 4: a free-text line, then 14 printer code lines
//          (initialisation, 10 pitch, 17 pitch, page eject, expanded on/off,
//          letter quality off/on, bold on/off, underline on/off, italic on/off)
//   76     free text
//   77     show the insurer's name (0 or not 0)
// A printer code line is a comma-separated list: "_text" stands for the
// literal text, any other item for one byte (its value modulo 256).
#ifndef CLIENTDB_TOOLS_CONTROL_FILE_H_
#define CLIENTDB_TOOLS_CONTROL_FILE_H_

#include <filesystem>
#include <string>
#include <vector>

namespace clientdb {

inline constexpr int kControlFileLines = 77;

// Checks the lines against the layout above. On an error returns false and
// sets error to "LINE: reason".
bool CheckControlFile(const std::vector<std::string>& lines, std::string& error);

// Copies the readable source to the installation with CR LF line ends, after
// checking it.
bool BuildControlFile(const std::filesystem::path& source, const std::filesystem::path& output,
                      std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_CONTROL_FILE_H_
