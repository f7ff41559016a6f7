/*
 * Builds an installation directory by running a fixed table of steps over the source directory.
 * Each step joins the two directories with its own file names and calls a compiler or a copy, and
 * BuildInstallation runs them in table order until one fails. A single message string carries the
 * outcome: empty at the end means success.
 */
#include "installation.h"

#include <array>
#include <system_error>

#include "control_file.h"
#include "document_compiler.h"
#include "logos.h"
#include "message_compiler.h"
#include "screen_compiler.h"
#include "tool_files.h"

namespace clientdb {

namespace {

using std::filesystem::path;

// A text file of the installation, its lines ended by CR LF.
bool CopyDosText(const path& source, const path& output, std::string& error) {
  const std::optional<std::string> text = ReadHostFile(source, error);
  // A failed read stops the && before the write, so no output is made and error keeps the reader's
  // message.
  return text && WriteHostFile(output, JoinDosLines(SplitLines(*text)), error);
}

// Add a compiler with one line here.
constexpr std::array kSteps = {
    InstallStep{"CONTROL.FIL",
                [](const path& src, const path& out, std::string& error) {
                  return BuildControlFile(src / "CONTROL.FIL", out / "CONTROL.FIL", error);
                }},
    InstallStep{"MLOGO.BIN",
                [](const path& src, const path& out, std::string& error) {
                  return BuildMonoLogo(src / "logo" / "mlogo.txt", out / "MLOGO.BIN", error);
                }},
    InstallStep{"CLOGO.BIN",
                [](const path& src, const path& out, std::string& error) {
                  return BuildColorLogo(src / "logo" / "clogo.pbm", out / "CLOGO.BIN", error);
                }},
    InstallStep{"CLIENT.MSG",
                [](const path& src, const path& out, std::string& error) {
                  return CompileMessages(src / "messages" / "CLIENT.MSG.txt", out / "CLIENT.MSG",
                                         error);
                }},
    InstallStep{"screen systems",
                [](const path& src, const path& out, std::string& error) {
                  // Gets the two directories themselves instead of one pair of files, as the
                  // documents step does.
                  return BuildScreenSystems(src, out, error);
                }},
    InstallStep{"CLIENT.SUB",
                [](const path& src, const path& out, std::string& error) {
                  return CopyDosText(src / "CLIENT.SUB", out / "CLIENT.SUB", error);
                }},
    InstallStep{"MODEM.DAT",
                [](const path& src, const path& out, std::string& error) {
                  return CopyDosText(src / "MODEM.DAT", out / "MODEM.DAT", error);
                }},
    InstallStep{"documents",
                [](const path& src, const path& out, std::string& error) {
                  return BuildDocuments(src, out, error);
                }},
    InstallStep{"CLIENT.LOC",
                [](const path& src, const path& out, std::string& error) {
                  return CopyDosText(src / "CLIENT.LOC", out / "CLIENT.LOC", error);
                }},
    // The host settings: a Linux text file, copied as it is.
    InstallStep{"clientdb.conf",
                [](const path& src, const path& out, std::string& error) {
                  // Does not go through CopyDosText, which would turn the line ends into CR LF.
                  const std::optional<std::string> text =
                      ReadHostFile(src / "clientdb.conf", error);
                  return text && WriteHostFile(out / "clientdb.conf", *text, error);
                }},
};

}  // namespace

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const InstallStep> InstallSteps() { return kSteps; }

int BuildInstallation(const path& source_dir, const path& out_dir, std::string* error) {
  std::string message;
  std::error_code code;
  // The overload with an error code reports failure without throwing, and a directory that already
  // exists is no error.
  std::filesystem::create_directories(out_dir, code);
  if (code) {
    message = out_dir.string() + ": " + code.message();
  } else {
    for (const InstallStep& step : InstallSteps()) {
      if (!step.run(source_dir, out_dir, message)) {
        // The step name in front, as in "CLIENT.MSG: ...", also keeps the message from being empty
        // when a step fails without a text, which would read as success below.
        message = std::string(step.name) + ": " + message;
        // Files written by the earlier steps stay in the output directory.
        break;
      }
      // A step may succeed and still leave text behind; without this, the last one's text would
      // count as a failure.
      message.clear();
    }
  }
  if (message.empty()) return 0;
  if (error != nullptr) *error = message;
  return 1;
}

}  // namespace clientdb
