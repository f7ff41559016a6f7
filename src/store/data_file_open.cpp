#include "store/data_file_open.h"

#include "dos/text.h"
#include "platform/keys.h"
#include "screens/record_layout.h"
#include "store/data_file_health.h"
#include "store/data_file_storage.h"
#include "store/drive_check.h"
#include "store/free_space.h"
#include "store/notes_file.h"
#include "store/store_messages.h"
#include "ui/message_box.h"

namespace clientdb {
namespace {

enum class Step { kOpened, kRetry, kFail };

// The not-found window of a removable drive and what its answer leads to.
Step AskForFiles(StoreEnv& env, std::string_view drive, int drive_number) {
  if (StorageDrives* storage = env.dos.storage_drives();
      storage != nullptr && storage->Holds(StorageDriveOf(env.dos, drive))) {
    if (const std::string problem = storage->Unreachable(StorageDriveOf(env.dos, drive));
        !problem.empty()) {
      ShowDatabaseUnreachable(env.ui, env.colors, ShownDrive(env.dos, drive), problem);
    }
  }
  const int key = ShowFilesNotFound(env.ui, env.colors, env.dos, drive);
  if (key == keys::kEnter) return Step::kRetry;
  if (key == keys::kEsc) return Step::kFail;
  // [Space]: new files, once the drive is ready.
  for (;;) {
    int ready = 0;
    int kind = 0;
    CheckDrive(env.dos, drive_number, ready, kind);
    if (ready) return Step::kOpened;
    if (ShowNoDiskette(env.ui, env.colors, env.dos, drive) == keys::kEsc) return Step::kFail;
  }
}

bool KeyFileThere(Dos& dos, const std::string& base) {
  std::string area;
  return dos.DosFindFirst(kAttrArchive, base + ".KEY", area) == kDosOk;
}

}  // namespace

std::string DataFileBase(std::string_view drive, std::string_view directory, std::string_view name,
                         bool fixed_disk) {
  std::string base(drive);
  if (fixed_disk && !directory.empty()) base += std::string(directory) + "\\";
  return base + std::string(name);
}

bool OpenDataFile(StoreEnv& env, std::string_view drive, std::string_view directory,
                  std::string_view name, double expected_version, int new_record_length,
                  DataFile& file, DataFileHealth* health) {
  file.Close();
  const bool silent = !name.empty() && name[0] == kSilentOpen;
  if (silent) name.remove_prefix(1);
  const int drive_number = DriveNumber(drive);

  for (;;) {
    int ready = 0;
    int kind = 0;
    CheckDrive(env.dos, drive_number, ready, kind);
    if (kind < 0) {
      if (!silent) ShowInvalidDrive(env.ui, env.colors);
      return false;
    }
    if (kind == 0 && silent && !ready) return false;
    const std::string base = DataFileBase(drive, directory, name, kind == 1);
    // Files that exist but cannot be used are named, never created anew.
    const DataFilePresence presence = ready ? InspectDataFiles(env.dos, base) : DataFilePresence{};
    if (!presence.fault.empty()) {
      if (silent || AskAboutUnusableFile(env, drive, presence.fault) == keys::kEsc) return false;
      continue;
    }
    if (kind == 0 && !silent && (!ready || !KeyFileThere(env.dos, base))) {
      Step step = AskForFiles(env, drive, drive_number);
      if (step == Step::kFail) return false;
      if (step == Step::kRetry) continue;
    }

    if (const int error = file.Open(env.dos, base, DataFile::Access::kReadWrite, expected_version,
                                    new_record_length);
        error != kDosOk) {
      if (error == kJournalUnfinished) {
        // The journal holds the fix: never offer new files or a restore.
        if (!silent) {
          ShowUnfinishedChanges(env, drive,
                                env.dos.journals().UnfinishedCause(DosLocationOf(base)));
        }
        return false;
      }
      if (error == kDosAccessDenied && presence.key_file_there &&
          file.Open(env.dos, base, DataFile::Access::kReadOnly, expected_version, 0) == kDosOk) {
        // A drive that cannot be written: its files are read, never changed.
        file.set_read_only_drive(true);
        if (!silent) ShowReadOnlyDrive(env, drive);
        if (!VersionMatches(file.header().file_version, expected_version)) {
          const double found = file.header().version();
          file.Close();
          if (silent) return false;
          if (ShowWrongVersion(env.ui, env.colors, found, expected_version) == keys::kEsc) {
            return false;
          }
          continue;
        }
        DataFileHealth checked = CheckOpenedDataFile(file);
        file.LimitEntries(checked.entries_held);
        if (health != nullptr) *health = std::move(checked);
        return true;
      }
      if (error == kDosDiskFull && !presence.key_file_there) {
        // New files that do not fit: nothing is left behind.
        if (!silent) ShowDiskFull(env.ui, env.colors);
        return false;
      }
      if (silent) return false;
      if (presence.key_file_there) {
        // The files are there but refuse to open (write-protected, gone
        // meanwhile): say so; never offer to create them.
        const std::string fault =
            std::string(name) + ".KEY cannot be opened (" + DosErrorMessage(error) + ")";
        if (AskAboutUnusableFile(env, drive, fault) == keys::kEsc) return false;
        continue;
      }
      // The drive went away or refuses the files: the same choices as for
      // missing files.
      if (AskForFiles(env, drive, drive_number) == Step::kFail) return false;
      continue;
    }
    if (!VersionMatches(file.header().file_version, expected_version)) {
      const double found = file.header().version();
      file.Close();
      if (silent) return false;
      // A version that reads as the expected one with two decimals is not
      // another version's file but a damaged header: "version 3.40 found,
      // insert version 3.40" would send the user looking for another disk.
      if (VersionText(found) == VersionText(expected_version)) {
        const std::string fault = std::string(name) + ".KEY has a damaged version number";
        if (AskAboutUnusableFile(env, drive, fault) == keys::kEsc) return false;
        continue;
      }
      if (ShowWrongVersion(env.ui, env.colors, found, expected_version) == keys::kEsc) {
        return false;
      }
      continue;
    }
    DataFileHealth checked = CheckOpenedDataFile(file);
    // MASTER's notes file is written with it: a header that would hand out
    // records in use makes the client files read-only as well.
    std::string upper_name(name);
    UpperCase(upper_name);
    if (std::string notes =
            upper_name == "MASTER" ? NotesHeaderFault(env.dos, file.location()) : std::string();
        !notes.empty()) {
      checked.faults.push_back(std::move(notes));
    }
    if (!checked.ok()) {
      // A damaged store is used for reading only.
      file.Close();
      if (silent) return false;
      if (file.Open(env.dos, base, DataFile::Access::kReadOnly, expected_version, 0) != kDosOk) {
        if (AskAboutUnusableFile(env, drive, checked.faults.front()) == keys::kEsc) return false;
        continue;
      }
      file.LimitEntries(checked.entries_held);
      ShowDamagedFiles(env, drive, checked.faults.front(), presence.directory);
    }
    if (health != nullptr) *health = std::move(checked);
    return true;
  }
}

bool OpenDataFile(StoreEnv& env, std::string_view drive, std::string_view directory,
                  std::string_view name, double expected_version, int first_screen, int last_screen,
                  const ScreenTables& tables, int trailer_length, DataFile& file,
                  DataFileHealth* health) {
  const int length = RecordSize(first_screen, last_screen, tables) + trailer_length;
  return OpenDataFile(env, drive, directory, name, expected_version, length, file, health);
}

}  // namespace clientdb
