/*
 * Builds the texts of the store's message windows and shows them, turning the key pressed into a
 * small answer where the caller has to decide. Functions ending in Lines only build text; most of
 * the others that take a drive put it through ShownDrive before the text is made. Windows that
 * wait for keys other than the usual Enter and Esc run through WindowUntil with their own key
 * test. A few messages come from the message file in StoreEnv and depend on its being there.
 */
#include "store/store_messages.h"

#include "platform/keys.h"
#include "store/capacity.h"
#include "store/free_space.h"
#include "store/key_file.h"
#include "store/notes_file.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {

// The Lines functions print a drive exactly as they get it, so an empty one has to be turned into
// the current drive's text here first, or the sentence would have a gap.
std::string ShownDrive(const Dos& dos, std::string_view drive) {
  return drive.empty() ? DriveText(dos, 0) : std::string(drive);
}

namespace {

// Opens a centred window, reads keys until one of the wanted ones comes and
// closes the window again.
KeyPress WindowUntil(Ui& ui, const ColorTable& colors, const std::vector<std::string>& lines,
                     bool (*wanted)(const KeyPress&)) {
  int column = 0;
  int row = 0;
  WinOpen(ui, column, row, lines, colors);
  KeyPress key;
  do {
    // Any other key is read and dropped, so the window stays until wanted accepts one; callers
    // rely on the returned key having passed their own test.
    key = ui.keyboard.WaitKey(column, row, 0);
  } while (!wanted(key));
  WinClose(ui);
  return key;
}

}  // namespace

std::vector<std::string> InvalidDriveLines() {
  return {"The Client Storage drive letter is invalid,",
          "and must be changed from the System Manager.", "", "Press the [Enter] key to continue."};
}

std::vector<std::string> FilesNotFoundLines(std::string_view drive) {
  return {"The data files cannot be found.",
          "Please insert the Client Storage disk in drive " + std::string(drive),
          "",
          "Press the [Enter] key to continue (retry).",
          "Press the [Esc] key to abort.",
          "Press the [Space] key to create new files on drive " + std::string(drive)};
}

std::vector<std::string> DatabaseUnreachableLines(std::string_view drive,
                                                  std::string_view problem) {
  return {"Drive " + std::string(drive) + " is a database, and its server cannot be reached:",
          std::string(problem),
          "",
          "Nothing is read or written there until it can be.  Start the server",
          "or check the connection that clientdb.conf gives for the drive,",
          "then retry.",
          "",
          "Press the [Enter] key to continue."};
}

void ShowDatabaseUnreachable(Ui& ui, const ColorTable& colors, std::string_view drive,
                             std::string_view problem) {
  int column = 0;
  int row = 0;
  // A long libpq message is shown whole, on as many lines as it needs.
  std::vector<std::string> lines;
  for (const std::string& line : DatabaseUnreachableLines(drive, problem)) {
    std::string rest = line;
    // Each round cuts off one line of at most 72 characters. With 100 characters and the last
    // blank within reach at position 65, the first line gets 65, the blank is dropped and the
    // remaining 34 go on the next line.
    while (rest.size() > 72) {
      size_t cut = rest.find_last_of(' ', 72);
      // Without a blank to break at, or with one only at the very start, the line is cut hard at
      // 72; a cut at 0 would push an empty line.
      if (cut == std::string::npos || cut == 0) cut = 72;
      lines.push_back(rest.substr(0, cut));
      rest = rest.substr(cut == 72 ? cut : cut + 1);
    }
    lines.push_back(rest);
  }
  MessageBox(ui, column, row, lines, colors);
}

std::vector<std::string> NoDisketteLines(std::string_view drive) {
  return {"A formatted diskette cannot be found.",
          "Please insert the Client Storage diskette in drive " + std::string(drive), "",
          "Press the [Enter] key to continue (retry).", "Press the [Esc] key to abort."};
}

std::vector<std::string> WrongVersionLines(double found, double expected) {
  return {"A version " + VersionText(found) + " data file has been found.",
          "Please insert a version " + VersionText(expected) + " data file.", "",
          "Press the [Enter] key to continue (retry).", "Press the [Esc] key to abort."};
}

std::vector<std::string> ConfirmDeleteLines() {
  return {"Delete this file?", "", "Press the [F3] key to delete this file.",
          "Press the [Esc] key to abort."};
}

std::vector<std::string> DiskFullLines() {
  return {"The Client Storage disk is full.",
          "Files cannot be stored.",
          "",
          "Use the [F3] key from the file selection menu",
          "to delete files and create available disk space.",
          "",
          "Press the [Enter] key to continue."};
}

std::vector<std::string> NotesNotStoredLines() {
  return {"The Client Storage disk is full.", "The new notes cannot be stored;",
          "the client keeps the notes stored before.", "", "Press the [Enter] key to continue."};
}

std::vector<std::string> NotesFileFullLines() {
  return {FileFullText(kNotesFileName) + ".", "The new notes cannot be stored;",
          "the client keeps the notes stored before.", "", "Press the [Enter] key to continue."};
}

std::vector<std::string> FilesInUseLines(std::string_view drive) {
  return {"The client files on drive " + std::string(drive) + " are in use",
          "by another Client Database program.", "", "Press the [Enter] key to continue."};
}

void ShowInvalidDrive(Ui& ui, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, InvalidDriveLines(), colors);
}

int ShowFilesNotFound(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive) {
  KeyPress key =
      WindowUntil(ui, colors, FilesNotFoundLines(ShownDrive(dos, drive)), [](const KeyPress& k) {
        return k.ascii == keys::kEnter || k.ascii == keys::kEsc || k.ascii == keys::kSpace;
      });
  return key.ascii;
}

int ShowNoDiskette(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive) {
  int column = 0;
  int row = 0;
  int key = 0;
  AskBox(ui, column, row, NoDisketteLines(ShownDrive(dos, drive)), colors, key);
  return key;
}

int ShowWrongVersion(Ui& ui, const ColorTable& colors, double found, double expected) {
  int column = 0;
  int row = 0;
  int key = 0;
  AskBox(ui, column, row, WrongVersionLines(found, expected), colors, key);
  return key;
}

bool ConfirmDelete(Ui& ui, const ColorTable& colors) {
  KeyPress key = WindowUntil(ui, colors, ConfirmDeleteLines(), [](const KeyPress& k) {
    // A function key has no character: its ascii is 0 and the scan code tells which one it is, so
    // both are compared.
    return k.ascii == keys::kEsc || (k.ascii == 0 && k.scan == keys::FunctionKey(3));
  });
  // Only Esc and F3 end the wait, and Esc has a nonzero code, so ascii 0 can only be F3. Accepting
  // another function key in the test above would make that key delete as well.
  return key.ascii == 0;
}

void ShowDiskFull(Ui& ui, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, DiskFullLines(), colors);
}

std::vector<std::string> ChangeNotWrittenLines() {
  return {"The change could not be written to the Client Storage drive;",
          "the files keep what they held before.", "", "Press the [Enter] key to continue."};
}

void ShowChangeNotWritten(Ui& ui, const ColorTable& colors, const Status& cause) {
  // A full disk gets its own box because the user can act on it by deleting files; every other
  // cause ends in the general text, which does not name the cause.
  if (cause.IsNoSpace()) {
    ShowDiskFull(ui, colors);
    return;
  }
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, ChangeNotWrittenLines(), colors);
}

void ShowNotesNotStored(Ui& ui, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, NotesNotStoredLines(), colors);
}

void ShowNotesFileFull(Ui& ui, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, NotesFileFullLines(), colors);
}

void ShowFilesInUse(Ui& ui, const ColorTable& colors, const Dos& dos, std::string_view drive) {
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, FilesInUseLines(ShownDrive(dos, drive)), colors);
}

void ShowDamagedFiles(StoreEnv& env, std::string_view drive, const std::string& fault,
                      const std::string& directory) {
  // Without the message file the call returns silently, so a caller cannot take its return as a
  // sign that the user saw the fault.
  if (env.messages == nullptr) return;
  int column = 0;
  int row = 0;
  int key = 0;
  env.messages->ShowMessage(env.ui, env.colors, kMsgDamagedFiles, kMsgTypeBox,
                            {ShownDrive(env.dos, drive), fault, directory}, column, row, key);
}

int AskAboutUnusableFile(StoreEnv& env, std::string_view drive, const std::string& fault) {
  // Nobody can be asked without a message file, so the answer is abort; Enter would make a caller
  // that checks again in a loop go round without a pause.
  if (env.messages == nullptr) return keys::kEsc;
  int column = 0;
  int row = 0;
  int key = 0;
  env.messages->ShowMessage(env.ui, env.colors, kMsgUnusableFile, kMsgTypeQuestion,
                            {ShownDrive(env.dos, drive), fault}, column, row, key);
  // Whatever else ShowMessage leaves in key, the 0 it started with included, counts as abort, so
  // callers see just two values.
  return key == keys::kEnter ? keys::kEnter : keys::kEsc;
}

std::vector<std::string> ReadOnlyDriveLines(std::string_view drive) {
  return {"The client files on drive " + std::string(drive) + " cannot be written:",
          "the drive is read-only, or you may not write to its directory.",
          "They are opened for reading only: nothing can be stored, marked",
          "or deleted. Listing, searching, printing, export and backup work.",
          "",
          "Press the [Enter] key to continue."};
}

// This box has its text in the code, so it appears without a message file too, unlike the one of
// ShowReadOnlyFiles.
void ShowReadOnlyDrive(StoreEnv& env, std::string_view drive) {
  int column = 0;
  int row = 0;
  MessageBox(env.ui, column, row, ReadOnlyDriveLines(ShownDrive(env.dos, drive)), env.colors);
}

// Fills each line with words until the next one would pass width. With width 10, "the disk is
// full" gives "the disk" (8 characters), since adding "is" would make 11, and then "is full". A
// word longer than width is not split and stands on an overlong line; empty text gives no lines.
std::vector<std::string> WrappedLines(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // The 1 counts the blank that would join the word. An empty line takes its word whatever the
    // length, so an overlong word pushes no empty line before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void ShowUnfinishedChanges(StoreEnv& env, std::string_view drive, const Status& cause) {
  std::vector<std::string> lines =
      WrappedLines(UnfinishedChangesText(ShownDrive(env.dos, drive), cause), 60);
  // The closing lines are added after the wrapping so that the blank line and the key prompt stay
  // lines of their own.
  lines.push_back("");
  lines.push_back("Press the [Enter] key to continue.");
  int column = 0;
  int row = 0;
  MessageBox(env.ui, column, row, lines, env.colors);
}

void ShowReadOnlyFiles(StoreEnv& env, std::string_view drive) {
  if (env.messages == nullptr) return;
  int column = 0;
  int row = 0;
  int key = 0;
  env.messages->ShowMessage(env.ui, env.colors, kMsgReadOnlyFiles, kMsgTypeBox,
                            ShownDrive(env.dos, drive), column, row, key);
}

}  // namespace clientdb
