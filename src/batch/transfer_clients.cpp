/*
 * Copies clients between the storage drive and a removable drive, either as data files of the same
 * format or as a text file with one record per line. TransferClients leads the run: it asks the
 * questions, has the diskette inserted, opens and locks the transfer files and calls
 * StandardTransfer, AsciiExport or AsciiImport. Each of these reports through a TransferOutcome,
 * which becomes message boxes at the end. An import puts records through the checks of the record
 * screens: the Standard one leaves out a refused record and goes on, the ASCII one stops at the
 * first line that fails.
 */
#include "batch/transfer_clients.h"

#include <algorithm>
#include <optional>
#include <span>

#include "batch/transfer_line.h"
#include "dos/text.h"
#include "platform/keys.h"
#include "screens/field_editor.h"
#include "screens/record_layout.h"
#include "screens/stored_record_checks.h"
#include "store/capacity.h"
#include "store/client_copy.h"
#include "store/client_save.h"
#include "store/data_file_health.h"
#include "store/data_file_open.h"
#include "store/drive_check.h"
#include "store/free_space.h"
#include "store/storage_lock.h"
#include "store/store_transaction.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"
#include "ui/video.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// The slot of the colour table used for the client's name in the progress window.
constexpr int kNameSlot = 8;
constexpr int kFormatMenuRow = 7;
constexpr int kWriteModeMenuRow = 9;
constexpr int kTransferMenuColumn = 28;
constexpr int kTransferMenuRows = 4;
constexpr int kTransferMenuWidth = 20;

// Fields of screen 4 an ASCII master line needs (name, sex, age, state), the
// two state codes made capitals, and those of a POLICY line's first screen.
constexpr int kRequiredClientFields[] = {1, 3, 5, 23};
constexpr int kClientStateField = 23;
constexpr int kOfficeStateField = 4;
constexpr int kRequiredPolicyFields[] = {1, 2, 3, 4, 17};

// Returns the key that ended the message. column and row receive the place of the window, from
// which callers work out where its fields lie.
int Show(TransferContext& context, int number, int type, int& column, int& row) {
  int key = 0;
  context.messages.ShowMessage(context.env.ui, context.env.colors, number, type, column, row, key);
  return key;
}
// For messages whose place on the screen does not matter to the caller.
int Show(TransferContext& context, int number, int type) {
  int column = 0;
  int row = 0;
  return Show(context, number, type, column, row);
}

// Takes a waiting key, if any, without waiting: true for [Esc].
bool EscPressed(Ui& ui) {
  // WaitKey is called only once a key is known to be there, so a running transfer is not held up.
  // A key other than [Esc] is used up without effect.
  return ui.keyboard.KeyWaiting() && ui.keyboard.WaitKey(1, 1, 0).ascii == keys::kEsc;
}

void ShowName(TransferContext& context, const TransferWindow& window, const std::string& name) {
  // Row 0 stands for no progress window, so a transfer can run without showing names.
  if (window.row == 0) return;
  Ui& ui = context.env.ui;
  ui.video.Locate(window.row + kTransferNameField.row_offset,
                  window.column + kTransferNameField.column_offset);
  std::string text = name.substr(0, kTransferNameField.width);
  // Filled up with blanks to the full width, so that a short name wipes out the rest of a longer
  // one before it.
  text.resize(kTransferNameField.width, ' ');
  ui.video.PutText(text, 0, Attr(context.env.colors, kNameSlot));
  ui.video.Present();
}

bool Marked(const KeyEntry& entry) { return entry.batch_flag != 0; }

// The whole of a text file (a DOS name); nullopt when it cannot be read.
std::optional<std::string> ReadTextFile(Dos& dos, const std::string& name) {
  HostFile file;
  if (dos.OpenHostFile(name, HostFile::Mode::kRead, file) != kDosOk) return std::nullopt;
  const std::optional<uint64_t> size = file.Size();
  if (!size) return std::nullopt;
  std::string bytes(static_cast<size_t>(*size), '\0');
  const IoResult read = file.ReadAt(0, bytes.data(), bytes.size());
  if (read.error != kDosOk) return std::nullopt;
  // Cut to what was really read, in case that is less than the size asked for before.
  bytes.resize(read.count);
  return bytes;
}

// Trims a copy of each value, so a field of blanks counts as empty while the table keeps its text.
bool AnyEmpty(const ScreenTables& tables, int screen, std::span<const int> fields) {
  for (int field : fields) {
    std::string value = tables.field_values[screen][field];
    TrimBoth(value);
    if (value.empty()) return true;
  }
  return false;
}

void UpperField(ScreenTables& tables, int screen, int field) {
  UpperCase(tables.field_values[screen][field]);
}

// The questions: the drive, the format and the write-over mode.
struct TransferChoice {
  std::string drive;
  TransferFormat format = TransferFormat::kStandard;
  // The entry number of the write-over menu: 1 Always, 2 Never, 3 Older Files Only.
  // StandardTransfer casts it to WriteMode, and AsciiImport only tests it for 2.
  int write_mode = 1;
};

enum class Step { kDrive, kFormat, kWriteMode, kDone, kCancel };

bool AskDrive(TransferContext& context, TransferDirection direction,
              const std::vector<std::string>& drives, std::string& drive) {
  Ui& ui = context.env.ui;
  const bool import = direction == TransferDirection::kImport;
  int column = 0;
  int row = 0;
  Show(context, import ? kMsgImportDrive : kMsgExportDrive, kMsgTypeWindow, column, row);
  const MessageFieldPlace place = import ? kImportDriveField : kExportDriveField;
  ToggleListTable lists{};
  // Joins the drives into option list 1, separated by commas: A: and B: give "A:,B:".
  for (const std::string& d : drives) lists[1] += (lists[1].empty() ? "" : ",") + d;
  SingleFieldParams params;
  // For a toggle field the length is the number of its option list, here the list filled above.
  params.length = 1;
  FieldEditContext edit(ui, context.keys, context.env.colors, context.env.dos.clock().Now().year);
  // The editor works on a copy, so drive keeps its old value when the question is left.
  std::string value = drive;
  const int code =
      EditSingleField(edit, row + place.row_offset, column + place.column_offset, 100 + kToggle,
                      params, value, 0, 0, lists, FieldEditOptions{}, 0);
  WinClose(ui);
  if (code == kExitPgUp || code == kExitShiftTab) return false;
  // A field emptied with [Esc] keeps the drive it showed.
  if (std::find(drives.begin(), drives.end(), value) != drives.end()) drive = value;
  return true;
}

// A menu of the transfer at row, column 28; the entry number, or nullopt for
// [PgUp]. [F1] shows the help message and the menu again.
std::optional<int> TransferMenu(TransferContext& context, int row, const std::string& header,
                                const std::vector<std::string>& items, int help) {
  Ui& ui = context.env.ui;
  int result = 0;
  // current and window_row are kept outside the loop, so the menu comes back after the help with
  // the same entry highlighted.
  int current = 1;
  int window_row = 1;
  int mode = 0;
  for (;;) {
    // Menu is given no position of its own, so the place is set again on each turn, after a help
    // message may have moved it.
    ui.video.Locate(row, kTransferMenuColumn);
    Menu(ui, items, header, context.keys, context.env.colors, 0, kTransferMenuRows,
         kTransferMenuWidth, mode, result, current, window_row);
    if (result == kMenuHelp) {
      Show(context, help, kMsgTypeHelp);
      mode = 1;
      continue;
    }
    if (result == kMenuCancelled) return std::nullopt;
    if (result == kMenuChosen) return current;
    mode = 1;
  }
}

// Drive texts compared without regard to case ("a:" is "A:").
bool SameDrive(std::string a, std::string b) {
  UpperCase(a);
  UpperCase(b);
  return a == b;
}

// The transfer drive, format and write-over mode; false when the transfer
// does not start: left is set when the user left the questions.
bool AskChoice(TransferContext& context, TransferDirection direction, TransferChoice& choice,
               bool& left) {
  Ui& ui = context.env.ui;
  const bool import = direction == TransferDirection::kImport;
  const std::vector<std::string> drives = TransferDrives(context.env.dos);
  if (drives.empty()) {
    int column = 0;
    int row = 0;
    MessageBox(ui, column, row, NoTransferDriveLines(), context.env.colors);
    return false;
  }
  // With a single drive there is nothing to ask; [PgUp] in the format menu then leaves the
  // transfer instead of going back to the drive.
  const bool ask_drive = drives.size() > 1;
  choice.drive = drives.front();
  SavedPage screen(ui.video);
  Step step = ask_drive ? Step::kDrive : Step::kFormat;
  // Here the user has no other drive to pick, so the message ends the questions; with two drives
  // the same message leads back to the drive question.
  if (!ask_drive && SameDrive(choice.drive, context.storage_drive)) {
    Show(context, kMsgSameDrive, kMsgTypeBox);
    return false;
  }
  while (step != Step::kDone && step != Step::kCancel) {
    // Takes the previous question off the screen before the next one, or the same one again, is
    // drawn.
    screen.PutBack();
    switch (step) {
      case Step::kDrive:
        if (!AskDrive(context, direction, drives, choice.drive)) {
          step = Step::kCancel;
        } else if (SameDrive(choice.drive, context.storage_drive)) {
          // step stays at kDrive, so the drive is asked for again.
          Show(context, kMsgSameDrive, kMsgTypeBox);
        } else {
          step = Step::kFormat;
        }
        break;
      case Step::kFormat: {
        const std::optional<int> format =
            TransferMenu(context, kFormatMenuRow, import ? "Import Format:" : "Export Format:",
                         {"Standard File", "ASCII File"}, kMsgHelpTransferFormat);
        if (!format) {
          step = ask_drive ? Step::kDrive : Step::kCancel;
          break;
        }
        // The entry number is cast straight to the enumeration, so the order of the menu items
        // must match the values of TransferFormat.
        choice.format = static_cast<TransferFormat>(*format);
        // An ASCII export creates its file anew and replaces no single records, so it needs no
        // write-over mode.
        step = !import && choice.format == TransferFormat::kAscii ? Step::kDone : Step::kWriteMode;
        break;
      }
      case Step::kWriteMode: {
        std::vector<std::string> items = {"Always", "Never"};
        // Offered for Standard files only; AsciiImport tells just Never from the other modes.
        if (choice.format == TransferFormat::kStandard) items.push_back("Older Files Only");
        const std::optional<int> mode = TransferMenu(context, kWriteModeMenuRow, "Write-Over Mode",
                                                     items, kMsgHelpWriteOverMode);
        if (!mode) {
          step = Step::kFormat;
          break;
        }
        choice.write_mode = *mode;
        step = Step::kDone;
        break;
      }
      default:
        break;
    }
  }
  screen.PutBack();
  left = step == Step::kCancel;
  return step == Step::kDone;
}

// The insert-diskette box until the drive is ready; false for [Esc].
bool PromptDiskette(TransferContext& context, TransferDirection direction,
                    const std::string& drive) {
  const bool import = direction == TransferDirection::kImport;
  // [Enter] with a drive that is not ready brings the box up again, so only a ready drive or [Esc]
  // ends the loop.
  for (;;) {
    int column = 0;
    int row = 0;
    int key = 0;
    AskBox(
        context.env.ui, column, row,
        {"Insert the " + std::string(import ? "source" : "target") + " diskette in drive " + drive,
         "", std::string(kMessageEnterLine), std::string(kMessageEscLine)},
        context.env.colors, key);
    if (key == keys::kEsc) return false;
    int ready = 0;
    int kind = 0;
    CheckDrive(context.env.dos, DriveNumber(drive), ready, kind);
    if (ready == 1) return true;
  }
}

bool FileExists(Dos& dos, const std::string& name) {
  std::string area;
  return dos.DosFindFirst(kAttrArchive, name, area) == kDosOk;
}

bool AnyMarked(const DataFile& file) {
  std::vector<KeyEntry> entries;
  file.ReadEntries(1, file.entry_count(), entries);
  for (const KeyEntry& entry : entries) {
    if (Marked(entry)) return true;
  }
  return false;
}

// Opens the transfer drive's MASTER for a Standard transfer; false (after
// its message) when the transfer cannot go on.
bool OpenTransferMaster(TransferContext& context, TransferDirection direction,
                        const std::string& drive, DataFile& file) {
  // The header is looked at only after a successful open. A failed open, another version and
  // another record length share one message.
  if (file.Open(context.env.dos, drive + "MASTER", DataFile::Access::kReadWrite,
                context.file_version, context.master.record_length()) != kDosOk ||
      !VersionMatches(file.header().file_version, context.file_version) ||
      file.record_length() != context.master.record_length()) {
    file.Close();
    Show(context, kMsgTransferMismatch, kMsgTypeBox);
    return false;
  }
  // Matching version and length say nothing about the contents, so the file is examined before a
  // record is copied from or into it. Just the first fault is shown.
  if (const DataFileHealth health = CheckOpenedDataFile(file); !health.ok()) {
    file.Close();
    int column = 0;
    int row = 0;
    MessageBox(context.env.ui, column, row, DamagedTransferLines(drive, health.faults.front()),
               context.env.colors);
    return false;
  }
  // The marks that count are those of the source, which in an import is this file; without one the
  // run would copy nothing.
  if (direction == TransferDirection::kImport && !AnyMarked(file)) {
    file.Close();
    Show(context, kMsgNoClientMarked, kMsgTypeBox);
    return false;
  }
  return true;
}

// text cut into lines of the message window's width at blanks.
std::vector<std::string> WrapLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (static_cast<int>(rest.size()) > kMessageWindowWidth) {
    // The search starts at index kMessageWindowWidth, one past a full line, so a word that just
    // fits stays whole. With a width of 10, "Value 3: too long" has its last usable blank at 8 and
    // becomes "Value 3:" and "too long".
    size_t cut = rest.rfind(' ', static_cast<size_t>(kMessageWindowWidth));
    // A word longer than the line is cut hard at the width. A blank at index 0 is treated the same
    // way, as it would give an empty line.
    if (cut == std::string::npos || cut == 0) cut = static_cast<size_t>(kMessageWindowWidth);
    lines.push_back(rest.substr(0, cut));
    // The blank at the cut is dropped, while after a hard cut the next character has to be kept.
    rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
  }
  lines.push_back(rest);
  return lines;
}

void ShowInvalidLine(TransferContext& context, const TransferOutcome& outcome) {
  int column = 0;
  int row = 0;
  std::vector<std::string> lines = {"Invalid data on line: " +
                                    std::to_string(outcome.invalid_line)};
  // A value number of 0 means the fault cannot be tied to one value, so the box names the line
  // alone.
  if (outcome.invalid_value > 0) {
    std::string text = "Value " + std::to_string(outcome.invalid_value);
    if (!outcome.invalid_reason.empty()) text += ": " + outcome.invalid_reason;
    for (const std::string& line : WrapLines(text)) lines.push_back(line);
  }
  lines.push_back("");
  lines.push_back(std::string(kMessageEnterLine));
  MessageBox(context.env.ui, column, row, lines, context.env.colors);
}

constexpr size_t kRefusedShown = 3;

void ShowRefusedRecords(TransferContext& context, const std::vector<std::string>& refused) {
  int column = 0;
  int row = 0;
  std::vector<std::string> lines = {
      std::to_string(refused.size()) +
          (refused.size() == 1 ? " record was" : " records were") +
          " not imported: the record screen refuses",
      refused.size() == 1 ? "it:" : "them:"};
  // Keeps the box small: with five refusals the heading says 5, three are listed and "..." stands
  // for the rest.
  for (size_t i = 0; i < refused.size() && i < kRefusedShown; ++i) {
    lines.push_back(refused[i].substr(0, static_cast<size_t>(kMessageWindowWidth)));
  }
  if (refused.size() > kRefusedShown) lines.push_back("...");
  lines.push_back("");
  lines.push_back(std::string(kMessageEnterLine));
  MessageBox(context.env.ui, column, row, lines, context.env.colors);
}

// Counts the screens within the record, from 1: with first_screen 4, a fault in field 7 of screen
// 5 reads "field 2.7".
std::string FaultText(const std::string& who, int first_screen, const RecordFault& fault) {
  return who + ": field " + std::to_string(fault.screen - first_screen + 1) + "." +
         std::to_string(fault.field) + ": " + fault.reason;
}

// The record screen's checks of a record split into tables (the master's
// client record, or a screen system's record): false, with the fault in
// outcome, when it would not be stored.
bool PassesRecordChecks(TransferContext& context, RecordLayout layout, int first_screen,
                        int last_screen, const ScreenTables& tables, int line,
                        TransferOutcome& outcome) {
  const std::optional<RecordFault> fault =
      CheckRecordToStore(layout, first_screen, last_screen, tables, &context.messages);
  if (!fault) return true;
  outcome.invalid_line = line;
  // Turns the screen and field of the fault into the number of the value on the text line, since
  // that is what the user can find in the file.
  outcome.invalid_value = TransferValueNumber(first_screen, fault->screen, fault->field, tables);
  outcome.invalid_reason = fault->reason;
  return false;
}

// name must already be in capitals, as only the system's own name is converted here. The pointer
// leads into context.systems, so AsciiImport can compare addresses to see whether the system has
// changed.
const TransferSystem* FindSystem(const TransferContext& context, const std::string& name) {
  for (const TransferSystem& system : context.systems) {
    std::string upper = system.name;
    UpperCase(upper);
    if (upper == name) return &system;
  }
  return nullptr;
}

// Like FindSystem, expects name in capitals. It lets AsciiImport tell a system that is merely not
// loaded from a name nobody knows.
bool IsUnloaded(const TransferContext& context, const std::string& name) {
  for (std::string unloaded : context.unloaded_systems) {
    UpperCase(unloaded);
    if (unloaded == name) return true;
  }
  return false;
}

}  // namespace

// Looks at drives 1 and 2 only and takes those of kind 0. An empty result makes AskChoice give up
// with NoTransferDriveLines.
std::vector<std::string> TransferDrives(Dos& dos) {
  std::vector<std::string> drives;
  for (int drive = 1; drive <= 2; ++drive) {
    if (dos.DosDriveKind(drive).kind == 0) drives.push_back(DriveText(dos, drive));
  }
  return drives;
}

std::vector<std::string> DamagedTransferLines(const std::string& drive, const std::string& fault) {
  return {
      "The client files on drive " + drive + " are damaged:", fault.substr(0, kMessageWindowWidth),
      "They cannot be transferred.  Check them with clientdb-install check-data.", "",
      std::string(kMessageEnterLine)};
}

std::vector<std::string> NoTransferDriveLines() {
  return {"No removable drive is set up for the transfer.",
          "Name the directory of one in clientdb.conf in the program's",
          "directory, for example:",
          "",
          "    A: = /media/usb",
          "",
          std::string(kMessageEnterLine)};
}

// Serves both directions; the caller decides by the order of source and target. It walks the key
// entries of source, copies the marked clients with CopyClient and collects refused records in the
// outcome instead of stopping at them.
TransferOutcome StandardTransfer(TransferContext& context, const DataFile& source, DataFile& target,
                                 int write_mode, TransferWindow window, bool check_records) {
  TransferOutcome outcome;
  ScreenTables tables = context.tables;
  CopyOptions options{static_cast<WriteMode>(write_mode), context.file_version, {}};
  std::string client_name;
  if (check_records) {
    // A screen-system record is checked with its system's screens; one of a
    // system that is not loaded is copied as it is.
    options.accept_record = [&](std::string_view base_name, const DataFile& file, int index) {
      std::string name(base_name);
      UpperCase(name);
      const TransferSystem* system = FindSystem(context, name);
      KeyEntry entry;
      std::string record;
      if (system == nullptr || !file.ReadEntry(index, entry) ||
          !file.ReadRecord(entry.record_number, record)) {
        // A record that cannot be read is not judged here; true leaves it to the copy itself.
        return true;
      }
      // A separate set of tables, because the outer one holds the current client and is in use by
      // CopyClient.
      ScreenTables work = context.tables;
      SplitRecord(system->first_screen, system->last_screen, record, work);
      const std::optional<RecordFault> fault =
          CheckRecordToStore(RecordLayoutOf(name, 0), system->first_screen, system->last_screen,
                             work, &context.messages);
      if (!fault) return true;
      outcome.refused.push_back(
          FaultText(client_name + ", " + system->name, system->first_screen, *fault));
      return false;
    };
  }
  // Each client is copied whole; the run is synced once at its end.
  BulkWrites bulk(target);
  for (int index = 1; index <= source.entry_count(); ++index) {
    KeyEntry entry;
    // Without its key entry it is unknown whether the client is marked, so the run fails instead
    // of passing over it.
    if (!source.ReadEntry(index, entry)) {
      outcome.failed = true;
      break;
    }
    if (!Marked(entry)) continue;
    std::string record;
    if (source.ReadRecord(entry.record_number, record)) {
      SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
      client_name = tables.field_values[kClientFirstScreen][kClientNameField];
      ShowName(context, window, client_name);
      if (check_records) {
        if (const std::optional<RecordFault> fault =
                CheckRecordToStore(RecordLayout::kMasterTwoScreen, kClientFirstScreen,
                                   kClientLastScreen, tables, &context.messages)) {
          outcome.refused.push_back(FaultText(client_name, kClientFirstScreen, *fault));
          // Skips CopyClient, so the screen-system records of a refused client stay behind with
          // it.
          continue;
        }
      }
    }
    CopyClient(context.env, source, index, target, options, tables, outcome.failed);
    if (outcome.failed) break;
    ++outcome.clients;
    // Asked between clients only, so [Esc] does not leave one half copied.
    if (EscPressed(context.env.ui)) break;
  }
  // Reached after a break as well, so the clients copied before a stop are synced too.
  if (!bulk.Finish()) outcome.failed = true;
  return outcome;
}

// Writes a line for each marked client's master record, followed by one for each of its records in
// the loaded screen systems. AsciiImport depends on this order: it gives a system line to the
// client line before it.
TransferOutcome AsciiExport(TransferContext& context, const std::string& file_name,
                            TransferWindow window) {
  TransferOutcome outcome;
  HostFile out;
  if (context.env.dos.OpenHostFile(file_name, HostFile::Mode::kCreateTruncate, out) != kDosOk) {
    outcome.failed = true;
    return outcome;
  }
  ScreenTables tables = context.tables;
  const DataFile& master = context.master;
  // Only records a failure; the tests of outcome.failed in the client loop then end the export.
  auto write = [&out, &outcome](const std::string& line) {
    if (out.Append(line + "\r\n").error != kDosOk) outcome.failed = true;
  };
  for (int index = 1; index <= master.entry_count() && !outcome.failed; ++index) {
    KeyEntry entry;
    std::string record;
    if (!master.ReadEntry(index, entry)) {
      outcome.failed = true;
      break;
    }
    // Only a marked client's record is read: an unreadable record of a
    // client that is not exported stops nothing.
    if (!Marked(entry)) continue;
    if (!master.ReadRecord(entry.record_number, record)) {
      outcome.failed = true;
      break;
    }
    SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
    ShowName(context, window, tables.field_values[kClientFirstScreen][kClientNameField]);
    write(WriteTransferLine("", kClientFirstScreen, kClientLastScreen, tables));
    for (const TransferSystem& system : context.systems) {
      DataFile file;
      if (file.Open(context.env.dos, master.location() + system.name, DataFile::Access::kReadOnly,
                    0, 0) != kDosOk ||
          !VersionMatches(file.header().file_version, context.file_version)) {
        // A system without a usable file, or with one of another version, has nothing to add for
        // this client and does not stop the export.
        continue;
      }
      int count = 0;
      // The entries of a system carry the record number of the client in the master and stand side
      // by side, so the first index and a count describe them. A first index of 0 means there are
      // none.
      const int first = file.FindClientRun(entry.record_number, count);
      for (int i = 0; first != 0 && i < count; ++i) {
        KeyEntry system_entry;
        std::string system_record;
        if (!file.ReadEntry(first + i, system_entry) ||
            !file.ReadRecord(system_entry.record_number, system_record)) {
          continue;
        }
        SplitRecord(system.first_screen, system.last_screen, system_record, tables);
        // The name between asterisks marks a system line; a client line starts without one.
        write(WriteTransferLine("*" + system.name + "*", system.first_screen, system.last_screen,
                                tables));
      }
    }
    // Tested before counting, so a client whose lines could not be written is not counted.
    if (outcome.failed) break;
    ++outcome.clients;
    if (EscPressed(context.env.ui)) break;
  }
  // A write error may show up only when the data is flushed or the file closed, so both can still
  // turn the run into a failure.
  if (out.Sync() != kDosOk) outcome.failed = true;
  if (out.Close() != kDosOk) outcome.failed = true;
  return outcome;
}

// Reads the file line by line: a line that starts with an asterisk belongs to a screen system, any
// other is a client. client carries the number of the last saved client from its line to the
// system lines after it. A malformed or refused line ends the import, and what was saved before it
// stays.
TransferOutcome AsciiImport(TransferContext& context, const std::string& file_name, int write_mode,
                            TransferWindow window) {
  TransferOutcome outcome;
  const std::optional<std::string> text = ReadTextFile(context.env.dos, file_name);
  if (!text) {
    outcome.failed = true;
    return outcome;
  }
  ScreenTables tables = context.tables;
  SaveRequest request;
  request.import = true;
  // Entry 2 of the write-over menu is Never.
  request.never_replace = write_mode == 2;
  int client = 0;  // the client last saved by this import
  // Each save is whole; the import is synced once at its end.
  BulkWrites bulk(context.master);
  DataFile system_file;
  const TransferSystem* open_system = nullptr;
  const std::vector<std::string> lines = SplitDosLines(*text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const int line_number = static_cast<int>(n) + 1;
    const std::string& line = lines[n];
    const int position = FirstNonBlank(line);
    if (position == 0) continue;  // an empty or all-blank line
    // FirstNonBlank counts from 1 and gives 0 for none; the string is indexed from 0.
    const int start = position - 1;
    if (line[static_cast<size_t>(start)] == '*') {
      const size_t close = line.find('*', static_cast<size_t>(start) + 1);
      std::string name;
      if (close != std::string::npos) {
        // For "*POLICY*" start is 0 and close is 7, so six characters from index 1 are taken:
        // POLICY.
        name = line.substr(static_cast<size_t>(start) + 1, close - static_cast<size_t>(start) - 1);
        TrimBoth(name);
        UpperCase(name);
      }
      const TransferSystem* system =
          close == std::string::npos ? nullptr : FindSystem(context, name);
      // Lines of a system that is known but not loaded are passed over; an unknown name or a
      // missing second asterisk ends the import below.
      if (system == nullptr && close != std::string::npos && IsUnloaded(context, name)) continue;
      if (system == nullptr) {
        outcome.invalid_line = line_number;
        break;
      }
      // The file stays open over successive lines of the same system and changes only with the
      // system.
      if (system != open_system) {
        system_file.Close();
        // Cleared before the open, so that after a failed one the next line tries again and does
        // not take the closed file for an open one.
        open_system = nullptr;
        const std::string silent = std::string(1, kSilentOpen) + system->name;
        if (!OpenDataFile(context.env, context.storage_drive, ".", silent, context.file_version,
                          system->first_screen, system->last_screen, tables, 0, system_file)) {
          continue;
        }
        open_system = system;
      }
      if (!ParseTransferLine(std::string_view(line).substr(close + 1), system->first_screen,
                             system->last_screen, tables, &outcome.invalid_value)) {
        outcome.invalid_line = line_number;
        break;
      }
      // An incomplete POLICY line is left out and the import goes on, unlike a line that cannot be
      // parsed.
      if (name == "POLICY" && AnyEmpty(tables, system->first_screen, kRequiredPolicyFields)) {
        continue;
      }
      // No client to attach the record to: none was saved yet, or the last client line was
      // incomplete. The line has been parsed by now, so a malformed one still ends the import.
      if (client == 0) continue;
      if (!PassesRecordChecks(context, RecordLayoutOf(name, 0), system->first_screen,
                              system->last_screen, tables, line_number, outcome)) {
        break;
      }
      // The record is stored under the number that SaveClient returned for the client, not under
      // one taken from the file.
      if (SaveFailed(SaveScreenRecord(context.env, system_file, tables, system->first_screen,
                                      system->last_screen, client, request))) {
        outcome.failed = true;
        break;
      }
    } else {
      if (!ParseTransferLine(line, kClientFirstScreen, kClientLastScreen, tables,
                             &outcome.invalid_value)) {
        outcome.invalid_line = line_number;
        break;
      }
      if (AnyEmpty(tables, kClientFirstScreen, kRequiredClientFields)) {
        // The records that follow belong to this client, not to the one before.
        client = 0;
        continue;
      }
      // Done before the checks and the save, so that both see the codes in capitals. The two
      // fields lie on different screens of the client record.
      UpperField(tables, kClientFirstScreen, kClientStateField);
      UpperField(tables, kClientLastScreen, kOfficeStateField);
      if (!PassesRecordChecks(context, RecordLayout::kMasterTwoScreen, kClientFirstScreen,
                              kClientLastScreen, tables, line_number, outcome)) {
        break;
      }
      ShowName(context, window, tables.field_values[kClientFirstScreen][kClientNameField]);
      int saved = 0;
      if (SaveFailed(SaveClient(context.env, context.master, tables, request, saved))) {
        outcome.failed = true;
        break;
      }
      // Set only after a successful save, so the system lines that follow cannot attach to a
      // client that was not stored.
      client = saved;
      ++outcome.clients;
    }
    // Asked after each saved line and not once per client, so the import can end between a client
    // and its system records.
    if (EscPressed(context.env.ui)) break;
  }
  // Also reached after an invalid line, so the records saved before it are synced.
  if (!bulk.Finish()) outcome.failed = true;
  return outcome;
}

// cancelled stays true until the questions are answered and the files are open, so false tells the
// caller that a transfer ran, even one that failed. left is set only when the user backed out of a
// question or the diskette box.
void TransferClients(TransferContext& context, TransferDirection direction, bool& cancelled,
                     bool* left) {
  cancelled = true;
  bool user_left = false;
  // A caller may pass null; the local variable then takes its place, and the code below can write
  // through left without a test.
  if (left == nullptr) left = &user_left;
  *left = false;
  Ui& ui = context.env.ui;
  Dos& dos = context.env.dos;
  const bool import = direction == TransferDirection::kImport;
  TransferChoice choice;
  if (!AskChoice(context, direction, choice, *left)) return;
  if (!PromptDiskette(context, direction, choice.drive)) {
    *left = true;
    return;
  }

  const std::string ascii_name = choice.drive + kAsciiTransferFile;
  const bool standard = choice.format == TransferFormat::kStandard;
  // For a Standard import the key file stands for the whole set; the look happens before opening,
  // so a wrong diskette gets its own message.
  if (import && !FileExists(dos, standard ? choice.drive + "MASTER.KEY" : ascii_name)) {
    Show(context, kMsgNoImportFile, kMsgTypeBox);
    return;
  }
  DataFile transfer_master;
  // The data files of the transfer drive have one writer or reader at a
  // time too: another program may use that drive as its storage drive.
  StorageLock transfer_lock;
  // The lock is taken only after the master was opened and accepted. transfer_lock lives until the
  // function returns, so it is still held when transfer_master is closed below.
  if (standard && (!OpenTransferMaster(context, direction, choice.drive, transfer_master) ||
                   !LockStorageDrive(context.env, choice.drive, transfer_lock))) {
    return;
  }

  cancelled = false;
  TransferWindow window;
  Show(context, kMsgTransferProgress, kMsgTypeWindow, window.column, window.row);
  TransferOutcome outcome;
  if (standard) {
    outcome =
        import
            ? StandardTransfer(context, transfer_master, context.master, choice.write_mode, window,
                               true)
            : StandardTransfer(context, context.master, transfer_master, choice.write_mode, window);
  } else if (import) {
    outcome = AsciiImport(context, ascii_name, choice.write_mode, window);
  } else {
    outcome = AsciiExport(context, ascii_name, window);
  }
  WinClose(ui);
  // Taken while transfer_master is still open. An ASCII export writes no data file, so its place
  // stays empty and a failure gets the general message.
  const std::string target_place =
      import ? context.master.location() : (standard ? transfer_master.location() : std::string());
  transfer_master.Close();
  if (import) context.master.Reopen();
  if (outcome.failed) {
    // A file at the most records its format holds is named; any other
    // failure gets the general message.
    const std::string full = target_place.empty() ? std::string() : FullFileOn(dos, target_place);
    if (full.empty()) {
      Show(context, kMsgTransferFailed, kMsgTypeBox);
    } else {
      int column = 0;
      int row = 0;
      MessageBox(ui, column, row,
                 {full + ".", "The transfer stopped there; what was copied before it stays.", "",
                  "Press the [Enter] key to continue."},
                 context.env.colors);
    }
  }
  // The boxes follow one another when several apply. StandardTransfer fills refused and
  // AsciiImport sets invalid_line, so these two do not appear in the same run.
  if (!outcome.refused.empty()) ShowRefusedRecords(context, outcome.refused);
  if (outcome.invalid_line != 0) ShowInvalidLine(context, outcome);
}

}  // namespace clientdb
