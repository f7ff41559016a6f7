#include "store/client_copy.h"

#include <string>
#include <vector>

#include "screens/record_layout.h"
#include "store/client_delete.h"
#include "store/client_save.h"
#include "store/data_file_health.h"
#include "store/data_file_storage.h"
#include "store/free_space.h"
#include "store/notes_file.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

// The count includes base_name.DTA itself, so at most four further files are copied.
constexpr int kMaxRecordFiles = 5;  // the .DTA files of one data file that are copied

// The further record files of a screen-system data file, open on both places.
struct RecordFilePair {
  RecordFile source;
  JournalHandle target;  // written through the target place's journal
};

// The key an entry is stored under on the target.
std::string TargetKeyText(const KeyEntry& entry, int client_number) {
  if (client_number == 0) return entry.key_text;
  std::string key = entry.key_text;
  // Padding to the full length keeps the record name at its fixed place behind the number and
  // makes sure there are two bytes to replace. An entry of source client 7 stored for target
  // client 12 differs in those two bytes alone.
  key.resize(kKeyTextLength, ' ');
  std::string number;
  PutWord(number, 0, client_number);
  key.replace(0, 2, number);
  return key;
}

// The agent of the client in tables, from the source's AGENT to the target's.
void CopyAgent(StoreEnv& env, const DataFile& source, DataFile& target, const CopyOptions& options,
               ScreenTables& tables, bool& failed) {
  // The tables carry the agent across: the lookup fills the agent screen from the source and
  // StoreRecord writes that screen to the target, so its earlier contents are lost. A client
  // without an agent, or with one the source does not hold, is no failure.
  const std::string agent_key = NameKeyText(tables.field_values[kAgentNameScreen][kAgentNameField]);
  if (agent_key.empty()) return;
  Stamp stamp;
  if (LookupRecord(env.dos, source.location(), "AGENT", agent_key, stamp, kAgentScreen,
                   kAgentScreen, tables) != LookupResult::kFound) {
    return;
  }
  const StoreResult result =
      StoreRecord(env, target.location(), "AGENT", agent_key, options.mode, stamp,
                  options.expected_version, kAgentScreen, kAgentScreen, tables);
  if (result == StoreResult::kDiskFull || result == StoreResult::kFailed) failed = true;
}

void CopyEntry(StoreEnv& env, const DataFile& source, int index, DataFile& target,
               std::vector<RecordFilePair>& extras, int& client_number, const CopyOptions& options,
               ScreenTables& tables, bool& failed) {
  const bool master = client_number == 0;
  KeyEntry entry;
  std::string record;
  if (!source.ReadEntry(index, entry) || !source.ReadRecord(entry.record_number, record)) {
    failed = true;
    return;
  }
  std::vector<std::string> notes;
  if (master && GetNotesLink(record) != 0) {
    ReadNotes(env.dos, source.location(), GetNotesLink(record), kMaxNoteLines, notes);
  }

  const std::string key_text = TargetKeyText(entry, client_number);
  bool equal = false;
  const int position = target.FindKey(key_text, equal);
  bool copy = true;
  int target_record = 0;
  int old_notes = 0;
  if (equal) {
    KeyEntry existing;
    if (!target.ReadEntry(position, existing)) {
      failed = true;
      return;
    }
    target_record = existing.record_number;
    if (options.mode == WriteMode::kNever) copy = false;
    // Equal stamps compare as 0 and also keep the target's entry.
    if (options.mode == WriteMode::kNewerOnly &&
        CompareStamps(entry.updated, existing.updated, env.dos.clock().Now().year) <= 0) {
      copy = false;
    }
    if (copy) {
      std::string old_record;
      // The link to the old chain is in the record about to be overwritten, so it must be fetched
      // before WriteRecord.
      if (master && target.ReadRecord(target_record, old_record)) {
        old_notes = GetNotesLink(old_record);
      }
      // Just the flag and stamp change in the existing entry; its key text and record number stay,
      // so a replaced client keeps its number on the target.
      existing.batch_flag = entry.batch_flag;
      existing.updated = entry.updated;
      if (!target.WriteEntry(position, existing)) {
        failed = true;
        return;
      }
    }
  } else {
    if (!RoomForNewRecord(env, target)) {
      failed = true;
      return;
    }
    // A new client that takes a freed record must not inherit screen-system
    // entries left under that number by a deletion cut short.
    if (master && target.free_count() > 0 &&
        !DeleteScreenSystemRecords(env.dos, target.location(), target.next_record(),
                                   target.header().version())) {
      failed = true;
      return;
    }
    KeyEntry added = entry;
    added.key_text = key_text;
    if (!target.InsertEntry(position, added)) {
      failed = true;
      return;
    }
    // added started with the source's record number; after InsertEntry it carries the target's,
    // which the record, the further files and client_number below depend on.
    target_record = added.record_number;
  }

  if (copy) {
    if (master) {
      // The source's link means nothing on the target: the notes get a chain
      // of their own there (the old one of a replaced client is given back).
      int link = old_notes;
      if (!ReplaceNotes(env, target.location(), old_notes, notes, link)) failed = true;
      PutNotesLink(record, link);
    }
    if (!target.WriteRecord(target_record, record)) failed = true;
    for (RecordFilePair& pair : extras) {
      std::string bytes;
      // A record missing from the source file is written as zeros and a short one is padded, so
      // nothing remains of what the target held in that slot. The resize must come before the
      // offset is computed, since bytes.size() serves as the record length: with length 200,
      // target record 3 starts at (3 - 1) * 200 = 400.
      if (!pair.source.Get(static_cast<uint32_t>(entry.record_number), bytes)) {
        bytes.assign(static_cast<size_t>(pair.source.record_length()), '\0');
      }
      bytes.resize(static_cast<size_t>(pair.source.record_length()), '\0');
      if (!pair.target.WriteAt(
              static_cast<uint64_t>(target_record - 1) * static_cast<uint64_t>(bytes.size()),
              bytes)) {
        failed = true;
      }
    }
  }
  if (master) {
    // Set even when the existing entry was kept, so the client's screen-system entries still go
    // under that client's number.
    client_number = target_record;
    if (!failed) CopyAgent(env, source, target, options, tables, failed);
  }
}

}  // namespace

void CopyClientEntry(StoreEnv& env, const DataFile& source, int index, DataFile& target,
                     int& client_number, const CopyOptions& options, ScreenTables& tables,
                     bool& failed) {
  std::vector<RecordFilePair> none;
  CopyEntry(env, source, index, target, none, client_number, options, tables, failed);
}

void CopyClientRecords(StoreEnv& env, std::string_view source_location, int source_client,
                       std::string_view target_location, int target_client,
                       const CopyOptions& options, bool& failed) {
  const std::string from(source_location);
  const std::string to(target_location);
  ScreenTables unused;
  for (const std::string& base_name : DataFileBaseNames(env.dos, from)) {
    if (failed) return;
    if (!IsScreenSystemDataFile(base_name)) continue;
    DataFile source;
    if (source.Open(env.dos, from + base_name, DataFile::Access::kReadOnly, 0, 0) != kDosOk) {
      continue;
    }
    int count = 0;
    const int first = source.FindClientRun(source_client, count);
    if (first == 0) continue;
    if (!CheckOpenedDataFile(source).ok()) {
      failed = true;  // a damaged file is not copied from
      return;
    }

    DataFile target;
    if (target.Open(env.dos, to + base_name, DataFile::Access::kReadWrite, options.expected_version,
                    source.record_length()) != kDosOk) {
      failed = true;
      return;
    }
    if (!VersionMatches(target.header().file_version, options.expected_version) ||
        target.record_length() != source.record_length()) {
      continue;  // another layout on the target: this file is left out
    }
    if (!CheckOpenedDataFile(target).ok()) {
      failed = true;  // nor written into
      return;
    }
    std::vector<RecordFilePair> extras;
    // A database drive holds one record file per data file: further ones
    // are neither read from it nor written into it (their files would land
    // in the drive's work directory).
    const bool extras_apart = InStorageDrive(env.dos, from) || InStorageDrive(env.dos, to);
    for (const std::string& name :
         extras_apart ? std::vector<std::string>{} : RecordFilesOf(env.dos, from, base_name)) {
      if (name == base_name + ".DTA") continue;
      if (static_cast<int>(extras.size()) + 1 >= kMaxRecordFiles) break;
      RecordFilePair pair;
      if (pair.source.Open(env.dos, from + name, source.record_length(), RecordFile::Mode::kRead) !=
          kDosOk) {
        continue;
      }
      if (env.dos.journals().OpenFile(to + name, JournalHold::kOnDisk,
                                      HostFile::Mode::kOpenOrCreate, pair.target) != kDosOk) {
        failed = true;
        return;
      }
      extras.push_back(std::move(pair));
    }
    for (int i = 0; i < count && !failed; ++i) {
      if (options.accept_record && !options.accept_record(base_name, source, first + i)) continue;
      int client = target_client;
      CopyEntry(env, source, first + i, target, extras, client, options, unused, failed);
    }
  }
}

void CopyClient(StoreEnv& env, const DataFile& source_master, int index, DataFile& target_master,
                const CopyOptions& options, ScreenTables& tables, bool& failed) {
  // The client, its notes, agent and screen-system records reach the target
  // together or not at all.
  StoreTransaction transaction(target_master);
  KeyEntry entry;
  std::string record;
  if (!source_master.ReadEntry(index, entry) ||
      !source_master.ReadRecord(entry.record_number, record)) {
    failed = true;
    return;
  }
  SplitRecord(kClientFirstScreen, kClientLastScreen, record, tables);
  int target_client = 0;
  CopyClientEntry(env, source_master, index, target_master, target_client, options, tables, failed);
  if (failed) return;
  CopyClientRecords(env, source_master.location(), entry.record_number, target_master.location(),
                    target_client, options, failed);
  if (!transaction.Commit(failed ? Status::Aborted("the copy failed") : Status::Ok()).ok()) {
    failed = true;
  }
}

}  // namespace clientdb
