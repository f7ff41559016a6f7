/*
 * Builds the sort file for the marked clients: one record per marked client, or per marked
 * screen-system entry of a marked client, each made of a sort key and the entry numbers that lead
 * back to it. The fields of the priorities are read into the shared tables.field_values, and the
 * key is made from there, so a client's master fields must be read before its records are added.
 * Records are written in MASTER's key order; nothing is sorted here. The header goes into record 1
 * last, when the count is known.
 */
#include "search/sort_build.h"

#include <algorithm>

#include "dos/record_file.h"
#include "screens/one_screen_copy.h"
#include "screens/record_layout.h"
#include "search/sort_file.h"

namespace clientdb {
namespace {

constexpr int kMasterFirstScreen = 4;  // the stored MASTER record: screens 4 and 5
constexpr int kOneScreen = 3;
// Key entries are read in blocks of this many, so memory use does not grow with the number of
// clients.
constexpr int kEntryBlock = 256;

bool Contains(const std::vector<int>& screens, int screen) {
  return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// Reads the fields of the priorities on the master screens of one client.
void ReadMasterFields(const SortSource& source, const SortKeys& keys, int client,
                      ScreenTables& tables) {
  const DataFile& master = source.master;
  for (const SortKey& key : keys.keys) {
    if (!Contains(source.master_screens, key.screen)) continue;
    if (key.screen == kOneScreen) {
      // The one-screen layout keeps its fields at their two-screen places.
      const FieldPlace place = OneScreenPlace(key.field);
      // Cleared first, so that a field without a two-screen place gives an empty value and not
      // that of the client before.
      tables.field_values[kOneScreen][key.field].clear();
      if (place.screen == 0) continue;
      ReadStoredField(master.record_file(), master.record_length(), static_cast<uint32_t>(client),
                      kMasterFirstScreen, place.screen, place.field, tables);
      // The read leaves the value under the two-screen field, but the priority names screen 3, so
      // it is copied there.
      tables.field_values[kOneScreen][key.field] = tables.field_values[place.screen][place.field];
    } else {
      ReadStoredField(master.record_file(), master.record_length(), static_cast<uint32_t>(client),
                      kMasterFirstScreen, key.screen, key.field, tables);
    }
  }
}

// Called for each entry of a client; the master values read before stay in place, so a key can mix
// fields of both files.
void ReadSystemFields(const SortSource& source, const SortKeys& keys, int record,
                      ScreenTables& tables) {
  const DataFile& system = *source.system;
  for (const SortKey& key : keys.keys) {
    if (!Contains(source.system_screens, key.screen)) continue;
    ReadStoredField(system.record_file(), system.record_length(), static_cast<uint32_t>(record),
                    source.system_first_screen, key.screen, key.field, tables);
  }
}

class SortWriter {
 public:
  SortWriter(RecordFile& file, int record_length) : file_(file), length_(record_length) {}

  // The key of the values in tables, then the indexes (j first) at the end.
  bool Add(const SortKeys& keys, const ScreenTables& tables, const DateKeyRule& rule,
           int master_index, int system_index) {
    std::string record(static_cast<size_t>(length_), '\0');
    MakeSortKey(keys, tables, rule, record);
    // In a record of 20 bytes the system index starts at byte 16 and the master index at 18.
    // Without a screen system the index is 0 and the bytes before the master index are left to the
    // key.
    if (system_index > 0) PutWord(record, record.size() - 4, system_index);
    PutWord(record, record.size() - 2, master_index);
    ++count_;
    // Record 1 is kept for the header, so the first key goes into record 2.
    return file_.Put(static_cast<uint32_t>(count_ + 1), record);
  }
  int count() const { return count_; }

 private:
  RecordFile& file_;
  int length_;
  int count_ = 0;
};

}  // namespace

SortBuildResult WriteSortFile(const SortSource& source, const SortKeys& keys,
                              ScreenTables& tables, const std::string& name, int& count) {
  count = 0;
  const bool with_system = source.system != nullptr;
  const int record_length = SortRecordLength(keys.key_length, with_system);
  RecordFile file;
  // An existing file is cut to nothing, or records of a longer earlier sort would remain behind
  // the new ones.
  if (file.Open(source.dos, name, record_length, RecordFile::Mode::kOpenOrCreate) != kDosOk ||
      !file.Truncate(0)) {
    return SortBuildResult::kFailed;
  }
  SortWriter writer(file, record_length);
  const DataFile& master = source.master;
  std::vector<KeyEntry> block;
  std::vector<KeyEntry> run;
  bool ok = true;
  for (int first = 1; ok && first <= master.entry_count(); first += kEntryBlock) {
    // The last block may be short: with 300 entries the second starts at 257 and takes 44.
    const int take = std::min(kEntryBlock, master.entry_count() - first + 1);
    if (!master.ReadEntries(first, take, block)) return SortBuildResult::kFailed;
    for (size_t k = 0; ok && k < block.size(); ++k) {
      const KeyEntry& entry = block[k];
      if (entry.batch_flag == 0) continue;
      // This is the entry's 1-based place in key order, which is what the sort record keeps; the
      // record number serves only to read the fields and to find the client's run.
      const int index = first + static_cast<int>(k);
      ReadMasterFields(source, keys, entry.record_number, tables);
      if (!with_system) {
        ok = writer.Add(keys, tables, source.date_rule, index, 0);
        continue;
      }
      int run_count = 0;
      const int run_first = source.system->FindClientRun(entry.record_number, run_count);
      if (run_first == 0) continue;
      if (!source.system->ReadEntries(run_first, run_count, run)) continue;
      for (size_t r = 0; ok && r < run.size(); ++r) {
        // The entry needs a mark of its own, so a marked client without marked entries adds
        // nothing.
        if (run[r].batch_flag == 0) continue;
        ReadSystemFields(source, keys, run[r].record_number, tables);
        ok = writer.Add(keys, tables, source.date_rule, index, run_first + static_cast<int>(r));
      }
    }
  }
  count = writer.count();
  // With nothing marked no header is written, and the file stays empty.
  if (ok && count > 0) ok = file.Put(1, SortHeaderRecord(count, record_length));
  if (!ok) return SortBuildResult::kFailed;
  return count > 0 ? SortBuildResult::kBuilt : SortBuildResult::kEmpty;
}

}  // namespace clientdb
