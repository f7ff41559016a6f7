// The batch functions' operations on the marks (the batchFlag of key
// entries) of a storage place: marking one entry (the search), clearing or
// inverting every mark, finding whether any client is marked, and deleting
// the marked clients. Each is one function over the whole operation.
#ifndef CLIENTDB_STORE_BATCH_MARKS_H_
#define CLIENTDB_STORE_BATCH_MARKS_H_

#include "dos/dos.h"
#include "store/key_file.h"
#include "store/store_env.h"

namespace clientdb {

// Sets the batch flag of entry index (1 to entry_count) to 1. entry is the
// entry as the caller read it: an entry already marked is not written again.
// entry.batch_flag becomes 1 when the mark is on the disk. Not ok when the
// write failed (the entry then stays as it was).
Status MarkEntry(DataFile& file, int index, KeyEntry& entry);

enum class MarkChange {
  kClear,   // every flag becomes 0 (only entries marked are written)
  kInvert,  // every flag becomes flag XOR 1 (every entry is written)
};

// Changes the marks of every entry of one open key file.
Status ChangeFileMarks(DataFile& file, MarkChange change);

// Changes the marks of MASTER (open) and of every screen-system data file
// whose key file is on MASTER's storage place (store/client_delete.h
// IsScreenSystemDataFile); a key file that cannot be opened is skipped, and
// one that fails its opening checks (store/data_file_health.h) is left as it
// is. Not ok when a write failed (nothing changed) or a damaged file was
// left (the others changed).
Status ChangeAllMarks(Dos& dos, DataFile& master, MarkChange change);

// True when at least one MASTER entry is marked.
bool AnyClientMarked(const DataFile& master);
// The number of marked MASTER entries (those read before a failed read).
int MarkedClientCount(const DataFile& master);

// Clients deleted together by DeleteMarkedClients: one operation of the
// journal and one compaction of each key file per group.
inline constexpr size_t kDeleteGroupClients = 1024;

// Deletes every marked client of MASTER, each exactly as DeleteClient does
// (its notes, record and screen-system records), in key order, in groups of
// kDeleteGroupClients that each go whole (DeleteClients). deleted receives
// the number of clients deleted. Not ok when a group could not be written;
// the groups before it stay deleted.
Status DeleteMarkedClients(StoreEnv& env, DataFile& master, double expected_version, int& deleted,
                           size_t group_clients = kDeleteGroupClients);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_BATCH_MARKS_H_
