// Recovery: the first open of a place carries through a restore plan left on
// the storage drive, then replays the complete records of the journal an
// earlier program left, makes the files durable and starts a new epoch; what
// cannot be completed keeps the place closed and is named.
#include <algorithm>
#include <map>
#include <utility>

#include "journal/journal.h"
#include "journal/journal_set.h"
#include "journal/journal_state.h"
#include "journal/restore_plan.h"

namespace clientdb {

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
      slash != std::string::npos && set_.IsStoragePlace(journal_path_)) {
    const std::string directory = journal_path_.substr(0, slash);
    const RestorePlanOutcome plan = FinishRestorePlan(directory);
    if (plan.refused) {
      set_.refused_plans_.push_back({directory, plan.reason});
    }
  }
  const bool exists = IsRegularFile(journal_path_);
  if (!exists && !for_writing) return true;
  start_error_ =
      env().OpenHostFile(location_ + kJournalFileName, HostFile::Mode::kOpenOrCreate, journal_);
  if (start_error_ != kDosOk) {
    // A place that cannot be written (a read-only drive): what is there is
    // read as it is, unless the journal holds changes that only writing can
    // complete; then nothing of the place is opened.
    std::string left;
    if (exists && ReadWholeFile(journal_path_, left) == kDosOk && HoldsRecords(left)) {
      return Unfinished(Status::FromDosError(start_error_, NameOf(kJournalFileName)));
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
  if (Status recovered = Recover(bytes); !recovered.ok()) {
    // The files may be half written: nothing of the place is opened, and
    // the journal stays for the next start to complete.
    owned_ = false;
    MarkFailed(recovered);
    journal_.Close();
    return Unfinished(std::move(recovered));
  }
  return true;
}

bool Journal::Unfinished(Status cause) {
  unfinished_ = true;
  recovery_status_ = std::move(cause);
  start_error_ = kJournalUnfinished;
  return false;
}

bool Journal::HoldsRecords(std::string_view bytes) {
  uint64_t end = 0;
  const uint64_t epoch = DecodeJournalHeader(bytes);
  return epoch != 0 && ForEachRecord(bytes, epoch, end, [](const std::vector<ParsedStep>&) {}) > 0;
}

// Replays the complete records of the journal an earlier program left, makes
// the files durable and starts a new epoch. The first failure is returned
// (a full disk is named as such), and after it nothing more is written.
Status Journal::Recover(std::string_view bytes) {
  const uint64_t epoch = DecodeJournalHeader(bytes);
  std::map<std::string, std::string> images;  // files replayed in memory, by name
  std::map<std::string, HostFile> files;
  Status status;
  auto file_of = [&](const std::string& name) -> HostFile* {
    auto found = files.find(name);
    if (found != files.end()) return &found->second;
    HostFile host;
    std::string host_path;
    const bool existed =
        env().ResolveName(location_ + name, host_path) == kDosOk && IsRegularFile(host_path);
    if (int error = env().OpenHostFile(location_ + name, HostFile::Mode::kOpenOrCreate, host)) {
      status.Update(Status::FromDosError(error, NameOf(name)));
      return nullptr;
    }
    if (!existed) directory_unsynced_ = true;
    return &files.emplace(name, std::move(host)).first->second;
  };
  auto sync = [&](HostFile& host, const std::string& name) {
    if (io().Sync(host) != kDosOk) status.Update(Status::IoError(NameOf(name) + ": not synced"));
  };
  uint64_t end = kJournalHeaderSize;
  if (epoch != 0) {
    recovered_ = ForEachRecord(bytes, epoch, end, [&](const std::vector<ParsedStep>& steps) {
      for (const ParsedStep& step : steps) {
        auto image = images.find(step.name);
        if (step.kind == kStepImage && image == images.end()) {
          image = images.emplace(step.name, std::string()).first;
        }
        if (image != images.end()) {
          ApplyToImage(step, image->second);
        } else if (!status.ok()) {
          // After the first failure nothing more is written: the journal
          // stays, and the next start replays all of it.
        } else if (step.kind == kStepWrite && step.offset <= kMaxDosFileBytes &&
                   step.length <= kMaxDosFileBytes - step.offset) {
          // (A write past the largest DOS file, from a hostile journal, is
          // left out rather than making a huge sparse file.)
          if (HostFile* host = file_of(step.name)) {
            status.Update(Status::OfWrite(io().WriteAt(*host, step.offset, step.data),
                                          step.data.size(), NameOf(step.name)));
          }
        }
      }
    });
  }
  for (const auto& [name, image] : images) {
    if (!status.ok()) break;
    HostFile* host = file_of(name);
    if (host == nullptr) continue;
    status.Update(Status::OfWrite(io().WriteAt(*host, 0, image), image.size(), NameOf(name)));
    if (host->Size().value_or(0) > image.size()) {
      status.Update(Status::FromDosError(io().Truncate(*host, image.size()), NameOf(name)));
    }
  }
  for (auto& [name, host] : files) sync(host, name);
  if (status.ok() && !files.empty()) status.Update(SyncDirectory());
  if (!status.ok()) return status;
  epoch_ = epoch + 1;
  if (epoch == 0 && bytes.size() > 0) {
    status = Status::FromDosError(io().Truncate(journal_, 0), NameOf(kJournalFileName));
    if (!status.ok()) return status;
  }
  StartEpoch();
  allocated_ = std::max<uint64_t>(kJournalHeaderSize, journal_.Size().value_or(0));
  return status;
}

}  // namespace clientdb
