// The numbered messages of the message file: their numbers and the way each
// is shown. The message file itself stores only the texts, so this table is
// the one place that knows which message is a box, a question, a help panel
// or a window left open. Callers pass both constants to ShowMessage.
#ifndef CLIENTDB_UI_MESSAGE_NUMBERS_H_
#define CLIENTDB_UI_MESSAGE_NUMBERS_H_

#include <array>

namespace clientdb {

// How ShowMessage shows a message.
enum MessageType : int {
  kMsgTypeBox = 0,       // waits for [Enter]
  kMsgTypeQuestion = 1,  // waits for [Enter] (13) or [Esc] (27)
  kMsgTypeHelp = 2,      // help panel, closed with [F1]
  kMsgTypeWindow = 3,    // left open; the caller closes it with WinClose
};

// Shell, client file selection.
inline constexpr int kMsgSubSystemNotLoaded = 1;
inline constexpr int kMsgLeaveProgram = 2;
inline constexpr int kMsgHelpClientSelection = 3;
inline constexpr int kMsgSubSystemsOff = 4;
inline constexpr int kMsgSubSystemsOn = 5;
// Screen-system and record file selection.
inline constexpr int kMsgHelpSystemSelection = 6;
inline constexpr int kMsgCreateFirstRecord = 7;
inline constexpr int kMsgHelpRecordSelection = 8;
inline constexpr int kMsgTooManyRecords = 9;
// Client record screen.
inline constexpr int kMsgNoDefaults = 10;
inline constexpr int kMsgEmptyDefault = 11;
// Leaving checks of the record screens.
inline constexpr int kMsgNameRequired = 12;
inline constexpr int kMsgAgeRequired = 13;
inline constexpr int kMsgSpouseAgeRequired = 14;
inline constexpr int kMsgInvalidState = 15;
inline constexpr int kMsgPolicyNumberRequired = 16;
inline constexpr int kMsgFaceAmountZero = 17;
inline constexpr int kMsgCompanyRequired = 18;
inline constexpr int kMsgPlanRequired = 19;
inline constexpr int kMsgInsuredRequired = 20;
// Batch functions.
inline constexpr int kMsgNoClientMarked = 21;
inline constexpr int kMsgClearingFlags = 22;
inline constexpr int kMsgInvertingFlags = 23;
inline constexpr int kMsgNotFromProposalSystem = 24;
inline constexpr int kMsgNoModules = 25;
inline constexpr int kMsgHelpModuleSelection = 26;
inline constexpr int kMsgNoModuleMarked = 27;
inline constexpr int kMsgConfirmDeleteMarked = 28;
inline constexpr int kMsgDeletingMarked = 29;
// Search.
inline constexpr int kMsgHelpQualifyMode = 30;
inline constexpr int kMsgSearchProgress = 31;
inline constexpr int kMsgSearchStopped = 32;
inline constexpr int kMsgNoMatch = 33;
// Client record screen: follow-up date in a past year.
inline constexpr int kMsgFollowUpPastYear = 34;
// Output ports, sorting and printing.
inline constexpr int kMsgHelpOutputPort = 35;
inline constexpr int kMsgPageLength = 36;
inline constexpr int kMsgBuildingPrintFile = 37;
inline constexpr int kMsgPrinting = 38;
inline constexpr int kMsgNothingToPrint = 39;
inline constexpr int kMsgNoRecordToPrint = 40;
inline constexpr int kMsgHelpDataMode = 41;
inline constexpr int kMsgHelpBatchMenu = 42;
// Client record screen: follow-up transfer into full notes.
inline constexpr int kMsgNotesFull = 43;
// Import and export.
inline constexpr int kMsgHelpTransferFormat = 44;
inline constexpr int kMsgHelpWriteOverMode = 45;
inline constexpr int kMsgImportDrive = 46;
inline constexpr int kMsgExportDrive = 47;
inline constexpr int kMsgSameDrive = 48;
inline constexpr int kMsgTransferMismatch = 49;
inline constexpr int kMsgNoImportFile = 50;
inline constexpr int kMsgTransferProgress = 51;
inline constexpr int kMsgTransferFailed = 52;
// Shell: no clients yet.
inline constexpr int kMsgNoClients = 53;
// Merge printing: CLIENT.PC and the .PCX file name too many fields.
inline constexpr int kMsgTooManyMergeFields = 54;
// Saving: a name that another client or record holds (%1 is its name).
inline constexpr int kMsgReplaceClient = 55;
inline constexpr int kMsgClientNameTaken = 56;
inline constexpr int kMsgReplaceRecord = 57;
inline constexpr int kMsgRecordNameTaken = 58;
// Record screens: [PgUp] out of a changed record.
inline constexpr int kMsgDiscardClientChanges = 59;
inline constexpr int kMsgDiscardRecordChanges = 60;
// Failures: a data file at its 32,767 entries (%1 is the file), CLIENT.DB
// not written, a record not read.
inline constexpr int kMsgDataFileFull = 61;
inline constexpr int kMsgClientDbNotWritten = 62;
inline constexpr int kMsgRecordNotRead = 63;
// Agents (clientdb agents): a name that another agent holds.
inline constexpr int kMsgReplaceAgent = 64;
inline constexpr int kMsgAgentNameTaken = 65;

// Client file store: damaged and unusable data files.
inline constexpr int kMsgDamagedFiles = 66;
inline constexpr int kMsgUnusableFile = 67;
inline constexpr int kMsgReadOnlyFiles = 68;
// Search: more conditions than one search holds.
inline constexpr int kMsgTooManyConditions = 69;
// Batch functions: a mark or deletion that could not be written.
inline constexpr int kMsgBatchWriteFailed = 70;
// Store: the journal's unfinished changes were completed at open.
inline constexpr int kMsgChangesCompleted = 71;

// The questions before the batch menu clears or inverts the marks.
inline constexpr int kMsgConfirmClearMarks = 72;
inline constexpr int kMsgConfirmInvertMarks = 73;
// The agenda ([F6] on the client list): the help of its span menu and of its
// window, and the box of a span without events (%1 and %2 its first and
// last day).
inline constexpr int kMsgHelpAgendaSpan = 74;
inline constexpr int kMsgHelpAgenda = 75;
inline constexpr int kMsgAgendaEmpty = 76;
// A save on a drive shared by several agents: the record was changed by
// another agent since it was opened (%1 its name), or deleted (%1 the name
// typed, %2 "client", "record" or "agent").
inline constexpr int kMsgChangedByAnotherAgent = 77;
inline constexpr int kMsgDeletedByAnotherAgent = 78;
// A save on a database drive that the server did not complete (%1 the
// drive, %2 what failed, in the server's or libpq's words).
inline constexpr int kMsgDatabaseSaveFailed = 79;

inline constexpr int kMessageCount = 79;

// The type of every message, indexed by number (index 0 unused).
// clang-format off
inline constexpr std::array<int, kMessageCount + 1> kMessageTypes = {
    -1,
    0, 1, 2, 1, 1, 2, 1, 2, 0, 0,  //  1-10
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 11-20
    0, 3, 3, 0, 0, 2, 0, 1, 3, 2,  // 21-30
    3, 0, 0, 0, 2, 3, 3, 3, 0, 0,  // 31-40
    2, 2, 0, 2, 2, 3, 3, 0, 0, 0,  // 41-50
    3, 0, 1, 0, 1, 0, 1, 0, 1, 1,  // 51-60
    0, 0, 0, 1, 0, 0, 1, 0, 0, 0,  // 61-70
    0, 1, 1, 2, 2, 0, 1, 0, 0,     // 71-79
};
// clang-format on

// The type of message number, or -1 for a number the program does not use.
constexpr int MessageTypeOf(int number) {
  return number >= 1 && number <= kMessageCount ? kMessageTypes[number] : -1;
}

// Places of the fields that callers put inside windows left open, counted
// from the window's top-left corner (the row and column ShowMessage writes
// back).
struct MessageFieldPlace {
  int row_offset;
  int column_offset;
  int width;  // cells the caller writes there
};
inline constexpr MessageFieldPlace kSearchReadCounter = {4, 17, 8};
inline constexpr MessageFieldPlace kSearchMatchCounter = {4, 38, 8};
inline constexpr MessageFieldPlace kPageLengthField = {2, 26, 2};
inline constexpr MessageFieldPlace kImportDriveField = {2, 18, 10};
inline constexpr MessageFieldPlace kExportDriveField = {2, 16, 10};
inline constexpr MessageFieldPlace kTransferNameField = {2, 12, 24};

}  // namespace clientdb

#endif  // CLIENTDB_UI_MESSAGE_NUMBERS_H_
