// NOTES.DTA: the notes of every client of a storage place, one chain of
// 68-byte records per client. A client's MASTER record holds the number of
// its chain's first record (0 = no notes).
//
// Integers are 2-byte little-endian. File record 1 is the header; chain
// record r is file record r + 1.
//   Header:
//   OFFSET SIZE DESCRIPTION
//   0      2    usedCount   chain records in use
//   2      2    freeCount   records in the free chain
//   4      2    nextRecord  the record to use next: the head of the free chain
//                           when freeCount > 0, else the lowest record never used
//   6      62   zero bytes
//   Chain record:
//   0      2    link        next record of the same chain, 0 for the last; in a
//                           freed record the next record of the free chain
//   2      66   text        one line, at most 66 bytes, then zero bytes; a
//                           freed record holds only zero bytes here
// The free chain always ends by linking to the lowest record never used, so
// taking records from it and then from the end of the file is one walk.
// A line may end in the editor's soft-break byte 255, which is kept.
//
// Each call opens the file for its own duration. location is the storage
// place that NOTES.DTA is named from ("B:", "C:.\", see DataFile::location).
#ifndef CLIENTDB_STORE_NOTES_FILE_H_
#define CLIENTDB_STORE_NOTES_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "journal/journal.h"
#include "store/data_file_storage.h"
#include "store/store_env.h"

namespace clientdb {

inline constexpr int kNotesRecordLength = 68;
inline constexpr int kNotesLineLength = 66;
inline constexpr int kMaxNoteLines = 30;
inline constexpr char kNotesFileName[] = "NOTES.DTA";

struct NotesHeader {
  int used_count = 0;
  int free_count = 0;
  int next_record = 1;
};
std::string EncodeNotesHeader(const NotesHeader& header);  // 68 bytes
NotesHeader DecodeNotesHeader(std::string_view record);
// A chain record: the link and the line cut at 66 bytes, zero-filled.
std::string EncodeNotesRecord(int link, std::string_view line);

// Reads the chain that starts at first_record (not 0) into lines, at most
// max_lines of them (a chain longer than that is read only that far). A
// missing file or a broken link ends the chain early; so does a link back to
// a record of the chain. Returns the count. fault, when given, receives what
// ended the chain early ("NOTES.DTA: the notes chain from record 4 runs in a
// circle at record 4"), or is cleared.
int ReadNotes(Dos& dos, std::string_view location, int first_record, int max_lines,
              std::vector<std::string>& lines, std::string* fault = nullptr);

// NOTES.DTA of a storage place opened once for reading many chains (a print
// run): each Read is ReadNotes without looking the file up again.
class NotesReader {
 public:
  NotesReader(Dos& dos, std::string_view location);
  int Read(int first_record, int max_lines, std::vector<std::string>& lines,
           std::string* fault = nullptr);

 private:
  Dos& dos_;
  std::string location_;
  NotesStorage* stored_ = nullptr;  // NOTES.DTA of a database drive
  JournalHandle file_;
  ReadMapping mapping_;  // the file, when it could be mapped
  int open_error_ = 0;
  std::string record_;
  std::vector<int> chained_;
};

// Writes lines as a new chain and returns its first record number, or 0 when
// there are no lines or they do not fit on the drive (then nothing is
// written).
int WriteNotes(StoreEnv& env, std::string_view location, const std::vector<std::string>& lines);

// Returns the chain that starts at first_record to the free chain.
Status FreeNotes(Dos& dos, std::string_view location, int first_record);
// The same in NOTES.DTA open for writing (a batch frees many chains).
Status FreeNotes(JournalHandle& file, int first_record);
// Opens NOTES.DTA of location for reading and writing: 0 or the DOS error.
int OpenNotesForWriting(Dos& dos, std::string_view location, JournalHandle& file);
// NOTES.DTA of location when its drive keeps the client files in a database
// (store/data_file_storage.h), else null.
NotesStorage* StoredNotes(Dos& dos, std::string_view location);

// Replaces a client's notes: when the new lines fit (counting the records
// that freeing the old chain gives back), frees the old chain (old_link, 0 =
// none) and writes the new one, setting new_link (0 for no lines) and
// returning ok. When they do not fit, nothing changes, new_link stays
// old_link and the result says why (Full or NoSpace when they do not fit, a
// damaged header, the write that failed).
Status ReplaceNotes(StoreEnv& env, std::string_view location, int old_link,
                    const std::vector<std::string>& lines, int& new_link);

// How many more chain records the location's NOTES.DTA can hand out before it
// holds the most records its format numbers (32,767): freed records and
// records never used; 32,767 for a missing or empty file.
int NotesRecordsLeft(Dos& dos, std::string_view location);

// Why the header of the location's NOTES.DTA cannot be trusted to hand out
// records: its counts hold more records than the file, or nextRecord points
// among the records in use ("NOTES.DTA: nextRecord 1 lies among the 211
// records in use, none of them freed"), or something unusable stands under
// its name ("NOTES.DTA is a directory, not a file"). Empty when it can, or
// when there is no file yet. WriteNotes and ReplaceNotes write nothing over
// such a header.
std::string NotesHeaderFault(Dos& dos, std::string_view location);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_NOTES_FILE_H_
