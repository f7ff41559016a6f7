// Host file access and line handling shared by the compilers of the
// installation tool.
#ifndef CLIENTDB_TOOLS_TOOL_FILES_H_
#define CLIENTDB_TOOLS_TOOL_FILES_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

// The whole file. On failure returns nullopt and sets error to "PATH: reason".
std::optional<std::string> ReadHostFile(const std::filesystem::path& path, std::string& error);

// Writes data as the whole file, creating missing directories above it.
// On failure returns false and sets error to "PATH: reason".
bool WriteHostFile(const std::filesystem::path& path, std::string_view data, std::string& error);

// The lines of a text ending in LF or CR LF. A last line without a line end
// counts; the empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// The lines, each followed by CR LF (the line end of the installed text files).
std::string JoinDosLines(const std::vector<std::string>& lines);

// The code page 437 form of one line of a UTF-8 source, or nullopt with the
// reason ("column 9: character U+20AC has no form in code page 437"; "column
// 3: not UTF-8"). A control character has no form; a tab gives "column N: "
// and tab_reason when one is given.
std::optional<std::string> SourceLineToCp437(std::string_view utf8, std::string& reason,
                                             std::string_view tab_reason = {});

// The words of a line of a source, separated by blanks and tabs.
std::vector<std::string_view> SplitWords(std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_TOOL_FILES_H_
