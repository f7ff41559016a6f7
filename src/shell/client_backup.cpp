#include "shell/client_backup.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "dos/restore_plan.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/drive_check.h"
#include "store/free_space.h"
#include "store/storage_lock.h"

namespace clientdb {
namespace {

constexpr char kModeFile[] = "CLIENT.DB";  // in the home, beside the storage drive's files
constexpr char kMasterKey[] = "MASTER.KEY";

// Where the storage drive's client files are: the DOS location the program
// names them by ("C:.\", "B:") and its host directory.
struct StoragePlace {
  std::string location;
  std::string directory;
};

bool FindStorage(const BackupSource& source, StoragePlace& place, std::string& error) {
  int ready = 0;
  int kind = 0;
  CheckDrive(source.dos, DriveNumber(source.storage), ready, kind);
  if (kind < 0 || !ready) {
    error = "the Client Storage drive " + source.storage + " cannot be used";
    return false;
  }
  place.location = DataFileBase(source.storage, ".", "", kind == 1);
  ResolvedName resolved;
  if (source.dos.drives().ResolveParent(place.location + kMasterKey, resolved) != kDosOk) {
    error = "the Client Storage drive " + source.storage + " cannot be found";
    return false;
  }
  place.directory = resolved.directory;
  return true;
}

bool IsClientFileName(const std::string& name) {
  const std::string upper = UpperAscii(name);
  const size_t dot = upper.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 8) return false;
  const std::string extension = upper.substr(dot);
  return extension == ".KEY" || extension == ".DTA";
}

// The client files of a directory, by their host names in name order: the
// .KEY and .DTA files that are regular files of the directory itself.
std::vector<std::string> ClientFilesIn(const std::string& directory) {
  std::vector<HostEntry> entries;
  std::vector<std::string> names;
  if (ListDirectory(directory, entries) != kDosOk) return names;
  for (const HostEntry& entry : entries) {
    if (!entry.is_regular || !IsClientFileName(entry.name)) continue;
    if (IsSymbolicLink(JoinPath(directory, entry.name))) continue;
    names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string HostOf(const BackupSource& source, const std::string& dos_name) {
  std::string path;
  return source.dos.ResolveName(dos_name, path) == kDosOk ? path : std::string();
}

// Copies from into to (a new file) and makes it durable.
bool CopyDurably(const std::string& from, const std::string& to, std::string& error) {
  int code = CopyHostFile(from, to, false);
  if (code == kDosOk) code = SyncPath(to);
  if (code != kDosOk) error = to + ": " + DosErrorMessage(code);
  return code == kDosOk;
}

bool LockOrSay(const BackupSource& source, StorageLock& lock, bool creating, std::string& error) {
  const StorageLock::Result result = creating ? lock.AcquireCreating(source.dos, source.storage)
                                              : lock.Acquire(source.dos, source.storage);
  if (result == StorageLock::Result::kInUse) {
    error = "the client files on drive " + source.storage +
            " are in use by another Client Database program";
    return false;
  }
  if (result == StorageLock::Result::kNoFiles) {
    error = "drive " + source.storage + " holds no client files (no MASTER.KEY)";
    return false;
  }
  return true;
}

// Completes what a killed program left in the journal of the storage drive,
// so that the files copied (or put aside) are whole, and so that a journal
// left behind can never be replayed onto restored files later.
bool CompleteJournal(const BackupSource& source, std::string& error) {
  const int recovered = source.dos.journals().Recover(source.storage);
  if (recovered >= 0) return true;
  error = recovered == kJournalNotCompleted
              ? UnfinishedChangesText(source.storage,
                                      source.dos.journals().UnfinishedError(source.storage))
              : "the journal of the client files is held by another program";
  return false;
}

// The checker over a folder of client files, as drive C: of a DOS of its own.
std::vector<std::string> CheckFolder(const std::string& folder, double version, Clock& clock) {
  DriveMap drives(folder, HostSettings{});
  Dos dos(drives, clock);
  return CheckDataFiles(dos, "C:", version).problems;
}

}  // namespace

std::string BackupFolderName(const DateTime& now) {
  char name[40];
  std::snprintf(name, sizeof name, "clientdb-%04d-%02d-%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  return name;
}

BackupOutcome BackupClientFiles(const BackupSource& source, const std::string& directory,
                                const DateTime& now) {
  BackupOutcome outcome;
  StoragePlace place;
  if (!FindStorage(source, place, outcome.error)) return outcome;
  StorageLock lock;
  if (!LockOrSay(source, lock, false, outcome.error)) return outcome;
  if (!CompleteJournal(source, outcome.error)) return outcome;
  if (int code = MakeDirectories(directory); code != kDosOk) {
    outcome.error = directory + ": " + DosErrorMessage(code);
    return outcome;
  }
  const std::string name = BackupFolderName(now);
  const std::string partial = JoinPath(directory, "." + name + ".partial");
  std::string folder = JoinPath(directory, name);
  if (IsDirectory(folder) || IsDirectory(partial)) {
    outcome.error = folder + " exists already";
    return outcome;
  }
  if (int code = MakeDirectory(partial); code != kDosOk) {
    outcome.error = partial + ": " + DosErrorMessage(code);
    return outcome;
  }
  for (const std::string& file : ClientFilesIn(place.directory)) {
    if (!CopyDurably(JoinPath(place.directory, file), JoinPath(partial, UpperAscii(file)),
                     outcome.error)) {
      return outcome;
    }
    outcome.files.push_back(UpperAscii(file));
  }
  if (const std::string mode = HostOf(source, std::string("C:") + kModeFile);
      !mode.empty() && IsRegularFile(mode)) {
    if (!CopyDurably(mode, JoinPath(partial, kModeFile), outcome.error)) return outcome;
    outcome.files.push_back(kModeFile);
  }
  SyncPath(partial);
  outcome.problems = CheckFolder(partial, source.version, source.dos.clock());
  if (!outcome.problems.empty()) folder += "-damaged";
  if (int code = RenameFile(partial, folder); code != kDosOk) {
    outcome.error = folder + ": " + DosErrorMessage(code);
    return outcome;
  }
  SyncPath(directory);
  outcome.folder = folder;
  outcome.ok = outcome.problems.empty();
  if (!outcome.ok) outcome.error = "the client files do not pass the check";
  return outcome;
}

BackupOutcome RestoreClientFiles(const BackupSource& source, const std::string& from,
                                 const DateTime& now) {
  BackupOutcome outcome;
  const std::vector<std::string> backup = ClientFilesIn(from);
  if (!IsDirectory(from) || std::find(backup.begin(), backup.end(), kMasterKey) == backup.end()) {
    outcome.error = from + " is not a backup of client files (no MASTER.KEY)";
    return outcome;
  }
  outcome.problems = CheckFolder(from, source.version, source.dos.clock());
  if (!outcome.problems.empty()) {
    outcome.error = from + " does not pass the check; nothing was restored";
    return outcome;
  }
  StoragePlace place;
  if (!FindStorage(source, place, outcome.error)) return outcome;
  StorageLock lock;
  if (!LockOrSay(source, lock, true, outcome.error)) return outcome;
  if (!CompleteJournal(source, outcome.error)) return outcome;
  const std::string home = source.dos.drives().home();

  // What is there now goes aside first, whole.
  const std::string aside =
      JoinPath(place.directory, "replaced-" + BackupFolderName(now).substr(9));
  if (int code = MakeDirectory(aside); code != kDosOk) {
    outcome.error = aside + ": " + DosErrorMessage(code);
    return outcome;
  }
  outcome.folder = aside;
  const std::vector<std::string> current = ClientFilesIn(place.directory);
  for (const std::string& file : current) {
    if (!CopyDurably(JoinPath(place.directory, file), JoinPath(aside, file), outcome.error)) {
      return outcome;
    }
  }
  const std::string mode = JoinPath(home, kModeFile);
  if (IsRegularFile(mode) && !CopyDurably(mode, JoinPath(aside, kModeFile), outcome.error)) {
    return outcome;
  }
  SyncPath(aside);

  // Each file of the backup under a temporary name first; then a plan of
  // the renames and removals, carried out by whoever opens the files next
  // if this program is killed before it has carried it out itself.
  // MASTER.KEY, which the lock is held on, last.
  std::vector<std::string> order = backup;
  std::stable_partition(order.begin(), order.end(),
                        [](const std::string& file) { return file != kMasterKey; });
  if (IsRegularFile(JoinPath(from, kModeFile))) order.insert(order.begin(), kModeFile);
  RestorePlan plan;
  std::set<std::string> restored;
  for (const std::string& file : order) {
    const std::string target_directory = file == kModeFile ? home : place.directory;
    const std::string target = JoinPath(target_directory, UpperAscii(file));
    const std::string temporary = target + ".restoring";
    RemoveFile(temporary);
    if (!CopyDurably(JoinPath(from, file), temporary, outcome.error)) return outcome;
    plan.moves.push_back({temporary, target});
    // A file of the same name in another spelling goes, so that one remains.
    for (const std::string& old : current) {
      if (UpperAscii(old) == UpperAscii(file) && old != UpperAscii(file)) {
        plan.removals.push_back(JoinPath(place.directory, old));
      }
    }
    restored.insert(UpperAscii(file));
  }
  for (const std::string& file : current) {
    if (!restored.contains(UpperAscii(file)))
      plan.removals.push_back(JoinPath(place.directory, file));
  }
  if (int code = WriteRestorePlan(place.directory, plan); code != kDosOk) {
    outcome.error = JoinPath(place.directory, kRestorePlanName) + ": " + DosErrorMessage(code);
    return outcome;
  }
  if (int code = FinishRestorePlan(place.directory); code != kDosOk) {
    outcome.error = place.directory + ": " + DosErrorMessage(code);
    return outcome;
  }
  SyncPath(place.directory);
  SyncPath(home);
  outcome.files = order;
  outcome.problems = CheckDataFiles(source.dos, place.location, source.version).problems;
  outcome.ok = outcome.problems.empty();
  if (!outcome.ok) outcome.error = "the restored client files do not pass the check";
  return outcome;
}

}  // namespace clientdb
