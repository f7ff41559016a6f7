/*
 * Finds or starts the journal of a storage place and records how that went. Journals are keyed by
 * the host path of their journal file, so DOS spellings that resolve to one path share a journal.
 * The map holds weak pointers, so it does not keep a journal alive by itself. OpenFile and Recover
 * leave notices of completed operations and causes of unfinished ones, which other methods hand
 * out.
 */
#include "journal/journal_set.h"

#include <utility>

namespace clientdb {

std::string_view DosLocationOf(std::string_view dos_name) {
  const size_t cut = dos_name.find_last_of(":\\");
  // The separator stays in the result, so location plus a file name is a full DOS name again;
  // OpenFile relies on this to cut off the bare name.
  return cut == std::string_view::npos ? std::string_view() : dos_name.substr(0, cut + 1);
}

std::string JournalSet::JournalPath(std::string_view location) const {
  std::string path;
  if (env_.ResolveName(std::string(location) + kJournalFileName, path) != kDosOk) return {};
  return path;
}

int JournalSet::OpenFile(std::string_view dos_name, JournalHold hold, HostFile::Mode mode,
                         JournalHandle& handle) {
  // Done first, so a failed open does not leave the caller with the former file.
  handle.Close();
  const std::string location(DosLocationOf(dos_name));
  const std::string path = JournalPath(location);
  if (path.empty()) {
    std::string ignored;
    // Resolving the full name may give a more exact error than the general one below.
    if (int error = env_.ResolveName(dos_name, ignored)) return error;
    return kDosPathNotFound;
  }
  std::shared_ptr<Journal> journal = journals_[path].lock();
  const bool fresh = journal == nullptr;
  if (fresh) {
    journal = std::make_shared<Journal>(*this, location, path);
    journals_[path] = journal;
  }
  const int error = journal->OpenFile(dos_name.substr(location.size()), hold, mode, handle);
  if (journal->unfinished_) {
    unfinished_[path] = journal->recovery_status_;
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
  // Not entered in journals_: this journal serves one recovery and is released on return.
  // Start(false) creates no journal file where none exists.
  auto journal = std::make_shared<Journal>(*this, std::string(location), path);
  journal->Start(false);
  if (journal->foreign_) return -1;
  if (journal->unfinished_) {
    unfinished_[path] = journal->recovery_status_;
    return kJournalNotCompleted;
  }
  const int count = journal->recovered_operations();
  if (count > 0) notices_.emplace_back(location);
  return count;
}

Status JournalSet::UnfinishedCause(std::string_view location) const {
  const auto found = unfinished_.find(JournalPath(location));
  return found == unfinished_.end() ? Status::Ok() : found->second;
}

std::string UnfinishedChangesText(std::string_view drive, const Status& cause) {
  // Keeps the drive letter and colon: "C:.\" is shown as "C:".
  const std::string name = drive.empty() ? std::string("C:") : std::string(drive.substr(0, 2));
  std::string text = "Unfinished changes to the client files could not be completed: drive " + name;
  if (cause.IsNoSpace()) {
    text += " is full. Free some space and start again;";
  } else if (cause.IsReadOnly()) {
    text += " cannot be written. Make it writable and start again;";
  } else {
    text += " cannot be written (" + DosErrorMessage(cause.dos_error()) +
            "). Correct it and start again;";
  }
  return text + " do not remove " + kJournalFileName + ".";
}

std::shared_ptr<Journal> JournalSet::Find(std::string_view location) const {
  auto found = journals_.find(JournalPath(location));
  return found == journals_.end() ? nullptr : found->second.lock();
}

std::vector<std::string> JournalSet::TakeRecoveryNotices() { return std::exchange(notices_, {}); }

void JournalSet::SetStoragePlace(std::string_view location) {
  // An unresolvable location gives an empty path, and IsStoragePlace is then false for every
  // place.
  storage_journal_ = JournalPath(location);
}

std::vector<RefusedRestorePlan> JournalSet::TakeRefusedPlans() {
  return std::exchange(refused_plans_, {});
}

}  // namespace clientdb
