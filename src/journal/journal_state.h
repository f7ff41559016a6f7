// What a journal keeps of each open file, of each step of the open operation
// and of how to undo it: shared by the parts of the journal, seen by no
// caller.
#ifndef CLIENTDB_JOURNAL_JOURNAL_STATE_H_
#define CLIENTDB_JOURNAL_JOURNAL_STATE_H_

#include <cstdint>
#include <string>

#include "journal/journal.h"

namespace clientdb {

// The state of one open file, shared by all its handles.
struct JournalFileState {
  std::string name;       // in capitals, as the journal names it
  std::string host_path;  // the key of Journal::files_
  HostFile host;
  bool writable = false;
  JournalHold hold = JournalHold::kOnDisk;
  std::string image;       // kInMemory: the whole file
  uint64_t disk_size = 0;  // bytes in the file on disk
  uint64_t dirty_begin = 0;
  uint64_t dirty_end = 0;    // kInMemory: the range not yet written to disk
  bool imaged = false;       // its image is in the journal's current epoch
  bool unsynced = false;     // written to disk since it was last synced
  int pending_steps = 0;     // committed writes waiting for their group's sync
  uint64_t pending_end = 0;  // the file's size with them
  uint64_t counted_end = 0;  // the size its committed operations were given room for
  int handles = 0;
  char* mapping = nullptr;  // kInMemory files open for writing: the file mapped
  ~JournalFileState() { HostFile::Unmap(mapping, kJournalMapBytes); }
};

struct Journal::Step {
  uint8_t kind = kStepWrite;
  JournalFileState* file = nullptr;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t target = 0;
  std::string data;
};

// What puts an in-memory image back when its transaction is undone.
struct Journal::Undo {
  JournalFileState* file = nullptr;
  uint64_t old_size = 0;
  bool moved = false;  // a move: copy target back to offset first
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t target = 0;
  uint64_t saved_at = 0;
  std::string saved;  // bytes that the step overwrote and the copy back does not restore
};

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_JOURNAL_STATE_H_
