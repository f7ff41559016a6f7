#include "printing/sort_build.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>

#include "dos/record_file.h"
#include "platform/task_threads.h"
#include "printing/sort_file.h"
#include "screens/one_screen_copy.h"
#include "screens/record_layout.h"
#include "store/data_scan.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMasterFirstScreen = 4;  // the stored MASTER record: screens 4 and 5
constexpr int kOneScreen = 3;
constexpr int kEntryBlock = 512;
// Reads of the record files take neighbouring records together when the
// gap between them is at most this many records, up to this many bytes.
constexpr int kMaxGapRecords = 16;
constexpr uint64_t kMaxReadBytes = uint64_t{1} << 20;
// Records read from a mapping are fetched this many records ahead.
constexpr size_t kPrefetchAhead = 8;
// The keys of a large file are made on up to this many threads beside the
// run's own.
constexpr int kBuildThreads = 3;
// The records are cut into this many parts for each taker (the threads and
// the run's own).
constexpr int kPartsPerTaker = 4;

// One sort record to be: its indexes and the records its values come from.
struct SortItem {
  int master_index = 0;
  int client_record = 0;
  int system_index = 0;  // 0 with the master data alone
  int system_record = 0;
};

bool Contains(const std::vector<int>& screens, int screen) {
  return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// A stored field to read: where its value goes, and its bytes in a record.
struct StoredField {
  int screen = 0;
  int field = 0;
  FieldDef def;
  uint32_t offset = 0;  // in the record
  uint32_t size = 0;
};

// The fields of the keys on the given screens as stored in the record of
// screens first_screen on; screen-3 fields at their two-screen places.
std::vector<StoredField> StoredFields(const SortKeys& keys, const std::vector<int>& screens,
                                      int first_screen, int record_length,
                                      const ScreenTables& tables) {
  std::vector<StoredField> fields;
  for (const SortKey& key : keys.keys) {
    if (!Contains(screens, key.screen)) continue;
    FieldPlace place{key.screen, key.field};
    if (key.screen == kOneScreen) place = OneScreenPlace(key.field);
    StoredField stored{place.screen, place.field, tables.Def(place.screen, place.field)};
    if (place.screen == 0 || !StoredFieldOffset(record_length, 1, first_screen, place.screen,
                                                place.field, tables, stored.offset)) {
      stored.size = 0;  // no stored bytes: the value reads empty
    } else {
      stored.size = static_cast<uint32_t>(FieldStoredSize(stored.def));
    }
    fields.push_back(stored);
  }
  if (first_screen != kMasterFirstScreen) return fields;
  // An age is computed from its date of birth, which is read with it.
  const size_t key_fields = fields.size();
  for (size_t i = 0; i < key_fields; ++i) {
    const std::optional<FieldPlace> birth = BirthFieldOfAge(fields[i].screen, fields[i].field);
    if (!birth) continue;
    StoredField stored{birth->screen, birth->field, tables.Def(birth->screen, birth->field)};
    if (StoredFieldOffset(record_length, 1, first_screen, birth->screen, birth->field, tables,
                          stored.offset)) {
      stored.size = static_cast<uint32_t>(FieldStoredSize(stored.def));
      fields.push_back(stored);
    }
  }
  return fields;
}

// The ages among fields (read from the master record) made those of today.
void RefreshAges(const std::vector<StoredField>& fields, const AgeRule& rule,
                 ScreenTables& tables) {
  for (const StoredField& field : fields) {
    const std::optional<FieldPlace> birth = BirthFieldOfAge(field.screen, field.field);
    if (!birth) continue;
    std::string& value = tables.field_values[field.screen][field.field];
    value = CurrentAgeText(value, tables.field_values[birth->screen][birth->field], rule);
  }
}

// The fields of one stored record into tables; a field that takes no bytes
// or lies past the record's end reads empty.
void DecodeStoredFields(const std::vector<StoredField>& fields, std::string_view stored,
                        ScreenTables& tables) {
  for (const StoredField& field : fields) {
    std::string& value = tables.field_values[field.screen][field.field];
    if (field.size == 0 || field.offset + field.size > stored.size()) {
      value.clear();
      continue;
    }
    DecodeFieldInto(field.def, stored.substr(field.offset, field.size), tables.toggle_lists, value);
  }
}

// The bytes of the records that hold fields: [low, high).
struct FieldSpan {
  uint32_t low = UINT32_MAX;
  uint32_t high = 0;
};

FieldSpan SpanOf(const std::vector<StoredField>& fields) {
  FieldSpan span;
  for (const StoredField& field : fields) {
    if (field.size == 0) continue;
    span.low = std::min(span.low, field.offset);
    span.high = std::max(span.high, field.offset + field.size);
  }
  return span;
}

// The record file held in memory (a mapping, no copy of the file) when the
// fields lie inside the record and the file can be held.
bool HoldRecords(const DataFile& data_file, const std::vector<StoredField>& fields,
                 RecordFileImage& image) {
  const FieldSpan span = SpanOf(fields);
  if (span.low >= span.high || span.high > static_cast<uint64_t>(data_file.record_length()) ||
      !image.Load(data_file) || !image.held()) {
    return false;
  }
  image.Populate();
  return true;
}

// ReadFields over records[from, to) of a held image; a record past the end
// of the file reads as NUL bytes.
void DecodeHeld(const RecordFileImage& image, int record_length,
                const std::vector<StoredField>& fields, const std::vector<int>& records,
                size_t from, size_t to, ScreenTables& tables,
                const std::function<void(int record)>& found) {
  const FieldSpan span = SpanOf(fields);
  const std::string nul_record(static_cast<size_t>(record_length), '\0');
  std::string room;
  for (size_t r = from; r < to; ++r) {
    if (r + kPrefetchAhead < to) {
      image.Prefetch(static_cast<uint32_t>(records[r + kPrefetchAhead]), span.low, span.high);
    }
    const int record = records[r];
    std::string_view stored = image.HeldRecord(static_cast<uint32_t>(record), room);
    if (stored.empty()) stored = nul_record;
    DecodeStoredFields(fields, stored, tables);
    found(record);
  }
}

// Reads the fields of every record in records (ascending, no repeats) into
// tables and calls found(record) after each. Records close together are
// read in one piece; a record past the end of the file reads empty values.
void ReadFields(const DataFile& data_file, const std::vector<StoredField>& fields,
                const std::vector<int>& records, ScreenTables& tables,
                const std::function<void(int record)>& found) {
  const int record_length = data_file.record_length();
  const uint32_t low = SpanOf(fields).low;
  const uint32_t high = SpanOf(fields).high;
  const uint64_t length = static_cast<uint64_t>(record_length);
  // The fields straight from a mapping of the file when they lie inside the
  // record (no copy of the file).
  RecordFileImage image;
  if (HoldRecords(data_file, fields, image)) {
    DecodeHeld(image, record_length, fields, records, 0, records.size(), tables, found);
    return;
  }
  if (data_file.storage() != nullptr) {
    // A drive in a database has no record file to read in blocks: each
    // record is read whole, and a record it does not hold reads as NULs.
    std::string stored;
    for (const int record : records) {
      if (!data_file.ReadRecord(record, stored)) stored.clear();
      stored.resize(static_cast<size_t>(record_length), '\0');
      DecodeStoredFields(fields, stored, tables);
      found(record);
    }
    return;
  }
  const JournalHandle& file = data_file.record_file();
  std::string block;
  size_t next = 0;
  while (next < records.size()) {
    size_t last = next;
    if (low < high) {
      while (last + 1 < records.size() && records[last + 1] - records[last] <= kMaxGapRecords &&
             static_cast<uint64_t>(records[last + 1] - records[next]) * length + high - low <=
                 kMaxReadBytes) {
        ++last;
      }
      const uint64_t start = static_cast<uint64_t>(records[next] - 1) * length + low;
      const uint64_t end = static_cast<uint64_t>(records[last] - 1) * length + high;
      block.assign(static_cast<size_t>(end - start), '\0');
      file.ReadAt(start, block);  // bytes past the end of the file stay NUL
      block.resize(static_cast<size_t>(end - start), '\0');
      for (size_t r = next; r <= last; ++r) {
        const uint64_t base = static_cast<uint64_t>(records[r] - records[next]) * length;
        for (const StoredField& field : fields) {
          std::string& value = tables.field_values[field.screen][field.field];
          if (field.size == 0) {
            value.clear();
            continue;
          }
          const std::string_view bytes(block.data() + base + field.offset - low, field.size);
          DecodeFieldInto(field.def, bytes, tables.toggle_lists, value);
        }
        found(records[r]);
      }
    } else {
      for (const StoredField& field : fields)
        tables.field_values[field.screen][field.field].clear();
      found(records[next]);
    }
    next = last + 1;
  }
}

// Orders (record, item) pairs as std::sort would: by record, then item. The
// records are numbers up to a little over the count of pairs, so they are
// counted into place in one pass when they are that dense.
void SortByRecord(std::vector<std::pair<int, size_t>>& wanted) {
  int highest = 0;
  for (const auto& [record, item] : wanted) {
    if (record < 0) return std::sort(wanted.begin(), wanted.end());
    highest = std::max(highest, record);
  }
  if (static_cast<size_t>(highest) > 4 * wanted.size() + 1024) {
    return std::sort(wanted.begin(), wanted.end());
  }
  std::vector<uint32_t> starts(static_cast<size_t>(highest) + 2, 0);
  for (const auto& pair : wanted) ++starts[static_cast<size_t>(pair.first) + 1];
  for (size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
  std::vector<std::pair<int, size_t>> sorted(wanted.size());
  // The items of one record keep their order, which is ascending already
  // when the pairs come in item order; otherwise each run is sorted.
  bool items_ascending = true;
  for (size_t i = 1; i < wanted.size(); ++i) {
    items_ascending = items_ascending && wanted[i - 1].second < wanted[i].second;
  }
  for (const auto& pair : wanted) sorted[starts[static_cast<size_t>(pair.first)]++] = pair;
  if (!items_ascending) std::sort(sorted.begin(), sorted.end());
  wanted.swap(sorted);
}

// The keys of the priorities on the given screens only.
SortKeys KeysOn(const SortKeys& keys, const std::vector<int>& screens) {
  SortKeys part;
  for (const SortKey& key : keys.keys) {
    if (Contains(screens, key.screen)) part.keys.push_back(key);
  }
  part.key_length = keys.key_length;
  return part;
}

// The marked entries of a screen-system key file by client number, each
// client's in key order: the position of the entry and its record.
bool MarkedRecordsByClient(const DataFile& system,
                           std::unordered_map<int, std::vector<std::pair<int, int>>>& marked) {
  std::vector<KeyEntry> block;
  for (int first = 1; first <= system.entry_count(); first += kEntryBlock) {
    const int take = std::min(kEntryBlock, system.entry_count() - first + 1);
    if (!system.ReadEntries(first, take, block)) return false;
    for (size_t k = 0; k < block.size(); ++k) {
      if (block[k].batch_flag == 0) continue;
      marked[KeyClientNumber(block[k].key_text)].emplace_back(first + static_cast<int>(k),
                                                              block[k].record_number);
    }
  }
  return true;
}

// The marked items in the order of the MASTER key file (and of the
// screen-system key file within a client).
bool CollectItems(const SortSource& source, std::vector<SortItem>& items) {
  std::unordered_map<int, std::vector<std::pair<int, int>>> marked_records;
  if (source.system != nullptr && !MarkedRecordsByClient(*source.system, marked_records)) {
    return false;
  }
  const DataFile& master = source.master;
  std::vector<KeyEntry> block;
  for (int first = 1; first <= master.entry_count(); first += kEntryBlock) {
    const int take = std::min(kEntryBlock, master.entry_count() - first + 1);
    if (!master.ReadEntries(first, take, block)) return false;
    for (size_t k = 0; k < block.size(); ++k) {
      const KeyEntry& entry = block[k];
      if (entry.batch_flag == 0) continue;
      const int index = first + static_cast<int>(k);
      if (source.system == nullptr) {
        items.push_back(SortItem{index, entry.record_number});
        continue;
      }
      const auto found = marked_records.find(entry.record_number);
      if (found == marked_records.end()) continue;
      for (const auto& [position, record] : found->second) {
        items.push_back(SortItem{index, entry.record_number, position, record});
      }
    }
  }
  return true;
}

// The sort records of items[first, first + count) in one buffer.
std::string BuildRecords(const SortSource& source, const SortKeys& keys,
                         const std::vector<SortItem>& items, size_t first, size_t count,
                         int record_length, ScreenTables& tables) {
  const size_t length = static_cast<size_t>(record_length);
  std::string records(count * length, '\0');
  auto slot = [&](size_t i) { return records.data() + (i - first) * length; };
  for (size_t i = first; i < first + count; ++i) {
    std::string indexes;
    if (items[i].system_index > 0) PutWord(indexes, 0, items[i].system_index);
    PutWord(indexes, indexes.size(), items[i].master_index);
    std::copy(indexes.begin(), indexes.end(), slot(i) + length - indexes.size());
  }
  // Each part of the key from its own record file; the record numbers
  // ascending, each record read once for all the items that need it.
  auto fill = [&](const DataFile& file, int first_screen, const std::vector<int>& screens,
                  int SortItem::*record_of) {
    const SortKeys part = KeysOn(keys, screens);
    if (part.keys.empty()) return;
    std::vector<std::pair<int, size_t>> wanted;  // record, item
    for (size_t i = first; i < first + count; ++i) wanted.emplace_back(items[i].*record_of, i);
    SortByRecord(wanted);
    std::vector<int> records_to_read;
    for (const auto& [record, i] : wanted) {
      if (records_to_read.empty() || records_to_read.back() != record) {
        records_to_read.push_back(record);
      }
    }
    const std::vector<StoredField> fields =
        StoredFields(part, screens, first_screen, file.record_length(), tables);
    // The keys of the records found from wanted[at] on, made in tables
    // (each item's key depends on its record alone).
    auto key_writer = [&](ScreenTables& values, size_t at) {
      return [&, at, key = std::string(length, '\0'),
              maker = SortKeyMaker(part, values, source.date_rule)](int record) mutable {
        if (first_screen == kMasterFirstScreen) RefreshAges(fields, source.date_rule.ages, values);
        for (const SortKey& k : part.keys) {
          if (k.screen != kOneScreen) continue;
          const FieldPlace place = OneScreenPlace(k.field);
          values.field_values[kOneScreen][k.field] =
              place.screen == 0 ? std::string() : values.field_values[place.screen][place.field];
        }
        maker.Make(values, key);
        for (; at < wanted.size() && wanted[at].first == record; ++at) {
          char* target = slot(wanted[at].second);
          for (const SortKey& k : part.keys) {
            const size_t start = static_cast<size_t>(k.start - 1);
            const size_t width = std::min(static_cast<size_t>(std::max(k.width, 0)),
                                          start < length ? length - start : 0);
            std::copy_n(key.data() + start, width, target + start);
          }
        }
      };
    };
    const size_t per_thread = std::max<size_t>(source.records_per_thread, 1);
    const int spare = source.spare_threads < 0 ? TaskThreads::Spare(kBuildThreads)
                                               : source.spare_threads;
    RecordFileImage image;
    if (spare <= 0 || records_to_read.size() < per_thread * 2 ||
        !HoldRecords(file, fields, image)) {
      ReadFields(file, fields, records_to_read, tables, key_writer(tables, 0));
      return;
    }
    // The records in parts, taken in turn by the threads and by this one,
    // each taker decoding into its own copy of the tables; the last part
    // here in tables, which are left as the whole pass would leave them (the
    // values of the last record). A thread that has not begun when the
    // other parts are done is not waited for.
    const size_t count = records_to_read.size();
    const size_t parts = std::min(count, static_cast<size_t>(kPartsPerTaker * (spare + 1)));
    auto decode_part = [&](size_t p, ScreenTables& values) {
      const size_t from = p * count / parts;
      const size_t to = (p + 1) * count / parts;
      if (from >= to) return;
      const auto first_wanted = std::lower_bound(
          wanted.begin(), wanted.end(), std::make_pair(records_to_read[from], size_t{0}));
      DecodeHeld(image, file.record_length(), fields, records_to_read, from, to, values,
                 key_writer(values, static_cast<size_t>(first_wanted - wanted.begin())));
    };
    std::atomic<size_t> next_part = 0;
    auto take_parts = [&](ScreenTables& values) {
      for (size_t p; (p = next_part.fetch_add(1)) + 1 < parts;) decode_part(p, values);
    };
    std::deque<ScreenTables> copies;
    for (int taker = 0; taker <= spare; ++taker) copies.emplace_back(tables);
    {
      TaskThreads threads(spare);
      for (int taker = 0; taker < spare; ++taker) {
        threads.Run([&take_parts, &values = copies[static_cast<size_t>(taker)]] {
          take_parts(values);
        });
      }
      take_parts(copies.back());
    }
    decode_part(parts - 1, tables);
  };
  fill(source.master, kMasterFirstScreen, source.master_screens, &SortItem::client_record);
  if (source.system != nullptr) {
    fill(*source.system, source.system_first_screen, source.system_screens,
         &SortItem::system_record);
  }
  return records;
}

}  // namespace

SortBuildResult WriteSortFile(const SortSource& source, const SortKeys& keys, ScreenTables& tables,
                              const std::string& name, int& count, bool& sorted,
                              size_t memory_bytes) {
  count = 0;
  sorted = false;
  const int record_length = SortRecordLength(keys.key_length, source.system != nullptr);
  RecordFile file;
  if (file.Open(source.dos, name, record_length, RecordFile::Mode::kOpenOrCreate) != kDosOk ||
      !file.Truncate(0)) {
    return SortBuildResult::kFailed;
  }
  std::vector<SortItem> items;
  if (!CollectItems(source, items)) return SortBuildResult::kFailed;
  if (items.empty()) return SortBuildResult::kEmpty;

  // The records are built and written a memory bound's worth at a time.
  const size_t length = static_cast<size_t>(record_length);
  const size_t chunk = std::max<size_t>(1, memory_bytes / length);
  for (size_t first = 0; first < items.size(); first += chunk) {
    const size_t take = std::min(chunk, items.size() - first);
    std::string records = BuildRecords(source, keys, items, first, take, record_length, tables);
    if (take == items.size()) {
      SortRecords(records, length);
      sorted = true;
    }
    if (!file.WriteAt((first + 1) * length, records)) return SortBuildResult::kFailed;
  }
  count = static_cast<int>(items.size());
  if (!file.Put(1, SortHeaderRecord(count, record_length))) return SortBuildResult::kFailed;
  return SortBuildResult::kBuilt;
}

SortBuildResult BuildSortFile(Ui& ui, const ColorTable& colors, const MessageFile& messages,
                              const SortSource& source, const SortKeys& keys, ScreenTables& tables,
                              int& count) {
  int column = 0;
  int row = 0;
  int key = 0;
  messages.ShowMessage(ui, colors, kMsgBuildingPrintFile, kMsgTypeWindow, column, row, key);
  bool sorted = false;
  const std::string name = SortFileName(source.master);
  SortBuildResult result = WriteSortFile(source, keys, tables, name, count, sorted);
  WinClose(ui);
  if (result == SortBuildResult::kBuilt && !sorted && !SortFile(ui, colors, source.dos, name)) {
    result = SortBuildResult::kFailed;
  }
  return result;
}

std::string SortFileName(const DataFile& master) { return master.location() + kSortFileName; }

}  // namespace clientdb
