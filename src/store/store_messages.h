// The message windows of the client file store. Drive texts are "B:"; an
// empty drive is shown as the current drive.
#ifndef CLIENTDB_STORE_STORE_MESSAGES_H_
#define CLIENTDB_STORE_STORE_MESSAGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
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
std::vector<std::string> FilesInUseLines(std::string_view drive);
// The drive as the messages name it: the current drive for an empty one.
std::string ShownDrive(const Dos& dos, std::string_view drive);

// Message box; waits for [Enter].
void ShowInvalidDrive(Ui& ui, const ColorTable& colors);
// Window; waits for [Enter] (retry), [Esc] (abort) or [Space] (create new
// files) and returns the key's code (13, 27 or 32).
int ShowFilesNotFound(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive);
// Ask boxes; return 13 ([Enter], retry) or 27 ([Esc], abort).
int ShowNoDiskette(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive);
int ShowWrongVersion(Ui& ui, const ColorTable& colors, double found, double expected);
// Window; true for [F3] (delete), false for [Esc] (keep).
bool ConfirmDelete(Ui& ui, const ColorTable& colors);
// Message boxes; wait for [Enter].
void ShowDiskFull(Ui& ui, const ColorTable& colors);
void ShowNotesNotStored(Ui& ui, const ColorTable& colors);
void ShowFilesInUse(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_STORE_MESSAGES_H_
