/*
 * Makes a set of renames and removals survive an interruption. WriteRestorePlan stores the steps
 * under a temporary name and renames the file once it is synced; FinishRestorePlan reads it back,
 * carries out the steps and deletes the plan last. Until that deletion the whole procedure can be
 * run again from the start.
 */
#include "dos/restore_plan.h"

#include <string_view>

#include "platform/host_files.h"

namespace clientdb {
namespace {

// One line per step, "M from\tto" or "R path", then "E" when the plan is whole.
constexpr char kEnd[] = "E";

// Returns false only for a malformed line. A text that ends early, an empty one included, returns
// true with whole false, and so does one with anything after the "E" line.
bool ParsePlan(std::string_view text, RestorePlan& plan, bool& whole) {
  whole = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return true;  // a line cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line == kEnd) {
      whole = text.empty();
      return true;
    }
    if (line.size() < 2 || line[1] != ' ') return false;
    const std::string_view rest = line.substr(2);
    if (line[0] == 'M') {
      const size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) return false;
      plan.moves.push_back({std::string(rest.substr(0, tab)), std::string(rest.substr(tab + 1))});
    } else if (line[0] == 'R') {
      plan.removals.emplace_back(rest);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int WriteRestorePlan(const std::string& directory, const RestorePlan& plan) {
  std::string text;
  for (const RestorePlan::Move& move : plan.moves) text += "M " + move.from + "\t" + move.to + "\n";
  for (const std::string& path : plan.removals) text += "R " + path + "\n";
  text += std::string(kEnd) + "\n";
  const std::string path = JoinPath(directory, kRestorePlanName);
  const std::string partial = path + ".new";
  HostFile file;
  int error = file.Open(partial, HostFile::Mode::kCreateTruncate);
  if (error == 0) error = file.WriteAt(0, text).error;
  if (error == 0) error = file.Sync();
  file = HostFile();
  // The rename is the turning point: before it only the ".new" file exists, which
  // FinishRestorePlan deletes without acting on it.
  if (error == 0) error = RenameFile(partial, path);
  if (error == 0) error = SyncPath(directory);
  if (error != 0) RemoveFile(partial);
  return error;
}

int FinishRestorePlan(const std::string& directory) {
  const std::string path = JoinPath(directory, kRestorePlanName);
  RemoveFile(path + ".new");  // a plan that never took its name: the files were not touched
  if (!IsRegularFile(path)) return 0;
  std::string text;
  if (int error = ReadWholeFile(path, text)) return error;
  RestorePlan plan;
  bool whole = false;
  if (!ParsePlan(text, plan, whole)) return 13;  // not a plan of ours: left for the user
  // Without the end line the moves are not started, so only the copies listed so far are deleted
  // and the removals are ignored.
  if (!whole) {
    for (const RestorePlan::Move& move : plan.moves) RemoveFile(move.from);
  } else {
    for (const RestorePlan::Move& move : plan.moves) {
      if (!IsRegularFile(move.from)) continue;  // done before
      // An error returns with the plan still in place, so a later call resumes with the moves
      // whose copies remain.
      if (int error = RenameFile(move.from, move.to)) return error;
    }
    for (const std::string& removal : plan.removals) RemoveFile(removal);
  }
  // The directories are synced before the plan is deleted; otherwise a crash could keep the
  // deletion but lose a rename.
  SyncPath(directory);
  for (const RestorePlan::Move& move : plan.moves) {
    const size_t slash = move.to.rfind('/');
    if (slash != std::string::npos) SyncPath(move.to.substr(0, slash));
  }
  if (int error = RemoveFile(path)) return error;
  return SyncPath(directory);
}

}  // namespace clientdb
