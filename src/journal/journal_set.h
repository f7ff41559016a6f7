// The journals of the client files' storage places (journal/journal.h), found
// by the DOS names of their files, with what their first opens completed or
// refused: the recovery notices, the unfinished places, the restore plans.
#ifndef CLIENTDB_JOURNAL_JOURNAL_SET_H_
#define CLIENTDB_JOURNAL_JOURNAL_SET_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_env.h"
#include "platform/host_files.h"

namespace clientdb {

// A restore plan that was found on the storage drive and not carried out.
struct RefusedRestorePlan {
  std::string directory;  // the host directory it lies in
  std::string reason;     // why (journal/restore_plan.h)
};

// The journals of the drives of one JournalEnv (Dos), one per storage place,
// each open while a file of its place is open.
class JournalSet {
 public:
  explicit JournalSet(JournalEnv& env) : env_(env) {}
  JournalSet(const JournalSet&) = delete;
  JournalSet& operator=(const JournalSet&) = delete;

  JournalEnv& env() const { return env_; }

  // Opens a file by DOS name ("C:.\MASTER.KEY") through its place's journal.
  int OpenFile(std::string_view dos_name, JournalHold hold, HostFile::Mode mode,
               JournalHandle& handle);
  // Completes what an earlier program left in the journal of a place before
  // anything of it is read. Returns the number of operations completed, -1
  // when another program holds the place's journal, or kJournalNotCompleted
  // when they could not be completed (UnfinishedCause tells why).
  int Recover(std::string_view location);
  // Why the unfinished changes of a place could not be completed (the disk
  // is full, it cannot be written); ok when nothing is unfinished.
  Status UnfinishedCause(std::string_view location) const;
  // The open journal of a place ("C:.\", "B:"), or nullptr.
  std::shared_ptr<Journal> Find(std::string_view location) const;
  // The places ("C:.\\") whose unfinished operations an earlier program
  // left were completed at open since the last call.
  std::vector<std::string> TakeRecoveryNotices();

  // The storage drive of the program ("C:", "B:"): the one place whose
  // restore plan (journal/restore_plan.h) is carried out when its journal first
  // starts. No other place's plan is ever carried out (a transfer drive, a
  // checker's directory): until this is called, none is.
  void SetStoragePlace(std::string_view location);
  bool IsStoragePlace(const std::string& journal_path) const {
    return !storage_journal_.empty() && journal_path == storage_journal_;
  }
  // The restore plans refused since the last call.
  std::vector<RefusedRestorePlan> TakeRefusedPlans();

 private:
  friend class Journal;
  std::string JournalPath(std::string_view location) const;

  JournalEnv& env_;
  std::map<std::string, std::weak_ptr<Journal>> journals_;  // by journal path
  std::vector<std::string> notices_;
  std::map<std::string, Status> unfinished_;  // by journal path: why a place could not open
  std::string storage_journal_;               // the journal path of the storage place
  std::vector<RefusedRestorePlan> refused_plans_;
};

// The message for changes that could not be completed on a drive ("C:"):
// "Unfinished changes to the client files could not be completed: drive C:
// is full. Free some space and start again; do not remove CLIENTDB.JNL."
std::string UnfinishedChangesText(std::string_view drive, const Status& cause);

// The location part of a DOS file name: "C:.\" of "C:.\MASTER.KEY", "B:" of
// "B:MASTER.KEY", "" of "MASTER.KEY".
std::string_view DosLocationOf(std::string_view dos_name);

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_JOURNAL_SET_H_
