#include "store/key_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "dos/dates.h"
#include "dos/mbf.h"
#include "dos/text.h"

namespace clientdb {
namespace {

constexpr size_t kEntryCountOffset = 0;
constexpr size_t kVersionOffset = 6;
constexpr size_t kRecordLengthOffset = 10;
constexpr size_t kCurrentClientOffset = 12;
constexpr size_t kCreatedOffset = 30;
constexpr size_t kCountsSize = 6;
constexpr size_t kRecordNumberOffset = 26;
constexpr size_t kBatchFlagOffset = 28;
constexpr size_t kUpdatedOffset = 30;

uint64_t KeyRecordOffset(int key_record) {
  return static_cast<uint64_t>(key_record - 1) * kKeyRecordLength;
}

// Byte-wise comparison of unsigned bytes; a prefix sorts first.
int CompareBytes(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    int result = std::memcmp(a.data(), b.data(), common);
    if (result != 0) return result < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int GetWord(std::string_view bytes, size_t offset) {
  auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
  return byte(offset) | (byte(offset + 1) << 8);
}

void PutWord(std::string& bytes, size_t offset, int value) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2, '\0');
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// --- stamps

Stamp StampFromDateTime(const DateTime& when) {
  return Stamp{static_cast<uint8_t>(when.month),
               static_cast<uint8_t>(when.day),
               static_cast<uint8_t>(((when.year % 100) + 100) % 100),
               static_cast<uint8_t>(when.hour),
               static_cast<uint8_t>(when.minute),
               static_cast<uint8_t>(when.second)};
}

std::string EncodeStamp(const Stamp& stamp) {
  return std::string{static_cast<char>(stamp.month),  static_cast<char>(stamp.day),
                     static_cast<char>(stamp.year),   static_cast<char>(stamp.hour),
                     static_cast<char>(stamp.minute), static_cast<char>(stamp.second)};
}

Stamp DecodeStamp(std::string_view bytes) {
  auto byte = [&](size_t i) -> uint8_t {
    return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : uint8_t{0};
  };
  return Stamp{byte(0), byte(1), byte(2), byte(3), byte(4), byte(5)};
}

int CompareStamps(const Stamp& a, const Stamp& b, int current_year) {
  auto in_time = [current_year](const Stamp& s) {
    return std::make_tuple(FullYear(s.year, current_year), s.month, s.day, s.hour, s.minute,
                           s.second);
  };
  auto ta = in_time(a);
  auto tb = in_time(b);
  if (ta == tb) return 0;
  return ta < tb ? -1 : 1;
}

// --- header

double KeyHeader::version() const { return MbfToFloat(file_version); }

KeyHeader NewKeyHeader(double version, int record_length, const DateTime& now) {
  KeyHeader header;
  header.entry_count = 0;
  header.free_count = 0;
  header.next_record = 1;
  header.file_version = FloatToMbf(version);
  header.record_length = record_length;
  header.current_client = 0;
  header.created = StampFromDateTime(now);
  return header;
}

std::string EncodeKeyHeader(const KeyHeader& header) {
  std::string record(kKeyRecordLength, '\0');
  PutWord(record, kEntryCountOffset, header.entry_count);
  PutWord(record, kEntryCountOffset + 2, header.free_count);
  PutWord(record, kEntryCountOffset + 4, header.next_record);
  for (size_t i = 0; i < header.file_version.size(); ++i) {
    record[kVersionOffset + i] = static_cast<char>(header.file_version[i]);
  }
  PutWord(record, kRecordLengthOffset, header.record_length);
  PutWord(record, kCurrentClientOffset, header.current_client);
  record.replace(kCreatedOffset, kStampLength, EncodeStamp(header.created));
  return record;
}

KeyHeader DecodeKeyHeader(std::string_view record) {
  KeyHeader header;
  header.entry_count = GetWord(record, kEntryCountOffset);
  header.free_count = GetWord(record, kEntryCountOffset + 2);
  header.next_record = GetWord(record, kEntryCountOffset + 4);
  for (size_t i = 0; i < header.file_version.size(); ++i) {
    size_t at = kVersionOffset + i;
    header.file_version[i] = at < record.size() ? static_cast<uint8_t>(record[at]) : 0;
  }
  header.record_length = GetWord(record, kRecordLengthOffset);
  header.current_client = GetWord(record, kCurrentClientOffset);
  if (record.size() > kCreatedOffset) header.created = DecodeStamp(record.substr(kCreatedOffset));
  return header;
}

bool VersionMatches(const std::array<uint8_t, 4>& stored, double expected) {
  return MbfToFloat(stored) == MbfToFloat(FloatToMbf(expected));
}

std::string VersionText(double version) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", version);
  return text;
}

// --- entries

std::string EncodeKeyEntry(const KeyEntry& entry) {
  std::string record = PaddedKeyText(entry.key_text);
  record.resize(kKeyRecordLength, '\0');
  PutWord(record, kRecordNumberOffset, entry.record_number);
  PutWord(record, kBatchFlagOffset, entry.batch_flag);
  record.replace(kUpdatedOffset, kStampLength, EncodeStamp(entry.updated));
  return record;
}

KeyEntry DecodeKeyEntry(std::string_view record) {
  KeyEntry entry;
  entry.key_text = std::string(record.substr(0, kKeyTextLength));
  entry.key_text.resize(kKeyTextLength, ' ');
  entry.record_number = GetWord(record, kRecordNumberOffset);
  entry.batch_flag = GetWord(record, kBatchFlagOffset);
  if (record.size() > kUpdatedOffset) entry.updated = DecodeStamp(record.substr(kUpdatedOffset));
  return entry;
}

// --- key texts and order

KeyOrder KeyOrderFor(std::string_view base_name) {
  std::string name(base_name);
  UpperCase(name);
  if (name == "MASTER" || name == "AGENT" || name.starts_with("_")) return KeyOrder::kName;
  return KeyOrder::kClientRecord;
}

std::string NormalizedKey(std::string_view key_text, KeyOrder order) {
  std::string key(key_text);
  if (order == KeyOrder::kName) {
    TrimBoth(key);
    UpperCase(key);
    return key;
  }
  if (key.size() > 2) {
    std::string name = key.substr(2);
    UpperCase(name);
    key.replace(2, std::string::npos, name);
  }
  return key;
}

int CompareKeys(std::string_view a, std::string_view b, KeyOrder order) {
  return CompareBytes(NormalizedKey(a, order), NormalizedKey(b, order));
}

std::string PaddedKeyText(std::string_view name) {
  std::string text(name.substr(0, kKeyTextLength));
  text.resize(kKeyTextLength, ' ');
  return text;
}

std::string ClientRecordKey(int client_number, std::string_view record_name) {
  std::string name(record_name);
  TrimBoth(name);
  name.resize(kRecordNameLength, ' ');
  std::string key;
  PutWord(key, 0, client_number);
  return key + name;
}

int KeyClientNumber(std::string_view key_text) { return GetWord(key_text, 0); }

int GetNotesLink(std::string_view record) {
  if (record.size() < kNotesLinkLength) return 0;
  return GetWord(record, record.size() - kNotesLinkLength);
}

void PutNotesLink(std::string& record, int link) {
  if (record.size() < kNotesLinkLength) record.resize(kNotesLinkLength, '\0');
  PutWord(record, record.size() - kNotesLinkLength, link);
}

// --- DataFile

int DataFile::Open(Dos& dos, std::string_view base, Access access, double new_version,
                   int new_record_length) {
  Close();
  dos_ = &dos;
  access_ = access;
  base_ = std::string(base);
  new_version_ = new_version;
  const size_t cut = base_.find_last_of(":\\");
  location_ = cut == std::string::npos ? std::string() : base_.substr(0, cut + 1);
  base_name_ = base_.substr(location_.size());
  UpperCase(base_name_);
  drive_number_ = 0;
  if (base_.size() >= 2 && base_[1] == ':') {
    char letter = base_[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter >= 'A' && letter <= 'Z') drive_number_ = letter - 'A' + 1;
  }
  order_ = KeyOrderFor(base_name_);

  RecordFile::Mode key_mode = RecordFile::Mode::kOpenOrCreate;
  RecordFile::Mode record_mode = RecordFile::Mode::kOpenOrCreate;
  if (access == Access::kExisting) key_mode = RecordFile::Mode::kReadWrite;
  if (access == Access::kReadOnly) key_mode = record_mode = RecordFile::Mode::kRead;

  if (int error = keys_.Open(dos, base_ + ".KEY", kKeyRecordLength, key_mode)) return error;
  if (keys_.SizeBytes() == 0) {
    if (access == Access::kReadOnly || new_record_length <= 0) {
      Close();
      return kDosFileNotFound;
    }
    if (!keys_.Put(
            1, EncodeKeyHeader(NewKeyHeader(new_version, new_record_length, dos.clock().Now())))) {
      Close();
      return kDosDiskFull;
    }
  }
  if (!RefreshHeader() || header_.record_length <= 0) {
    Close();
    return kDosGeneralFailure;
  }
  if (int error = records_.Open(dos, base_ + ".DTA", header_.record_length, record_mode)) {
    Close();
    return error;
  }
  return kDosOk;
}

int DataFile::Reopen() {
  if (dos_ == nullptr) return kDosInvalidHandle;
  const KeyOrder order = order_;
  const std::string base = base_;
  int error = Open(*dos_, base, access_, new_version_, header_.record_length);
  order_ = order;
  return error;
}

void DataFile::Close() {
  keys_.Close();
  records_.Close();
}

bool DataFile::RefreshHeader() {
  std::string record;
  if (!keys_.Get(1, record)) return false;
  header_ = DecodeKeyHeader(record);
  return true;
}

void DataFile::LimitEntries(int held) {
  if (read_only() && held >= 0 && held < header_.entry_count) header_.entry_count = held;
}

bool DataFile::ReadEntry(int index, KeyEntry& entry) const {
  if (index < 1 || index > header_.entry_count) return false;
  std::string record;
  if (!keys_.Get(static_cast<uint32_t>(index + 1), record)) return false;
  entry = DecodeKeyEntry(record);
  return true;
}

bool DataFile::ReadEntries(int first, int count, std::vector<KeyEntry>& entries) const {
  entries.clear();
  if (first < 1) return false;
  count = std::min(count, header_.entry_count - first + 1);
  if (count <= 0) return true;
  std::string block(static_cast<size_t>(count) * kKeyRecordLength, '\0');
  bool whole = keys_.ReadAt(KeyRecordOffset(first + 1), block);
  const size_t read = block.size() / kKeyRecordLength;
  entries.reserve(read);
  for (size_t i = 0; i < read; ++i) {
    entries.push_back(
        DecodeKeyEntry(std::string_view(block).substr(i * kKeyRecordLength, kKeyRecordLength)));
  }
  return whole;
}

bool DataFile::WriteEntry(int index, const KeyEntry& entry) {
  if (index < 1 || index > header_.entry_count) return false;
  return keys_.Put(static_cast<uint32_t>(index + 1), EncodeKeyEntry(entry));
}

bool DataFile::WriteBatchFlag(int index, int flag) {
  if (index < 1 || index > header_.entry_count) return false;
  std::string bytes;
  PutWord(bytes, 0, flag);
  return keys_.WriteAt(KeyRecordOffset(index + 1) + kBatchFlagOffset, bytes);
}

bool DataFile::WriteStamp(int index, const Stamp& stamp) {
  if (index < 1 || index > header_.entry_count) return false;
  return keys_.WriteAt(KeyRecordOffset(index + 1) + kUpdatedOffset, EncodeStamp(stamp));
}

int DataFile::FindKey(std::string_view key_text, bool& equal) const {
  const std::string wanted = NormalizedKey(key_text, order_);
  int low = 1;
  int high = header_.entry_count + 1;  // the answer lies in [low, high]
  KeyEntry entry;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (!ReadEntry(mid, entry) ||
        CompareBytes(NormalizedKey(entry.key_text, order_), wanted) >= 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  equal = low <= header_.entry_count && ReadEntry(low, entry) &&
          CompareBytes(NormalizedKey(entry.key_text, order_), wanted) == 0;
  return low;
}

int DataFile::FindClientRun(int client_number, int& count) const {
  count = 0;
  std::string wanted;
  PutWord(wanted, 0, client_number);
  auto prefix_of = [](const KeyEntry& entry) {
    return std::string_view(entry.key_text).substr(0, 2);
  };
  int low = 1;
  int high = header_.entry_count + 1;
  KeyEntry entry;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (!ReadEntry(mid, entry) || CompareBytes(prefix_of(entry), wanted) >= 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  const int first = low;
  std::vector<KeyEntry> block;
  for (int at = first; at <= header_.entry_count; at += static_cast<int>(block.size())) {
    if (!ReadEntries(at, 32, block) || block.empty()) break;
    for (const KeyEntry& e : block) {
      if (prefix_of(e) != wanted) return count > 0 ? first : 0;
      ++count;
    }
  }
  return count > 0 ? first : 0;
}

bool DataFile::MoveEntries(int from, int count, int to) {
  if (count <= 0) return true;
  std::string block(static_cast<size_t>(count) * kKeyRecordLength, '\0');
  if (!keys_.ReadAt(KeyRecordOffset(from + 1), block)) return false;
  return keys_.WriteAt(KeyRecordOffset(to + 1), block);
}

bool DataFile::WriteCounts() {
  std::string counts;
  PutWord(counts, 0, header_.entry_count);
  PutWord(counts, 2, header_.free_count);
  PutWord(counts, 4, header_.next_record);
  return keys_.WriteAt(kEntryCountOffset, counts);
}

bool DataFile::InsertEntry(int position, KeyEntry& entry) {
  const int count = header_.entry_count;
  if (read_only() || position < 1 || position > count + 1) return false;
  if (count >= kMaxRecordNumber || header_.next_record < 1 ||
      header_.next_record > kMaxRecordNumber) {
    return false;
  }
  entry.record_number = header_.next_record;
  int next = count + 2;  // entryCount + 1 after the insertion
  int free_count = header_.free_count;
  if (free_count > 0) {
    // The record being taken holds the next link of the free chain.
    std::string link(kNotesLinkLength, '\0');
    records_.ReadAt(static_cast<uint64_t>(entry.record_number - 1) * header_.record_length, link);
    next = GetWord(link, 0);
    --free_count;
    // A broken chain falls back to the lowest record never used.
    if (next < 1 || next > kMaxRecordNumber) next = count + 1 + free_count + 1;
  }
  if (!MoveEntries(position, count - position + 1, position + 1)) return false;
  header_.entry_count = count + 1;
  if (!keys_.Put(static_cast<uint32_t>(position + 1), EncodeKeyEntry(entry))) return false;
  header_.free_count = free_count;
  header_.next_record = next;
  return WriteCounts();
}

bool DataFile::DeleteEntry(int index, bool clear_record, int* freed, int* link) {
  KeyEntry entry;
  if (read_only() || !ReadEntry(index, entry)) return false;
  const int count = header_.entry_count;
  if (!MoveEntries(index + 1, count - index, index)) return false;
  const int old_next = header_.next_record;
  const uint64_t at = static_cast<uint64_t>(entry.record_number - 1) * header_.record_length;
  bool written = false;
  if (entry.record_number >= 1) {
    if (clear_record) {
      std::string record(static_cast<size_t>(header_.record_length), '\0');
      PutWord(record, 0, old_next);
      written = records_.WriteAt(at, record);
    } else {
      std::string bytes;
      PutWord(bytes, 0, old_next);
      written = records_.WriteAt(at, bytes);
    }
  }
  header_.entry_count = count - 1;
  if (written) {
    header_.free_count += 1;
    header_.next_record = entry.record_number;
  }
  if (freed != nullptr) *freed = entry.record_number;
  if (link != nullptr) *link = old_next;
  return WriteCounts() && written;
}

bool DataFile::MoveEntry(int index, std::string_view key_text) {
  KeyEntry entry;
  if (read_only() || !ReadEntry(index, entry)) return false;
  bool equal = false;
  const int position = FindKey(key_text, equal);
  if (equal && position != index) return false;
  // The place among the other entries once this one is taken out.
  const int target = position > index ? position - 1 : position;
  if (target < index && !MoveEntries(target, index - target, target + 1)) return false;
  if (target > index && !MoveEntries(index + 1, target - index, index)) return false;
  entry.key_text = PaddedKeyText(key_text);
  return keys_.Put(static_cast<uint32_t>(target + 1), EncodeKeyEntry(entry));
}

bool DataFile::ReadRecord(int record_number, std::string& record) const {
  if (record_number < 1) return false;
  return records_.Get(static_cast<uint32_t>(record_number), record);
}

bool DataFile::WriteRecord(int record_number, std::string_view record) {
  if (record_number < 1 || read_only()) return false;
  return records_.Put(static_cast<uint32_t>(record_number), record);
}

int DataFile::ReadCurrentClient() const {
  std::string record;
  if (!keys_.Get(1, record)) return 0;
  return GetWord(record, kCurrentClientOffset);
}

bool DataFile::WriteCurrentClient(int client_number) {
  if (read_only()) return false;
  header_.current_client = ReadCurrentClient();
  if (header_.current_client == client_number) return true;
  std::string bytes;
  PutWord(bytes, 0, client_number);
  if (!keys_.WriteAt(kCurrentClientOffset, bytes)) return false;
  header_.current_client = client_number;
  return true;
}

}  // namespace clientdb
