// The storage of a drive whose client files are not files (a database): the
// interface a data file (DataFile) and the notes (notes_file.h) run on there.
// Today's files are the other implementation, built into DataFile and the
// notes functions themselves. A layer above the store implements these and
// hands them to the Dos (Dos::set_storage_drives), so that the store never
// depends on it.
//
// A data file is held in memory as the image of its key file (the header,
// with this agent's current client, then the entries in key order with this
// agent's marks), read once when it is opened and again by Refresh, so that
// DataFile reads it as it reads a key file and positions (1 to the count)
// address the entries. Writes go to the storage at once and change the image.
#ifndef CLIENTDB_STORE_DATA_FILE_STORAGE_H_
#define CLIENTDB_STORE_DATA_FILE_STORAGE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "journal/status.h"

namespace clientdb {

struct KeyEntry;
struct Stamp;

// One operation of several writes (a save with its notes, a deletion with
// its screen-system records), whole or not at all. Operations nest: an
// inner one joins the outermost, which alone commits; an inner one that
// fails makes the outermost fail.
class StorageOperation {
 public:
  virtual ~StorageOperation() = default;
  // Commits when status is ok, else undoes and returns it; ok when the
  // operation is stored.
  virtual Status Commit(Status status) = 0;
};

class DataFileStorage {
 public:
  virtual ~DataFileStorage() = default;

  // The key file's image: 36-byte records, the header first. Valid until
  // the next write or Refresh.
  virtual std::string_view key_image() const = 0;
  // Reads the header and the entries again when the storage says that others
  // changed them since (or always, when force); false when it cannot be read.
  virtual bool Refresh(bool force) = 0;
  // Takes in what others changed since the image was read, when they said
  // so; never waits when nothing was said. True when the image changed. For
  // a view that stays on the screen (the client list) while others work.
  virtual bool TakeOthersChanges() { return false; }

  // As DataFile's methods of the same names (positions from 1).
  // Inserts at the entry's place in key order (entry.record_number set).
  virtual Status InsertEntry(KeyEntry& entry) = 0;
  virtual Status DeleteEntry(int index, bool clear_record, int* freed, int* link) = 0;
  virtual Status MoveEntry(int index, std::string_view key_text) = 0;
  virtual Status WriteEntry(int index, const KeyEntry& entry) = 0;
  virtual Status WriteBatchFlag(int index, int flag) = 0;
  virtual Status WriteStamp(int index, const Stamp& stamp) = 0;
  virtual bool ReadRecord(int record_number, std::string& record) = 0;
  virtual Status WriteRecord(int record_number, std::string_view record) = 0;
  virtual Status WriteCurrentClient(int client_number) = 0;
  // Every record in one read, record n at (n - 1) x the record length (a
  // pass over all records: a search, a print run). The bytes never change
  // once handed out, so a storage may hand the same ones to the next pass
  // while nothing has written the records since.
  virtual bool ReadAllRecords(std::shared_ptr<const std::string>& image) = 0;

  virtual std::unique_ptr<StorageOperation> BeginOperation() = 0;

  // A bulk writer's scope (BulkWrites) over the storage: writes that need
  // not be durable one by one (marks) may be held back until SyncBulk, which
  // stores them; scopes nest.
  virtual void BeginBulk() {}
  virtual Status SyncBulk() { return Status::Ok(); }
  virtual Status EndBulk() { return Status::Ok(); }
};

// NOTES.DTA of such a drive: the chains as notes_file.h describes them.
class NotesStorage {
 public:
  virtual ~NotesStorage() = default;
  virtual int ReadNotes(int first_record, int max_lines, std::vector<std::string>& lines) = 0;
  // Frees the chain from old_link (0 = none) and writes lines as a new one.
  virtual Status ReplaceNotes(int old_link, const std::vector<std::string>& lines,
                              int& new_link) = 0;
  virtual int RecordsLeft() = 0;
  // NOTES.DTA's bytes as a file would hold them (empty: no notes); shared
  // as ReadAllRecords' are.
  virtual bool ReadWhole(std::shared_ptr<const std::string>& bytes) = 0;
};

// The drives of one Dos whose client files live in such storage.
class StorageDrives {
 public:
  virtual ~StorageDrives() = default;
  // drive: 0 = A:.
  virtual bool Holds(int drive) const = 0;
  // Opens base_name ("MASTER") of the drive, creating it with a fresh header
  // (the version and record length given, stamped now) when create and the
  // drive has none. The same data file opened twice is one object. Returns 0
  // or a DOS error code.
  virtual int OpenDataFile(int drive, std::string_view base_name, bool create, double version,
                           int record_length, std::shared_ptr<DataFileStorage>& file) = 0;
  virtual NotesStorage* Notes(int drive) = 0;
  // The base names of the drive's data files ("MASTER", "POLICY").
  virtual std::vector<std::string> DataFileNames(int drive) = 0;
  // An operation over the whole drive (one that writes notes before any data
  // file, or none at all).
  virtual std::unique_ptr<StorageOperation> BeginOperation(int drive) = 0;
  // Why the drive cannot be used now (its server cannot be reached), in the
  // words of the connection (never with a password); empty when it can.
  virtual std::string Unreachable(int /*drive*/) { return ""; }
};

class Dos;
// The drive (0 = A:) of a storage place ("D:", "C:.\\", "" for the current).
int StorageDriveOf(const Dos& dos, std::string_view location);
// True when the client files of a storage place live in such storage.
bool InStorageDrive(Dos& dos, std::string_view location);
// The base names of the data files of a storage place: its *.KEY files, or
// the data files of a database drive.
std::vector<std::string> DataFileBaseNames(Dos& dos, std::string_view location);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_DATA_FILE_STORAGE_H_
