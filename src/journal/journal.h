// The journal of a storage place: every change to its client files (key,
// record and notes files) is first appended to CLIENTDB.JNL beside them as one
// record per operation, with a checksum, and synced once; only then is it
// applied to the files themselves. When the files are next opened, the
// complete records are replayed and a torn last record is dropped, so every
// operation is in the files whole or not at all, and the formats of the files
// themselves never change.
//
// Key files are held in memory while open (they are small: 36 bytes an
// entry), so look-ups never read the disk and an insertion moves the entries
// in memory; the file is written from memory after each durable commit, or
// at Flush and checkpoints when commits are not synced one by one.
//
// The first step on a key file in an epoch is its whole image, so that its
// moves replay onto a known state whatever the file on disk holds.
// Write-ahead: no byte of a data file is written before the record that
// holds it is durable. A durable commit syncs its record and then applies
// it; a bulk writer's commits form groups (kJournalGroupBytes or
// kJournalGroupOperations), each synced once and then applied, and Sync ends
// the open group. Until its group is applied a write is read from memory;
// the group's records reach the journal file in writes of up to
// kJournalWriteBytes before its sync, and its writes that continue one
// another in a data file are applied as one.
// Before a record is appended, the disk must hold the journal's growth and
// what the data files grow by with kJournalSpareBytes to spare: a full disk
// refuses the operation before any byte of it is written (a NoSpace status).
// A checkpoint (when the journal passes kJournalCheckpointBytes, and when the
// last file of the place is closed) writes and syncs the files and starts a
// new epoch at offset 32. The journal file grows in zero-filled steps of
// kJournalGrowthBytes (the zeros written a page at a time, so that a durable
// commit's sync writes the pages it touched, not a large cached piece around
// them) and is used again from the start in each epoch.
//
// The parts: journal_format.h (the bytes of the journal file and their
// checksums), journal.cpp (open files and the open operation),
// journal_commit.cpp (commit, group commit, checkpoints), journal_recovery.cpp
// (replay of what an earlier program left), journal_set.h (the journals of
// the drives, one per storage place).
#ifndef CLIENTDB_JOURNAL_JOURNAL_H_
#define CLIENTDB_JOURNAL_JOURNAL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "journal/journal_format.h"
#include "journal/status.h"
#include "platform/file_io.h"
#include "platform/host_files.h"

namespace clientdb {

class Journal;
class JournalEnv;
class JournalSet;
struct JournalFileState;

// The error of an open while the journal holds changes an earlier program
// left that cannot be completed now (a full or read-only disk): nothing of
// the place opens until they are. Not a DOS code.
inline constexpr int kJournalUnfinished = 0x4A4E;
// JournalSet::Recover's answer in that case.
inline constexpr int kJournalNotCompleted = -2;
inline constexpr uint64_t kJournalCheckpointBytes = 8u << 20;
inline constexpr uint64_t kJournalGrowthBytes = 1u << 20;
// A bulk writer's group of commits is synced once when it holds this many
// bytes or operations.
inline constexpr uint64_t kJournalGroupBytes = 4u << 20;
inline constexpr int kJournalGroupOperations = 8192;
// A bulk writer's records are written to the journal file, and its group's
// writes to the data files, in pieces of at most this size.
inline constexpr uint64_t kJournalWriteBytes = 256u << 10;
// The journal file's space is reserved (written with zeros) a page at a time.
inline constexpr uint64_t kJournalPageBytes = 4096;
// Free space an operation never takes, and the margin below which the free
// space is asked for again rather than counted down.
inline constexpr uint64_t kJournalSpareBytes = 64u << 10;
inline constexpr uint64_t kJournalRoomRecheckBytes = 16u << 20;

// How a file of the journal is held while open.
enum class JournalHold {
  kOnDisk,    // read from the file; the open operation's writes seen on top
  kInMemory,  // the whole file in memory (key files)
};

// An open file of a storage place, read and written through its journal.
// Outside a transaction every write is a transaction of its own.
class JournalHandle {
 public:
  JournalHandle() = default;
  JournalHandle(const JournalHandle&) = delete;
  JournalHandle& operator=(const JournalHandle&) = delete;
  JournalHandle(JournalHandle&& other) noexcept;
  JournalHandle& operator=(JournalHandle&& other) noexcept;
  ~JournalHandle();

  bool is_open() const { return file_ != nullptr; }
  bool writable() const;
  uint64_t Size() const;
  uint64_t SizeBytes() const { return Size(); }
  // Reads buffer.size() bytes at offset, the open transaction's writes
  // included. When the file ends first, buffer is cut to what was there and
  // the result is false.
  bool ReadAt(uint64_t offset, std::string& buffer) const;
  // The whole file (kInMemory files only; empty otherwise).
  std::string_view Image() const;
  // A kOnDisk file mapped for reading, for passes over all of it: empty
  // when it cannot be mapped or the open transaction has written to it
  // (then read it with ReadAt). Valid until the file is next written.
  ReadMapping MapForReading() const;
  Status WriteAt(uint64_t offset, std::string_view data);
  // Copies length bytes from offset to target within the file (kInMemory).
  Status Move(uint64_t offset, uint64_t length, uint64_t target);
  Journal& journal() const { return *journal_; }
  void Close();

 private:
  friend class Journal;
  Status RefusedWrite() const;

  std::shared_ptr<Journal> journal_;
  JournalFileState* file_ = nullptr;
};

class Journal : public std::enable_shared_from_this<Journal> {
 public:
  // location is the DOS name of the place ("C:.\", "B:"); journal_path the
  // host path of its journal file.
  Journal(JournalSet& set, std::string location, std::string journal_path);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  // Checkpoints, closes and removes the journal file.
  ~Journal();

  const std::string& location() const { return location_; }

  // Opens file name of this place (mode kRead, kReadWrite or kOpenOrCreate).
  // The first open replays what an earlier program left in the journal.
  // While another program holds the journal, files open for reading only
  // (writes fail), their key files as that program's journal has them.
  int OpenFile(std::string_view name, JournalHold hold, HostFile::Mode mode, JournalHandle& handle);

  // --- transactions: Begin and End nest; the outermost End commits when
  // every level ended with an ok status, else it undoes every write since
  // Begin.
  void Begin();
  // Ok when the operation is in the files. Otherwise why not: the first
  // failure a level ended with (the operation is undone), or why it could
  // not be committed (undone) or applied after being committed (the journal
  // then refuses further writes; the next open completes it).
  Status End(Status status);
  bool in_transaction() const { return depth_ > 0; }

  // A durable commit (the default) syncs the journal before End returns and
  // then writes the files. A bulk writer turns it off (group commit: see
  // BulkWrites) and calls Sync when its work is done.
  void set_sync_each_commit(bool sync) { sync_each_commit_ = sync; }
  bool sync_each_commit() const { return sync_each_commit_; }
  // The size of a bulk writer's groups (tests make them small).
  void set_group_limits(uint64_t bytes, int operations) {
    group_limit_bytes_ = bytes;
    group_limit_operations_ = operations;
  }
  void set_checkpoint_bytes(uint64_t bytes) { checkpoint_bytes_ = bytes; }
  // Makes every committed operation durable in the journal, then writes it
  // and the key files held in memory to the files (not yet synced: the next
  // checkpoint syncs them before the journal is used again).
  Status Flush();
  Status Sync();
  // Writes and syncs every file and starts a new epoch of the journal.
  Status Checkpoint();

  // Operations completed from the journal of an earlier program at open.
  int recovered_operations() const { return recovered_; }
  // This program holds the journal and may write.
  bool owned() const { return owned_; }
  bool failed() const { return failed_; }
  // Why the last write or commit of this program's operations failed (ok
  // when none did since the last operation began).
  const Status& last_status() const { return last_status_; }
  // Operations committed by this program, and how many of them are durable.
  uint64_t committed_operations() const { return committed_; }
  uint64_t durable_operations() const { return durable_; }
  // What kept the journal an earlier program left from being completed at
  // open (a full disk, a drive that cannot be written); ok when nothing did.
  const Status& recovery_status() const { return recovery_status_; }

 private:
  friend class JournalHandle;
  friend class JournalSet;
  struct Step;
  struct Undo;

  bool Start(bool for_writing);
  bool Unfinished(Status cause);
  static bool HoldsRecords(std::string_view bytes);
  Status Recover(std::string_view bytes);
  void StartEpoch();
  Status WriteHeader();
  void ReleaseFile(JournalFileState* file);
  void CloseIdleFiles();
  Status FlushImage(JournalFileState& file);
  Status Reserve(uint64_t end);
  void NoteImage(JournalFileState& file);
  Status AddWrite(JournalFileState& file, uint64_t offset, std::string_view data);
  Status AddMove(JournalFileState& file, uint64_t offset, uint64_t length, uint64_t target);
  Status Commit();
  Status SyncDirectory();
  Status SyncRecords();
  Status WriteUnwritten();
  Status ApplyCommitted();
  uint64_t GrowthOf(const std::vector<Step>& steps) const;
  Status HaveRoom(uint64_t bytes);
  // The name of a file of this place in messages: "C:.\MASTER.DTA".
  std::string NameOf(std::string_view name) const { return location_ + std::string(name); }
  // Remembers a failure of this program's operation and returns it.
  Status Failed(Status status);
  // The journal takes no further write after cause (a failed apply or sync):
  // the next open completes what it holds.
  void MarkFailed(const Status& cause);
  // Why a write is refused after MarkFailed: the cause.
  Status RefusedAfterFailure() const;
  void Rollback();
  uint64_t SizeOf(const JournalFileState& file) const;
  bool ReadFile(const JournalFileState& file, uint64_t offset, std::string& buffer) const;
  FileIo& io();
  JournalEnv& env() const;

  JournalSet& set_;
  std::string location_;
  std::string journal_path_;
  HostFile journal_;
  bool started_ = false;
  int start_error_ = 0;
  bool owned_ = false;
  bool foreign_ = false;  // another program holds it: read only, replayed in memory
  bool failed_ = false;
  Status failure_;           // what made it fail
  bool unfinished_ = false;  // the journal holds changes that could not be completed
  bool sync_each_commit_ = true;
  uint64_t epoch_ = 0;
  uint64_t sequence_ = 1;
  uint64_t append_at_ = 0;
  uint64_t allocated_ = 0;  // bytes of the journal file
  int recovered_ = 0;
  Status last_status_;
  uint64_t committed_ = 0;
  uint64_t durable_ = 0;
  Status recovery_status_;
  bool header_pending_ = false;      // the epoch's header waits for its first record
  bool records_unsynced_ = false;    // records appended since the journal's last sync
  bool directory_unsynced_ = false;  // a file created here since the directory's last sync
  uint64_t group_bytes_ = 0;
  int group_operations_ = 0;
  uint64_t group_limit_bytes_ = kJournalGroupBytes;
  int group_limit_operations_ = kJournalGroupOperations;
  uint64_t checkpoint_bytes_ = kJournalCheckpointBytes;
  uint64_t room_ = 0;              // free bytes of the disk as last counted
  uint64_t unapplied_growth_ = 0;  // what committed, unapplied operations add to the files
  std::vector<Step> pending_;      // committed, waiting for their group's sync
  std::string unwritten_;          // a bulk writer's records not yet in the journal file
  uint64_t unwritten_at_ = 0;      // where they go
  std::string foreign_bytes_;      // the other program's journal, for in-memory files
  std::map<std::string, std::unique_ptr<JournalFileState>> files_;  // by host path
  std::vector<HostFile> closed_unsynced_;
  int depth_ = 0;
  Status doomed_;  // the first failure a level of the open operation ended with
  std::vector<Step> steps_;
  std::vector<Undo> undo_;
  std::vector<JournalFileState*> imaged_now_;
};

// One operation over the files of a journal: every write from here to Commit
// is in the files whole or not at all. Without Commit the writes are undone.
// Nested scopes join the outermost one.
class JournalTransaction {
 public:
  explicit JournalTransaction(Journal* journal)
      : journal_(journal != nullptr ? journal->shared_from_this() : nullptr) {
    if (journal_ != nullptr) journal_->Begin();
  }
  JournalTransaction(const JournalTransaction&) = delete;
  JournalTransaction& operator=(const JournalTransaction&) = delete;
  ~JournalTransaction() {
    if (journal_ != nullptr)
      (void)journal_->End(Status::Aborted("the operation was not committed"));
  }
  // Ends the operation: commits when status is ok (the outermost scope
  // writes it), else undoes it and returns status. Ok when it is in the
  // files, else why not.
  Status Commit(Status status = Status::Ok()) {
    std::shared_ptr<Journal> journal = std::exchange(journal_, nullptr);
    return journal != nullptr ? journal->End(std::move(status)) : status;
  }

 private:
  std::shared_ptr<Journal> journal_;
};

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_JOURNAL_H_
