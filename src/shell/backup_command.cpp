/*
 * Carries out the backup and restore verbs. Each one checks its argument count, builds a Dos over
 * the home, and fills a BackupSource in a fixed order: storage drive and version from CONTROL.FIL,
 * then the database that drive is mapped to. The copying and checking are left to
 * BackupClientFiles or RestoreClientFiles, whose BackupOutcome Report turns into messages and an
 * exit status. The status is 0 for success, 1 for a failed outcome and 2 for wrong usage, which is
 * found before any drive is set up.
 */
#include "shell/backup_command.h"

#include "dos/dos.h"
#include "shell/client_backup.h"
#include "shell/control_file.h"
#include "shell/startup.h"
#include "store/free_space.h"
#include "ui/shared_state.h"

namespace clientdb {
namespace {

// The storage drive and version of the home's CONTROL.FIL ("Default" is
// the home, drive C:).
void ReadStorageSettings(Dos& dos, std::string& storage, double& version) {
  SharedState shared;
  // Defaults go in before the file is read, because version is taken from shared at the end
  // whether or not CONTROL.FIL could be read. A file that cannot be resolved or read is not
  // reported: storage stays "C:".
  ApplyConfigurationDefaults(shared);
  storage = "C:";
  std::string path;
  std::string text;
  if (dos.ResolveName("C:CONTROL.FIL", path) == kDosOk && ReadWholeFile(path, text) == kDosOk) {
    const ControlFileResult result = ReadControlFile(text, shared);
    if (!result.storage_text.empty()) {
      storage = DecideStorageDrive(result.storage_text, 1, "", "C:");
    }
  }
  version = shared.file_version;
}

// The connection string of the storage drive when clientdb.conf maps it to a
// database, else empty.
std::string StorageDatabase(const HostSettings& settings, const std::string& storage) {
  const int drive = DriveNumber(storage);
  // Drive numbers count from 1 and the table from 0, so drive 3 reads entry 2. The test keeps out
  // 0 and negative numbers, which would wrap to a huge index in the cast.
  return drive > 0 ? settings.databases[static_cast<size_t>(drive - 1)] : std::string();
}

// How the messages name the drive backed up or restored.
std::string DriveWords(const BackupSource& source) {
  return "drive " + source.storage + (source.database.empty() ? "" : " (its database)");
}

// Notices and problems are printed whatever the result; done is printed only on success, so
// callers may build it before they know how the run ended.
int Report(const BackupOutcome& outcome, const std::string& done, std::FILE* out, std::FILE* err) {
  for (const std::string& notice : outcome.notices) std::fprintf(err, "clientdb: %s\n", notice.c_str());
  for (const std::string& problem : outcome.problems) std::fprintf(err, "  %s\n", problem.c_str());
  if (!outcome.ok) {
    std::fprintf(err, "clientdb: %s\n", outcome.error.c_str());
    return 1;
  }
  std::fprintf(out, "clientdb: %s\n", done.c_str());
  return 0;
}

}  // namespace

std::string DefaultBackupDirectory(const std::string& home) { return JoinPath(home, "backups"); }

int RunBackupCommand(const std::string& home, const HostSettings& settings, Clock& clock,
                     const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  if (arguments.size() > 1) {
    std::fprintf(err, "clientdb: usage: clientdb [--home DIR] backup [DIR]\n");
    return 2;
  }
  DriveMap drives(home, settings);
  Dos dos(drives, clock);
  BackupSource source{dos, "", 0, ""};
  ReadStorageSettings(dos, source.storage, source.version);
  // Must follow ReadStorageSettings, which fills in the drive looked up here.
  source.database = StorageDatabase(settings, source.storage);
  const std::string directory =
      arguments.empty() ? DefaultBackupDirectory(home) : arguments.front();
  const BackupOutcome outcome = BackupClientFiles(source, directory, clock.Now());
  // BackupInto sets folder only after the final rename, so a failed outcome that names one is a
  // copy that did not pass the check, kept under its "-damaged" name. Earlier failures leave
  // folder empty and print only the error.
  if (!outcome.ok && !outcome.folder.empty()) {
    std::fprintf(err, "clientdb: the copy is kept as %s\n", outcome.folder.c_str());
  }
  // The count includes CLIENT.DB when it was copied: four data files and CLIENT.DB are said as 5
  // files.
  return Report(outcome,
                "backup of " + std::to_string(outcome.files.size()) + " files of " +
                    DriveWords(source) + " in " + outcome.folder + ", checked: no problems",
                out, err);
}

int RunRestoreCommand(const std::string& home, const HostSettings& settings, Clock& clock,
                      const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  if (arguments.size() != 1) {
    std::fprintf(err, "clientdb: usage: clientdb [--home DIR] restore FROM\n");
    return 2;
  }
  DriveMap drives(home, settings);
  Dos dos(drives, clock);
  BackupSource source{dos, "", 0, ""};
  ReadStorageSettings(dos, source.storage, source.version);
  // RestoreClientFiles depends on this to refuse a database drive before it touches any file.
  source.database = StorageDatabase(settings, source.storage);
  const BackupOutcome outcome = RestoreClientFiles(source, arguments.front(), clock.Now());
  // The folder is named as soon as it has been made, so a restore that fails later still says
  // where it is, on err instead of out.
  if (!outcome.folder.empty()) {
    std::fprintf(outcome.ok ? out : err, "clientdb: the files replaced are kept in %s\n",
                 outcome.folder.c_str());
  }
  return Report(outcome,
                "restored " + std::to_string(outcome.files.size()) + " files of drive " +
                    source.storage + " from " + arguments.front() + ", checked: no problems",
                out, err);
}

}  // namespace clientdb
