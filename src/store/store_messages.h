// The message windows of the client file store. Drive texts are "B:"; an
// empty drive is shown as the current drive.
#ifndef CLIENTDB_STORE_STORE_MESSAGES_H_
#define CLIENTDB_STORE_STORE_MESSAGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "store/key_file.h"
#include "store/store_env.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// The lines of each window, for the windows and for tests.
std::vector<std::string> InvalidDriveLines();
std::vector<std::string> FilesNotFoundLines(std::string_view drive);
std::vector<std::string> NoDisketteLines(std::string_view drive);
std::vector<std::string> WrongVersionLines(double found, double expected);
std::vector<std::string> ConfirmDeleteLines();
std::vector<std::string> DiskFullLines();
std::vector<std::string> NotesNotStoredLines();
std::vector<std::string> NotesFileFullLines();
std::vector<std::string> FilesInUseLines(std::string_view drive);
// The drive as the messages name it: the current drive for an empty one.
std::string ShownDrive(const Dos& dos, std::string_view drive);

// Message box; waits for [Enter].
void ShowInvalidDrive(Ui& ui, const ColorTable& colors);
// Window; waits for [Enter] (retry), [Esc] (abort) or [Space] (create new
// files) and returns the key's code (13, 27 or 32).
int ShowFilesNotFound(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive);
// Shown before the not-found window when the drive is a database whose
// server cannot be reached: problem is why, in the connection's words.
std::vector<std::string> DatabaseUnreachableLines(std::string_view drive, std::string_view problem);
void ShowDatabaseUnreachable(Ui& ui, const ColorTable& colors, std::string_view drive,
                             std::string_view problem);
// Ask boxes; return 13 ([Enter], retry) or 27 ([Esc], abort).
int ShowNoDiskette(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive);
int ShowWrongVersion(Ui& ui, const ColorTable& colors, double found, double expected);
// Window; true for [F3] (delete), false for [Esc] (keep).
bool ConfirmDelete(Ui& ui, const ColorTable& colors);
// Message boxes; wait for [Enter].
void ShowDiskFull(Ui& ui, const ColorTable& colors);
void ShowNotesNotStored(Ui& ui, const ColorTable& colors);
// NOTES.DTA holds the most records it can number: the new notes are not stored.
void ShowNotesFileFull(Ui& ui, const ColorTable& colors);
void ShowFilesInUse(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive);
// A change that could not be written (a mark, a deletion), with its cause:
// the disk-full box when the disk is full, else a box that says the change
// is not stored.
std::vector<std::string> ChangeNotWrittenLines();
void ShowChangeNotWritten(Ui& ui, const ColorTable& colors, const Status& cause);

// The numbered messages of damaged and unusable data files (env.messages;
// nothing is shown without it). The box that names the first fault of a
// store opened for reading only, and the checker command for directory.
void ShowDamagedFiles(StoreEnv& env, std::string_view drive, const std::string& fault,
                      const std::string& directory);
// The question about a file that exists but cannot be used (fault names it):
// 13 ([Enter], check again) or 27 ([Esc], abort; also without a message file).
int AskAboutUnusableFile(StoreEnv& env, std::string_view drive, const std::string& fault);
// The box that refuses a change to a store opened for reading only.
void ShowReadOnlyFiles(StoreEnv& env, std::string_view drive);
// A storage drive that cannot be written: the box shown when its files are
// opened for reading only, and the one that refuses a change to them.
std::vector<std::string> ReadOnlyDriveLines(std::string_view drive);
void ShowReadOnlyDrive(StoreEnv& env, std::string_view drive);
// Changes an earlier program left in the journal that cannot be completed
// now (error 39: the disk is full): the box says so; nothing is opened.
void ShowUnfinishedChanges(StoreEnv& env, std::string_view drive, const Status& cause);
// The text split into lines of at most width characters at blanks.
std::vector<std::string> WrappedLines(std::string_view text, size_t width);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_STORE_MESSAGES_H_
