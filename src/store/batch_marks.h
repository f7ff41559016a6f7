// Marking entries of a data file for the batch functions from a pass over
// the file (the search): one store operation per mark, so each mark is
// written whole and on its own.
#ifndef CLIENTDB_STORE_BATCH_MARKS_H_
#define CLIENTDB_STORE_BATCH_MARKS_H_

#include "store/key_file.h"

namespace clientdb {

// Sets the batch flag of entry index (1 to entry_count) to 1. entry is the
// entry as the caller read it: an entry already marked is not written again.
// entry.batch_flag becomes 1 when the mark is on the disk. False when the
// write failed (the entry then stays as it was).
bool MarkEntry(DataFile& file, int index, KeyEntry& entry);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_BATCH_MARKS_H_
