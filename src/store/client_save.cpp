#include "store/client_save.h"

#include <string>
#include <utility>
#include <vector>

#include "dos/text.h"
#include "screens/record_layout.h"
#include "store/client_delete.h"
#include "store/free_space.h"
#include "store/notes_file.h"
#include "store/store_messages.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

struct Placed {
  int record_number = 0;
  std::string record;  // the old record when replaced, zeros when new
};

// kSaved when status is ok, else kFailed with status kept as the cause.
SaveResult Written(Status status, Status& cause) {
  if (status.ok()) return SaveResult::kSaved;
  cause = std::move(status);
  return SaveResult::kFailed;
}

Status NotBuilt(const DataFile& file) {
  return Status::Corruption(file.base() + ".DTA: the record does not fit its fields");
}

Status EntryUnreadable(const DataFile& file, int index) {
  return Status::Corruption(file.base() + ".KEY: entry " + std::to_string(index) +
                            " cannot be read");
}

// Adds or replaces the entry of key_text. batch_on_replace < 0 keeps the
// entry's flag.
SaveResult PlaceEntry(StoreEnv& env, DataFile& file, const std::string& key_text,
                      const SaveRequest& request, int batch_on_new, int batch_on_replace,
                      Placed& placed, Status& cause) {
  const Stamp now = StampFromDateTime(env.dos.clock().Now());
  bool equal = false;
  const int position = file.FindKey(key_text, equal);
  KeyEntry entry;
  if (equal) {
    if (!file.ReadEntry(position, entry)) return Written(EntryUnreadable(file, position), cause);
    placed.record_number = entry.record_number;
    if (request.import && request.never_replace) return SaveResult::kKept;
    if (!file.ReadRecord(entry.record_number, placed.record)) {
      placed.record.assign(static_cast<size_t>(file.record_length()), '\0');
    }
    entry.key_text = key_text;
    entry.updated = now;
    if (batch_on_replace >= 0) entry.batch_flag = batch_on_replace;
    return Written(file.WriteEntry(position, entry), cause);
  }
  // The counts are 16-bit: a retry can never make room here.
  if (file.entry_count() >= kMaxRecordNumber) {
    cause = Status::Full(file.base() + ".KEY");
    return SaveResult::kFileFull;
  }
  if (!RoomForNewRecord(env, file)) {
    if (!request.import) ShowDiskFull(env.ui, env.colors);
    cause = Status::NoSpace(file.base() + ".DTA");
    return SaveResult::kDiskFull;
  }
  entry.key_text = key_text;
  entry.batch_flag = batch_on_new;
  entry.updated = now;
  if (Status inserted = file.InsertEntry(position, entry); !inserted.ok()) {
    return Written(std::move(inserted), cause);
  }
  placed.record_number = entry.record_number;
  placed.record.assign(static_cast<size_t>(file.record_length()), '\0');
  return SaveResult::kSaved;
}

// Before a save that is not an import: refuses a name that another entry
// holds (unless a new entry may replace it), and moves the loaded entry of
// own_record (found among entries first to first + count - 1) to its new key.
SaveResult PrepareKey(DataFile& file, const std::string& key_text, int own_record, int first,
                      int count, const SaveRequest& request, Status& cause) {
  bool equal = false;
  const int position = file.FindKey(key_text, equal);
  if (equal) {
    KeyEntry holder;
    if (!file.ReadEntry(position, holder)) return Written(EntryUnreadable(file, position), cause);
    if (own_record != 0 && holder.record_number == own_record) return SaveResult::kSaved;
    return own_record == 0 && request.replace_existing ? SaveResult::kSaved
                                                       : SaveResult::kNameTaken;
  }
  if (own_record == 0 || first < 1) return SaveResult::kSaved;
  const int index = file.FindRecordEntry(own_record, first, count);
  // Not in the file (any more): saved as a new entry.
  if (index == 0) return SaveResult::kSaved;
  KeyEntry entry;
  if (!file.ReadEntry(index, entry)) return Written(EntryUnreadable(file, index), cause);
  if (entry.key_text == key_text) return SaveResult::kSaved;
  return Written(file.MoveEntry(index, key_text), cause);
}

}  // namespace

std::string NameKeyText(std::string_view name) {
  std::string text(name);
  TrimBoth(text);
  std::string head = text.substr(0, text.find(','));
  TrimBoth(head);
  for (size_t k = std::min(head.size(), text.size()); k >= 1; --k) {
    if (text[k - 1] == ' ') {
      text = text.substr(k) + ", " + text.substr(0, k - 1);
      break;
    }
  }
  TrimBoth(text);
  return text;
}

std::string ClientKeyText(std::string_view name) { return PaddedKeyText(NameKeyText(name)); }

bool FindOtherEntry(const DataFile& file, std::string_view key_text, int own_record,
                    KeyEntry& holder) {
  bool equal = false;
  const int position = file.FindKey(key_text, equal);
  if (!equal || !file.ReadEntry(position, holder)) return false;
  return own_record == 0 || holder.record_number != own_record;
}

std::string EntryName(const KeyEntry& entry, KeyOrder order) {
  std::string name = order == KeyOrder::kClientRecord ? entry.key_text.substr(2) : entry.key_text;
  TrimBoth(name);
  return name;
}

namespace {

SaveResult SaveClientWrites(StoreEnv& env, DataFile& master, ScreenTables& tables,
                            const SaveRequest& request, int& client_number, Status& cause) {
  const std::string key_text =
      ClientKeyText(tables.field_values[kClientFirstScreen][kClientNameField]);
  if (!request.import) {
    const SaveResult prepared = PrepareKey(master, key_text, request.loaded_client, 1,
                                           master.entry_count(), request, cause);
    if (prepared != SaveResult::kSaved) return prepared;
  }
  if (master.free_count() > 0) {
    // A new client takes a freed record. Screen-system entries still filed
    // under its number (a deletion cut short) belong to no client: they go
    // first, so that the new client never inherits them.
    bool equal = false;
    master.FindKey(key_text, equal);
    if (!equal) {
      Status cleared = DeleteScreenSystemRecords(env.dos, master.location(), master.next_record(),
                                                 master.header().version());
      if (!cleared.ok()) return Written(std::move(cleared), cause);
    }
  }
  Placed placed;
  SaveResult result = PlaceEntry(env, master, key_text, request, request.import ? 1 : 0,
                                 request.import ? 1 : -1, placed, cause);
  client_number = placed.record_number;
  if (result != SaveResult::kSaved) return result;

  int notes_link = GetNotesLink(placed.record);
  if (request.notes != nullptr) {
    int new_link = notes_link;
    if (Status replaced = ReplaceNotes(env, master.location(), notes_link, *request.notes, new_link);
        !replaced.ok()) {
      // On a database drive a failed statement or a lost connection undoes the
      // whole transaction: only a full notes file, refused before any write,
      // leaves the client to be saved with its old notes.
      if (master.storage() != nullptr && !replaced.IsFull()) {
        return Written(std::move(replaced), cause);
      }
      result = SaveResult::kSavedOldNotesKept;
      if (!request.import) {
        std::vector<std::string> old_lines;
        const int old_records = notes_link == 0 ? 0
                                                : ReadNotes(env.dos, master.location(), notes_link,
                                                            kMaxNoteLines, old_lines);
        const int needed = static_cast<int>(request.notes->size()) - old_records;
        if (NotesRecordsLeft(env.dos, master.location()) < needed) {
          ShowNotesFileFull(env.ui, env.colors);
        } else {
          ShowNotesNotStored(env.ui, env.colors);
        }
      }
    }
    notes_link = new_link;
  }
  const bool built =
      request.client_record != nullptr
          ? request.client_record->Build(tables, placed.record)
          : BuildRecord(kClientFirstScreen, kClientLastScreen, tables, placed.record);
  if (!built) return Written(NotBuilt(master), cause);
  PutNotesLink(placed.record, notes_link);
  if (Status written = master.WriteRecord(client_number, placed.record); !written.ok()) {
    return Written(std::move(written), cause);
  }
  return result;
}

SaveResult SaveScreenRecordWrites(StoreEnv& env, DataFile& data_file, ScreenTables& tables,
                                  int first_screen, int last_screen, int client_number,
                                  const SaveRequest& request, Status& cause) {
  const std::string key_text =
      ClientRecordKey(client_number, tables.field_values[first_screen][kClientNameField]);
  if (!request.import) {
    int count = 0;
    const int first = data_file.FindClientRun(client_number, count);
    const SaveResult prepared =
        PrepareKey(data_file, key_text, request.loaded_record, first, count, request, cause);
    if (prepared != SaveResult::kSaved) return prepared;
  }
  Placed placed;
  SaveResult result = PlaceEntry(env, data_file, key_text, request, 0, -1, placed, cause);
  if (result != SaveResult::kSaved) return result;
  if (!BuildRecord(first_screen, last_screen, tables, placed.record)) {
    return Written(NotBuilt(data_file), cause);
  }
  return Written(data_file.WriteRecord(placed.record_number, placed.record), cause);
}

// A save is one operation of the store: its entry, notes and record are in
// the files together, on stable storage when the save returns, or not at all.
// On a drive that several agents share, another agent can store the same name
// between this save's check and its insertion or rename: the drive refuses
// the key (kExists), and the screens get the name-taken result they ask about.
SaveResult Committed(StoreTransaction& transaction, SaveResult result, Status cause,
                     const SaveRequest& request, Status* failure) {
  if (SaveFailed(result)) {
    (void)transaction.Commit(cause.ok() ? Status::Aborted("the save failed") : cause);
  } else if (Status committed = transaction.Commit(); !committed.ok()) {
    result = SaveResult::kFailed;
    cause = std::move(committed);
  }
  if (result == SaveResult::kFailed && cause.IsExists() && !request.import) {
    result = SaveResult::kNameTaken;
  }
  if (failure != nullptr) *failure = SaveFailed(result) ? std::move(cause) : Status::Ok();
  return result;
}

}  // namespace

SaveResult SaveClient(StoreEnv& env, DataFile& master, ScreenTables& tables,
                      const SaveRequest& request, int& client_number, Status* failure) {
  StoreTransaction transaction(master);
  Status cause;
  const SaveResult result = SaveClientWrites(env, master, tables, request, client_number, cause);
  return Committed(transaction, result, std::move(cause), request, failure);
}

SaveResult SaveScreenRecord(StoreEnv& env, DataFile& data_file, ScreenTables& tables,
                            int first_screen, int last_screen, int client_number,
                            const SaveRequest& request, Status* failure) {
  StoreTransaction transaction(data_file);
  Status cause;
  const SaveResult result = SaveScreenRecordWrites(env, data_file, tables, first_screen,
                                                   last_screen, client_number, request, cause);
  return Committed(transaction, result, std::move(cause), request, failure);
}

}  // namespace clientdb
