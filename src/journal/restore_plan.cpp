/*
 * Reads, writes and carries out a restore plan: a text file in a directory that lists copies to
 * rename into place and files to remove. PlanReader checks the text line by line, and
 * WriteRestorePlan puts its own text through the same check before saving it. FinishRestorePlan
 * does the steps and removes the plan last, so an interrupted run can be repeated from the start.
 * A plan without its end line has its copies removed instead, and a refused plan leaves the files
 * it names alone.
 */
#include "journal/restore_plan.h"

#include <string_view>

#include "journal/client_file_names.h"
#include "platform/drives.h"
#include "platform/host_files.h"

namespace clientdb {
namespace {

constexpr char kEnd[] = "E";
constexpr char kModeFile[] = "CLIENT.DB";
// A plan names a few dozen files; anything much larger is not one.
constexpr uint64_t kMaxPlanBytes = 64 * 1024;

// A name as a message shows it: control bytes as "?", at most 40 bytes.
std::string Shown(std::string_view name) {
  std::string shown(name.substr(0, 40));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  if (name.size() > 40) shown += "...";
  return "\"" + shown + "\"";
}

// Serves one plan: found_ and line_ build up during the parse. A check that fails calls Refuse and
// returns false, which ends the parse. The directory is held by reference and must outlive the
// reader.
class PlanReader {
 public:
  explicit PlanReader(const std::string& directory) : directory_(directory) {}

  RestorePlanFound Read() {
    const std::string path = JoinPath(directory_, kRestorePlanName);
    if (IsSymbolicLink(path)) return Refuse("it is a symbolic link");
    HostEntry entry;
    if (StatPath(path, entry) != kDosOk) return found_;
    if (!entry.is_regular) return Refuse("it is not a regular file");
    // Checked before the file is read into memory: 65,536 bytes pass, 65,537 are refused.
    if (entry.size > kMaxPlanBytes)
      return Refuse("it holds " + std::to_string(entry.size) + " bytes");
    std::string text;
    if (int error = ReadWholeFile(path, text)) return Refuse(DosErrorMessage(error));
    return Check(text);
  }

  RestorePlanFound Check(std::string_view text) {
    // Set before the parse so that Refuse can replace it. Text that merely stops early stays
    // pending with whole unset.
    found_.state = RestorePlanFound::State::kPending;
    Parse(text);
    return found_;
  }

 private:
  RestorePlanFound& Refuse(const std::string& reason) {
    found_.state = RestorePlanFound::State::kRefused;
    found_.reason = reason;
    // Drops the steps already gathered from good lines, so none of a refused plan can be carried
    // out.
    found_.plan = RestorePlan();
    found_.whole = false;
    return found_;
  }

  void Parse(std::string_view text) {
    for (int number = 1; !text.empty(); ++number) {
      const size_t end = text.find('\n');
      // The piece without a newline is dropped, so a name cut in the middle is not taken for a
      // complete one.
      if (end == std::string_view::npos) return;  // a line cut short: the plan is not whole
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end + 1);
      line_ = "line " + std::to_string(number);
      if (line == kEnd) {
        if (!text.empty()) {
          Refuse("line " + std::to_string(number + 1) + " follows its end");
          return;
        }
        found_.whole = true;
        return;
      }
      if (!Step(line)) return;
    }
  }

  bool Step(std::string_view line) {
    if (line.size() < 2 || line[1] != ' ' || (line[0] != 'M' && line[0] != 'R')) {
      Refuse(line_ + " is not a step of a restore plan");
      return false;
    }
    const std::string_view rest = line.substr(2);
    if (line[0] == 'R') {
      if (!Restorable(rest)) return false;
      found_.plan.removals.emplace_back(rest);
      return true;
    }
    const size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) {
      Refuse(line_ + " is not a step of a restore plan");
      return false;
    }
    const std::string_view from = rest.substr(0, tab);
    const std::string_view to = rest.substr(tab + 1);
    if (!Restorable(to) || !InsideName(from)) return false;
    // The source must be the target's name plus the suffix, letter case included, so a plan cannot
    // put some other file in a client file's place.
    if (from != std::string(to) + kRestoringSuffix) {
      Refuse(line_ + " puts " + Shown(from) + " in the place of " + Shown(to) +
             ", which is not its copy");
      return false;
    }
    if (!NoLinkOut(from)) return false;
    found_.plan.moves.push_back({std::string(from), std::string(to)});
    return true;
  }

  // A plain name of the directory that is no link leading out of it.
  bool InsideName(std::string_view name) {
    if (!IsPlainFileName(name)) {
      Refuse(line_ + " names " + Shown(name) + ", which is not a file of its own directory");
      return false;
    }
    return true;
  }

  bool Restorable(std::string_view name) {
    if (!InsideName(name)) return false;
    if (!IsRestorableName(name)) {
      Refuse(line_ + " names " + Shown(name) + ", which is not a client file");
      return false;
    }
    return NoLinkOut(name);
  }

  bool NoLinkOut(std::string_view name) {
    const std::string path = JoinPath(directory_, name);
    if (!IsSymbolicLink(path)) return true;
    std::string canonical;
    // Worked out at the first link met and kept for later ones. After a failure it is cleared, so
    // the next link tries again.
    if (canonical_directory_.empty() && CanonicalPath(directory_, canonical_directory_) != kDosOk) {
      canonical_directory_.clear();
    }
    // A link is accepted if its target resolves to a path inside the directory; one that cannot be
    // resolved is refused too.
    if (CanonicalPath(path, canonical) == kDosOk && !canonical_directory_.empty() &&
        PathIsInside(canonical, canonical_directory_)) {
      return true;
    }
    Refuse(line_ + ": " + Shown(name) + " is a symbolic link that leads out of its directory");
    return false;
  }

  const std::string& directory_;
  std::string canonical_directory_;
  std::string line_;
  RestorePlanFound found_;
};

}  // namespace

bool IsRestorableName(std::string_view name) {
  // Compared in capitals, so "client.db" passes as well.
  return IsClientFileName(name) || UpperAscii(name) == kModeFile;
}

RestorePlanFound ReadRestorePlan(const std::string& directory) {
  return PlanReader(directory).Read();
}

int WriteRestorePlan(const std::string& directory, const RestorePlan& plan, std::string* reason) {
  std::string text;
  for (const RestorePlan::Move& move : plan.moves) text += "M " + move.from + "\t" + move.to + "\n";
  for (const std::string& name : plan.removals) text += "R " + name + "\n";
  text += std::string(kEnd) + "\n";
  // Never written when the next program would refuse it.
  if (const RestorePlanFound found = PlanReader(directory).Check(text);
      found.state == RestorePlanFound::State::kRefused) {
    if (reason != nullptr) *reason = found.reason;
    return kDosInvalidParameter;
  }
  const std::string path = JoinPath(directory, kRestorePlanName);
  const std::string partial = path + ".new";
  // A new file of its own: whatever stood under that name (a link planted
  // to lead elsewhere) goes first and is never written through.
  RemoveFile(partial);
  HostFile file;
  int error = file.Open(partial, HostFile::Mode::kCreateNew);
  if (error == 0) error = file.WriteAt(0, text).error;
  if (error == 0) error = file.Sync();
  // Lets go of the file before the rename, which some platforms refuse for an open file.
  file = HostFile();
  // The contents were synced first, so the final name cannot appear before the text is on the
  // disk; syncing the directory then makes the name itself durable. Each step runs only if those
  // before it succeeded.
  if (error == 0) error = RenameFile(partial, path);
  if (error == 0) error = SyncPath(directory);
  if (error != 0) RemoveFile(partial);
  return error;
}

RestorePlanOutcome FinishRestorePlan(const std::string& directory) {
  RestorePlanOutcome outcome;
  const std::string path = JoinPath(directory, kRestorePlanName);
  // A plan that never took its name: the files were not touched. (Only a
  // regular file goes; anything else of that name is not ours.)
  if (const std::string partial = path + ".new";
      IsRegularFile(partial) && !IsSymbolicLink(partial)) {
    RemoveFile(partial);
  }
  const RestorePlanFound found = ReadRestorePlan(directory);
  if (found.state == RestorePlanFound::State::kNone) return outcome;
  if (found.state == RestorePlanFound::State::kRefused) {
    outcome.refused = true;
    outcome.reason = found.reason;
    return outcome;
  }
  const RestorePlan& plan = found.plan;
  if (!found.whole) {
    // No move starts before the plan is whole, so the client files are still the old ones and
    // dropping the copies cancels the restore.
    for (const RestorePlan::Move& move : plan.moves) RemoveFile(JoinPath(directory, move.from));
  } else {
    for (const RestorePlan::Move& move : plan.moves) {
      const std::string from = JoinPath(directory, move.from);
      // A missing copy was renamed by an earlier run. If that run stopped after two of three
      // moves, this one skips two and does the third.
      if (!IsRegularFile(from)) continue;  // done before
      if (int error = RenameFile(from, JoinPath(directory, move.to))) {
        outcome.error = error;
        // The plan stays in place, so the next run resumes at this move.
        return outcome;
      }
    }
    // Comes after every move has succeeded. Results are not checked, since an earlier run may have
    // removed the file already.
    for (const std::string& removal : plan.removals) RemoveFile(JoinPath(directory, removal));
  }
  // The renames and removals should reach the disk before the plan goes; otherwise a power loss
  // could take the plan and leave them undone.
  SyncPath(directory);
  outcome.error = RemoveFile(path);
  // Makes the plan's removal durable too, so that it does not reappear and run again; carried_out
  // needs both to succeed.
  if (outcome.error == kDosOk) outcome.error = SyncPath(directory);
  outcome.carried_out = outcome.error == kDosOk;
  return outcome;
}

// The reason is a fragment as Refuse receives it, such as "it is a symbolic link", and is worded
// to fit inside the parentheses.
std::string RefusedPlanText(const std::string& directory, const std::string& reason) {
  return JoinPath(directory, kRestorePlanName) + " is not a restore plan of the client files (" +
         reason + "): nothing of it was done and it was left as it is";
}

}  // namespace clientdb
