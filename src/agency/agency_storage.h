// The store's data files and notes (store/data_file_storage.h) on the
// storage drives that clientdb.conf maps to PostgreSQL databases: one
// connection and one AgencyDrive per drive, opened on first use. The program
// makes one and hands it to its Dos (Dos::set_storage_drives).
#ifndef CLIENTDB_AGENCY_AGENCY_STORAGE_H_
#define CLIENTDB_AGENCY_AGENCY_STORAGE_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agency/agency_drive.h"
#include "agency/held_rows.h"
#include "platform/clock.h"
#include "platform/sql_connection.h"
#include "store/data_file_storage.h"

namespace clientdb {

class AgencyDataFile;

// One database drive: its connection, the data files held open (shared by
// every DataFile of the same name) and the operation in progress.
class AgencyDriveContext {
 public:
  AgencyDriveContext(std::string conninfo, std::string agent, Clock& clock)
      : conninfo_(std::move(conninfo)), agent_(std::move(agent)), clock_(clock) {}

  // Connects (once) and makes sure the tables are there; false with
  // last_error set when it cannot. A connection that was lost is made again
  // here, but never inside an operation: the operation's earlier statements
  // went with the old connection's transaction, and what followed must not
  // be stored without them.
  bool Ready();
  // Ok when a write may go to the server now: outside an operation when the
  // connection is ready, inside one while its transaction is open; else why
  // not (the connection lost, the operation's BEGIN refused).
  Status CanWrite();
  // Ready() for a look at other agents' changes while the program waits for
  // a key: after a failed attempt to connect, the next comes only
  // kReconnectPauseMs later (an attempt to reach a server that is gone can
  // take long, and the list looks several times a second).
  bool ReadyToPoll();
  static constexpr int64_t kReconnectPauseMs = 5000;
  AgencyDrive& drive() { return *drive_; }
  // The drive's connection, once Ready.
  SqlConnection& connection() { return *sql_; }
  const std::string& last_error() const { return last_error_; }
  // Keeps what failed for the box that names it.
  bool Failed(const AgencyStatus& status);

  int OpenDataFile(std::string_view base_name, bool create, double version, int record_length,
                   std::shared_ptr<DataFileStorage>& file);
  std::vector<std::string> DataFileNames();
  std::unique_ptr<StorageOperation> BeginOperation();
  // Ends an operation; the outermost commits when every part of it was ok:
  // ok when it was committed, else the first failure.
  Status EndOperation(Status status);
  bool in_operation() const { return depth_ > 0; }
  // A bulk writer's scope (DataFileStorage::BeginBulk): marks are held until
  // SyncBulk writes them, one statement per file.
  void BeginBulk() { ++bulk_depth_; }
  Status SyncBulk();
  Status EndBulk();
  bool in_bulk() const { return bulk_depth_ > 0; }
  // Where copies of the data files' entries are kept (entry_cache.h); none
  // when empty.
  void set_cache_directory(std::string directory) { cache_directory_ = std::move(directory); }
  const std::string& cache_directory() const { return cache_directory_; }
  // The database the drive is (its name, its oid and when its tables were
  // made), read when connected; a copy of another's entries never applies.
  const std::string& identity() const { return identity_; }
  // Marks the files that other agents changed for reading again, after one
  // round trip to the server (so that nothing committed before is missed).
  void PollChanges();
  // The same with only the notifications that have arrived: no round trip,
  // no wait (for a poll while a key is awaited).
  void PollNotified();

 private:
  void ReloadAll();
  // Ready() at the start of an operation, before anything of it was sent.
  bool ReadyToBegin();
  void MarkStale(const std::vector<std::string>& names);

  std::string conninfo_;
  std::string agent_;
  Clock& clock_;
  std::unique_ptr<SqlConnection> sql_;
  std::unique_ptr<AgencyDrive> drive_;
  std::map<std::string, std::shared_ptr<AgencyDataFile>> files_;
  std::string last_error_;
  std::string cache_directory_;
  std::string identity_;
  int depth_ = 0;
  int bulk_depth_ = 0;
  int64_t failed_at_ms_ = -1;    // the clock's time of the last failed attempt to connect
  bool begun_ = false;           // the outermost operation's BEGIN went through
  bool reload_pending_ = false;  // images of an undone operation not read again yet
  Status failure_;               // the first failure inside the open operation
  friend class AgencyNotes;      // reads the notes whole over sql_
};

class AgencyNotes : public NotesStorage {
 public:
  explicit AgencyNotes(AgencyDriveContext& context) : context_(context) {}
  int ReadNotes(int first_record, int max_lines, std::vector<std::string>& lines) override;
  Status ReplaceNotes(int old_link, const std::vector<std::string>& lines, int& new_link) override;
  int RecordsLeft() override;
  bool ReadWhole(std::shared_ptr<const std::string>& bytes) override;

 private:
  AgencyDriveContext& context_;
  // NOTES.DTA's chain records as last read (then only those written since
  // are read), its header then, and the file's bytes made of them.
  HeldRows rows_{68};
  AgencyDrive::NotesHead head_;
  std::shared_ptr<const std::string> whole_;
};

class AgencyStorageDrives : public StorageDrives {
 public:
  // databases: the connection string of each drive (empty: not a database).
  AgencyStorageDrives(const std::array<std::string, 26>& databases, const std::string& agent,
                      Clock& clock);

  bool Holds(int drive) const override;
  int OpenDataFile(int drive, std::string_view base_name, bool create, double version,
                   int record_length, std::shared_ptr<DataFileStorage>& file) override;
  NotesStorage* Notes(int drive) override;
  std::vector<std::string> DataFileNames(int drive) override;
  std::unique_ptr<StorageOperation> BeginOperation(int drive) override;
  std::string Unreachable(int drive) override;

  // The drive's context (null when it is not a database drive).
  AgencyDriveContext* context(int drive);
  // Keeps copies of the drive's entries in directory (its directory in the
  // home), so that a start reads only the changes since.
  void set_cache_directory(int drive, const std::string& directory) {
    if (AgencyDriveContext* held = context(drive)) held->set_cache_directory(directory);
  }

 private:
  struct Drive {
    std::unique_ptr<AgencyDriveContext> context;
    std::unique_ptr<AgencyNotes> notes;
  };
  std::array<Drive, 26> drives_;
};

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_AGENCY_STORAGE_H_
