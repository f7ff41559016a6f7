// The check-data command: checks the data files of a storage directory
// read-only and prints every problem found.
#ifndef CLIENTDB_TOOLS_DATA_FILE_CHECKER_H_
#define CLIENTDB_TOOLS_DATA_FILE_CHECKER_H_

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace clientdb {

// Checks the data files of directory (the files of a storage drive: *.KEY,
// their .DTA files and NOTES.DTA) and writes what was checked and each
// problem, one per line, to out. version is the data file version expected
// ("3.4"); empty means MASTER's own. Returns the number of problems, or -1
// (with error set) when the directory or the version cannot be used.
int CheckDataDirectory(const std::filesystem::path& directory, const std::string& version,
                       std::FILE* out, std::string& error);
// The same, with the lines kept in lines instead of written: the first says
// what was checked ("checked: MASTER.KEY NOTES.DTA"), a problem is
// "FILE: text".
int CheckDataLines(const std::filesystem::path& directory, const std::string& version,
                   std::vector<std::string>& lines, std::string& error);

// The command of the installation tool, arguments DIR [VERSION]: false when
// anything is wrong (error "usage: ..." for wrong arguments).
bool CheckDataCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_DATA_FILE_CHECKER_H_
