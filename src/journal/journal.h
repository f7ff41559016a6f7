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
// the open group. Until its group is applied a write is read from memory.
// Before a record is appended, the disk must hold the journal's growth and
// what the data files grow by with kJournalSpareBytes to spare: a full disk
// refuses the operation before any byte of it is written (last_error 39).
// A checkpoint (when the journal passes kJournalCheckpointBytes, and when the
// last file of the place is closed) writes and syncs the files and starts a
// new epoch at offset 32. The journal file grows in zero-filled steps of
// kJournalGrowthBytes and is used again from the start in each epoch.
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
inline constexpr uint64_t kJournalGroupBytes = 8u << 20;
inline constexpr int kJournalGroupOperations = 8192;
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
  bool WriteAt(uint64_t offset, std::string_view data);
  // Copies length bytes from offset to target within the file (kInMemory).
  bool Move(uint64_t offset, uint64_t length, uint64_t target);
  Journal& journal() const { return *journal_; }
  void Close();

 private:
  friend class Journal;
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
  // every level ended with ok, else it undoes every write since Begin.
  void Begin();
  // Returns false when the operation is not in the files (undone), or when
  // it could not be applied after being committed (the journal then refuses
  // further writes; the next open completes it).
  bool End(bool ok);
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
  bool Flush();
  bool Sync();
  // Writes and syncs every file and starts a new epoch of the journal.
  bool Checkpoint();

  // Operations completed from the journal of an earlier program at open.
  int recovered_operations() const { return recovered_; }
  // This program holds the journal and may write.
  bool owned() const { return owned_; }
  bool failed() const { return failed_; }
  // The DOS error of the last write or commit that failed (39: the disk is
  // full), 0 when none did.
  int last_error() const { return last_error_; }
  // Operations committed by this program, and how many of them are durable.
  uint64_t committed_operations() const { return committed_; }
  uint64_t durable_operations() const { return durable_; }
  // The error that kept the journal an earlier program left from being
  // completed at open (39: the disk is full), 0 when none did.
  int recovery_error() const { return recovery_error_; }

 private:
  friend class JournalHandle;
  friend class JournalSet;
  struct Step;
  struct Undo;

  bool Start(bool for_writing);
  bool Unfinished(int error);
  static bool HoldsRecords(std::string_view bytes);
  bool Recover(std::string_view bytes);
  void StartEpoch();
  bool WriteHeader();
  void ReleaseFile(JournalFileState* file);
  void CloseIdleFiles();
  bool FlushImage(JournalFileState& file);
  bool Reserve(uint64_t end);
  void NoteImage(JournalFileState& file);
  bool AddWrite(JournalFileState& file, uint64_t offset, std::string_view data);
  bool AddMove(JournalFileState& file, uint64_t offset, uint64_t length, uint64_t target);
  bool Commit();
  bool SyncDirectory();
  bool ApplyCommitted();
  uint64_t GrowthOf(const std::vector<Step>& steps) const;
  bool HaveRoom(uint64_t bytes);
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
  bool unfinished_ = false;  // the journal holds changes that could not be completed
  bool sync_each_commit_ = true;
  uint64_t epoch_ = 0;
  uint64_t sequence_ = 1;
  uint64_t append_at_ = 0;
  uint64_t allocated_ = 0;  // bytes of the journal file
  int recovered_ = 0;
  int last_error_ = 0;
  uint64_t committed_ = 0;
  uint64_t durable_ = 0;
  int recovery_error_ = 0;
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
  std::string foreign_bytes_;      // the other program's journal, for in-memory files
  std::map<std::string, std::unique_ptr<JournalFileState>> files_;  // by host path
  std::vector<HostFile> closed_unsynced_;
  int depth_ = 0;
  bool doomed_ = false;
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
    if (journal_ != nullptr) journal_->End(false);
  }
  // Ends the operation: commits when ok (the outermost scope writes it),
  // else undoes it. True when it is in the files.
  bool Commit(bool ok = true) {
    std::shared_ptr<Journal> journal = std::exchange(journal_, nullptr);
    return journal != nullptr ? journal->End(ok) : ok;
  }

 private:
  std::shared_ptr<Journal> journal_;
};

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_JOURNAL_H_
