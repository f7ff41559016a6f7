#include "shell/client_backup.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "agency/drive_image.h"
#include "journal/client_file_names.h"
#include "journal/journal_format.h"
#include "journal/restore_plan.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/drive_check.h"
#include "store/free_space.h"
#include "store/storage_lock.h"
#include "platform/sql_connection.h"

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

// Completes what a killed program left in the journal of the storage drive
// (and a restore cut short), so that the files copied (or put aside) are
// whole, and so that a journal left behind can never be replayed onto
// restored files later. refused receives the texts of a restore plan there
// that is not carried out.
bool CompleteJournal(const BackupSource& source, std::vector<std::string>& refused,
                     std::string& error) {
  JournalSet& journals = source.dos.journals();
  journals.SetStoragePlace(source.storage);
  const int recovered = journals.Recover(source.storage);
  for (const RefusedRestorePlan& plan : journals.TakeRefusedPlans()) {
    refused.push_back(RefusedPlanText(plan.directory, plan.reason));
  }
  if (recovered >= 0) return true;
  error = recovered == kJournalNotCompleted
              ? UnfinishedChangesText(source.storage, journals.UnfinishedCause(source.storage))
              : "the journal of the client files is held by another program";
  return false;
}

// The files of a backup folder: its client files, and CLIENT.DB when it is
// there. A backup holds its own files only: an entry of those names that is
// a symbolic link, or not a regular file, refuses the whole folder.
bool BackupFilesIn(const std::string& folder, std::vector<std::string>& names, bool& mode_file,
                   std::string& error) {
  std::vector<HostEntry> entries;
  if (!IsDirectory(folder) || ListDirectory(folder, entries) != kDosOk) {
    error = folder + " is not a backup of client files (no MASTER.KEY)";
    return false;
  }
  names.clear();
  mode_file = false;
  for (const HostEntry& entry : entries) {
    if (!IsRestorableName(entry.name)) continue;
    const std::string path = JoinPath(folder, entry.name);
    if (IsSymbolicLink(path)) {
      error = path + " is a symbolic link; a backup holds only files of its own, so nothing was "
                     "restored";
      return false;
    }
    if (!entry.is_regular) {
      error = path + " is not a regular file; nothing was restored";
      return false;
    }
    if (UpperAscii(entry.name) == kModeFile) {
      if (entry.name != kModeFile) continue;  // only CLIENT.DB itself is restored
      mode_file = true;
    } else {
      names.push_back(entry.name);
    }
  }
  std::sort(names.begin(), names.end());
  if (std::find(names.begin(), names.end(), kMasterKey) == names.end()) {
    error = folder + " is not a backup of client files (no MASTER.KEY)";
    return false;
  }
  return true;
}

// Puts one file in place by a durable rename of a synced copy.
bool ReplaceDurably(const std::string& from, const std::string& target, std::string& error) {
  const std::string temporary = target + kRestoringSuffix;
  RemoveFile(temporary);
  if (!CopyDurably(from, temporary, error)) return false;
  if (int code = RenameFile(temporary, target); code != kDosOk) {
    error = target + ": " + DosErrorMessage(code);
    RemoveFile(temporary);
    return false;
  }
  const size_t slash = target.rfind('/');
  SyncPath(slash == std::string::npos ? "." : target.substr(0, slash));
  return true;
}

// The checker over a folder of client files, as drive C: of a DOS of its own,
// with the screens of the home the files belong to.
std::vector<std::string> CheckFolder(const std::string& folder, double version,
                                     const DataFileScreens& screens, Clock& clock) {
  DriveMap drives(folder, HostSettings{});
  Dos dos(drives, clock);
  return CheckDataFiles(dos, "C:", version, nullptr, &screens).problems;
}

// The client files of a database drive, read in one snapshot of its tables.
bool ReadFromDatabase(const BackupSource& source, DriveImage& image, std::string& error) {
  SqlError failed;
  std::unique_ptr<SqlConnection> sql = ConnectSql(source.database, failed);
  if (sql == nullptr) {
    error = "the database of drive " + source.storage + " cannot be reached: " + failed.message;
    return false;
  }
  if (!ReadDatabaseImage(*sql, image, error)) return false;
  if (image.files.count("MASTER") == 0) {
    error = "drive " + source.storage + " holds no client files (no MASTER in its database)";
    return false;
  }
  return true;
}

// Writes the image into the folder as the DOS files it is (copy-drive's
// writer), synced.
bool WriteImage(const BackupSource& source, const DriveImage& image, const std::string& folder,
                BackupOutcome& outcome) {
  {
    DriveMap drives(folder, HostSettings{});
    Dos dos(drives, source.dos.clock());
    if (!WriteImageFiles(dos, image, outcome.error)) return false;
  }
  // The journal of that one write is done with: a backup holds client files only.
  RemoveFile(JoinPath(folder, kJournalFileName));
  for (const std::string& file : ClientFilesIn(folder)) {
    if (int code = SyncPath(JoinPath(folder, file)); code != kDosOk) {
      outcome.error = JoinPath(folder, file) + ": " + DosErrorMessage(code);
      return false;
    }
    outcome.files.push_back(file);
  }
  return true;
}

// Makes the dated folder of a backup in directory: fill writes the client
// files into it under its temporary name; CLIENT.DB is copied beside them,
// the whole is checked and then takes its name.
template <typename Fill>
BackupOutcome BackupInto(const BackupSource& source, const std::string& directory,
                         const DateTime& now, BackupOutcome& outcome, Fill fill) {
  if (int code = MakeDirectories(directory); code != kDosOk) {
    outcome.error = directory + ": " + DosErrorMessage(code);
    return outcome;
  }
  // Named as it is on the disk: a folder reached through a symbolic link
  // (a "backups" link to another disk) is said where it really lies.
  std::string real = directory;
  if (CanonicalPath(directory, real) != kDosOk) real = directory;
  const std::string name = BackupFolderName(now);
  const std::string partial = JoinPath(real, "." + name + ".partial");
  std::string folder = JoinPath(real, name);
  if (IsDirectory(folder) || IsDirectory(partial)) {
    outcome.error = folder + " exists already";
    return outcome;
  }
  if (int code = MakeDirectory(partial); code != kDosOk) {
    outcome.error = partial + ": " + DosErrorMessage(code);
    return outcome;
  }
  if (!fill(partial)) return outcome;
  if (const std::string mode = HostOf(source, std::string("C:") + kModeFile);
      !mode.empty() && IsRegularFile(mode)) {
    if (!CopyDurably(mode, JoinPath(partial, kModeFile), outcome.error)) return outcome;
    outcome.files.push_back(kModeFile);
  }
  SyncPath(partial);
  outcome.problems =
      CheckFolder(partial, source.version, LoadDataFileScreens(source.dos), source.dos.clock());
  if (!outcome.problems.empty()) folder += "-damaged";
  if (int code = RenameFile(partial, folder); code != kDosOk) {
    outcome.error = folder + ": " + DosErrorMessage(code);
    return outcome;
  }
  SyncPath(real);
  outcome.folder = folder;
  outcome.ok = outcome.problems.empty();
  if (!outcome.ok) outcome.error = "the client files do not pass the check";
  return outcome;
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
  if (!source.database.empty()) {
    // Read before any folder is made: a server that cannot be reached
    // leaves nothing behind.
    DriveImage image;
    if (!ReadFromDatabase(source, image, outcome.error)) return outcome;
    return BackupInto(source, directory, now, outcome, [&](const std::string& partial) {
      return WriteImage(source, image, partial, outcome);
    });
  }
  StoragePlace place;
  if (!FindStorage(source, place, outcome.error)) return outcome;
  StorageLock lock;
  if (!LockOrSay(source, lock, false, outcome.error)) return outcome;
  if (!CompleteJournal(source, outcome.notices, outcome.error)) return outcome;
  return BackupInto(source, directory, now, outcome, [&](const std::string& partial) {
    for (const std::string& file : ClientFilesIn(place.directory)) {
      if (!CopyDurably(JoinPath(place.directory, file), JoinPath(partial, UpperAscii(file)),
                       outcome.error)) {
        return false;
      }
      outcome.files.push_back(UpperAscii(file));
    }
    return true;
  });
}

BackupOutcome RestoreClientFiles(const BackupSource& source, const std::string& from,
                                 const DateTime& now) {
  BackupOutcome outcome;
  if (!source.database.empty()) {
    outcome.error = "drive " + source.storage +
                    " is a database that agents share; a backup is not restored into it "
                    "(clientdb-install copy-drive puts one into an empty database)";
    return outcome;
  }
  std::vector<std::string> backup;
  bool backup_mode_file = false;
  if (!BackupFilesIn(from, backup, backup_mode_file, outcome.error)) return outcome;
  const DataFileScreens screens = LoadDataFileScreens(source.dos);
  outcome.problems = CheckFolder(from, source.version, screens, source.dos.clock());
  if (!outcome.problems.empty()) {
    outcome.error = from + " does not pass the check; nothing was restored";
    return outcome;
  }
  StoragePlace place;
  if (!FindStorage(source, place, outcome.error)) return outcome;
  StorageLock lock;
  if (!LockOrSay(source, lock, true, outcome.error)) return outcome;
  std::vector<std::string> refused;
  if (!CompleteJournal(source, refused, outcome.error)) return outcome;
  if (!refused.empty()) {
    // Its own plan would take that one's place: the user looks at it first.
    outcome.error = refused.front() + "; nothing was restored";
    return outcome;
  }
  const std::string home = source.dos.drives().home();
  std::string canonical_home;
  std::string canonical_place;
  const bool mode_file_beside =
      CanonicalPath(home, canonical_home) == kDosOk &&
      CanonicalPath(place.directory, canonical_place) == kDosOk && canonical_home == canonical_place;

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
  if (IsRegularFile(mode) && !IsSymbolicLink(mode) &&
      !CopyDurably(mode, JoinPath(aside, kModeFile), outcome.error)) {
    return outcome;
  }
  SyncPath(aside);

  // Each file of the backup under a temporary name first; then a plan of
  // the renames and removals, carried out by whoever opens the files next
  // if this program is killed before it has carried it out itself. The plan
  // names files of its own directory only: CLIENT.DB belongs to it when the
  // home is that directory, else it is put in place on its own afterwards.
  // MASTER.KEY, which the lock is held on, last.
  std::vector<std::string> order = backup;
  std::stable_partition(order.begin(), order.end(),
                        [](const std::string& file) { return file != kMasterKey; });
  if (backup_mode_file && mode_file_beside) order.insert(order.begin(), kModeFile);
  RestorePlan plan;
  std::set<std::string> restored;
  for (const std::string& file : order) {
    const std::string target = UpperAscii(file);
    const std::string temporary = target + kRestoringSuffix;
    RemoveFile(JoinPath(place.directory, temporary));
    if (!CopyDurably(JoinPath(from, file), JoinPath(place.directory, temporary), outcome.error)) {
      return outcome;
    }
    plan.moves.push_back({temporary, target});
    // A file of the same name in another spelling goes, so that one remains.
    for (const std::string& old : current) {
      if (UpperAscii(old) == target && old != target) plan.removals.push_back(old);
    }
    restored.insert(target);
  }
  for (const std::string& file : current) {
    if (!restored.contains(UpperAscii(file))) plan.removals.push_back(file);
  }
  std::string refusal;
  if (int code = WriteRestorePlan(place.directory, plan, &refusal); code != kDosOk) {
    for (const RestorePlan::Move& move : plan.moves) {
      RemoveFile(JoinPath(place.directory, move.from));
    }
    outcome.error = JoinPath(place.directory, kRestorePlanName) + ": " +
                    (refusal.empty() ? DosErrorMessage(code) : refusal) +
                    "; nothing was restored";
    return outcome;
  }
  if (const RestorePlanOutcome done = FinishRestorePlan(place.directory);
      done.error != kDosOk || done.refused) {
    outcome.error = done.refused ? RefusedPlanText(place.directory, done.reason)
                                 : place.directory + ": " + DosErrorMessage(done.error);
    return outcome;
  }
  if (backup_mode_file && !mode_file_beside) {
    if (!ReplaceDurably(JoinPath(from, kModeFile), mode, outcome.error)) return outcome;
    order.insert(order.begin(), kModeFile);
  }
  SyncPath(place.directory);
  SyncPath(home);
  outcome.files = order;
  outcome.problems =
      CheckDataFiles(source.dos, place.location, source.version, nullptr, &screens).problems;
  outcome.ok = outcome.problems.empty();
  if (!outcome.ok) outcome.error = "the restored client files do not pass the check";
  return outcome;
}

}  // namespace clientdb
