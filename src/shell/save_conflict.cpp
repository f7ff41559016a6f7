/*
 * Tells a conflicting save from other failures and settles it with the user. The entries are
 * refreshed before a record is looked up, so the answer rests on what is stored now and not on the
 * list read earlier.
 */
#include "shell/save_conflict.h"

#include "platform/keys.h"
#include "store/client_save.h"
#include "ui/message_numbers.h"

namespace clientdb {

bool ChangedByAnotherAgent(const Status& failure) {
  return failure.code() == Status::Code::kConflict;
}

bool DeletedByAnotherAgent(DataFile& file, int record_number) {
  // Record number 0 and files without database storage are answered without reading anything. A
  // refresh that fails also gives false, so a deletion is reported only after a successful look.
  if (file.storage() == nullptr || record_number == 0) return false;
  // Reads the entries again when another agent changed them.
  if (!file.RefreshHeader()) return false;
  return file.FindRecordEntry(record_number) == 0;
}

void ShowDeletedByAnotherAgent(Shell& shell, std::string_view name, std::string_view kind) {
  int column = 0;
  int row = 0;
  int key = 0;
  shell.messages.ShowMessage(shell.ui, shell.colors(), kMsgDeletedByAnotherAgent, kMsgTypeBox,
                             {std::string(name), std::string(kind)}, column, row, key);
}

ConflictAnswer AnswerSaveConflict(Shell& shell, DataFile& file, int record_number,
                                  std::string_view typed_name, std::string_view kind,
                                  std::string& theirs) {
  // An index of 0 means no usable entry and ends the attempt before any read.
  const int index = file.RefreshHeader() ? file.FindRecordEntry(record_number) : 0;
  KeyEntry entry;
  if (index == 0 || !file.ReadEntry(index, entry) || !file.ReadRecord(record_number, theirs)) {
    ShowDeletedByAnotherAgent(shell, typed_name, kind);
    return ConflictAnswer::kDeleted;
  }
  int column = 0;
  int row = 0;
  int key = 0;
  // The name comes from the entry just read, which can differ from typed_name.
  shell.messages.ShowMessage(shell.ui, shell.colors(), kMsgChangedByAnotherAgent, kMsgTypeQuestion,
                             EntryName(entry, file.key_order()), column, row, key);
  // Only [Enter] overwrites; other keys lead back to the stored record, already in theirs.
  return key == keys::kEnter ? ConflictAnswer::kStoreMine : ConflictAnswer::kShowTheirs;
}

}  // namespace clientdb
