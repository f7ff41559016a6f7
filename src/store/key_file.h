// The data file: a key file (.KEY) of 36-byte records holding a header and
// the entries in key order, and a record file (.DTA) of fixed records, one
// per entry, with one base name ("B:MASTER", "C:.\POLICY").
//
// Integers are 2-byte little-endian; text is code page 437 padded with
// blanks. Offsets count from 0.
//
// Key file record 1, the header:
//   OFFSET SIZE DESCRIPTION
//   0      2    entryCount     entries in use (key records 2 .. entryCount + 1)
//   2      2    freeCount      freed records in the record file's free chain
//   4      2    nextRecord     record the next new entry takes: the head of the
//                              free chain when freeCount > 0, else entryCount + 1
//   6      4    fileVersion    layout version, a Microsoft Binary Format single
//   10     2    recordLength   bytes per record of the record file
//   12     2    currentClient  MASTER only: the client last made current, 0 none
//   14     16   reserved       zero bytes
//   30     3    createdDate    month, day, year of the century
//   33     3    createdTime    hour, minute, second
//
// Key file records 2 on, the entries (records past entryCount + 1 are left
// over from deletions and never read):
//   OFFSET SIZE DESCRIPTION
//   0      26   keyText        the name, blank-padded; in a screen-system data
//                              file the client number (2 bytes) and the
//                              record's name blank-padded to 24
//   26     2    recordNumber   the entry's record in the record file
//   28     2    batchFlag      1 = marked for the batch functions
//   30     6    updated        stamp of the last save (see Stamp)
//
// Record file: records of recordLength bytes numbered from 1. A record in use
// holds the packed fields and, for MASTER, a final 2-byte notes link. A freed
// record starts with the number of the record that headed the free chain
// before it was freed, so the chain always ends at the lowest record number
// never used; MASTER clears the rest of a freed record to zero bytes.
//
// Key order: entries are compared byte by byte, as unsigned values, after a
// normalisation; a text that is a prefix of a longer one comes first.
//   kName (MASTER, AGENT):  blanks and NULs removed at both ends, a-z made A-Z;
//   kClientRecord (the screen-system files): the two client-number bytes as
//     they are, then the 24 name bytes with a-z made A-Z, no blanks removed.
// No two entries of a key file compare equal.
#ifndef CLIENTDB_STORE_KEY_FILE_H_
#define CLIENTDB_STORE_KEY_FILE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/coding.h"
#include "dos/dos.h"
#include "dos/record_file.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "store/data_file_storage.h"

namespace clientdb {

inline constexpr int kKeyRecordLength = 36;
inline constexpr int kKeyTextLength = 26;
inline constexpr int kRecordNameLength = 24;  // name part of a screen-system key
inline constexpr int kStampLength = 6;
inline constexpr int kNotesLinkLength = 2;  // MASTER's record trailer
// Counts and record numbers are stored as signed 16-bit values.
inline constexpr int kMaxRecordNumber = 32767;

// --- stamps: month, day, year of the century, hour, minute, second
struct Stamp {
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t year = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};
Stamp StampFromDateTime(const DateTime& when);
std::string EncodeStamp(const Stamp& stamp);
Stamp DecodeStamp(std::string_view bytes);  // 6 bytes; missing bytes 0
// Orders two stamps in time, the two-digit years read through the century
// window of the current year (dos/dates.h FullYear): < 0, 0 or > 0.
int CompareStamps(const Stamp& a, const Stamp& b, int current_year);

// --- header
struct KeyHeader {
  int entry_count = 0;
  int free_count = 0;
  int next_record = 1;
  std::array<uint8_t, 4> file_version{};  // MBF single as stored
  int record_length = 0;
  int current_client = 0;
  Stamp created;

  double version() const;
};
// A new key file's header: counts 0, 0, 1, the version, the record length
// and the creation stamp.
KeyHeader NewKeyHeader(double version, int record_length, const DateTime& now);
std::string EncodeKeyHeader(const KeyHeader& header);  // 36 bytes, reserved zero
KeyHeader DecodeKeyHeader(std::string_view record);
// The stored version equals the expected one, both taken as MBF singles.
bool VersionMatches(const std::array<uint8_t, 4>& stored, double expected);
// A version as the messages show it, with two decimals: "3.40".
std::string VersionText(double version);
// The version with two decimals, or with as many as it takes to read back
// as the same single (a damaged version number such as 3.4000003), so that
// a message never names two different versions alike.
std::string ExactVersionText(double version);

// --- entries
struct KeyEntry {
  std::string key_text = std::string(kKeyTextLength, ' ');  // 26 bytes as stored
  int record_number = 0;
  int batch_flag = 0;
  Stamp updated;
};
std::string EncodeKeyEntry(const KeyEntry& entry);  // 36 bytes
KeyEntry DecodeKeyEntry(std::string_view record);

// --- key texts and order
enum class KeyOrder { kName, kClientRecord };
// The order a data file's base name ("MASTER", "POLICY") implies: kName for
// MASTER, AGENT and names beginning with "_", kClientRecord otherwise.
KeyOrder KeyOrderFor(std::string_view base_name);
// The normalised form that entries are compared by.
std::string NormalizedKey(std::string_view key_text, KeyOrder order);
int CompareKeys(std::string_view a, std::string_view b, KeyOrder order);
// A name padded with blanks (or cut) to 26 characters.
std::string PaddedKeyText(std::string_view name);
// The key of a screen-system record: the client number, low byte first,
// and the record's name with blanks removed at both ends, padded to 24.
std::string ClientRecordKey(int client_number, std::string_view record_name);
// The client number in the first two bytes of a screen-system key.
int KeyClientNumber(std::string_view key_text);

// --- MASTER's record trailer
int GetNotesLink(std::string_view record);  // the last two bytes
void PutNotesLink(std::string& record, int link);

// An open data file: both files, read and written through the journal of
// their storage place (journal/journal.h), and the name it was opened by. The
// key file is held in memory, shared by every DataFile of the same files in
// one Dos. Every write method is one operation of its own, whole or not at
// all, and returns ok or why not (journal/status.h); a caller that makes several writes one
// operation wraps them in a StoreTransaction (store/store_transaction.h). Owned by the caller;
// nothing of it is global.
class DataFile {
 public:
  enum class Access {
    kReadWrite,  // both files opened, created when missing
    kExisting,   // both files opened for writing; the key file must exist
    kReadOnly,   // both files opened for reading only; both must exist
  };

  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  DataFile(DataFile&&) noexcept = default;
  DataFile& operator=(DataFile&&) noexcept = default;

  // Opens base + ".KEY" and base + ".DTA". A writable key file that is empty
  // first gets a fresh header (NewKeyHeader with the given version and record
  // length, stamped now). The header's record length wins over the given one.
  // Returns 0 or the DOS error code; a failed open leaves the object closed.
  // The version is not checked here (see VersionMatches).
  int Open(Dos& dos, std::string_view base, Access access, double new_version,
           int new_record_length);
  // Writes the key file held in memory to the disk, so that everything
  // written is in the files.
  int Reopen();
  void Close();
  bool is_open() const { return storage_ != nullptr || keys_.is_open(); }
  bool read_only() const { return access_ == Access::kReadOnly; }
  // Opened for reading only because its drive cannot be written (not
  // because it is damaged).
  bool read_only_drive() const { return read_only_drive_; }
  void set_read_only_drive(bool read_only_drive) { read_only_drive_ = read_only_drive; }

  const std::string& base() const { return base_; }  // "B:MASTER"
  // Everything before the file name: "B:", "C:.\"; other files of the same
  // storage place (NOTES.DTA, *.KEY) are named from it.
  const std::string& location() const { return location_; }
  const std::string& base_name() const { return base_name_; }  // "MASTER"
  // 0 = the current drive, 1 = A:, from the drive letter of the name.
  int drive_number() const { return drive_number_; }
  KeyOrder key_order() const { return order_; }
  void set_key_order(KeyOrder order) { order_ = order; }

  const KeyHeader& header() const;
  int entry_count() const;
  int free_count() const;
  int next_record() const;
  int record_length() const;
  // Kept for callers that read the header again; the header is always
  // current.
  bool RefreshHeader();
  // Others can change the file while this program holds it open (a file of
  // a database drive): a view that stays on the screen asks
  // TakeOthersChanges now and then.
  bool others_change_it() const { return storage_ != nullptr; }
  // Takes in others' changes that were announced since the entries were
  // read, without waiting; true when the entries changed.
  bool TakeOthersChanges() { return storage_ != nullptr && storage_->TakeOthersChanges(); }
  // A file opened for reading only whose key file holds fewer entries than
  // its header counts is used with the entries it holds.
  void LimitEntries(int held);

  // --- entries, 1 to entry_count
  bool ReadEntry(int index, KeyEntry& entry) const;
  // The 26 key-text bytes of entry index as held in memory; empty when the
  // entry is not there. Valid until the next write.
  std::string_view KeyTextAt(int index) const;
  // The recordNumber of entry index as held in memory; 0 when the entry is
  // not there. For passes that need no more of an entry than its key text
  // and record.
  int RecordNumberAt(int index) const;
  // The batchFlag of entry index as held in memory; 0 when it is not there.
  int BatchFlagAt(int index) const;
  // count entries from first in one read (fewer when the file ends first).
  bool ReadEntries(int first, int count, std::vector<KeyEntry>& entries) const;
  Status WriteEntry(int index, const KeyEntry& entry);
  Status WriteBatchFlag(int index, int flag);
  Status WriteStamp(int index, const Stamp& stamp);
  // The position of the first entry whose key is equal to or greater than
  // key_text (entry_count + 1 when none); equal tells which. Binary search.
  int FindKey(std::string_view key_text, bool& equal) const;
  // The position of the entry whose recordNumber is record_number among
  // count entries from first (count < 0: to the last), 0 when none.
  int FindRecordEntry(int record_number, int first = 1, int count = -1) const;
  // The run of entries of one client in a screen-system file: the position
  // of its first entry (0 when none) and the number of entries.
  int FindClientRun(int client_number, int& count) const;

  // Adds entry at position (1 to entry_count + 1): it takes the record
  // nextRecord (entry.record_number is set), the entries from position on
  // move one place down in one block, and the header is updated and written.
  // The caller writes the record next. Full when the file holds 32767
  // records, else why a write failed.
  Status InsertEntry(int position, KeyEntry& entry);
  // Removes entry index: the entries after it move up in one block, its
  // record goes to the head of the free chain (cleared to zero bytes first
  // when clear_record), and the header is updated and written. freed and
  // link, when given, receive the freed record number and the link written
  // into it (the previous head of the chain).
  Status DeleteEntry(int index, bool clear_record, int* freed = nullptr, int* link = nullptr);
  // Removes the entries at indexes (1 to entry_count, counted in the file as
  // it is now, no repeats), leaving the files exactly as DeleteEntry would
  // one after the other in that order, in one transaction: each record goes
  // to the free chain in turn, and the entries that stay are moved up once,
  // in one write of the key file from the first deleted entry on (so k of n
  // entries cost O(n), not O(k n)). freed, when given, receives each freed
  // record number with the link written into it.
  Status DeleteEntries(const std::vector<int>& indexes, bool clear_record,
                       std::vector<std::pair<int, int>>* freed = nullptr);
  // Gives entry index the new key_text and moves it to its place in key
  // order, the entries between moving one place in one block; its record,
  // mark and stamp stay, and the header does not change. Exists when another
  // entry already has that key, else why a write failed.
  Status MoveEntry(int index, std::string_view key_text);

  // --- records
  bool ReadRecord(int record_number, std::string& record) const;
  Status WriteRecord(int record_number, std::string_view record);

  // --- currentClient (MASTER)
  int ReadCurrentClient() const;
  // Writes the client number into the header when the stored one differs.
  Status WriteCurrentClient(int client_number);

  // The two files as this program holds them (the key file as in memory).
  // Writes through them are journaled like every other.
  const JournalHandle& key_file() const { return keys_; }
  const JournalHandle& record_file() const { return records_; }
  JournalHandle& key_file() { return keys_; }
  JournalHandle& record_file() { return records_; }
  // The journal of the files' storage place (nullptr when closed, or when
  // the drive keeps its client files in a database).
  Journal* journal() const { return keys_.is_open() ? &keys_.journal() : nullptr; }
  // The storage of a data file on a database drive (null on files).
  DataFileStorage* storage() const { return storage_.get(); }

 private:
  Status ReadOnlyStatus() const;
  Status NoEntry(int index) const;
  // Ok when entry index may be written.
  Status CheckEntry(int index) const;
  Status WriteCounts(int entry_count, int free_count, int next_record);
  Status MoveEntries(int from, int count, int to);
  Status DeleteEntriesInStorage(const std::vector<int>& indexes, bool clear_record,
                                std::vector<std::pair<int, int>>* freed);
  std::string_view KeyImage() const {
    return storage_ != nullptr ? storage_->key_image() : keys_.Image();
  }

  Dos* dos_ = nullptr;
  Access access_ = Access::kReadWrite;
  std::string base_;
  std::string location_;
  std::string base_name_;
  int drive_number_ = 0;
  KeyOrder order_ = KeyOrder::kName;
  double new_version_ = 0;
  mutable KeyHeader header_;
  int entry_limit_ = -1;  // LimitEntries
  bool read_only_drive_ = false;
  JournalHandle keys_;
  JournalHandle records_;
  std::shared_ptr<DataFileStorage> storage_;
};

}  // namespace clientdb

#endif  // CLIENTDB_STORE_KEY_FILE_H_
