// A restore puts several files in place; a program killed half-way must not
// leave some files of the backup beside others of the files replaced. The
// restore first copies every file under a temporary name, then writes a
// plan (CLIENTDB.RST beside the client files) naming each rename and each
// removal, and only then carries it out. Whoever opens the client files
// next and finds a plan carries out what is left of it.
#ifndef CLIENTDB_DOS_RESTORE_PLAN_H_
#define CLIENTDB_DOS_RESTORE_PLAN_H_

#include <string>
#include <vector>

namespace clientdb {

inline constexpr char kRestorePlanName[] = "CLIENTDB.RST";

struct RestorePlan {
  struct Move {
    std::string from;  // host path of the copy under its temporary name
    std::string to;    // host path it takes
  };
  std::vector<Move> moves;
  std::vector<std::string> removals;  // host paths of files that go
};

// Writes the plan durably into directory. Returns 0 or the error.
int WriteRestorePlan(const std::string& directory, const RestorePlan& plan);
// Carries out the plan found in directory, if any: each move whose copy is
// still there, each removal, then the plan goes. A plan cut short (the
// restore was killed while writing it) is dropped with its copies, leaving
// the files as they were. Returns 0 (also when there is no plan) or the error.
int FinishRestorePlan(const std::string& directory);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_RESTORE_PLAN_H_
