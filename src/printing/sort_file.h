// The sort work file SORT.$$$ and its sort.
//
// A file of fixed records of R bytes, integers 2-byte little-endian, offsets
// from 0:
//   record      OFFSET        SIZE  DESCRIPTION
//   1           0             2     N, the number of sort records
//   1           2             2     R, the record length
//   1           4             R-4   NUL bytes
//   2 .. N+1    0             K     the key (search/sort_keys.h), K = keyLength
//   master data alone (R = K + 2):
//   2 .. N+1    K             2     master index: position of the client's
//                                   entry in the MASTER key file
//   with a screen system (R = K + 4):
//   2 .. N+1    K             2     system index: position of the record's
//                                   entry in the screen system's key file
//   2 .. N+1    K + 2         2     master index
// R is at least 4, so that the header always holds N and R.
//
// The sort puts records 2 to N + 1 in ascending order, whole records
// compared byte by byte as unsigned values: equal keys keep the order of
// their index bytes (low byte first, so an index of 256 sorts before 1).
// The result is byte for byte that of a bubble sort over the records; it is
// reached in O(N log N), in memory up to a memory bound and by an external
// merge of sorted runs (temporary files beside the work file) beyond it.
#ifndef CLIENTDB_PRINTING_SORT_FILE_H_
#define CLIENTDB_PRINTING_SORT_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr char kSortFileName[] = "SORT.$$$";
inline constexpr int kSortHeaderMinLength = 4;
// Records are sorted in memory while they take at most this many bytes.
inline constexpr size_t kSortMemoryBytes = size_t{64} << 20;

// The record length of the work file for a key length, with a screen system
// (true) or for the master data alone.
int SortRecordLength(int key_length, bool with_system);

// The header record: N and R, then NUL bytes to R.
std::string SortHeaderRecord(int count, int record_length);
// N and R from the first bytes of the file; false when they are missing.
bool ReadSortHeader(std::string_view first_bytes, int& count, int& record_length);

// The index bytes at the end of a sort record.
int SortMasterIndex(std::string_view record);
int SortSystemIndex(std::string_view record);  // with a screen system

// Sorts a block of whole records of record_length bytes in memory.
void SortRecords(std::string& block, size_t record_length);

// Sorts records 2 to N + 1 of the work file name (a DOS name) in place.
// memory_bytes bounds the records held at once (the external merge takes
// over beyond it). False when the file cannot be read or written; a file
// without sort records is left as it is.
bool SortWorkFile(Dos& dos, std::string_view name, size_t memory_bytes = kSortMemoryBytes);

// The same with a centred window "Sorting" open while it runs.
bool SortFile(Ui& ui, const ColorTable& colors, Dos& dos, std::string_view name);

}  // namespace clientdb

#endif  // CLIENTDB_PRINTING_SORT_FILE_H_
