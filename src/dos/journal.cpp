#include "dos/journal.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dos/checksum.h"
#include "dos/client_file_names.h"
#include "dos/dos.h"
#include "dos/restore_plan.h"

namespace clientdb {

namespace {

constexpr char kHeaderMagic[] = "CDBJRNL1";
constexpr char kRecordMagic[] = "CDBR";
// The header is the magic (8 bytes), the epoch (8), zeros (12) and the checksum of those 28 bytes
// (4).
constexpr size_t kHeaderSize = 32;
// A record starts with its magic (4), payload length (4), epoch (8), sequence number (8) and
// checksum (4); the payload follows.
constexpr size_t kRecordHeaderSize = 28;
// A record that claims a longer payload ends the replay.
constexpr uint32_t kMaxPayload = 256u << 20;

// These numbers are stored in journals, so changing one would make existing records unreadable or
// misread. A write puts bytes at an offset, an image replaces the whole file, and a move copies a
// range within the file.
enum StepKind : uint8_t { kWrite = 1, kImage = 2, kMove = 3 };

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
// Reads size bytes, low byte first, as Put32 and Put64 wrote them. The caller must have checked
// that at + size lies within bytes.
uint64_t Get(std::string_view bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

// Only the letters a to z change, whatever the locale, so a name is spelled the same in the
// journal on every run.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string EncodeHeader(uint64_t epoch) {
  std::string header(kHeaderMagic, 8);
  Put64(header, epoch);
  header.append(12, '\0');
  Put32(header, Crc32(header));
  return header;
}

// The epoch of a journal header, or 0 when there is none.
uint64_t DecodeHeader(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, 8) != std::string_view(kHeaderMagic, 8)) {
    return 0;
  }
  if (Crc32(bytes.substr(0, 28)) != Get(bytes, 28, 4)) return 0;
  return Get(bytes, 8, 8);
}

// One step of a record as read back.
struct ParsedStep {
  uint8_t kind = 0;
  std::string name;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t target = 0;
  // A view into the journal bytes given to ForEachRecord, valid only as long as they are.
  std::string_view data;
};

bool ParsePayload(std::string_view payload, std::vector<ParsedStep>& steps) {
  steps.clear();
  size_t at = 0;
  while (at < payload.size()) {
    if (payload.size() - at < 2) return false;
    ParsedStep step;
    step.kind = static_cast<uint8_t>(payload[at]);
    const size_t name_length = static_cast<uint8_t>(payload[at + 1]);
    at += 2;
    if (payload.size() - at < name_length + 16) return false;
    step.name = std::string(payload.substr(at, name_length));
    // The journal holds only the client files of its own place: a record
    // that names anything else is not one of this program's.
    if (!IsClientFileName(step.name)) return false;
    at += name_length;
    step.offset = Get(payload, at, 8);
    step.length = Get(payload, at + 8, 8);
    at += 16;
    if (step.kind == kMove) {
      if (payload.size() - at < 8) return false;
      step.target = Get(payload, at, 8);
      at += 8;
    } else if (step.kind == kWrite || step.kind == kImage) {
      if (payload.size() - at < step.length) return false;
      step.data = payload.substr(at, step.length);
      at += step.length;
    } else {
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

// Walks the complete records of a journal's current epoch; stops at the
// first torn or stale one. end receives the offset after the last record.
template <typename Visit>
int ForEachRecord(std::string_view bytes, uint64_t epoch, uint64_t& end, Visit visit) {
  end = kHeaderSize;
  int count = 0;
  std::vector<ParsedStep> steps;
  for (uint64_t sequence = 1;; ++sequence) {
    const size_t at = end;
    if (bytes.size() < at + kRecordHeaderSize) break;
    if (bytes.substr(at, 4) != std::string_view(kRecordMagic, 4)) break;
    const uint64_t length = Get(bytes, at + 4, 4);
    if (length > kMaxPayload || bytes.size() - at - kRecordHeaderSize < length) break;
    if (Get(bytes, at + 8, 8) != epoch || Get(bytes, at + 16, 8) != sequence) break;
    const uint32_t crc =
        Crc32(bytes.substr(at + kRecordHeaderSize, length), Crc32(bytes.substr(at + 4, 20)));
    if (crc != Get(bytes, at + 24, 4)) break;
    if (!ParsePayload(bytes.substr(at + kRecordHeaderSize, length), steps)) break;
    visit(steps);
    end = at + kRecordHeaderSize + length;
    ++count;
  }
  return count;
}

// Applies a step to a file held in memory; steps that do not fit the image
// (a damaged journal) are left out.
constexpr uint64_t kMaxDosFileBytes = 0xFFFFFFFFu;

void ApplyToImage(const ParsedStep& step, std::string& image) {
  // Nothing of a key file lies past its mapping: a step that reaches there
  // (a hostile journal) would only make the image absurdly large.
  const auto fits = [](uint64_t offset, uint64_t length) {
    // Subtracting from the limit cannot wrap, and with both values bounded here the sums below
    // cannot either.
    return offset <= kJournalMapBytes && length <= kJournalMapBytes - offset;
  };
  if (!fits(step.offset, step.length) || (step.kind == kMove && !fits(step.target, step.length))) {
    return;
  }
  if (step.kind == kImage) {
    image.assign(step.data);
  } else if (step.kind == kWrite) {
    if (image.size() < step.offset + step.length) image.resize(step.offset + step.length, '\0');
    std::memcpy(image.data() + step.offset, step.data.data(), step.length);
  } else if (step.kind == kMove) {
    // A move whose source is not wholly in the image has nothing meaningful to copy.
    if (step.offset + step.length > image.size()) return;
    if (image.size() < step.target + step.length) image.resize(step.target + step.length, '\0');
    std::memmove(image.data() + step.target, image.data() + step.offset, step.length);
  }
}

}  // namespace


std::string_view DosLocationOf(std::string_view dos_name) {
  // The separator stays in the location, so a bare file name can be appended directly:
  // "B:SUB\X.KEY" gives "B:SUB\", and "X.KEY" gives an empty location.
  const size_t cut = dos_name.find_last_of(":\\");
  return cut == std::string_view::npos ? std::string_view() : dos_name.substr(0, cut + 1);
}

// --- the state of one open file

struct JournaledFile {
  std::string name;       // in capitals, as the journal names it
  std::string host_path;  // the key of Journal::files_
  HostFile host;
  bool writable = false;
  JournalHold hold = JournalHold::kOnDisk;
  std::string image;       // kInMemory: the whole file
  uint64_t disk_size = 0;  // bytes in the file on disk
  uint64_t dirty_begin = 0;
  uint64_t dirty_end = 0;  // kInMemory: the range not yet written to disk
  bool imaged = false;     // its image is in the journal's current epoch
  bool unsynced = false;   // written to disk since it was last synced
  int pending_steps = 0;   // committed writes waiting for their group's sync
  uint64_t pending_end = 0;  // the file's size with them
  uint64_t counted_end = 0;  // the size its committed operations were given room for
  int handles = 0;
  char* mapping = nullptr;  // kInMemory files open for writing: the file mapped
  ~JournaledFile() { HostFile::Unmap(mapping, kJournalMapBytes); }
};

// For writes and images length equals data.size(); a move has a target and no data. The file
// pointer stays valid because files_ holds each file by unique_ptr and ReleaseFile erases none
// during a transaction.
struct Journal::Step {
  uint8_t kind = kWrite;
  JournaledFile* file = nullptr;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t target = 0;
  std::string data;
};

// What puts an in-memory image back when its transaction is undone.
struct Journal::Undo {
  JournaledFile* file = nullptr;
  uint64_t old_size = 0;
  bool moved = false;  // a move: copy target back to offset first
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t target = 0;
  uint64_t saved_at = 0;
  std::string saved;  // bytes that the step overwrote and the copy back does not restore
};

// --- JournalFile

JournalFile::JournalFile(JournalFile&& other) noexcept
    : journal_(std::move(other.journal_)), file_(std::exchange(other.file_, nullptr)) {}

JournalFile& JournalFile::operator=(JournalFile&& other) noexcept {
  if (this != &other) {
    // The file held so far must be given back first, or its handle count would never reach zero
    // and it would stay open.
    Close();
    journal_ = std::move(other.journal_);
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

JournalFile::~JournalFile() { Close(); }

void JournalFile::Close() {
  // The file is released while journal_ is still held, since this handle may be the journal's last
  // owner and the journal owns the file.
  if (file_ != nullptr) journal_->ReleaseFile(file_);
  file_ = nullptr;
  journal_.reset();
}

bool JournalFile::writable() const {
  // This can turn false while the handle is open: once the journal has failed, no further write is
  // accepted.
  return file_ != nullptr && file_->writable && journal_->owned_ && !journal_->failed_;
}

uint64_t JournalFile::Size() const { return file_ == nullptr ? 0 : journal_->SizeOf(*file_); }

// The size of buffer says how much to read; it is cut to the bytes that exist, and false is
// returned when that is fewer.
bool JournalFile::ReadAt(uint64_t offset, std::string& buffer) const {
  if (file_ == nullptr) {
    buffer.clear();
    return false;
  }
  return journal_->ReadFile(*file_, offset, buffer);
}

// Empty for a file held on disk. A later write or move may reallocate the image, so the view must
// not be kept across one.
std::string_view JournalFile::Image() const {
  if (file_ == nullptr) return {};
  return file_->image;
}

ReadMapping JournalFile::MapForReading() const {
  if (file_ == nullptr || file_->hold != JournalHold::kOnDisk) return {};
  // Committed writes of a group not yet applied are not on the disk either.
  if (file_->pending_steps > 0) return {};
  for (const Journal::Step& step : journal_->steps_) {
    if (step.file == file_) return {};
  }
  // Only what the file on disk holds can be mapped: a page past its end
  // cannot be read.
  if (file_->host.Size() != file_->disk_size) return {};
  return file_->host.MapForReading(static_cast<size_t>(file_->disk_size));
}

bool JournalFile::WriteAt(uint64_t offset, std::string_view data) {
  if (!writable()) return false;
  Journal& journal = *journal_;
  // Inside a caller's transaction this only nests: the step joins the outer one and true means
  // that it was accepted. Alone, it is a transaction of its own and true means committed.
  journal.Begin();
  return journal.End(journal.AddWrite(*file_, offset, data));
}

bool JournalFile::Move(uint64_t offset, uint64_t length, uint64_t target) {
  // Only an image in memory can be moved within; a file held on disk has none.
  if (!writable() || file_->hold != JournalHold::kInMemory) return false;
  Journal& journal = *journal_;
  journal.Begin();
  return journal.End(journal.AddMove(*file_, offset, length, target));
}

// --- Journal

Journal::Journal(Dos& dos, std::string location, std::string journal_path)
    : dos_(dos), location_(std::move(location)), journal_path_(std::move(journal_path)) {}

Journal::~Journal() {
  // The journal is removed only when a checkpoint has made every file durable. Otherwise it stays
  // behind, and the next start replays it.
  if (owned_ && !failed_ && Checkpoint()) io().Remove(journal_path_);
  journal_.Close();
}

// Asked for at each use, as Dos::set_file_io may replace the object while the journal is open.
FileIo& Journal::io() { return dos_.file_io(); }

// New names (the journal, a new data file) reach the disk with the first
// sync that relies on them.
bool Journal::SyncDirectory() {
  if (!directory_unsynced_) return true;
  const size_t slash = journal_path_.rfind('/');
  if (io().SyncDirectory(slash == std::string::npos ? "." : journal_path_.substr(0, slash + 1)) !=
      kDosOk) {
    return false;
  }
  directory_unsynced_ = false;
  return true;
}

// A new epoch: its header is written with its first record (a journal
// with nothing to hold writes nothing, even on a full disk). Until that
// record's sync an older header may come back after a power cut, and its
// records replay onto files that already hold them.
void Journal::StartEpoch() {
  header_pending_ = true;
  append_at_ = kHeaderSize;
  sequence_ = 1;
}

bool Journal::WriteHeader() {
  const std::string header = EncodeHeader(epoch_);
  IoResult result = io().WriteAt(journal_, 0, header);
  if (result.error != kDosOk || result.count != header.size()) {
    last_error_ = result.error != kDosOk ? result.error : kDosDiskFull;
    return false;
  }
  header_pending_ = false;
  return true;
}

bool Journal::Start(bool for_writing) {
  if (started_) {
    if (unfinished_) return false;
    if (owned_ || foreign_ || !for_writing) return true;
    if (failed_) return false;
  }
  started_ = true;
  // A restore killed while it put its files in place is carried through
  // before anything of the place is read: on the storage drive only.
  if (const size_t slash = journal_path_.rfind('/');
      slash != std::string::npos && dos_.journals().IsStoragePlace(journal_path_)) {
    const std::string directory = journal_path_.substr(0, slash);
    const RestorePlanOutcome plan = FinishRestorePlan(directory);
    if (plan.refused) {
      dos_.journals().refused_plans_.push_back({directory, plan.reason});
    }
  }
  const bool exists = IsRegularFile(journal_path_);
  if (!exists && !for_writing) return true;
  start_error_ =
      dos_.OpenHostFile(location_ + kJournalFileName, HostFile::Mode::kOpenOrCreate, journal_);
  if (start_error_ != kDosOk) {
    // A place that cannot be written (a read-only drive): what is there is
    // read as it is, unless the journal holds changes that only writing can
    // complete; then nothing of the place is opened.
    std::string left;
    if (exists && ReadWholeFile(journal_path_, left) == kDosOk && HoldsRecords(left)) {
      return Unfinished(start_error_);
    }
    return !for_writing;
  } else if (journal_.TryLockExclusive() != kDosOk) {
    start_error_ = kDosLockViolation;
    foreign_ = true;
  } else if (!exists) {
    directory_unsynced_ = true;
  }
  std::string bytes;
  if (exists) ReadWholeFile(journal_path_, bytes);
  if (foreign_) {
    // Files open for reading as another program left them; its changes are
    // seen in the key files, and no write is taken.
    foreign_bytes_ = std::move(bytes);
    return true;
  }
  owned_ = true;
  if (!Recover(bytes)) {
    // The files may be half written: nothing of the place is opened, and
    // the journal stays for the next start to complete.
    owned_ = false;
    failed_ = true;
    journal_.Close();
    return Unfinished(recovery_error_ != kDosOk ? recovery_error_ : kDosGeneralFailure);
  }
  return true;
}

bool Journal::Unfinished(int error) {
  unfinished_ = true;
  recovery_error_ = error;
  start_error_ = kJournalUnfinished;
  return false;
}

bool Journal::HoldsRecords(std::string_view bytes) {
  uint64_t end = 0;
  const uint64_t epoch = DecodeHeader(bytes);
  return epoch != 0 && ForEachRecord(bytes, epoch, end, [](const auto&) {}) > 0;
}

// Replays the complete records of the journal an earlier program left, makes
// the files durable and starts a new epoch.
bool Journal::Recover(std::string_view bytes) {
  const uint64_t epoch = DecodeHeader(bytes);
  std::map<std::string, std::string> images;  // files replayed in memory, by name
  std::map<std::string, HostFile> files;
  bool ok = true;
  // The first error is kept: a full disk is named as such.
  auto note = [&](int error) {
    if (ok && error != kDosOk) recovery_error_ = error;
    if (error != kDosOk) ok = false;
  };
  auto note_write = [&](const IoResult& result, size_t wanted) {
    note(result.error != kDosOk ? result.error : result.count == wanted ? kDosOk : kDosDiskFull);
  };
  auto file_of = [&](const std::string& name) -> HostFile* {
    auto found = files.find(name);
    if (found != files.end()) return &found->second;
    HostFile host;
    std::string host_path;
    const bool existed =
        dos_.ResolveName(location_ + name, host_path) == kDosOk && IsRegularFile(host_path);
    if (int error = dos_.OpenHostFile(location_ + name, HostFile::Mode::kOpenOrCreate, host)) {
      note(error);
      return nullptr;
    }
    if (!existed) directory_unsynced_ = true;
    return &files.emplace(name, std::move(host)).first->second;
  };
  uint64_t end = kHeaderSize;
  if (epoch != 0) {
    recovered_ = ForEachRecord(bytes, epoch, end, [&](const std::vector<ParsedStep>& steps) {
      for (const ParsedStep& step : steps) {
        auto image = images.find(step.name);
        if (step.kind == kImage && image == images.end()) {
          image = images.emplace(step.name, std::string()).first;
        }
        if (image != images.end()) {
          ApplyToImage(step, image->second);
        } else if (!ok) {
          // After the first failure nothing more is written: the journal
          // stays, and the next start replays all of it.
        } else if (step.kind == kWrite && step.offset <= kMaxDosFileBytes &&
                   step.length <= kMaxDosFileBytes - step.offset) {
          // (A write past the largest DOS file, from a hostile journal, is
          // left out rather than making a huge sparse file.)
          if (HostFile* host = file_of(step.name)) {
            note_write(io().WriteAt(*host, step.offset, step.data), step.data.size());
          }
        }
      }
    });
  }
  for (const auto& [name, image] : images) {
    if (!ok) break;
    HostFile* host = file_of(name);
    if (host == nullptr) continue;
    note_write(io().WriteAt(*host, 0, image), image.size());
    if (host->Size().value_or(0) > image.size()) note(io().Truncate(*host, image.size()));
  }
  for (auto& [name, host] : files) note(io().Sync(host));
  if (ok && !files.empty() && !SyncDirectory()) note(kDosGeneralFailure);
  if (!ok) return false;
  epoch_ = epoch + 1;
  if (epoch == 0 && bytes.size() > 0) {
    note(io().Truncate(journal_, 0));
    if (!ok) return false;
  }
  StartEpoch();
  allocated_ = std::max<uint64_t>(kHeaderSize, journal_.Size().value_or(0));
  return true;
}

int Journal::OpenFile(std::string_view name, JournalHold hold, HostFile::Mode mode,
                      JournalFile& handle) {
  handle.Close();
  const bool for_writing = mode != HostFile::Mode::kRead;
  if (!Start(for_writing)) return start_error_ != kDosOk ? start_error_ : kDosAccessDenied;
  const std::string dos_name = location_ + Upper(name);
  std::string host_path;
  if (int error = dos_.ResolveName(dos_name, host_path)) return error;
  auto found = files_.find(host_path);
  JournaledFile* file = found == files_.end() ? nullptr : found->second.get();
  if (file == nullptr || (for_writing && !file->writable)) {
    HostFile host;
    const bool existed = !for_writing || IsRegularFile(host_path);
    if (int error = dos_.OpenHostFile(dos_name, mode, host)) return error;
    const uint64_t size = host.Size().value_or(0);
    // A new file (or an empty one another opener just created, as the
    // storage lock does) has its name made durable with the first sync.
    if (!existed || (for_writing && size == 0)) directory_unsynced_ = true;
    if (file == nullptr) {
      auto created = std::make_unique<JournaledFile>();
      created->name = Upper(name);
      created->host_path = host_path;
      created->hold = hold;
      created->disk_size = size;
      if (hold == JournalHold::kInMemory) {
        // A key file holds at most 32,768 records: a larger one (damaged, or
        // grown by a hostile journal) is never read into memory whole.
        if (size > kJournalMapBytes) return kDosNotEnoughMemory;
        created->image.assign(size, '\0');
        IoResult got = host.ReadAt(0, created->image.data(), size);
        if (got.error != kDosOk) return got.error;
        created->image.resize(got.count);
        if (foreign_) {
          uint64_t end = 0;
          ForEachRecord(foreign_bytes_, DecodeHeader(foreign_bytes_), end,
                        [&](const std::vector<ParsedStep>& steps) {
                          for (const ParsedStep& step : steps) {
                            if (step.name == created->name) ApplyToImage(step, created->image);
                          }
                        });
        }
      }
      file = created.get();
      files_.emplace(host_path, std::move(created));
    }
    HostFile::Unmap(file->mapping, kJournalMapBytes);
    file->mapping = nullptr;
    file->host = std::move(host);
    file->writable = for_writing;
    // A key file is written from memory through a mapping: no system call
    // and no page-by-page write for the entries an insertion moves.
    if (hold == JournalHold::kInMemory && for_writing && owned_) {
      file->mapping = file->host.MapShared(kJournalMapBytes);
    }
  }
  ++file->handles;
  handle.journal_ = shared_from_this();
  handle.file_ = file;
  return kDosOk;
}

void Journal::ReleaseFile(JournaledFile* file) {
  if (--file->handles > 0 || in_transaction()) return;  // closed once the operation ends
  CloseIdleFiles();
}

void Journal::CloseIdleFiles() {
  for (auto it = files_.begin(); it != files_.end();) {
    JournaledFile& file = *it->second;
    if (file.handles > 0) {
      ++it;
      continue;
    }
    // Committed writes of a group not yet synced stay with their file until
    // the group is applied.
    if (file.pending_steps > 0 || file.dirty_end > file.dirty_begin) {
      if (!sync_each_commit_ && !failed_) {
        ++it;
        continue;
      }
      if (!failed_ && !ApplyCommitted()) failed_ = true;
    }
    if (!failed_ && !FlushImage(file)) failed_ = true;
    // Written but not synced: kept open until the next checkpoint syncs it.
    if (file.unsynced) closed_unsynced_.push_back(std::move(file.host));
    it = files_.erase(it);
  }
}

uint64_t Journal::SizeOf(const JournaledFile& file) const {
  if (file.hold == JournalHold::kInMemory) return file.image.size();
  uint64_t size = std::max(file.disk_size, file.pending_end);
  for (const Step& step : steps_) {
    if (step.file == &file) size = std::max(size, step.offset + step.length);
  }
  return size;
}

bool Journal::ReadFile(const JournaledFile& file, uint64_t offset, std::string& buffer) const {
  const uint64_t size = SizeOf(file);
  const uint64_t wanted = buffer.size();
  const uint64_t there = offset >= size ? 0 : std::min<uint64_t>(wanted, size - offset);
  buffer.resize(there);
  if (there == 0) return wanted == 0;
  if (file.hold == JournalHold::kInMemory) {
    std::memcpy(buffer.data(), file.image.data() + offset, there);
    return there == wanted;
  }
  std::fill(buffer.begin(), buffer.end(), '\0');
  if (offset < file.disk_size) {
    const size_t on_disk = static_cast<size_t>(std::min<uint64_t>(there, file.disk_size - offset));
    IoResult got = file.host.ReadAt(offset, buffer.data(), on_disk);
    if (got.error != kDosOk) return false;
  }
  // Committed writes not yet applied, then the open operation's, in order.
  auto overlay = [&](const Step& step) {
    if (step.file != &file) return;
    const uint64_t begin = std::max(offset, step.offset);
    const uint64_t end = std::min(offset + there, step.offset + step.length);
    if (begin < end) {
      std::memcpy(buffer.data() + (begin - offset), step.data.data() + (begin - step.offset),
                  end - begin);
    }
  };
  if (file.pending_steps > 0) {
    for (const Step& step : pending_) overlay(step);
  }
  for (const Step& step : steps_) overlay(step);
  return there == wanted;
}

void Journal::Begin() {
  if (depth_ == 0) {
    doomed_ = false;
    last_error_ = 0;
  }
  ++depth_;
}

// A failure at any depth dooms the whole transaction. An inner End returns just its own result;
// whether the changes were committed is known only from the outermost one.
bool Journal::End(bool ok) {
  if (!ok) doomed_ = true;
  if (--depth_ > 0) return ok;
  bool committed = false;
  if (doomed_) {
    Rollback();
  } else {
    committed = Commit();
  }
  // By now the steps are cleared, so files whose last handle was closed during the transaction can
  // go.
  CloseIdleFiles();
  return committed;
}

// Records the whole content before the first change of an epoch, giving the replay a base for the
// steps after it. It must therefore be called before the image is touched.
void Journal::NoteImage(JournaledFile& file) {
  if (file.hold != JournalHold::kInMemory || file.imaged) return;
  Step step;
  step.kind = kImage;
  step.file = &file;
  step.length = file.image.size();
  step.data = file.image;
  steps_.push_back(std::move(step));
  file.imaged = true;
  // Remembered so that Rollback can take the mark back; otherwise later records would rely on an
  // image that never reached the journal.
  imaged_now_.push_back(&file);
}

bool Journal::AddWrite(JournaledFile& file, uint64_t offset, std::string_view data) {
  if (data.empty()) return true;
  NoteImage(file);
  if (file.hold == JournalHold::kInMemory) {
    Undo undo;
    undo.file = &file;
    undo.old_size = file.image.size();
    undo.saved_at = offset;
    // Only bytes that existed are saved; growth is undone through old_size. Writing 10 bytes at 95
    // into a 100-byte image saves 5 bytes and grows it to 105.
    if (offset < file.image.size()) {
      undo.saved =
          file.image.substr(offset, std::min<uint64_t>(data.size(), file.image.size() - offset));
    }
    undo_.push_back(std::move(undo));
    if (file.image.size() < offset + data.size()) file.image.resize(offset + data.size(), '\0');
    std::memcpy(file.image.data() + offset, data.data(), data.size());
    // An empty range is replaced and not merged, since its zeros would stretch the new range back
    // to the start of the file.
    if (file.dirty_end == file.dirty_begin) {
      file.dirty_begin = offset;
      file.dirty_end = offset + data.size();
    } else {
      // One range covers all changes, so bytes between two distant ones are written again
      // unchanged.
      file.dirty_begin = std::min(file.dirty_begin, offset);
      file.dirty_end = std::max<uint64_t>(file.dirty_end, offset + data.size());
    }
  }
  Step step;
  step.kind = kWrite;
  step.file = &file;
  step.offset = offset;
  step.length = data.size();
  step.data = std::string(data);
  steps_.push_back(std::move(step));
  return true;
}

// The source must lie inside the image, while the target may extend it. A refused move returns
// false, which makes End roll back the whole transaction.
bool Journal::AddMove(JournaledFile& file, uint64_t offset, uint64_t length, uint64_t target) {
  if (length == 0 || offset == target) return true;
  if (offset + length > file.image.size()) return false;
  NoteImage(file);
  Undo undo;
  undo.file = &file;
  undo.old_size = file.image.size();
  undo.moved = true;
  undo.offset = offset;
  undo.length = length;
  undo.target = target;
  // The part of the target range that copying back does not restore.
  uint64_t keep_begin = target;
  uint64_t keep_end = target + length;
  // Moving 50 bytes from 100 to 120 overwrites 120-169. Copying back restores 100-149, so only
  // 150-169 is saved.
  if (target > offset && target < offset + length) keep_begin = offset + length;
  // Moving the same 50 bytes from 100 down to 80 saves only 80-99. Without an overlap the whole
  // target range is saved.
  if (target < offset && target + length > offset) keep_end = offset;
  undo.saved_at = keep_begin;
  if (keep_begin < file.image.size()) {
    undo.saved =
        file.image.substr(keep_begin, std::min<uint64_t>(keep_end, file.image.size()) - keep_begin);
  }
  undo_.push_back(std::move(undo));
  if (file.image.size() < target + length) file.image.resize(target + length, '\0');
  // Source and target may overlap, which memmove allows and memcpy does not.
  std::memmove(file.image.data() + target, file.image.data() + offset, length);
  const uint64_t begin = std::min(offset, target);
  const uint64_t end = std::max(offset, target) + length;
  if (file.dirty_end == file.dirty_begin) {
    file.dirty_begin = begin;
    file.dirty_end = end;
  } else {
    file.dirty_begin = std::min(file.dirty_begin, begin);
    file.dirty_end = std::max(file.dirty_end, end);
  }
  Step step;
  step.kind = kMove;
  step.file = &file;
  step.offset = offset;
  step.length = length;
  step.target = target;
  steps_.push_back(std::move(step));
  return true;
}

void Journal::Rollback() {
  // The newest step is undone first, because each entry describes the image as it was just before
  // its own step.
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
    std::string& image = undo->file->image;
    // The copy back comes before the saved bytes, and the cut to the old size comes last, since
    // the moved data may lie beyond that size.
    if (undo->moved) {
      std::memmove(image.data() + undo->offset, image.data() + undo->target, undo->length);
    }
    if (!undo->saved.empty()) {
      std::memcpy(image.data() + undo->saved_at, undo->saved.data(), undo->saved.size());
    }
    image.resize(undo->old_size);
  }
  for (JournaledFile* file : imaged_now_) file->imaged = false;
  undo_.clear();
  steps_.clear();
  imaged_now_.clear();
}

bool Journal::Commit() {
  if (steps_.empty()) return true;
  if (!owned_ || failed_) {
    Rollback();
    return false;
  }
  // The record is built in one piece: its header, then the payload after it.
  size_t payload_size = 0;
  for (const Step& step : steps_) {
    payload_size += 2 + step.file->name.size() + 16 + (step.kind == kMove ? 8 : step.data.size());
  }
  std::string record(kRecordMagic, 4);
  Put32(record, static_cast<uint32_t>(payload_size));
  Put64(record, epoch_);
  Put64(record, sequence_);
  const size_t crc_at = record.size();
  record.reserve(crc_at + 4 + payload_size);
  Put32(record, 0);
  for (const Step& step : steps_) {
    record.push_back(static_cast<char>(step.kind));
    record.push_back(static_cast<char>(step.file->name.size()));
    record += step.file->name;
    Put64(record, step.offset);
    Put64(record, step.length);
    if (step.kind == kMove) Put64(record, step.target);
    if (step.kind != kMove) record += step.data;
  }
  const std::string_view bytes(record);
  const uint32_t crc = Crc32(bytes.substr(crc_at + 4), Crc32(bytes.substr(4, crc_at - 4)));
  for (int i = 0; i < 4; ++i) record[crc_at + i] = static_cast<char>(crc >> (8 * i));
  // Room for the journal's growth and for what the data files grow by is
  // checked before any byte is written: a full disk refuses the operation
  // whole instead of cutting the files short.
  const uint64_t growth = GrowthOf(steps_);
  bool written = HaveRoom(growth) && Reserve(append_at_ + record.size()) &&
                 (!header_pending_ || WriteHeader());
  if (written && !sync_each_commit_) {
    // A bulk writer's records wait in memory and reach the journal file in
    // large writes, all of them before the group's sync.
    if (unwritten_.size() + record.size() > kJournalWriteBytes) written = WriteUnwritten();
    if (written) {
      if (unwritten_.empty()) {
        unwritten_at_ = append_at_;
        unwritten_.reserve(kJournalWriteBytes);
      }
      unwritten_ += record;
    }
  } else if (written) {
    written = WriteUnwritten();
    if (written) {
      IoResult result = io().WriteAt(journal_, append_at_, record);
      written = result.error == kDosOk && result.count == record.size();
      if (!written) last_error_ = result.error != kDosOk ? result.error : kDosDiskFull;
    }
  }
  if (written && sync_each_commit_ && (io().Sync(journal_) != kDosOk || !SyncDirectory())) {
    // Not known to be durable: spoil the record so that no replay takes it.
    io().WriteAt(journal_, append_at_, std::string(4, '\0'));
    last_error_ = kDosGeneralFailure;
    written = false;
  }
  if (!written) {
    Rollback();
    return false;
  }
  records_unsynced_ = !sync_each_commit_;
  unapplied_growth_ += growth;
  for (const Step& step : steps_) {
    const uint64_t end = step.kind == kMove ? step.target + step.length : step.offset + step.length;
    step.file->counted_end = std::max(step.file->counted_end, end);
  }
  append_at_ += record.size();
  ++sequence_;
  ++committed_;
  if (sync_each_commit_) durable_ = committed_;
  group_bytes_ += record.size();
  ++group_operations_;

  // The data files take the writes only once their record is durable: now
  // for a durable commit, when the group is synced for a bulk writer.
  for (Step& step : steps_) {
    JournaledFile& file = *step.file;
    if (file.hold == JournalHold::kInMemory) continue;
    ++file.pending_steps;
    file.pending_end = std::max({file.pending_end, file.disk_size, step.offset + step.length});
    pending_.push_back(std::move(step));
  }
  undo_.clear();
  steps_.clear();
  imaged_now_.clear();
  if (sync_each_commit_ || group_bytes_ >= group_limit_bytes_ ||
      group_operations_ >= group_limit_operations_) {
    if (!ApplyCommitted()) return false;
  }
  if (append_at_ > checkpoint_bytes_) Checkpoint();
  return true;
}

// Writes the records a bulk writer left in memory to the journal file. A
// failure loses records of operations not yet durable: no further write is
// taken, and the writer learns it from its sync.
bool Journal::WriteUnwritten() {
  if (unwritten_.empty()) return true;
  IoResult result = io().WriteAt(journal_, unwritten_at_, unwritten_);
  if (result.error != kDosOk || result.count != unwritten_.size()) {
    last_error_ = result.error != kDosOk ? result.error : kDosDiskFull;
    failed_ = true;
    return false;
  }
  unwritten_.clear();
  return true;
}

// Syncs the records appended since the last sync, then applies their writes
// to the data files and writes the key files from memory.
bool Journal::ApplyCommitted() {
  if (!WriteUnwritten()) return false;
  if (records_unsynced_) {
    if (io().Sync(journal_) != kDosOk || !SyncDirectory()) {
      // Whether the group's records are on the disk is not known: none of
      // them is applied and no further write is taken; the next open
      // replays what is there.
      last_error_ = kDosGeneralFailure;
      failed_ = true;
      return false;
    }
    records_unsynced_ = false;
  }
  durable_ = committed_;
  group_bytes_ = 0;
  group_operations_ = 0;
  bool ok = true;
  // Writes that continue one another in a file (an import's new records)
  // go to it as one.
  std::string run;
  if (pending_.size() > 1) run.reserve(kJournalWriteBytes);
  JournaledFile* run_file = nullptr;
  uint64_t run_offset = 0;
  auto write_run = [&] {
    if (run_file == nullptr) return;
    IoResult applied = io().WriteAt(run_file->host, run_offset, run);
    if (applied.error != kDosOk || applied.count != run.size()) {
      if (ok) last_error_ = applied.error != kDosOk ? applied.error : kDosDiskFull;
      ok = false;
    }
    run.clear();
    run_file = nullptr;
  };
  for (const Step& step : pending_) {
    JournaledFile& file = *step.file;
    if (run_file != &file || run_offset + run.size() != step.offset ||
        run.size() + step.data.size() > kJournalWriteBytes) {
      write_run();
      run_file = &file;
      run_offset = step.offset;
    }
    run += step.data;
    file.disk_size = std::max(file.disk_size, step.offset + step.length);
    file.unsynced = true;
    file.pending_steps = 0;
    file.pending_end = 0;
  }
  write_run();
  pending_.clear();
  unapplied_growth_ = 0;
  for (auto& [path, file] : files_) {
    if (!FlushImage(*file)) {
      if (ok) last_error_ = kDosDiskFull;
      ok = false;
    }
  }
  if (!ok) {
    // In the journal but not in the files: the next open completes it.
    failed_ = true;
  }
  return ok;
}

// How many bytes the steps make the data files longer than what earlier
// operations were given room for.
uint64_t Journal::GrowthOf(const std::vector<Step>& steps) const {
  std::map<const JournaledFile*, uint64_t> ends;
  for (const Step& step : steps) {
    const JournaledFile& file = *step.file;
    auto [it, fresh] = ends.try_emplace(&file, 0);
    if (fresh) it->second = std::max(file.disk_size, file.counted_end);
    const uint64_t end = step.kind == kMove ? step.target + step.length : step.offset + step.length;
    it->second = std::max(it->second, end);
  }
  uint64_t growth = 0;
  for (const auto& [file, end] : ends) {
    const uint64_t before = std::max(file->disk_size, file->counted_end);
    growth += end > before ? end - before : 0;
  }
  return growth;
}

// True when bytes more fit on the journal's disk with kJournalSpareBytes left
// over. The free space is asked again only when the last answer runs low.
bool Journal::HaveRoom(uint64_t bytes) {
  if (bytes == 0) return true;
  if (room_ < bytes + kJournalSpareBytes + kJournalRoomRecheckBytes) {
    FreeSpaceInfo info;
    const std::string directory = journal_path_.substr(0, journal_path_.rfind('/') + 1);
    if (io().FreeSpace(directory.empty() ? "." : directory, info) != kDosOk) return true;
    // What committed operations will still add to the files is not free.
    room_ = info.free_bytes - std::min(info.free_bytes, unapplied_growth_);
  }
  if (room_ < bytes + kJournalSpareBytes) {
    last_error_ = kDosDiskFull;
    return false;
  }
  room_ -= bytes;
  return true;
}

// The journal grows in steps of zero bytes, and its space is used again
// after each checkpoint, so that most syncs find the file's size unchanged
// and write only its data.
bool Journal::Reserve(uint64_t end) {
  if (end <= allocated_) return true;
  const uint64_t full_step =
      (end + kJournalGrowthBytes - 1) / kJournalGrowthBytes * kJournalGrowthBytes;
  uint64_t target = full_step;
  if (!HaveRoom(target - allocated_)) {
    // Short of room for a whole step: only what the record needs, in 4 KB
    // blocks, still with the spare room left over.
    target = (end + 4095) / 4096 * 4096;
    if (!HaveRoom(target - allocated_)) return false;
  }
  const std::string zeros(static_cast<size_t>(target - allocated_), '\0');
  IoResult result = io().WriteAt(journal_, allocated_, zeros);
  if (result.error != kDosOk || result.count != zeros.size()) {
    last_error_ = result.error != kDosOk ? result.error : kDosDiskFull;
    // What the step did write is given back: the file keeps its old size.
    io().Truncate(journal_, allocated_);
    return false;
  }
  allocated_ = target;
  return true;
}

bool Journal::FlushImage(JournaledFile& file) {
  if (file.hold != JournalHold::kInMemory) return true;
  const uint64_t end = std::min<uint64_t>(file.dirty_end, file.image.size());
  if (file.dirty_begin >= end) {
    file.dirty_begin = file.dirty_end = 0;
    return true;
  }
  const std::string_view image(file.image);
  uint64_t begin = file.dirty_begin;
  // Within the file's size through the mapping, beyond it by a write that
  // makes the file longer.
  if (file.mapping != nullptr && begin < file.disk_size) {
    const uint64_t mapped_end = std::min({end, file.disk_size, kJournalMapBytes});
    if (begin < mapped_end) {
      const std::string_view bytes = image.substr(begin, mapped_end - begin);
      IoResult result = io().WriteMapped(file.host, file.mapping, begin, bytes);
      if (result.error != kDosOk || result.count != bytes.size()) return false;
      begin = mapped_end;
    }
  }
  if (begin < end) {
    const std::string_view bytes = image.substr(begin, end - begin);
    IoResult result = io().WriteAt(file.host, begin, bytes);
    if (result.error != kDosOk || result.count != bytes.size()) return false;
  }
  file.disk_size = std::max(file.disk_size, end);
  file.dirty_begin = file.dirty_end = 0;
  file.unsynced = true;
  return true;
}

bool Journal::Flush() {
  if (!owned_) return true;
  return !failed_ && ApplyCommitted();
}

bool Journal::Sync() { return Flush(); }

bool Journal::Checkpoint() {
  if (!owned_ || failed_ || in_transaction()) return false;
  if (!ApplyCommitted()) return false;
  for (auto& [path, file] : files_) {
    if (file->unsynced && io().Sync(file->host) != kDosOk) return false;
    file->unsynced = false;
  }
  for (HostFile& host : closed_unsynced_) {
    if (io().Sync(host) != kDosOk) return false;
  }
  closed_unsynced_.clear();
  ++epoch_;
  StartEpoch();
  for (auto& [path, file] : files_) {
    file->imaged = false;
  }
  return true;
}

// --- JournalSet

std::string JournalSet::JournalPath(std::string_view location) const {
  std::string path;
  if (dos_.ResolveName(std::string(location) + kJournalFileName, path) != kDosOk) return {};
  return path;
}

int JournalSet::OpenFile(std::string_view dos_name, JournalHold hold, HostFile::Mode mode,
                         JournalFile& handle) {
  handle.Close();
  const std::string location(DosLocationOf(dos_name));
  const std::string path = JournalPath(location);
  if (path.empty()) {
    std::string ignored;
    if (int error = dos_.ResolveName(dos_name, ignored)) return error;
    return kDosPathNotFound;
  }
  std::shared_ptr<Journal> journal = journals_[path].lock();
  const bool fresh = journal == nullptr;
  if (fresh) {
    journal = std::make_shared<Journal>(dos_, location, path);
    journals_[path] = journal;
  }
  const int error = journal->OpenFile(dos_name.substr(location.size()), hold, mode, handle);
  if (journal->unfinished_) {
    unfinished_[path] = journal->recovery_error_;
  } else if (fresh && journal->recovered_operations() > 0) {
    notices_.push_back(location);
  }
  if (error == kDosOk) unfinished_.erase(path);
  return error;
}

int JournalSet::Recover(std::string_view location) {
  const std::string path = JournalPath(location);
  if (path.empty() || journals_[path].lock() != nullptr) return 0;
  unfinished_.erase(path);
  auto journal = std::make_shared<Journal>(dos_, std::string(location), path);
  journal->Start(false);
  if (journal->foreign_) return -1;
  if (journal->unfinished_) {
    unfinished_[path] = journal->recovery_error_;
    return kJournalNotCompleted;
  }
  const int count = journal->recovered_operations();
  if (count > 0) notices_.emplace_back(location);
  return count;
}

int JournalSet::UnfinishedError(std::string_view location) const {
  const auto found = unfinished_.find(JournalPath(location));
  return found == unfinished_.end() ? kDosOk : found->second;
}

std::string UnfinishedChangesText(std::string_view drive, int error) {
  const std::string name = drive.empty() ? std::string("C:") : std::string(drive.substr(0, 2));
  std::string text = "Unfinished changes to the client files could not be completed: drive " + name;
  if (error == kDosDiskFull) {
    text += " is full. Free some space and start again;";
  } else if (error == kDosAccessDenied) {
    text += " cannot be written. Make it writable and start again;";
  } else {
    text += " cannot be written (" + DosErrorMessage(error) + "). Correct it and start again;";
  }
  return text + " do not remove " + kJournalFileName + ".";
}

std::shared_ptr<Journal> JournalSet::Find(std::string_view location) const {
  // Looked up with find, because the index operator would add an empty entry for each place asked
  // about.
  auto found = journals_.find(JournalPath(location));
  return found == journals_.end() ? nullptr : found->second.lock();
}

// Hands the list over and leaves it empty, so each notice is given once.
std::vector<std::string> JournalSet::TakeRecoveryNotices() { return std::exchange(notices_, {}); }

void JournalSet::SetStoragePlace(std::string_view location) {
  storage_journal_ = JournalPath(location);
}

std::vector<RefusedRestorePlan> JournalSet::TakeRefusedPlans() {
  return std::exchange(refused_plans_, {});
}

}  // namespace clientdb
