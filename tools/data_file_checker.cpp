#include "data_file_checker.h"

#include <cstdlib>
#include <map>

#include "dos/dos.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "store/client_save.h"
#include "store/client_summary.h"
#include "store/data_file_check.h"
#include "store/start_files.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {
namespace {

// The record length each data file must have, from the screen systems when
// the directory holds them (a storage drive that is the home): MASTER from
// the client screens and the notes link, AGENT from the agent screen, each
// CLIENT.SUB system from its screens. Empty when CLIENT.SCN is not there.
std::map<std::string, int> RecordLengthsOfScreens(Dos& dos) {
  std::map<std::string, int> lengths;
  if (!dos.drives().Inspect("C:CLIENT.SCN").size) return lengths;
  VirtualClock clock(dos.clock().Now());
  HeadlessTerminal terminal(clock);
  Video video(terminal, false);
  ScreenBuffer sb(video);
  ScreenTables tables;
  if (LoadScreenSystem(dos, sb, kLoadFresh, "CLIENT", tables, false, nullptr, nullptr) != kLoadOk) {
    return lengths;
  }
  lengths["MASTER"] = RecordSize(kClientFirstScreen, kClientLastScreen, tables) + kNotesLinkLength;
  lengths["AGENT"] = RecordSize(kAgentScreen, kAgentScreen, tables);
  for (const ListedSystem& system : ReadSubSystemList(dos)) {
    const int first = tables.screen_count + 1;
    if (LoadScreenSystem(dos, sb, kLoadAppend, system.name, tables, false, nullptr, nullptr) !=
        kLoadOk) {
      break;
    }
    std::string name = system.name;
    UpperCase(name);
    lengths[name] = RecordSize(first, tables.screen_count, tables);
  }
  return lengths;
}

}  // namespace

int CheckDataDirectory(const std::filesystem::path& directory, const std::string& version,
                       std::FILE* out, std::string& error) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(directory, ignored);
  if (!IsDirectory(absolute.string())) {
    error = directory.string() + ": not a directory";
    return -1;
  }
  double expected = 0;
  if (!version.empty()) {
    char* end = nullptr;
    expected = std::strtod(version.c_str(), &end);
    if (end == version.c_str() || *end != '\0' || expected <= 0) {
      error = "\"" + version + "\" is not a data file version";
      return -1;
    }
  }
  // The directory is drive C: of a DOS of its own. Nothing is written but
  // what the journal of an interrupted program completes.
  DriveMap drives(absolute.string(), HostSettings{});
  SystemClock clock;
  Dos dos(drives, clock);
  const int recovered = dos.journals().Recover("C:");
  if (recovered == kJournalNotCompleted) {
    // The files are not checked as they stand: the journal holds their fix.
    error = UnfinishedChangesText("C:", dos.journals().UnfinishedError("C:"));
    return -1;
  }
  if (recovered > 0) std::fprintf(out, "unfinished changes to the client files were completed\n");
  if (recovered < 0) std::fprintf(out, "in use by another program: checked as it stands\n");
  const std::map<std::string, int> lengths = RecordLengthsOfScreens(dos);
  const DataCheckReport report =
      CheckDataFiles(dos, "C:", expected, lengths.empty() ? nullptr : &lengths);
  std::fprintf(out, "checked:");
  for (const std::string& name : report.checked) std::fprintf(out, " %s", name.c_str());
  std::fprintf(out, "%s\n", report.checked.empty() ? " no data files" : "");
  for (const std::string& problem : report.problems) std::fprintf(out, "%s\n", problem.c_str());
  return static_cast<int>(report.problems.size());
}

bool CheckDataCommand(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.empty() || arguments.size() > 2) {
    error = "usage: clientdb-install check-data DIR [VERSION]";
    return false;
  }
  const std::string& directory = arguments[0];
  const int problems =
      CheckDataDirectory(directory, arguments.size() > 1 ? arguments[1] : "", stdout, error);
  if (problems < 0) return false;
  if (problems == 0) return true;
  error =
      std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " in " + directory;
  return false;
}

}  // namespace clientdb
