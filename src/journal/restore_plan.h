// A restore puts several files in place; a program killed half-way must not
// leave some files of the backup beside others of the files replaced. The
// restore first copies every file under a temporary name, then writes a
// plan (CLIENTDB.RST beside the client files) naming each rename and each
// removal, and only then carries it out. The next program that opens the
// files of that storage drive and finds a plan carries out what is left of
// it; a transfer drive's plan, and a checker's, is never carried out.
//
// The plan is a text file, one step a line ended by a line feed:
//   "M " copy TAB name   the copy takes the name (copy = name + ".restoring")
//   "R " name            the file goes
//   "E"                  the last line of a whole plan
// Every name is a plain name of the plan's own directory: a client file
// (NAME.KEY, NAME.DTA, CLIENT.DB) or its copy. A plan that names anything
// else, a path, or a symbolic link that leads out of the directory, is
// refused whole: nothing of it is done and it is left where it is.
#ifndef CLIENTDB_JOURNAL_RESTORE_PLAN_H_
#define CLIENTDB_JOURNAL_RESTORE_PLAN_H_

#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

inline constexpr char kRestorePlanName[] = "CLIENTDB.RST";
inline constexpr char kRestoringSuffix[] = ".restoring";

// A name a plan may give as a file to put in place or remove: a client file
// (journal/client_file_names.h) or CLIENT.DB, without regard to case.
bool IsRestorableName(std::string_view name);

struct RestorePlan {
  struct Move {
    std::string from;  // the copy, "MASTER.KEY.restoring"
    std::string to;    // the name it takes, "MASTER.KEY"
  };
  std::vector<Move> moves;
  std::vector<std::string> removals;  // names of files that go
};

// What a directory holds of a plan. Reading changes nothing.
struct RestorePlanFound {
  enum class State {
    kNone,     // no plan
    kPending,  // a plan of a restore that was not carried through
    kRefused,  // not a plan this program carries out (reason says why)
  };
  State state = State::kNone;
  RestorePlan plan;
  bool whole = false;  // ends with its "E" line (a plan cut short is undone)
  std::string reason;
};
RestorePlanFound ReadRestorePlan(const std::string& directory);

// Writes the plan durably into directory. Returns 0 or the error; a plan
// that the reader would refuse is not written (87, reason says why).
int WriteRestorePlan(const std::string& directory, const RestorePlan& plan,
                     std::string* reason = nullptr);

struct RestorePlanOutcome {
  int error = 0;             // a step that could not be done
  bool carried_out = false;  // a plan was there and is done
  bool refused = false;      // a plan was there and is left untouched
  std::string reason;        // why it was refused
};
// Carries out the plan found in directory, if any: each move whose copy is
// still there, each removal, then the plan goes. A plan cut short (the
// restore was killed while writing it) is dropped with its copies, leaving
// the files as they were. A refused plan is left as it is.
RestorePlanOutcome FinishRestorePlan(const std::string& directory);

// The line that names a refused plan.
std::string RefusedPlanText(const std::string& directory, const std::string& reason);

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_RESTORE_PLAN_H_
