// The data-file operations of a storage drive in PostgreSQL (the tables of
// agency/agency_schema.h), for one agent over one connection.
//
// A data file is a row of clientdb.data_files (its key file's header), its
// entries (clientdb.entries, in key order by their normalised key) and its
// records (clientdb.records). The entries and records use the layout types of
// store/key_file.h, so a file copied in and out is byte for byte the same.
//
// Every method is one transaction of its own, or runs inside the caller's
// (AgencyTransaction) when one is open, so that a save with its notes, a
// deletion with its screen-system records or an imported client is one.
// Concurrency between agents:
// - adding, deleting and renaming entries of a file lock its data_files row
//   (SELECT ... FOR UPDATE), so they take turns per file and the free chain
//   and the uniqueness of a key are decided under that lock; when several
//   files' rows are locked, MASTER's comes first;
// - writing a record locks only that record's row and compares its change
//   count with the one the agent read: two agents save different clients at
//   the same time, and a record another agent changed is reported (kChanged),
//   never overwritten unless the caller asks for it (kOverwrite);
// - marks and the current client are kept per agent name.
#ifndef CLIENTDB_AGENCY_AGENCY_DRIVE_H_
#define CLIENTDB_AGENCY_AGENCY_DRIVE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agency/agency_status.h"
#include "platform/clock.h"
#include "platform/sql_connection.h"
#include "store/key_file.h"

namespace clientdb {

// A data file of the drive as one agent holds it open.
struct AgencyFile {
  int file_id = 0;
  std::string base_name;  // "MASTER", "POLICY"
  KeyOrder order = KeyOrder::kName;
  KeyHeader header;  // entry_count counted from the entries
  std::array<uint8_t, 16> reserved{};
};

// A record as read, with the change count a later write compares against.
struct AgencyRecord {
  std::string data;
  int64_t change_count = 0;
};

// A data file's entries as AgencyDrive::ReadFileState reads them.
struct AgencyFileState {
  // A whole read: every entry in key order, batch_flag this agent's mark. A
  // read of the changes: the entries written since (batch_flag 0).
  std::vector<KeyEntry> entries;
  std::vector<int> deleted;  // the record numbers of entries deleted since
  std::vector<int> marked;   // this agent's marks (a whole read, or when asked for)
  int current_client = 0;    // this agent's current client (MASTER only)
  // A whole read: the snapshot just before it; a read of the changes: the
  // snapshot they were read in (ReadEntryChanges).
  std::string snapshot;
};

// WriteRecord's expected change count that writes over whatever is stored.
inline constexpr int64_t kOverwrite = -1;

class AgencyDrive {
 public:
  // agent: the name the agent's marks and current client are kept under.
  AgencyDrive(SqlConnection& sql, std::string agent) : sql_(sql), agent_(std::move(agent)) {}

  SqlConnection& sql() { return sql_; }
  const std::string& agent() const { return agent_; }

  // What a program does once on a new connection, in one round trip: LISTEN
  // for other agents' changes (WatchEntries), the tables' version and the
  // database's identity (DriveIdentity). Only when the version is not this
  // program's are the tables made or brought up to date (EnsureAgencySchema,
  // under its lock), or refused.
  AgencyStatus Attach(std::string& identity);

  // --- data files
  // Opens the data file base_name ("MASTER"), creating it with a fresh header
  // (NewKeyHeader: the version, the record length, stamped now) when the
  // drive has none of that name (kNotFound when new_record_length <= 0).
  // Names are kept in capitals.
  AgencyStatus OpenDataFile(std::string_view base_name, double new_version, int new_record_length,
                            const DateTime& now, AgencyFile& file);
  // Reads the header again (the counts change as other agents work).
  AgencyStatus ReadHeader(AgencyFile& file);
  // Reads a data file in one round trip: its header (by file.file_id, or by
  // file.base_name while file_id is 0), this agent's current client when it
  // is MASTER, and with since empty every entry with this agent's marks
  // (after the snapshot taken first), else the entries written and deleted
  // since that snapshot (with this agent's marks when with_marks).
  // kNotFound when the drive has no such file.
  AgencyStatus ReadFileState(AgencyFile& file, std::string_view since, bool with_marks,
                             AgencyFileState& state);
  // The base names of the drive's data files, in order.
  AgencyStatus ListDataFiles(std::vector<std::string>& base_names);

  // --- entries
  // Every entry in key order; batch_flag is this agent's mark.
  AgencyStatus ReadEntries(const AgencyFile& file, std::vector<KeyEntry>& entries);
  // The entry whose key equals key_text in the file's key order (kNotFound).
  AgencyStatus FindEntry(const AgencyFile& file, std::string_view key_text, KeyEntry& entry);
  // Adds entry with its record: the record number is nextRecord (the head of
  // the free chain, whose link becomes the new nextRecord), set into entry.
  // kNameTaken (entry.record_number = the holder's) when an entry with an
  // equal key exists; kFull at 32,767 entries. change_count, when given,
  // receives the new record's count.
  AgencyStatus InsertEntry(const AgencyFile& file, KeyEntry& entry, std::string_view record,
                           int64_t* change_count = nullptr);
  // Removes the entry of record_number: its record heads the free chain
  // (the old head's number in its first two bytes, the rest zero bytes when
  // clear_record, else kept), and this and every agent's marks of it go.
  AgencyStatus DeleteEntry(const AgencyFile& file, int record_number, bool clear_record);
  // Gives the entry of record_number a new key text (kNameTaken when another
  // entry has an equal key); record, marks and stamp stay.
  AgencyStatus MoveEntry(const AgencyFile& file, int record_number, std::string_view key_text);
  AgencyStatus WriteStamp(const AgencyFile& file, int record_number, const Stamp& stamp);

  // --- records
  AgencyStatus ReadRecord(const AgencyFile& file, int record_number, AgencyRecord& record);
  // Writes the record when its stored change count is still expected_change
  // (kChanged when another agent wrote it since; kOverwrite writes over it).
  // new_change, when given, receives the new count.
  AgencyStatus WriteRecord(const AgencyFile& file, int record_number, std::string_view data,
                           int64_t expected_change, int64_t* new_change = nullptr);

  // --- the notes (NOTES.DTA's chains, as notes_file.h keeps them)
  // The chain from first_record, at most max_lines lines (a chain that runs
  // in a circle or past the records ends there).
  AgencyStatus ReadNotes(int first_record, int max_lines, std::vector<std::string>& lines);
  // Frees the chain from old_link (0 = none) and writes lines as a new chain,
  // taking freed records first, then new ones: new_link receives its first
  // record (0 for no lines). kFull when the lines do not fit in the format's
  // 32,767 records; kFailed when the notes header cannot be trusted to hand
  // out records. Nothing changes unless all of it is done.
  AgencyStatus ReplaceNotes(int old_link, const std::vector<std::string>& lines, int& new_link);

  // How many more chain records the notes can hand out: freed ones and
  // those never used, up to the format's 32,767.
  AgencyStatus NotesRecordsLeft(int& left);

  // A client's save in one statement: WriteRecord and WriteStamp of the same
  // entry together (both or neither), for the common save of an existing
  // client; kNotFound when the file has no entry (or record) of that number,
  // kChanged as WriteRecord.
  AgencyStatus SaveRecord(const AgencyFile& file, int record_number, std::string_view data,
                          int64_t expected_change, const Stamp& stamp,
                          int64_t* new_change = nullptr);

  // --- reading again only the records and notes written since
  // Hands the records (or the notes' chain records) that transactions not
  // seen by `since` wrote to put, by record number, with what else the
  // reader needs to trust what it holds; every row when since is empty.
  // More than `most` written: none is handed out (read.too_many).
  struct RowRead {
    int64_t row_count = 0;  // rows the table holds now (of the file)
    bool too_many = false;
    std::string snapshot;   // the server's snapshot of the read
  };
  using RowPut = std::function<void(int record_number, std::string_view data)>;
  AgencyStatus ReadRecordRows(const AgencyFile& file, std::string_view since, size_t most,
                              const RowPut& put, RowRead& read);
  // NOTES.DTA's header as the tables hold it (present false: no notes file).
  struct NotesHead {
    bool present = false;
    int used = 0;
    int free = 0;
    int next = 1;
    std::string rest;
    std::string tail;
    bool operator==(const NotesHead&) const = default;
  };
  AgencyStatus ReadNotesRows(std::string_view since, size_t most, const RowPut& put,
                             RowRead& read, NotesHead& head);

  // --- this agent's marks and current client
  AgencyStatus SetMark(const AgencyFile& file, int record_number, bool marked);
  AgencyStatus ClearMarks(const AgencyFile& file);
  // Sets this agent's marks of the records marked and removes those of the
  // records unmarked, in one statement (kNotFound when an entry is gone:
  // then none changes).
  AgencyStatus SetMarks(const AgencyFile& file, const std::vector<int>& marked,
                        const std::vector<int>& unmarked);
  AgencyStatus MarkedRecords(const AgencyFile& file, std::vector<int>& record_numbers);
  AgencyStatus SetCurrentClient(int client_number);
  AgencyStatus ReadCurrentClient(int& client_number);

  // The database as text: its name, its oid and when its tables were made.
  AgencyStatus DriveIdentity(std::string& identity);

  // --- reading again only what changed
  // The server's snapshot now (pg_current_snapshot() as text): a read made
  // after it sees at least what it saw.
  AgencyStatus CurrentSnapshot(std::string& snapshot);
  // The entries that transactions not seen by snapshot wrote (added, renamed
  // or stamped; batch_flag 0) and the record numbers of the entries they
  // deleted, with the snapshot they were read in (now). A record number can
  // be in both (deleted, then taken again).
  AgencyStatus ReadEntryChanges(const AgencyFile& file, std::string_view snapshot,
                                std::vector<KeyEntry>& written, std::vector<int>& deleted,
                                std::string& now);

  // --- other agents' changes
  // From now on, changes of entries are collected for ChangedFiles.
  AgencyStatus WatchEntries();
  // The base names of the files whose entries other agents changed since the
  // last call (each once); never waits.
  std::vector<std::string> ChangedFiles();
  // The same after one round trip to the server: a change another agent
  // committed before the call is among them even when its notification had
  // not reached this connection yet (the server sends it before it answers).
  std::vector<std::string> ChangedFilesSinceNow();

 private:
  // Locks the file's header row and reads its counts into header.
  AgencyStatus LockHeader(const AgencyFile& file, KeyHeader& header);
  struct NotesCounts {
    int used = 0;
    int free = 0;
    int next = 1;
    int records = 0;  // chain records the file holds
  };
  AgencyStatus LockNotes(NotesCounts& counts);

  SqlConnection& sql_;
  std::string agent_;
};

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_AGENCY_DRIVE_H_
