/*
 * Looks up and stores single records of a data file that is searched by name. Both functions open
 * the file, set the name order and let FindKey give a position and say whether the key is there.
 * The entry at that position then leads to the record through its record number. Storing runs in
 * one StoreTransaction, and a return before its Commit leaves the operation uncommitted.
 */
#include "store/record_store.h"

#include "screens/record_layout.h"
#include "store/data_file_health.h"
#include "store/free_space.h"
#include "store/store_transaction.h"

namespace clientdb {

LookupResult LookupRecord(Dos& dos, std::string_view location, std::string_view name,
                          std::string_view key_text, Stamp& stamp, int first_screen,
                          int last_screen, ScreenTables& tables) {
  DataFile file;
  const std::string base = std::string(location) + std::string(name);
  if (file.Open(dos, base, DataFile::Access::kReadOnly, 0, 0) != kDosOk) {
    std::string area;
    // The file did not open; a .KEY file that is there all the same is reported as a missing
    // entry, not as a missing file.
    return dos.DosFindFirst(kAttrArchive, base + ".KEY", area) == kDosOk ? LookupResult::kNoEntry
                                                                         : LookupResult::kNoKeyFile;
  }
  // Must come before FindKey, which searches by the key order set here.
  file.set_key_order(KeyOrder::kName);
  bool equal = false;
  const int position = file.FindKey(key_text, equal);
  KeyEntry entry;
  std::string record;
  if (!equal || !file.ReadEntry(position, entry) || !file.ReadRecord(entry.record_number, record)) {
    return LookupResult::kNoEntry;
  }
  // A damaged file never gives another entry's record as this one's.
  if (const DataFileHealth health = CheckOpenedDataFile(file);
      !health.ok() && !EntryFault(file, health, position).empty()) {
    // Damage elsewhere in the file does not hide this entry; only a fault found at its own
    // position does.
    return LookupResult::kNoEntry;
  }
  // Set only after all the checks, so the caller's stamp and tables stay as they were when nothing
  // is found.
  stamp = entry.updated;
  SplitRecord(first_screen, last_screen, record, tables);
  return LookupResult::kFound;
}

StoreResult StoreRecord(StoreEnv& env, std::string_view location, std::string_view name,
                        std::string_view key_text, WriteMode mode, const Stamp& stamp,
                        double expected_version, int first_screen, int last_screen,
                        ScreenTables& tables) {
  DataFile file;
  if (file.Open(env.dos, std::string(location) + std::string(name), DataFile::Access::kReadWrite,
                expected_version, RecordSize(first_screen, last_screen, tables)) != kDosOk ||
      !VersionMatches(file.header().file_version, expected_version)) {
    return StoreResult::kFailed;
  }
  file.set_key_order(KeyOrder::kName);
  // The entry and its record are written together or not at all.
  StoreTransaction transaction(file);
  bool equal = false;
  // When the key is missing, position is where InsertEntry puts the new entry below.
  const int position = file.FindKey(key_text, equal);
  KeyEntry entry;
  std::string record;
  if (equal) {
    if (!file.ReadEntry(position, entry)) return StoreResult::kFailed;
    // Kept: nothing written, which ends this operation (and never undoes an
    // operation it is part of).
    if (mode == WriteMode::kNever)
      return transaction.Commit() ? StoreResult::kKept : StoreResult::kFailed;
    // An equal stamp compares as 0 and keeps the stored entry, as an older one does.
    if (mode == WriteMode::kNewerOnly &&
        CompareStamps(stamp, entry.updated, env.dos.clock().Now().year) <= 0) {
      return transaction.Commit() ? StoreResult::kKept : StoreResult::kFailed;
    }
    // Only the stamp of the entry changes; its record number stays, so WriteRecord below
    // overwrites the same record.
    if (!file.WriteStamp(position, stamp)) return StoreResult::kFailed;
    if (!file.ReadRecord(entry.record_number, record)) {
      record.assign(static_cast<size_t>(file.record_length()), '\0');
    }
  } else {
    // Checked before anything is inserted, so a full disk leaves the file as it was.
    if (!RoomForNewRecord(env, file)) return StoreResult::kDiskFull;
    entry.key_text = PaddedKeyText(key_text);
    entry.batch_flag = 0;
    entry.updated = stamp;
    if (!file.InsertEntry(position, entry)) return StoreResult::kFailed;
    record.assign(static_cast<size_t>(file.record_length()), '\0');
  }
  // BuildRecord works on the stored bytes for a replacement, and on NULs for a new entry or an
  // unreadable record. Commit is reached only when building and writing both succeeded.
  if (!BuildRecord(first_screen, last_screen, tables, record) ||
      !file.WriteRecord(entry.record_number, record) || !transaction.Commit()) {
    return StoreResult::kFailed;
  }
  return StoreResult::kStored;
}

}  // namespace clientdb
