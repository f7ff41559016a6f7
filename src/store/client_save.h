// Saving a client into MASTER and a screen-system record into its data file.
#ifndef CLIENTDB_STORE_CLIENT_SAVE_H_
#define CLIENTDB_STORE_CLIENT_SAVE_H_

#include <string>
#include <string_view>
#include <vector>

#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/store_env.h"

namespace clientdb {

// The client record: screens 4 and 5 of the master screen system; the name
// is field 1 of screen 4. MASTER's record ends in the 2-byte notes link.
inline constexpr int kClientFirstScreen = 4;
inline constexpr int kClientLastScreen = 5;
inline constexpr int kClientNameField = 1;

// A name turned into a key text: blanks removed at both ends; when a blank
// stands before the first comma, the text after the last such blank comes
// first, then ", " and the text before it ("John Smith" -> "Smith, John",
// "Mary Ann Smith, Jr." -> "Smith, Jr., Mary Ann"); "Smith, John" stays.
std::string NameKeyText(std::string_view name);
// The same padded with blanks (or cut) to 26 characters.
std::string ClientKeyText(std::string_view name);

class RecordBuilder;

struct SaveRequest {
  // An import: a new or replaced MASTER entry is marked, and a full disk
  // shows no message.
  bool import = false;
  // An import in write-over mode "Never": an existing entry stays as it is.
  bool never_replace = false;
  // The client's notes when they were changed since the client was loaded;
  // nullptr when they were not.
  const std::vector<std::string>* notes = nullptr;
  // The client number of the client that was loaded for editing; 0 for a new
  // client. A loaded client saved under a new name keeps its number.
  int loaded_client = 0;
  // The record number of the screen-system record that was loaded for
  // editing; 0 for a new record. A renamed record keeps its entry.
  int loaded_record = 0;
  // The user agreed that this new client or record replaces the one that
  // already holds its name. Without it such a save writes nothing.
  bool replace_existing = false;
  // The client record's layout decoded once for a run of saves (an import);
  // nullptr: decoded for this save.
  const RecordBuilder* client_record = nullptr;
};

enum class SaveResult {
  kSaved,
  kSavedOldNotesKept,  // saved, but the new notes did not fit: the old ones stay
  kKept,               // never-replace import of an existing entry: nothing written
  kDiskFull,           // a new entry that does not fit: nothing written
  kFileFull,           // a new entry in a file of 32,767 entries: nothing written
  kNameTaken,          // another client or record holds the name: nothing written
  kFailed,             // a write failed
};
// True for the outcomes that set the caller's save-failed flag.
inline bool SaveFailed(SaveResult result) {
  return result == SaveResult::kDiskFull || result == SaveResult::kFileFull ||
         result == SaveResult::kFailed;
}

// The entry of file whose key equals key_text when it is another one than
// the entry of record own_record (0: any entry counts): the client or record
// that a save under that key would replace. False when there is none.
bool FindOtherEntry(const DataFile& file, std::string_view key_text, int own_record,
                    KeyEntry& holder);
// The name of a key entry as messages show it: a MASTER or AGENT key text,
// or the record name of a screen-system key, without the blanks around it.
std::string EntryName(const KeyEntry& entry, KeyOrder order);

// Saves the client of screens 4 and 5 into MASTER: its key text from the
// name; the stamp is now; the notes are replaced when request.notes is given.
// A loaded client keeps its entry: under a new name the entry moves to the
// new key and keeps its record, so its number, notes, mark and screen-system
// records stay with it; a new name that another client holds is refused
// (kNameTaken). A new client whose name another client holds replaces that
// client's record (keeping its number, mark and screen-system records, and
// its notes unless request.notes is given) only with request.replace_existing,
// else kNameTaken. An import replaces by its write-over mode and never asks.
// A new entry is added after the free-space check.
// client_number receives the client's record number (also for kKept).
// failure, when given, receives why a failed save (SaveFailed) failed: the
// status of the write or commit that failed, a full disk or file.
SaveResult SaveClient(StoreEnv& env, DataFile& master, ScreenTables& tables,
                      const SaveRequest& request, int& client_number, Status* failure = nullptr);

// Saves the record of screens first to last of a screen system for a client:
// key text = client number + field 1 of the first screen. The record loaded
// (request.loaded_record) and a name that another of the client's records
// holds are treated as SaveClient treats a client's.
SaveResult SaveScreenRecord(StoreEnv& env, DataFile& data_file, ScreenTables& tables,
                            int first_screen, int last_screen, int client_number,
                            const SaveRequest& request, Status* failure = nullptr);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_CLIENT_SAVE_H_
