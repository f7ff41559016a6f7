// The screen system compiler of the installation tool: a screen system
// source (data/screens/NAME.txt, see data/screens/FORMAT.md) to the
// definition files NAME.SCN, NAME.FLD, NAME.TOG and NAME.HLP and the option
// files NAME.SRC, NAME.DFT and NAME.SRT (screen_files.h), and back.
#ifndef CLIENTDB_TOOLS_SCREEN_COMPILER_H_
#define CLIENTDB_TOOLS_SCREEN_COMPILER_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "screen_files.h"

namespace clientdb {

// The files of a source text. On an error returns nullopt and sets error to
// "LINE: reason".
std::optional<ScreenFiles> CompileScreenSource(std::string_view source, std::string& error);

// Compiles the source file into out_dir, the files named after the source's
// base name in capitals (POLICY.txt gives POLICY.SCN ...). A NAME.TOG left
// from an earlier build is removed when the system has no toggle lists.
// Errors read "PATH:LINE: reason".
bool CompileScreenSystem(const std::filesystem::path& source, const std::filesystem::path& out_dir,
                         std::string& error);

// Reads base + ".SCN", ".FLD", ".HLP" and, where they exist, ".TOG", ".SRC",
// ".DFT" and ".SRT", and writes their source to output.
bool DecompileScreenSystem(const std::filesystem::path& base, const std::filesystem::path& output,
                           std::string& error);

// The build step: every source_dir/screens/*.txt, in name order.
bool BuildScreenSystems(const std::filesystem::path& source_dir,
                        const std::filesystem::path& out_dir, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_SCREEN_COMPILER_H_
