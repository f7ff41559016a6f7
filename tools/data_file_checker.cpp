/*
 * Checks the data files of a directory by mounting it as drive C: of a private DOS and running the
 * store's own checker over it. CheckDataLines does the work: it validates the arguments, notes a
 * pending restore plan, lets the journal finish interrupted changes, and then collects the report
 * as lines. CheckDataDirectory prints those lines, and CheckDataCommand turns the problem count
 * into success or an error message. Throughout, -1 means that the check could not be made, while 0
 * or more is the number of problems found.
 */
#include "data_file_checker.h"

#include <cstdlib>
#include <map>

#include "dos/dos.h"
#include "drive_copy.h"
#include "dos/text.h"
#include "journal/restore_plan.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "platform/sql_connection.h"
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

// What a restore plan in the directory means for the files as they stand.
std::string PendingPlanProblem(const std::string& directory) {
  // An empty result means that there is no plan; the other outcomes become a problem line that
  // begins with the plan's file name.
  const RestorePlanFound found = ReadRestorePlan(directory);
  switch (found.state) {
    case RestorePlanFound::State::kNone:
      return {};
    case RestorePlanFound::State::kRefused:
      return std::string(kRestorePlanName) + ": not a restore plan of the client files (" +
             found.reason + "); clientdb does not carry it out and leaves it as it is";
    case RestorePlanFound::State::kPending:
      break;
  }
  // A plan that was not written to its end is dropped by clientdb, not completed, so it needs a
  // different message from a whole one.
  if (!found.whole) {
    return std::string(kRestorePlanName) +
           ": a restore was cut short while it wrote its plan; clientdb drops it and its " +
           std::to_string(found.plan.moves.size()) +
           " copies when it next opens these files, leaving them as they are";
  }
  const auto files = [](size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  return std::string(kRestorePlanName) + ": a restore is pending (" +
         files(found.plan.moves.size()) + " to put in place, " + files(found.plan.removals.size()) +
         " to remove); clientdb completes it when it next opens these files, and the files are "
         "checked as they stand";
}

}  // namespace

int CheckDataLines(const std::filesystem::path& directory, const std::string& version,
                   std::vector<std::string>& lines, std::string& error) {
  std::error_code ignored;
  // The forms that take an error code are used so that a bad path ends in a message, not an
  // exception.
  const std::filesystem::path absolute = std::filesystem::absolute(directory, ignored);
  if (!IsDirectory(absolute.string())) {
    error = std::filesystem::exists(absolute, ignored)
                ? directory.string() + ": not a directory"
                : "no Client Database home at " + directory.string();
    return -1;
  }
  double expected = 0;
  if (!version.empty()) {
    char* end = nullptr;
    expected = std::strtod(version.c_str(), &end);
    // The whole text must be a number above zero: "3.4" passes, while "3.4x" leaves end on the x
    // and is refused. Zero cannot be asked for because expected keeps 0 when no version was given.
    if (end == version.c_str() || *end != '\0' || expected <= 0) {
      error = "\"" + version + "\" is not a data file version";
      return -1;
    }
  }
  // The directory is drive C: of a DOS of its own. Nothing is written but
  // what the journal of an interrupted program completes; a restore plan is
  // never carried out here (the DOS has no storage place), only reported.
  DriveMap drives(absolute.string(), HostSettings{});
  SystemClock clock;
  Dos dos(drives, clock);
  // Read before the journal recovery, but put into the report only after the file check.
  const std::string plan_problem = PendingPlanProblem(absolute.string());
  const int recovered = dos.journals().Recover("C:");
  // This outcome ends the check, so it is tested before the sign of recovered, which merely adds a
  // line to a check that goes on.
  if (recovered == kJournalNotCompleted) {
    // The files are not checked as they stand: the journal holds their fix.
    error = UnfinishedChangesText("C:", dos.journals().UnfinishedCause("C:"));
    return -1;
  }
  if (recovered > 0) lines.push_back("unfinished changes to the client files were completed");
  if (recovered < 0) lines.push_back("in use by another program: checked as it stands");
  const DataFileScreens screens = LoadDataFileScreens(dos);
  DataCheckReport report = CheckDataFiles(dos, "C:", expected, nullptr, &screens);
  // The plan counts as a problem like the others: with two faults in the files the result is 3,
  // and with none it is still 1.
  if (!plan_problem.empty()) report.problems.insert(report.problems.begin(), plan_problem);
  std::string checked = "checked:";
  for (const std::string& name : report.checked) checked += " " + name;
  lines.push_back(report.checked.empty() ? checked + " no data files" : checked);
  lines.insert(lines.end(), report.problems.begin(), report.problems.end());
  return static_cast<int>(report.problems.size());
}

int CheckDataDirectory(const std::filesystem::path& directory, const std::string& version,
                       std::FILE* out, std::string& error) {
  std::vector<std::string> lines;
  const int problems = CheckDataLines(directory, version, lines, error);
  // The failures that return -1 come before the first line is added, so nothing is printed for
  // them and the caller has just the error.
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
  return problems;
}

bool CheckDataCommand(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.empty() || arguments.size() > 2) {
    error = "usage: clientdb-install check-data DIR|DATABASE [VERSION]";
    return false;
  }
  const std::string& directory = arguments[0];
  const std::string version = arguments.size() > 1 ? arguments[1] : "";
  // A database's drive is checked on the files it gives back.
  const int problems = IsDatabaseTarget(directory)
                           ? CheckDatabaseDrive(directory, version, stdout, error)
                           : CheckDataDirectory(directory, version, stdout, error);
  // On a negative count the checker has already set error. On a positive one the problems are
  // already on stdout, so the error gives no more than their number and the place.
  if (problems < 0) return false;
  if (problems == 0) return true;
  error = std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " in " +
          (IsDatabaseTarget(directory) ? "the database " + ShownConnection(directory) : directory);
  return false;
}

}  // namespace clientdb
