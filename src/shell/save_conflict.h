// A save on a drive shared by several agents (a database drive) that meets
// another agent's work on the same record: a change stored since this agent
// opened it, or its deletion.
#ifndef CLIENTDB_SHELL_SAVE_CONFLICT_H_
#define CLIENTDB_SHELL_SAVE_CONFLICT_H_

#include <string>
#include <string_view>

#include "shell/shell.h"
#include "store/key_file.h"

namespace clientdb {

// True when a save failed because another agent changed the record since it
// was read.
bool ChangedByAnotherAgent(const Status& failure);

// True when the entry of the record opened for editing (record_number, not
// 0) is no longer in file because another agent deleted it. Always false on
// a drive of files, which has one writer.
bool DeletedByAnotherAgent(DataFile& file, int record_number);

// The box that says so: name is the record's name as typed, kind what it is
// ("client", "record", "agent"). What was typed stays for a save as new.
void ShowDeletedByAnotherAgent(Shell& shell, std::string_view name, std::string_view kind);

enum class ConflictAnswer {
  kStoreMine,   // [Enter]: store this agent's record over theirs
  kShowTheirs,  // [Esc]: back to the record, showing theirs
  kDeleted,     // they deleted it meanwhile: the box was shown
};

// After a save of record_number that ChangedByAnotherAgent refused: reads
// the record as now stored into theirs and asks whether this agent's goes
// over it, naming the record as the list shows it. The read also makes the
// stored version the one a following save compares with, so a save after
// kStoreMine overwrites exactly the version the question was about, and a
// third agent's change made after it is refused (and asked about) again.
// typed_name and kind as for ShowDeletedByAnotherAgent.
ConflictAnswer AnswerSaveConflict(Shell& shell, DataFile& file, int record_number,
                                  std::string_view typed_name, std::string_view kind,
                                  std::string& theirs);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_SAVE_CONFLICT_H_
