// The build of the shipped installation: every compiler of the tool run in
// turn over the readable sources of data/, writing the files the program
// reads into one output directory.
#ifndef CLIENTDB_TOOLS_INSTALLATION_H_
#define CLIENTDB_TOOLS_INSTALLATION_H_

#include <filesystem>
#include <span>
#include <string>

namespace clientdb {

// One compiler run: from the source directory (data/) into the installation.
// On failure it returns false and sets error to a message naming the file.
struct InstallStep {
  const char* name;  // what the step writes, for progress and error messages
  bool (*run)(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir,
              std::string& error);
};

// The steps of the build, in order.
std::span<const InstallStep> InstallSteps();

// Runs every step. Returns 0 on success; otherwise 1, with error (when not
// null) set to "STEP: message" of the first step that failed.
int BuildInstallation(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir,
                      std::string* error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_INSTALLATION_H_
