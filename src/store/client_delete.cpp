#include "store/client_delete.h"

#include <algorithm>
#include <string>
#include <utility>

#include "dos/text.h"
#include "platform/drives.h"
#include "store/data_file_health.h"
#include "store/notes_file.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

std::string StemOf(const std::string& file_name) {
  return file_name.substr(0, file_name.find('.'));
}

Status DamagedRun(const DataFile& file) {
  return Status::Corruption(file.base() + ".KEY: the client's entries are damaged");
}

// The further record files of a screen-system data file (beside its .DTA),
// open for the freed records' links; a file that cannot be opened is skipped.
std::vector<JournalHandle> OpenFurtherRecordFiles(Dos& dos, const std::string& location,
                                                  const std::string& base_name) {
  std::vector<JournalHandle> extras;
  for (const std::string& name : RecordFilesOf(dos, location, base_name)) {
    if (name == base_name + ".DTA") continue;
    JournalHandle extra;
    if (dos.journals().OpenFile(location + name, JournalHold::kOnDisk, HostFile::Mode::kReadWrite,
                                extra) == kDosOk) {
      extras.push_back(std::move(extra));
    }
  }
  return extras;
}

// Deletes the client's run of entries from one screen-system data file and
// writes the freed link into its further record files.
Status DeleteClientRun(Dos& dos, const std::string& location, const std::string& base_name,
                       int client_number, double expected_version) {
  DataFile file;
  if (file.Open(dos, location + base_name, DataFile::Access::kExisting, expected_version, 0) !=
      kDosOk) {
    return Status::Ok();  // not a usable data file: nothing of the client in it
  }
  if (!VersionMatches(file.header().file_version, expected_version)) return Status::Ok();
  int count = 0;
  const int first = file.FindClientRun(client_number, count);
  if (first == 0) return Status::Ok();
  // Nothing goes into a damaged file.
  if (!RunFault(file, first, count).empty()) return DamagedRun(file);

  std::vector<JournalHandle> extras = OpenFurtherRecordFiles(dos, location, base_name);
  Status status;
  for (int i = 0; i < count; ++i) {
    int freed = 0;
    int link = 0;
    if (Status deleted = file.DeleteEntry(first, false, &freed, &link); !deleted.ok()) {
      status.Update(std::move(deleted));
      break;
    }
    std::string bytes;
    PutWord(bytes, 0, link);
    for (JournalHandle& extra : extras) {
      status.Update(extra.WriteAt(static_cast<uint64_t>(freed - 1) * file.record_length(), bytes));
    }
  }
  return status;
}

// The runs of several clients (in that order) in one screen-system data
// file, deleted in one compaction; the freed links go into its further
// record files.
Status DeleteClientRuns(Dos& dos, const std::string& location, const std::string& base_name,
                        const std::vector<int>& client_numbers, double expected_version) {
  DataFile file;
  if (file.Open(dos, location + base_name, DataFile::Access::kExisting, expected_version, 0) !=
      kDosOk) {
    return Status::Ok();  // not a usable data file: nothing of the clients in it
  }
  if (!VersionMatches(file.header().file_version, expected_version)) return Status::Ok();
  std::vector<int> order;
  for (const int client_number : client_numbers) {
    int count = 0;
    const int first = file.FindClientRun(client_number, count);
    if (first == 0) continue;
    // Nothing goes into a damaged file.
    if (!RunFault(file, first, count).empty()) return DamagedRun(file);
    for (int i = 0; i < count; ++i) order.push_back(first + i);
  }
  if (order.empty()) return Status::Ok();
  std::vector<JournalHandle> extras = OpenFurtherRecordFiles(dos, location, base_name);
  std::vector<std::pair<int, int>> freed;
  Status status = file.DeleteEntries(order, false, &freed);
  if (!status.ok()) return status;
  for (const auto& [record, link] : freed) {
    std::string bytes;
    PutWord(bytes, 0, link);
    for (JournalHandle& extra : extras) {
      status.Update(extra.WriteAt(static_cast<uint64_t>(record - 1) * file.record_length(), bytes));
    }
  }
  return status;
}

Status EntryUnreadable(const DataFile& master, int index) {
  return Status::Corruption(master.base() + ".KEY: entry " + std::to_string(index) +
                            " cannot be read");
}

// The deletion committed: MASTER opened again, its key file written.
Status Reopened(DataFile& master, Status committed) {
  if (!committed.ok()) return committed;
  return Status::FromDosError(master.Reopen(), master.base() + ".KEY");
}

}  // namespace

bool IsScreenSystemDataFile(std::string_view base_name) {
  const std::string name = UpperAscii(base_name);
  return !name.empty() && name != "MASTER" && name != "AGENT" && name[0] != '_';
}

std::vector<std::string> RecordFilesOf(Dos& dos, std::string_view location,
                                       std::string_view base_name) {
  const std::string base = UpperAscii(base_name);
  std::vector<FoundFile> keys;
  std::vector<FoundFile> records;
  dos.FindAll(std::string(location) + "*.KEY", kAttrArchive, keys);
  dos.FindAll(std::string(location) + base + "*.DTA", kAttrArchive, records);
  std::vector<std::string> names;
  for (const FoundFile& found : records) {
    const std::string stem = StemOf(found.name);
    if (stem != base) {
      if (stem == "NOTES" || stem == "MASTER" || stem == "AGENT") continue;
      // A longer data file name that the stem begins with owns the file.
      const bool other_data_file = std::any_of(keys.begin(), keys.end(), [&](const FoundFile& k) {
        const std::string other = StemOf(k.name);
        return other.size() > base.size() && stem.starts_with(other);
      });
      if (other_data_file) continue;
    }
    names.push_back(found.name);
  }
  return names;
}

Status DeleteClient(StoreEnv& env, DataFile& master, int index, double expected_version) {
  KeyEntry entry;
  if (!master.ReadEntry(index, entry)) return EntryUnreadable(master, index);
  const int client_number = entry.record_number;
  Status status;
  // The entry, the record, the notes and the screen-system records go
  // together or not at all.
  StoreTransaction transaction(master);

  std::string record;
  if (master.ReadRecord(client_number, record)) {
    const int notes_link = GetNotesLink(record);
    if (notes_link != 0) status.Update(FreeNotes(env.dos, master.location(), notes_link));
  }
  status.Update(master.DeleteEntry(index, true));
  if (master.ReadCurrentClient() == client_number) status.Update(master.WriteCurrentClient(0));

  status.Update(
      DeleteScreenSystemRecords(env.dos, master.location(), client_number, expected_version));
  return Reopened(master, transaction.Commit(std::move(status)));
}

Status DeleteClients(StoreEnv& env, DataFile& master, const std::vector<int>& indexes,
                     double expected_version) {
  if (indexes.empty()) return Status::Ok();
  // What the deletion needs of the clients is read before anything is
  // written, so that no read looks through the operation's own writes.
  std::vector<int> clients;
  std::vector<int> notes_links;
  std::string record;
  for (const int index : indexes) {
    KeyEntry entry;
    if (!master.ReadEntry(index, entry)) return EntryUnreadable(master, index);
    clients.push_back(entry.record_number);
    notes_links.push_back(master.ReadRecord(entry.record_number, record) ? GetNotesLink(record)
                                                                         : 0);
  }
  const int current = master.ReadCurrentClient();
  StoreTransaction transaction(master);
  Status status;
  if (std::any_of(notes_links.begin(), notes_links.end(), [](int link) { return link != 0; })) {
    if (StoredNotes(env.dos, master.location()) != nullptr) {
      for (size_t i = 0; status.ok() && i < notes_links.size(); ++i) {
        status = FreeNotes(env.dos, master.location(), notes_links[i]);
      }
    } else {
      JournalHandle notes;
      status = Status::FromDosError(OpenNotesForWriting(env.dos, master.location(), notes),
                                    master.location() + "NOTES.DTA");
      for (size_t i = 0; status.ok() && i < notes_links.size(); ++i) {
        status = FreeNotes(notes, notes_links[i]);
      }
    }
  }
  if (status.ok()) status = master.DeleteEntries(indexes, true);
  if (status.ok() && std::find(clients.begin(), clients.end(), current) != clients.end()) {
    status = master.WriteCurrentClient(0);
  }
  if (status.ok()) {
    const std::string place(master.location());
    for (const std::string& base_name : DataFileBaseNames(env.dos, place)) {
      if (!IsScreenSystemDataFile(base_name)) continue;
      status.Update(DeleteClientRuns(env.dos, place, base_name, clients, expected_version));
    }
  }
  return Reopened(master, transaction.Commit(std::move(status)));
}

Status DeleteScreenSystemRecords(Dos& dos, std::string_view location, int client_number,
                                 double expected_version) {
  const std::string place(location);
  // Every file's run goes, or none (within a caller's operation: with it).
  const std::shared_ptr<Journal> journal = dos.journals().Find(place);
  JournalTransaction transaction(journal.get());
  std::unique_ptr<StorageOperation> operation;
  if (StorageDrives* drives = dos.storage_drives(); drives != nullptr) {
    const int drive = StorageDriveOf(dos, place);
    if (drives->Holds(drive)) operation = drives->BeginOperation(drive);
  }
  Status status;
  for (const std::string& base_name : DataFileBaseNames(dos, place)) {
    if (!IsScreenSystemDataFile(base_name)) continue;
    status.Update(DeleteClientRun(dos, place, base_name, client_number, expected_version));
  }
  if (operation != nullptr) status = operation->Commit(std::move(status));
  return transaction.Commit(std::move(status));
}

Status DeleteScreenRecord(DataFile& data_file, int index) {
  return data_file.DeleteEntry(index, false);
}

}  // namespace clientdb
