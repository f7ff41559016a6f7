#include "agency/agency_storage.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "agency/agency_image.h"
#include "agency/entry_cache.h"
#include "dos/coding.h"
#include "platform/host_files.h"
#include "store/key_file.h"
#include "store/notes_file.h"

namespace clientdb {

// A data file of a database drive as this program holds it: the image of its
// key file in memory and the change counts of the records it read.
class AgencyDataFile : public DataFileStorage {
 public:
  AgencyDataFile(AgencyDriveContext& context, AgencyFile file)
      : context_(context), file_(std::move(file)) {}

  const std::string& base_name() const { return file_.base_name; }
  void MarkStale() {
    stale_ = true;
    pending_stamps_.clear();
  }
  // Marks the image for a whole read (after the connection was lost).
  void Forget() {
    MarkStale();
    snapshot_.clear();
  }
  void DropHeldMarks() { held_marks_.clear(); }
  bool holds_marks() const { return !held_marks_.empty(); }
  std::unique_ptr<StorageOperation> BeginOperation() override { return context_.BeginOperation(); }
  void BeginBulk() override { context_.BeginBulk(); }
  Status SyncBulk() override { return context_.SyncBulk(); }
  Status EndBulk() override { return context_.EndBulk(); }
  // Reads the header and all entries (one round trip).
  bool Load();
  // Reads the header and the entries written or deleted since the last read
  // (a whole read when there was none, or when that is cheaper), in one
  // round trip.
  bool LoadChanges();
  // How the first read of a file went.
  enum class FirstRead { kRead, kNoFile, kFailed };
  // The first read, of the file named: the copy of the entries in the home
  // and the changes since with this agent's marks (one round trip), else
  // every entry. kNoFile, nothing recorded as failed, when the drive has no
  // such file.
  FirstRead LoadFirst();
  // Writes the stamps held back in the operation (those whose records it did
  // not write), or with write false drops them; the first failure.
  Status WriteHeldStamps(bool write);
  // The same for the marks held back in an operation or a bulk scope.
  Status WriteHeldMarks(bool write);
  // The change counts that the records written by the operation now ending
  // have on the server: kept when it was committed, dropped when it was
  // undone (the server then still holds the counts read before).
  void EndOperation(bool committed) {
    if (committed) {
      for (const auto& [record, change] : written_) change_counts_[record] = change;
    }
    written_.clear();
  }

  std::string_view key_image() const override { return image_; }
  bool Refresh(bool force) override {
    if (context_.in_operation()) return true;
    // Without the server the image read last is all there is.
    if (!context_.Ready()) return !stale_ && !force;
    context_.PollChanges();
    if (force) return Load();
    return stale_ ? LoadChanges() : true;
  }
  bool TakeOthersChanges() override {
    if (context_.in_operation()) return false;
    if (!context_.ReadyToPoll()) return false;
    context_.PollNotified();
    return stale_ && LoadChanges();
  }
  Status InsertEntry(KeyEntry& entry) override;
  Status DeleteEntry(int index, bool clear_record, int* freed, int* link) override;
  Status MoveEntry(int index, std::string_view key_text) override;
  Status WriteEntry(int index, const KeyEntry& entry) override;
  Status WriteBatchFlag(int index, int flag) override;
  Status WriteStamp(int index, const Stamp& stamp) override;
  bool ReadRecord(int record_number, std::string& record) override;
  Status WriteRecord(int record_number, std::string_view record) override;
  Status WriteCurrentClient(int client_number) override;
  bool ReadAllRecords(std::shared_ptr<const std::string>& image) override;

 private:
  int count() const { return GetWord(image_, 0); }
  size_t Offset(int index) const { return static_cast<size_t>(index) * kKeyRecordLength; }
  KeyEntry EntryAt(int index) const {
    return DecodeKeyEntry(std::string_view(image_).substr(Offset(index), kKeyRecordLength));
  }
  bool Valid(int index) const { return index >= 1 && index <= count(); }
  // The position of the entry of record_number, 0 when none.
  int IndexOfRecord(int record_number) const;
  // The header as the server gave it, with the entries held counted.
  void PutHeader(int current_client);
  // The image from a whole read.
  void TakeWhole(const AgencyFileState& state);
  // Applies a read of the changes to the image held; false when a whole read
  // must follow (more changes than are worth applying, two entries of one
  // key, or, with check_count, a count of entries other than the server's).
  bool ApplyChanges(AgencyFileState& state, bool check_count);
  // Sets this agent's marks of the records in marked.
  void PutMarks(const std::vector<int>& marked);
  // The copy of the entries in the home ("" when none is kept).
  std::string CachePath() const;
  std::string CacheIdentity() const {
    return context_.identity() + "/" + std::to_string(file_.file_id) + "/" + file_.base_name;
  }
  void SaveCache() const;
  // The position an entry of key_text takes in key order.
  int PlaceOf(std::string_view key_text) const;
  void PutEntry(int position, const KeyEntry& entry);
  void TakeEntry(int index);
  bool Done(const AgencyStatus& status) { return context_.Failed(status); }
  // The store's result of a write: ok, or what failed.
  Status Result(const AgencyStatus& status) {
    context_.Failed(status);
    return ToStatus(status);
  }
  Status NoEntry(int index) const {
    return Status::NotFound(file_.base_name + ".KEY: entry " + std::to_string(index));
  }

  // The change count a write of the record compares with: the one written
  // by the open operation, else the one read.
  int64_t ExpectedChange(int record_number) const;
  void KeepChange(int record_number, int64_t change) {
    (context_.in_operation() ? written_ : change_counts_)[record_number] = change;
  }

  AgencyDriveContext& context_;
  AgencyFile file_;
  std::string image_;
  // The change count of each record as this program last read or wrote it.
  // It outlives reading the entries again (another agent's new client makes
  // the whole file be read again), so that a save still compares with the
  // record as it was shown.
  std::map<int, int64_t> change_counts_;
  // Every record as last read: a pass reads again only those written since.
  HeldRows records_{0};
  // Inside an operation an entry's stamp is held back (by record number) and
  // written with the record in one statement when the operation writes it,
  // as a save does, else just before the commit.
  std::map<int, Stamp> pending_stamps_;
  // The same for this agent's marks (by record number: marked or not),
  // written together in one statement before the commit, or at the bulk
  // scope's sync: a search's or a batch's marks cost one statement.
  std::map<int, bool> held_marks_;
  std::map<int, int64_t> written_;  // by the open operation, not committed yet
  bool stale_ = true;
  // The server's snapshot taken just before the entries were last read:
  // what was committed after it is read again by LoadChanges.
  std::string snapshot_;
};

// More changes than this are read as a whole file: each one applied moves
// the entries after it in memory.
constexpr size_t kMostChangesApplied = 512;

namespace {

// More records or notes written since the last read than this are read whole.
constexpr size_t kMostRowsApplied = 4096;

// Fills held from the server: the rows written since its snapshot when it
// holds some, else (or when they are too many, or when rows were removed
// since) every row. read(since, most, put, rows) reads them ("" = every row).
template <typename Read>
AgencyStatus RefillRows(HeldRows& held, const Read& read) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string since = held.snapshot();
    if (since.empty()) {
      held.BeginWhole();
    } else {
      held.BeginChanges();
    }
    AgencyDrive::RowRead rows;
    const AgencyStatus status = read(
        since, kMostRowsApplied, [&](int number, std::string_view data) { held.Put(number, data); },
        rows);
    if (!status.ok()) {
      held.Drop();
      return status;
    }
    if (rows.too_many) {
      held.Drop();
      continue;
    }
    if (held.Finish(rows.row_count, std::move(rows.snapshot))) return {};
  }
  return AgencyStatus::Failed(AgencyCode::kFailed, "the rows read do not match their count");
}

}  // namespace

int64_t AgencyDataFile::ExpectedChange(int record_number) const {
  if (const auto written = written_.find(record_number); written != written_.end()) {
    return written->second;
  }
  const auto read = change_counts_.find(record_number);
  return read != change_counts_.end() ? read->second : kOverwrite;
}

bool AgencyDataFile::Load() {
  if (!context_.Ready()) return false;
  AgencyFileState state;
  if (!Done(context_.drive().ReadFileState(file_, "", false, state))) return false;
  TakeWhole(state);
  return true;
}

void AgencyDataFile::TakeWhole(const AgencyFileState& state) {
  KeyHeader header = file_.header;
  header.entry_count = static_cast<int>(state.entries.size());
  if (file_.base_name == "MASTER") header.current_client = state.current_client;
  image_ = EncodeKeyHeader(header);
  image_.reserve(image_.size() + state.entries.size() * kKeyRecordLength);
  for (const KeyEntry& entry : state.entries) {
    image_ += EncodeKeyEntry(entry);
    if (const auto held = held_marks_.find(entry.record_number); held != held_marks_.end()) {
      PutWord(image_, image_.size() - kKeyRecordLength + 28, held->second ? 1 : 0);
    }
  }
  pending_stamps_.clear();
  snapshot_ = state.snapshot;
  stale_ = false;
  SaveCache();
}

bool AgencyDataFile::ReadAllRecords(std::shared_ptr<const std::string>& image) {
  if (!context_.Ready()) return false;
  AgencyDrive& drive = context_.drive();
  const size_t length = static_cast<size_t>(std::max(file_.header.record_length, 0));
  if (records_.length() != length) records_ = HeldRows(length);
  // Inside an operation a read sees its own writes, which may yet be undone:
  // nothing of it is kept.
  const bool keep = !context_.connection().in_transaction();
  if (!keep) records_.Drop();
  const AgencyStatus read = RefillRows(
      records_, [&](std::string_view since, size_t most, const AgencyDrive::RowPut& put,
                    AgencyDrive::RowRead& rows) {
        return drive.ReadRecordRows(file_, since, most, put, rows);
      });
  if (!Done(read)) return false;
  image = records_.bytes();
  if (!keep) records_.Drop();
  return true;
}

Status AgencyDataFile::WriteHeldMarks(bool write) {
  std::vector<int> marked;
  std::vector<int> unmarked;
  for (const auto& [record_number, flag] : held_marks_) {
    (flag ? marked : unmarked).push_back(record_number);
  }
  held_marks_.clear();
  if (!write || (marked.empty() && unmarked.empty())) return Status::Ok();
  return Result(context_.drive().SetMarks(file_, marked, unmarked));
}

Status AgencyDataFile::WriteHeldStamps(bool write) {
  Status status;
  for (const auto& [record_number, stamp] : pending_stamps_) {
    if (write && status.ok()) status = Result(context_.drive().WriteStamp(file_, record_number, stamp));
  }
  pending_stamps_.clear();
  return status;
}

std::string AgencyDataFile::CachePath() const {
  const std::string& directory = context_.cache_directory();
  return directory.empty() || context_.identity().empty()
             ? ""
             : JoinPath(directory, file_.base_name + ".$KY");
}

void AgencyDataFile::SaveCache() const {
  const std::string path = CachePath();
  if (path.empty()) return;
  EntryCache cache{CacheIdentity(), snapshot_, image_};
  // Marks are this agent's and read from the server each time.
  for (size_t at = kKeyRecordLength; at + kKeyRecordLength <= cache.image.size();
       at += kKeyRecordLength) {
    PutWord(cache.image, at + 28, 0);
  }
  WriteEntryCache(path, cache);
}

AgencyDataFile::FirstRead AgencyDataFile::LoadFirst() {
  const std::string path = CachePath();
  EntryCache cache;
  const bool copied = !path.empty() && ReadEntryCache(path, cache);
  AgencyFileState state;
  const AgencyStatus read =
      context_.drive().ReadFileState(file_, copied ? cache.snapshot : "", true, state);
  if (read.code == AgencyCode::kNotFound) return FirstRead::kNoFile;
  if (!copied) {
    if (!Done(read)) return FirstRead::kFailed;
    TakeWhole(state);
    return FirstRead::kRead;
  }
  // The copy's identity names the file's number, known from this read.
  if (read.ok() && cache.identity == CacheIdentity()) {
    image_ = std::move(cache.image);
    snapshot_ = std::move(cache.snapshot);
    PutMarks(state.marked);
    if (ApplyChanges(state, true)) return FirstRead::kRead;
  }
  // A copy of another file or database, one whose snapshot the server does
  // not take, or changes that do not fit it: every entry is read.
  snapshot_.clear();
  return Load() ? FirstRead::kRead : FirstRead::kFailed;
}

void AgencyDataFile::PutMarks(const std::vector<int>& marked) {
  if (marked.empty()) return;
  std::vector<int> index_of(kMaxRecordNumber + 1, 0);
  for (int index = 1; index <= count(); ++index) {
    const int record_number = GetWord(image_, Offset(index) + 26);
    if (record_number >= 1 && record_number <= kMaxRecordNumber) index_of[record_number] = index;
  }
  for (const int record_number : marked) {
    if (record_number < 1 || record_number > kMaxRecordNumber) continue;
    if (const int at = index_of[record_number]) PutWord(image_, Offset(at) + 28, 1);
  }
}

bool AgencyDataFile::LoadChanges() {
  if (snapshot_.empty()) return Load();
  AgencyFileState state;
  if (!Done(context_.drive().ReadFileState(file_, snapshot_, false, state))) return false;
  return ApplyChanges(state, false) || Load();
}

bool AgencyDataFile::ApplyChanges(AgencyFileState& state, bool check_count) {
  std::vector<KeyEntry>& written = state.entries;
  const std::vector<int>& deleted = state.deleted;
  if (written.size() + deleted.size() > kMostChangesApplied) return false;
  // An entry written again comes out and goes back at its place in key
  // order, keeping this agent's mark; a deleted one comes out.
  std::map<int, int> marks;
  auto take = [&](int record_number) {
    if (const int at = IndexOfRecord(record_number)) {
      marks[record_number] = EntryAt(at).batch_flag;
      TakeEntry(at);
    }
  };
  // The change counts stay: a save of a record deleted meanwhile is caught
  // by its count.
  for (const int record_number : deleted) take(record_number);
  for (const KeyEntry& entry : written) take(entry.record_number);
  for (KeyEntry& entry : written) {
    entry.batch_flag = marks.count(entry.record_number) > 0 ? marks[entry.record_number] : 0;
    const int at = PlaceOf(entry.key_text);
    // Two entries of one key: the changes did not fit what was held.
    if (Valid(at) && NormalizedKey(EntryAt(at).key_text, file_.order) ==
                         NormalizedKey(entry.key_text, file_.order)) {
      return false;
    }
    PutEntry(at, entry);
  }
  if (check_count && count() != file_.header.entry_count) return false;
  PutHeader(file_.base_name == "MASTER" ? state.current_client : file_.header.current_client);
  snapshot_ = std::move(state.snapshot);
  stale_ = false;
  return true;
}

int AgencyDataFile::IndexOfRecord(int record_number) const {
  for (int index = 1; index <= count(); ++index) {
    if (GetWord(image_, Offset(index) + 26) == record_number) return index;
  }
  return 0;
}

void AgencyDataFile::PutHeader(int current_client) {
  KeyHeader header = file_.header;
  header.entry_count = count();
  header.current_client = current_client;
  image_.replace(0, kKeyRecordLength, EncodeKeyHeader(header));
}

int AgencyDataFile::PlaceOf(std::string_view key_text) const {
  const std::string key = NormalizedKey(key_text, file_.order);
  int low = 1;
  int high = count() + 1;
  while (low < high) {
    const int middle = (low + high) / 2;
    const std::string_view there = std::string_view(image_).substr(Offset(middle), kKeyTextLength);
    if (NormalizedKey(there, file_.order) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void AgencyDataFile::PutEntry(int position, const KeyEntry& entry) {
  image_.insert(Offset(position), EncodeKeyEntry(entry));
  PutWord(image_, 0, count() + 1);
}

void AgencyDataFile::TakeEntry(int index) {
  image_.erase(Offset(index), kKeyRecordLength);
  PutWord(image_, 0, count() - 1);
}

Status AgencyDataFile::InsertEntry(KeyEntry& entry) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  const int length = GetWord(image_, 10);
  int64_t change = 0;
  Status status = Result(context_.drive().InsertEntry(
      file_, entry, std::string(static_cast<size_t>(length), '\0'), &change));
  if (!status.ok()) return status;
  KeepChange(entry.record_number, change);
  PutEntry(PlaceOf(entry.key_text), entry);
  return status;
}

Status AgencyDataFile::DeleteEntry(int index, bool clear_record, int* freed, int* link) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  if (!Valid(index)) return NoEntry(index);
  const KeyEntry entry = EntryAt(index);
  const int old_next = GetWord(image_, 4);
  Status status = Result(context_.drive().DeleteEntry(file_, entry.record_number, clear_record));
  if (!status.ok()) return status;
  TakeEntry(index);
  written_.erase(entry.record_number);
  change_counts_.erase(entry.record_number);
  pending_stamps_.erase(entry.record_number);
  held_marks_.erase(entry.record_number);  // its marks go with it
  if (freed != nullptr) *freed = entry.record_number;
  if (link != nullptr) *link = old_next;
  return status;
}

Status AgencyDataFile::MoveEntry(int index, std::string_view key_text) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  if (!Valid(index)) return NoEntry(index);
  KeyEntry entry = EntryAt(index);
  Status status = Result(context_.drive().MoveEntry(file_, entry.record_number, key_text));
  if (!status.ok()) return status;
  TakeEntry(index);
  entry.key_text = PaddedKeyText(key_text);
  PutEntry(PlaceOf(entry.key_text), entry);
  return status;
}

Status AgencyDataFile::WriteEntry(int index, const KeyEntry& entry) {
  if (!Valid(index)) return NoEntry(index);
  const KeyEntry held = EntryAt(index);
  if (entry.record_number != held.record_number) {
    return Status::Corruption(file_.base_name + ".KEY: entry " + std::to_string(index) +
                              " has another record");
  }
  if (entry.key_text != held.key_text) {
    if (Status moved = MoveEntry(index, entry.key_text); !moved.ok()) return moved;
  }
  const int at = PlaceOf(PaddedKeyText(entry.key_text));
  const int place = Valid(at) && EntryAt(at).record_number == entry.record_number ? at : index;
  Status status = WriteStamp(place, entry.updated);
  if (!status.ok()) return status;
  return WriteBatchFlag(place, entry.batch_flag);
}

Status AgencyDataFile::WriteBatchFlag(int index, int flag) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  if (!Valid(index)) return NoEntry(index);
  const KeyEntry entry = EntryAt(index);
  if (entry.batch_flag == flag) return Status::Ok();
  if (context_.in_operation() || context_.in_bulk()) {
    held_marks_[entry.record_number] = flag != 0;
    PutWord(image_, Offset(index) + 28, flag);
    return Status::Ok();
  }
  Status status = Result(context_.drive().SetMark(file_, entry.record_number, flag != 0));
  if (status.ok()) PutWord(image_, Offset(index) + 28, flag);
  return status;
}

Status AgencyDataFile::WriteStamp(int index, const Stamp& stamp) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  if (!Valid(index)) return NoEntry(index);
  const KeyEntry entry = EntryAt(index);
  if (context_.in_operation()) {
    pending_stamps_[entry.record_number] = stamp;
    image_.replace(Offset(index) + 30, kStampLength, EncodeStamp(stamp));
    return Status::Ok();
  }
  Status status = Result(context_.drive().WriteStamp(file_, entry.record_number, stamp));
  if (status.ok()) image_.replace(Offset(index) + 30, kStampLength, EncodeStamp(stamp));
  return status;
}

bool AgencyDataFile::ReadRecord(int record_number, std::string& record) {
  const size_t length = static_cast<size_t>(std::max(GetWord(image_, 10), 0));
  record.assign(length, '\0');
  if (record_number < 1 || length == 0) return false;
  AgencyRecord stored;
  if (!context_.Ready()) return false;
  AgencyStatus read = context_.drive().ReadRecord(file_, record_number, stored);
  // A connection found lost by this read (the server was restarted since the
  // last statement) is made again, and a read outside an operation tried
  // once more on it: a read changes nothing, so a retry is safe.
  if (read.code == AgencyCode::kConnectionLost && !context_.in_operation() && context_.Ready()) {
    read = context_.drive().ReadRecord(file_, record_number, stored);
  }
  if (!Done(read)) return false;
  record.replace(0, std::min(length, stored.data.size()), stored.data.substr(0, length));
  // The count a save compares with is the one of the record as shown (read
  // outside a write operation); a save's own read of the record just before
  // it writes must not take in another agent's change made in between.
  if (!context_.in_operation() || change_counts_.count(record_number) == 0) {
    change_counts_[record_number] = stored.change_count;
  }
  return true;
}

Status AgencyDataFile::WriteRecord(int record_number, std::string_view record) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  if (record_number < 1) {
    return Status::NotFound(file_.base_name + ".DTA: record " + std::to_string(record_number));
  }
  const size_t length = static_cast<size_t>(std::max(GetWord(image_, 10), 0));
  std::string bytes(record.substr(0, length));
  bytes.resize(length, '\0');
  // Compared with the count read, so another agent's save since then is
  // refused rather than overwritten. To store over it, the caller reads the
  // record again first (outside an operation): the count read then is the
  // one compared with, so a change made after that read is refused again.
  int64_t change = 0;
  const int64_t expected = ExpectedChange(record_number);
  Status status;
  if (const auto held = pending_stamps_.find(record_number); held != pending_stamps_.end()) {
    // The entry's stamp of this operation goes with the record.
    const Stamp stamp = held->second;
    pending_stamps_.erase(held);
    status = Result(
        context_.drive().SaveRecord(file_, record_number, bytes, expected, stamp, &change));
  } else {
    status = Result(context_.drive().WriteRecord(file_, record_number, bytes, expected, &change));
  }
  if (status.ok()) KeepChange(record_number, change);
  return status;
}

Status AgencyDataFile::WriteCurrentClient(int client_number) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  if (GetWord(image_, 12) == client_number) return Status::Ok();
  Status status = Result(context_.drive().SetCurrentClient(client_number));
  if (status.ok()) PutWord(image_, 12, client_number);
  return status;
}

namespace {

class AgencyOperation : public StorageOperation {
 public:
  explicit AgencyOperation(AgencyDriveContext& context) : context_(context) {}
  ~AgencyOperation() override {
    if (!done_) (void)context_.EndOperation(Status::Aborted("the operation was not committed"));
  }
  Status Commit(Status status) override {
    if (done_) return Status::Aborted("the operation was committed already");
    done_ = true;
    return context_.EndOperation(std::move(status));
  }

 private:
  AgencyDriveContext& context_;
  bool done_ = false;
};

}  // namespace

bool AgencyDriveContext::Ready() {
  if (drive_ != nullptr && sql_->connected()) return true;
  if (depth_ > 0 && sql_ != nullptr) {
    last_error_ = "the connection to the database was lost";
    return false;
  }
  SqlError error;
  if (sql_ == nullptr) {
    sql_ = ConnectSql(conninfo_, error);
    if (sql_ == nullptr) {
      last_error_ = error.message;
      failed_at_ms_ = clock_.MonotonicMs();
      return false;
    }
  } else if (SqlError again = sql_->Reconnect(); !again.empty()) {
    last_error_ = again.message;
    failed_at_ms_ = clock_.MonotonicMs();
    return false;
  }
  failed_at_ms_ = -1;
  auto drive = std::make_unique<AgencyDrive>(*sql_, agent_);
  if (!Failed(drive->Attach(identity_))) return false;
  drive_ = std::move(drive);
  // Whatever happened while the connection was away is read again, whole.
  for (auto& [name, file] : files_) file->Forget();
  return true;
}

bool AgencyDriveContext::ReadyToPoll() {
  if (drive_ != nullptr && sql_->connected()) return true;
  if (failed_at_ms_ >= 0 && clock_.MonotonicMs() - failed_at_ms_ < kReconnectPauseMs) return false;
  return Ready();
}

bool AgencyDriveContext::ReadyToBegin() {
  const int depth = std::exchange(depth_, 0);
  const bool ready = Ready();
  depth_ = depth;
  return ready;
}

Status AgencyDriveContext::CanWrite() {
  if (depth_ == 0) {
    return Ready() ? Status::Ok() : Status::IoError("the database: " + last_error_);
  }
  if (!failure_.ok()) return failure_;
  if (!begun_ || sql_ == nullptr || !sql_->connected() || !sql_->in_transaction()) {
    return Status::IoError("the database: the operation's transaction is not open (" + last_error_ +
                           ")");
  }
  return Status::Ok();
}

bool AgencyDriveContext::Failed(const AgencyStatus& status) {
  if (status.ok()) return true;
  last_error_ = status.message.empty() ? "the database refused the operation" : status.message;
  if (depth_ > 0 && failure_.ok()) failure_ = ToStatus(status);
  return false;
}

int AgencyDriveContext::OpenDataFile(std::string_view base_name, bool create, double version,
                                     int record_length, std::shared_ptr<DataFileStorage>& file) {
  if (!Ready()) return kDosDriveNotReady;
  std::string name(base_name);
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (auto held = files_.find(name); held != files_.end()) {
    if (!held->second->Refresh(false)) return kDosGeneralFailure;
    file = held->second;
    return kDosOk;
  }
  AgencyFile named;
  named.base_name = name;
  auto data_file = std::make_shared<AgencyDataFile>(*this, std::move(named));
  switch (data_file->LoadFirst()) {
    case AgencyDataFile::FirstRead::kRead:
      break;
    case AgencyDataFile::FirstRead::kFailed:
      return kDosGeneralFailure;
    case AgencyDataFile::FirstRead::kNoFile: {
      if (!create || record_length <= 0) return kDosFileNotFound;
      AgencyFile opened;
      if (!Failed(drive_->OpenDataFile(name, version, record_length, clock_.Now(), opened))) {
        return kDosGeneralFailure;
      }
      data_file = std::make_shared<AgencyDataFile>(*this, std::move(opened));
      if (!data_file->Load()) return kDosGeneralFailure;
    }
  }
  files_[name] = data_file;
  file = data_file;
  return kDosOk;
}

std::vector<std::string> AgencyDriveContext::DataFileNames() {
  std::vector<std::string> names;
  if (Ready()) Failed(drive_->ListDataFiles(names));
  return names;
}

std::unique_ptr<StorageOperation> AgencyDriveContext::BeginOperation() {
  if (depth_++ == 0) {
    failure_ = Status::Ok();
    begun_ = false;
    if (ReadyToBegin()) {
      SqlError begun = sql_->Begin();
      // A connection found lost before anything of the operation was sent
      // (the server restarted while the agent typed) is made again once.
      if (!begun.empty() && !sql_->connected() && ReadyToBegin()) begun = sql_->Begin();
      begun_ = begun.empty();
      if (!begun_) Failed(AgencyStatus::FromSql(begun));
      // An operation undone while the server was away left images that could
      // not be read again then (a new client's entry still in them): they are
      // read before this operation looks at them.
      if (begun_ && std::exchange(reload_pending_, false)) ReloadAll();
    }
  }
  return std::make_unique<AgencyOperation>(*this);
}

Status AgencyDriveContext::EndOperation(Status status) {
  if (!status.ok() && failure_.ok()) failure_ = status;
  if (--depth_ > 0) return status;
  Status result = std::exchange(failure_, Status::Ok());
  if (result.ok() && !begun_) result = Status::IoError("the database: " + last_error_);
  for (auto& [name, file] : files_) {
    if (Status stamps = file->WriteHeldStamps(result.ok()); result.ok()) result = std::move(stamps);
    // Marks held in a bulk scope stay held for its sync.
    if (bulk_depth_ == 0 || !result.ok()) {
      if (Status marks = file->WriteHeldMarks(result.ok()); result.ok()) result = std::move(marks);
    }
  }
  if (sql_ != nullptr && sql_->in_transaction()) {
    if (!result.ok()) {
      if (sql_->connected()) sql_->Rollback();
    } else if (SqlError committed = sql_->Commit(); !committed.empty()) {
      result = ToStatus(AgencyStatus::FromSql(committed));
      Failed(AgencyStatus::FromSql(committed));
    }
  }
  for (auto& [name, file] : files_) file->EndOperation(result.ok());
  // What was held in memory of an undone operation is read again.
  if (!result.ok()) ReloadAll();
  return result;
}

Status AgencyDriveContext::SyncBulk() {
  if (in_operation()) return Status::Ok();  // the operation's end writes them
  bool holding = false;
  for (auto& [name, file] : files_) holding = holding || file->holds_marks();
  if (!holding) return Status::Ok();
  Status result;
  if (!Ready()) result = Status::IoError("the database: " + last_error_);
  for (auto& [name, file] : files_) {
    if (!result.ok()) {
      file->DropHeldMarks();
    } else if (Status marks = file->WriteHeldMarks(true); !marks.ok()) {
      result = std::move(marks);
    }
  }
  if (!result.ok()) ReloadAll();
  return result;
}

Status AgencyDriveContext::EndBulk() {
  Status result = SyncBulk();
  if (bulk_depth_ > 0) --bulk_depth_;
  return result;
}

void AgencyDriveContext::ReloadAll() {
  const bool connected = sql_ != nullptr && sql_->connected();
  for (auto& [name, file] : files_) {
    file->MarkStale();
    if (connected) file->Load();
  }
  reload_pending_ = !connected;
}

void AgencyDriveContext::PollChanges() {
  if (drive_ == nullptr) return;
  MarkStale(drive_->ChangedFilesSinceNow());
}

void AgencyDriveContext::PollNotified() {
  if (drive_ == nullptr) return;
  MarkStale(drive_->ChangedFiles());
}

void AgencyDriveContext::MarkStale(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (auto held = files_.find(name); held != files_.end()) held->second->MarkStale();
  }
}

int AgencyNotes::ReadNotes(int first_record, int max_lines, std::vector<std::string>& lines) {
  lines.clear();
  if (!context_.Ready()) return 0;
  if (!context_.Failed(context_.drive().ReadNotes(first_record, max_lines, lines))) lines.clear();
  return static_cast<int>(lines.size());
}

Status AgencyNotes::ReplaceNotes(int old_link, const std::vector<std::string>& lines,
                                 int& new_link) {
  if (Status can = context_.CanWrite(); !can.ok()) return can;
  int link = 0;
  const AgencyStatus status = context_.drive().ReplaceNotes(old_link, lines, link);
  context_.Failed(status);
  if (status.ok()) new_link = link;
  return ToStatus(status);
}

int AgencyNotes::RecordsLeft() {
  int left = 0;
  if (!context_.Ready() || !context_.Failed(context_.drive().NotesRecordsLeft(left))) return 0;
  return left;
}

bool AgencyNotes::ReadWhole(std::shared_ptr<const std::string>& bytes) {
  bytes.reset();
  if (!context_.Ready()) return false;
  AgencyDrive& drive = context_.drive();
  // Inside an operation a read sees its own writes, which may yet be undone:
  // nothing of it is kept.
  const bool keep = !context_.sql_->in_transaction();
  if (!keep) rows_.Drop();
  AgencyDrive::NotesHead head;
  const AgencyStatus read =
      RefillRows(rows_, [&](std::string_view since, size_t most, const AgencyDrive::RowPut& put,
                            AgencyDrive::RowRead& rows) {
        return drive.ReadNotesRows(since, most, put, rows, head);
      });
  if (!context_.Failed(read)) {
    whole_.reset();
    return false;
  }
  if (whole_ == nullptr || rows_.changed() > 0 || !(head == head_)) {
    // The bytes of NOTES.DTA: its header record (the counts and the rest
    // kept), the chain records from record 1, what followed the last.
    auto image = std::make_shared<std::string>();
    if (head.present) {
      if (head.rest.size() == static_cast<size_t>(kNotesRecordLength - 6)) {
        *image = EncodeNotesHeader(NotesHeader{head.used, head.free, head.next}).substr(0, 6);
      }
      *image += head.rest;
      const std::string& body = *rows_.bytes();
      if (!body.empty()) {
        image->resize(kNotesRecordLength, '\0');
        *image += body;
      }
      *image += head.tail;
    }
    whole_ = std::move(image);
    head_ = std::move(head);
  }
  bytes = whole_;
  if (!keep) {
    rows_.Drop();
    whole_.reset();
  }
  return true;
}

AgencyStorageDrives::AgencyStorageDrives(const std::array<std::string, 26>& databases,
                                         const std::string& agent, Clock& clock) {
  for (size_t d = 0; d < databases.size(); ++d) {
    if (databases[d].empty()) continue;
    drives_[d].context = std::make_unique<AgencyDriveContext>(databases[d], agent, clock);
    drives_[d].notes = std::make_unique<AgencyNotes>(*drives_[d].context);
  }
}

AgencyDriveContext* AgencyStorageDrives::context(int drive) {
  if (drive < 0 || drive >= 26) return nullptr;
  return drives_[static_cast<size_t>(drive)].context.get();
}

bool AgencyStorageDrives::Holds(int drive) const {
  return drive >= 0 && drive < 26 && drives_[static_cast<size_t>(drive)].context != nullptr;
}

int AgencyStorageDrives::OpenDataFile(int drive, std::string_view base_name, bool create,
                                      double version, int record_length,
                                      std::shared_ptr<DataFileStorage>& file) {
  AgencyDriveContext* held = context(drive);
  if (held == nullptr) return kDosPathNotFound;
  return held->OpenDataFile(base_name, create, version, record_length, file);
}

NotesStorage* AgencyStorageDrives::Notes(int drive) {
  return Holds(drive) ? drives_[static_cast<size_t>(drive)].notes.get() : nullptr;
}

std::vector<std::string> AgencyStorageDrives::DataFileNames(int drive) {
  AgencyDriveContext* held = context(drive);
  return held != nullptr ? held->DataFileNames() : std::vector<std::string>{};
}

std::unique_ptr<StorageOperation> AgencyStorageDrives::BeginOperation(int drive) {
  AgencyDriveContext* held = context(drive);
  return held != nullptr ? held->BeginOperation() : nullptr;
}

std::string AgencyStorageDrives::Unreachable(int drive) {
  AgencyDriveContext* held = context(drive);
  if (held == nullptr || held->Ready()) return "";
  return held->last_error().empty() ? "the database cannot be reached" : held->last_error();
}

}  // namespace clientdb
