/*
 * Stores fixed-length records in a .DTA file and finds them through a .KEY file, which holds a
 * header followed by entries sorted by key. A look-up searches the key image by halves, and the
 * entry found gives the number of its record. Insertions and deletions shift the entries to keep
 * them dense and sorted, and link freed records into a chain whose head is the header's next
 * record. Steps that must hold together share one journal transaction. When Open finds the drive
 * held by a storage object, it sets storage_, and the changing methods hand their work to that
 * object instead.
 */
#include "store/key_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "dos/dates.h"
#include "dos/mbf.h"
#include "dos/text.h"

namespace clientdb {
namespace {

// Header positions within key record 1. Three words lie side by side from offset 0: the entry
// count, the free count at 2 and the next record at 4.
constexpr size_t kEntryCountOffset = 0;
constexpr size_t kVersionOffset = 6;
constexpr size_t kRecordLengthOffset = 10;
constexpr size_t kCurrentClientOffset = 12;
constexpr size_t kCreatedOffset = 30;
constexpr size_t kCountsSize = 6;
// Positions within an entry, whose key text starts at byte 0. The updated stamp sits at the same
// offset as the created stamp of the header.
constexpr size_t kRecordNumberOffset = 26;
constexpr size_t kBatchFlagOffset = 28;
constexpr size_t kUpdatedOffset = 30;

// Key records count from 1 and the first is the header, so entry n is key record n + 1. That is
// why callers pass index + 1: entry 1 starts one key record into the file.
uint64_t KeyRecordOffset(int key_record) {
  return static_cast<uint64_t>(key_record - 1) * kKeyRecordLength;
}

// Byte-wise comparison of unsigned bytes; a prefix sorts first.
int CompareBytes(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  // An empty view may carry a null pointer, which memcmp must not be given even for a length of
  // zero.
  if (common > 0) {
    int result = std::memcmp(a.data(), b.data(), common);
    if (result != 0) return result < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

// --- stamps

Stamp StampFromDateTime(const DateTime& when) {
  // The year keeps only its last two digits: 1987 gives 87 and 2003 gives 3. Adding 100 before the
  // second remainder keeps a negative year in range, so -1 gives 99.
  return Stamp{static_cast<uint8_t>(when.month),
               static_cast<uint8_t>(when.day),
               static_cast<uint8_t>(((when.year % 100) + 100) % 100),
               static_cast<uint8_t>(when.hour),
               static_cast<uint8_t>(when.minute),
               static_cast<uint8_t>(when.second)};
}

// The month comes first and the year third, so encoded stamps do not sort by time as bytes.
// CompareStamps has to be used for that.
std::string EncodeStamp(const Stamp& stamp) {
  return std::string{static_cast<char>(stamp.month),  static_cast<char>(stamp.day),
                     static_cast<char>(stamp.year),   static_cast<char>(stamp.hour),
                     static_cast<char>(stamp.minute), static_cast<char>(stamp.second)};
}

// Bytes beyond the end of a short input read as 0 instead of failing.
Stamp DecodeStamp(std::string_view bytes) {
  auto byte = [&](size_t i) -> uint8_t {
    return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : uint8_t{0};
  };
  return Stamp{byte(0), byte(1), byte(2), byte(3), byte(4), byte(5)};
}

// The two-digit years are widened relative to current_year and put first in the tuple, so the
// comparison runs from the year down to the second.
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

// With no free records and next_record 1, the first insertion takes record 1. The version is
// stored in four bytes, so it keeps single precision only.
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

// The header fills a whole key record, which keeps entry 1 at its offset. Bytes that no field
// covers stay zero.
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

// A record cut short still decodes: missing version bytes become 0, and the created stamp keeps
// its default when nothing is left to read at its offset.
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

// Tries 2 to 8 decimals and returns the first text that reads back as the same single-precision
// value. 1.1 gives "1.10", while 1.125 fails with two decimals and gives "1.125". If none matches,
// the text with 8 decimals is returned.
std::string ExactVersionText(double version) {
  const float single = static_cast<float>(version);
  char text[32];
  for (int decimals = 2; decimals < 9; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, version);
    if (static_cast<float>(std::strtod(text, nullptr)) == single) return text;
  }
  return text;
}

// --- entries

std::string EncodeKeyEntry(const KeyEntry& entry) {
  // Blanks fill up the key text and zeros the rest of the key record. The fields are written over
  // the zeros afterwards, so the resize must come first.
  std::string record = PaddedKeyText(entry.key_text);
  record.resize(kKeyRecordLength, '\0');
  PutWord(record, kRecordNumberOffset, entry.record_number);
  PutWord(record, kBatchFlagOffset, entry.batch_flag);
  record.replace(kUpdatedOffset, kStampLength, EncodeStamp(entry.updated));
  return record;
}

namespace {

// Decodes into entry, reusing the room its key text already has.
void DecodeKeyEntryInto(std::string_view record, KeyEntry& entry) {
  // A short record still yields a key text of full length, filled up with blanks.
  entry.key_text.assign(record.substr(0, kKeyTextLength));
  entry.key_text.resize(kKeyTextLength, ' ');
  entry.record_number = GetWord(record, kRecordNumberOffset);
  entry.batch_flag = GetWord(record, kBatchFlagOffset);
  // The stamp is reset when its bytes are missing, because a reused entry may still hold the stamp
  // of an earlier record.
  entry.updated =
      record.size() > kUpdatedOffset ? DecodeStamp(record.substr(kUpdatedOffset)) : Stamp{};
}

}  // namespace

KeyEntry DecodeKeyEntry(std::string_view record) {
  KeyEntry entry;
  DecodeKeyEntryInto(record, entry);
  return entry;
}

// --- key texts and order

KeyOrder KeyOrderFor(std::string_view base_name) {
  std::string name(base_name);
  UpperCase(name);
  // These files sort by name, the others by the two client number bytes and then the record name.
  // The test needs a bare name: "B:MASTER" would not match, so Open removes the location first.
  if (name == "MASTER" || name == "AGENT" || name.starts_with("_")) return KeyOrder::kName;
  return KeyOrder::kClientRecord;
}

// Under name order, outer blanks and case do not count: " smith " and "SMITH" give the same key.
// Under client record order blanks do count, so a key must be padded the way ClientRecordKey does
// it.
std::string NormalizedKey(std::string_view key_text, KeyOrder order) {
  std::string key(key_text);
  if (order == KeyOrder::kName) {
    TrimBoth(key);
    UpperCase(key);
    return key;
  }
  // The first two bytes are a binary client number and must not be changed to upper case. Client
  // 97 has the byte of 'a' in front and would turn into client 65.
  if (key.size() > 2) {
    std::string name = key.substr(2);
    UpperCase(name);
    key.replace(2, std::string::npos, name);
  }
  return key;
}

namespace {

// Has to agree with UpperCase, since FindKey compares stored keys folded here with a wanted key
// folded by NormalizedKey.
char UpperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// NormalizedKey of a stored key text (kKeyTextLength bytes), written into
// buffer.
std::string_view NormalizedStoredKey(std::string_view key_text, KeyOrder order,
                                     char (&buffer)[kKeyTextLength]) {
  // The cut keeps the copy below within the buffer, whatever length is passed in.
  key_text = key_text.substr(0, kKeyTextLength);
  if (order == KeyOrder::kName) {
    while (!key_text.empty() && IsBlank(key_text.back())) key_text.remove_suffix(1);
    while (!key_text.empty() && IsBlank(key_text.front())) key_text.remove_prefix(1);
    for (size_t i = 0; i < key_text.size(); ++i) buffer[i] = UpperByte(key_text[i]);
  } else {
    for (size_t i = 0; i < key_text.size(); ++i) {
      buffer[i] = i < 2 ? key_text[i] : UpperByte(key_text[i]);
    }
  }
  // The result points into the caller's buffer, so the next call with that buffer overwrites it.
  // Compare it before normalizing another key.
  return std::string_view(buffer, key_text.size());
}

}  // namespace

// Normalizes copies of both keys, so it allocates. FindKey takes the route through
// NormalizedStoredKey for its many comparisons.
int CompareKeys(std::string_view a, std::string_view b, KeyOrder order) {
  return CompareBytes(NormalizedKey(a, order), NormalizedKey(b, order));
}

// Longer names are cut, so two names that differ only after kKeyTextLength bytes get the same key
// text.
std::string PaddedKeyText(std::string_view name) {
  std::string text(name.substr(0, kKeyTextLength));
  text.resize(kKeyTextLength, ' ');
  return text;
}

// The number goes in front as two bytes, low byte first, and the keys compare byte by byte. Client
// 256 (bytes 0, 1) therefore sorts before client 1 (bytes 1, 0): a client's entries are adjacent,
// but clients do not follow in numeric order.
std::string ClientRecordKey(int client_number, std::string_view record_name) {
  std::string name(record_name);
  TrimBoth(name);
  name.resize(kRecordNameLength, ' ');
  std::string key;
  PutWord(key, 0, client_number);
  return key + name;
}

// Gives a client number only for keys built by ClientRecordKey. In a file sorted by name these
// bytes are the first two letters.
int KeyClientNumber(std::string_view key_text) { return GetWord(key_text, 0); }

// The link occupies the end of the record, so its place depends on the length of the text passed
// in. A record too short to hold one counts as having no link, 0.
int GetNotesLink(std::string_view record) {
  if (record.size() < kNotesLinkLength) return 0;
  return GetWord(record, record.size() - kNotesLinkLength);
}

// A shorter record is first extended with zeros, as the unsigned subtraction below would otherwise
// wrap around.
void PutNotesLink(std::string& record, int link) {
  if (record.size() < kNotesLinkLength) record.resize(kNotesLinkLength, '\0');
  PutWord(record, record.size() - kNotesLinkLength, link);
}

// --- DataFile

int DataFile::Open(Dos& dos, std::string_view base, Access access, double new_version,
                   int new_record_length) {
  // Drops the files, the storage and the entry limit of an earlier Open, so one object can be
  // opened repeatedly.
  Close();
  dos_ = &dos;
  access_ = access;
  base_ = std::string(base);
  new_version_ = new_version;
  // "B:\DATA\MASTER" splits into the location "B:\DATA\" and the base name "MASTER". Without a
  // colon or backslash the location is empty and the whole text is the base name.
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
  if (StorageDrives* drives = dos.storage_drives(); drives != nullptr) {
    // Storage drives count from 0, as DosGetDrive does, while drive_number_ counts from 1 and uses
    // 0 for the current drive. B: is 2 there and 1 here.
    const int drive = drive_number_ > 0 ? drive_number_ - 1 : dos.DosGetDrive();
    if (drives->Holds(drive)) {
      const bool create = access == Access::kReadWrite;
      if (int error = drives->OpenDataFile(drive, base_name_, create, new_version,
                                           new_record_length, storage_)) {
        // The other methods choose their path by whether storage_ is set, so a failed open must
        // leave it empty.
        storage_.reset();
        return error;
      }
      return kDosOk;
    }
  }

  HostFile::Mode key_mode = HostFile::Mode::kOpenOrCreate;
  HostFile::Mode record_mode = HostFile::Mode::kOpenOrCreate;
  // kExisting does not ask for a missing key file to be created, but the record file may still be.
  // Read-only access creates neither.
  if (access == Access::kExisting) key_mode = HostFile::Mode::kReadWrite;
  if (access == Access::kReadOnly) key_mode = record_mode = HostFile::Mode::kRead;

  JournalSet& journals = dos.journals();
  if (int error = journals.OpenFile(base_ + ".KEY", JournalHold::kInMemory, key_mode, keys_)) {
    return error;
  }
  // An empty key file is one just created or never filled, and it gets its header now. That takes
  // a record length and the right to write; without them the store counts as not found.
  if (keys_.Size() == 0) {
    if (access == Access::kReadOnly || new_record_length <= 0) {
      Close();
      return kDosFileNotFound;
    }
    if (Status written = keys_.WriteAt(
            0, EncodeKeyHeader(NewKeyHeader(new_version, new_record_length, dos.clock().Now())));
        !written.ok()) {
      const int error = written.dos_error();
      Close();
      // A new store that does not fit leaves no empty key file behind.
      std::string path;
      HostEntry entry;
      // Only a regular file of size 0 is removed, so a key file that did receive bytes is kept.
      if (dos.ResolveName(base_ + ".KEY", path) == kDosOk && StatPath(path, entry) == kDosOk &&
          entry.is_regular && entry.size == 0) {
        RemoveFile(path);
      }
      // A failed write that carries no DOS error is reported as a full disk. Returning kDosOk here
      // would tell the caller that the file is open.
      return error == kDosOk || error == kDosDiskFull ? kDosDiskFull : error;
    }
  }
  // Record offsets are multiples of this length. With 0, the records would all start at the same
  // byte.
  if (record_length() <= 0) {
    Close();
    return kDosGeneralFailure;
  }
  if (int error = journals.OpenFile(base_ + ".DTA", JournalHold::kOnDisk, record_mode, records_)) {
    Close();
    return error;
  }
  return kDosOk;
}

// No handle is closed or opened here. For files it flushes the journal, and a failure of any kind
// becomes a general failure.
int DataFile::Reopen() {
  if (!is_open()) return kDosInvalidHandle;
  if (storage_ != nullptr) return kDosOk;  // every write is stored as it is made
  return keys_.journal().Flush().ok() ? kDosOk : kDosGeneralFailure;
}

void DataFile::Close() {
  storage_.reset();
  records_.Close();
  keys_.Close();
  // -1 stands for no limit, since 0 is a valid limit that hides the whole file.
  entry_limit_ = -1;
  read_only_drive_ = false;
}

// The reference leads to one shared member that the next call overwrites, so copy the header to
// keep it across calls. Its entry count is the limited one, not the stored one.
const KeyHeader& DataFile::header() const {
  header_ = DecodeKeyHeader(KeyImage().substr(0, kKeyRecordLength));
  header_.entry_count = entry_count();
  return header_;
}
// A limit only lowers the result: with 40 stored entries and a limit of 25 this gives 25, and the
// index checks then refuse entries 26 to 40.
int DataFile::entry_count() const {
  const int count = GetWord(KeyImage(), kEntryCountOffset);
  return entry_limit_ >= 0 ? std::min(count, entry_limit_) : count;
}
// These figures are decoded from the key image at each call, so no member has to be kept in step
// with the header.
int DataFile::free_count() const { return GetWord(KeyImage(), kEntryCountOffset + 2); }
int DataFile::next_record() const { return GetWord(KeyImage(), kEntryCountOffset + 4); }
int DataFile::record_length() const { return GetWord(KeyImage(), kRecordLengthOffset); }

bool DataFile::RefreshHeader() {
  if (storage_ != nullptr) return storage_->Refresh(false);
  return is_open();
}

// Takes effect only on a read-only file and only below the stored count. A negative or larger
// value leaves an earlier limit in place.
void DataFile::LimitEntries(int held) {
  if (read_only() && held >= 0 && held < GetWord(KeyImage(), kEntryCountOffset)) {
    entry_limit_ = held;
  }
}

bool DataFile::ReadEntry(int index, KeyEntry& entry) const {
  if (index < 1 || index > entry_count()) return false;
  const std::string_view image = KeyImage();
  const uint64_t at = KeyRecordOffset(index + 1);
  // Only a missing key record fails. One that the image cuts short is decoded with blanks and
  // zeros in place of the lost bytes.
  if (at >= image.size()) return false;
  DecodeKeyEntryInto(image.substr(at, kKeyRecordLength), entry);
  return true;
}

// The view points into the key image and is not a copy, so it must not be used after the key file
// changes. An empty view means there is no such entry or its text is incomplete.
std::string_view DataFile::KeyTextAt(int index) const {
  if (index < 1 || index > entry_count()) return {};
  const std::string_view image = KeyImage();
  const uint64_t at = KeyRecordOffset(index + 1);
  if (at + kKeyTextLength > image.size()) return {};
  return image.substr(at, kKeyTextLength);
}

// 0 can stand for "no entry" because record numbers start at 1.
int DataFile::RecordNumberAt(int index) const {
  if (index < 1 || index > entry_count()) return 0;
  const std::string_view image = KeyImage();
  const uint64_t at = KeyRecordOffset(index + 1);
  if (at + kKeyRecordLength > image.size()) return 0;
  return GetWord(image.substr(at, kKeyRecordLength), kRecordNumberOffset);
}

// A missing entry gives the same 0 as a flag that is not set, so callers that need the difference
// must check the index themselves.
int DataFile::BatchFlagAt(int index) const {
  if (index < 1 || index > entry_count()) return 0;
  const std::string_view image = KeyImage();
  const uint64_t at = KeyRecordOffset(index + 1);
  if (at + kKeyRecordLength > image.size()) return 0;
  return GetWord(image.substr(at, kKeyRecordLength), kBatchFlagOffset);
}

bool DataFile::ReadEntries(int first, int count, std::vector<KeyEntry>& entries) const {
  if (first < 1) {
    entries.clear();
    return false;
  }
  // The request is cut at the last entry: with 10 entries, first 8 and count 5 read 3. A start
  // past the end is not an error and gives an empty list.
  count = std::min(count, entry_count() - first + 1);
  if (count <= 0) {
    entries.clear();
    return true;
  }
  const std::string_view image = KeyImage();
  const uint64_t at = KeyRecordOffset(first + 1);
  // Counts whole key records only. If the image holds fewer than the header promises, those
  // present are returned and the result is false.
  const size_t there = at >= image.size() ? 0 : (image.size() - at) / kKeyRecordLength;
  const size_t read = std::min(static_cast<size_t>(count), there);
  entries.resize(read);  // the entries of an earlier call keep their room
  for (size_t i = 0; i < read; ++i) {
    DecodeKeyEntryInto(image.substr(at + i * kKeyRecordLength, kKeyRecordLength), entries[i]);
  }
  return read == static_cast<size_t>(count);
}

Status DataFile::ReadOnlyStatus() const { return Status::ReadOnly(base_); }

Status DataFile::NoEntry(int index) const {
  return Status::NotFound(base_ + ".KEY: entry " + std::to_string(index));
}

// Read-only is tested before the index, so a write to a read-only file gives that status even for
// an entry that does not exist.
Status DataFile::CheckEntry(int index) const {
  if (read_only()) return ReadOnlyStatus();
  if (index < 1 || index > entry_count()) return NoEntry(index);
  return Status::Ok();
}

// Puts the entry in its slot without checking the order. An entry whose key changes must go
// through MoveEntry, or the searches by halves stop finding keys.
Status DataFile::WriteEntry(int index, const KeyEntry& entry) {
  if (storage_ != nullptr) {
    if (read_only()) return ReadOnlyStatus();
    return storage_->WriteEntry(index, entry);
  }
  if (Status status = CheckEntry(index); !status.ok()) return status;
  return keys_.WriteAt(KeyRecordOffset(index + 1), EncodeKeyEntry(entry));
}

Status DataFile::WriteBatchFlag(int index, int flag) {
  if (storage_ != nullptr) {
    if (read_only()) return ReadOnlyStatus();
    return storage_->WriteBatchFlag(index, flag);
  }
  if (Status status = CheckEntry(index); !status.ok()) return status;
  std::string bytes;
  PutWord(bytes, 0, flag);
  // Only the two flag bytes are written, so the entry's other fields need not be read first.
  return keys_.WriteAt(KeyRecordOffset(index + 1) + kBatchFlagOffset, bytes);
}

Status DataFile::WriteStamp(int index, const Stamp& stamp) {
  if (storage_ != nullptr) {
    if (read_only()) return ReadOnlyStatus();
    return storage_->WriteStamp(index, stamp);
  }
  if (Status status = CheckEntry(index); !status.ok()) return status;
  return keys_.WriteAt(KeyRecordOffset(index + 1) + kUpdatedOffset, EncodeStamp(stamp));
}

// Returns the first position whose key is not below the wanted one, which is also where a new key
// belongs; count + 1 means after the last. With ADAMS, CLARK, YOUNG and the wanted key BAKER, low
// 1 and high 4 test entry 2, then entry 1, and end at 2 with equal false.
int DataFile::FindKey(std::string_view key_text, bool& equal) const {
  const std::string wanted = NormalizedKey(key_text, order_);
  const std::string_view image = KeyImage();
  const int count = entry_count();
  auto key_at = [&](int index) {
    const uint64_t at = KeyRecordOffset(index + 1);
    return at + kKeyTextLength <= image.size() ? image.substr(at, kKeyTextLength)
                                               : std::string_view();
  };
  // The stored keys are normalized into one buffer: a look-up allocates
  // nothing per comparison.
  char buffer[kKeyTextLength];
  auto compare_at = [&](std::string_view key) {
    return CompareBytes(NormalizedStoredKey(key, order_, buffer), wanted);
  };
  int low = 1;
  int high = count + 1;  // the answer lies in [low, high]
  // A key past the last one (a file filled in key order, as an import of
  // an export is) needs one comparison.
  if (count > 0) {
    const std::string_view last = key_at(count);
    if (!last.empty() && compare_at(last) < 0) low = count + 1;
  }
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const std::string_view key = key_at(mid);
    // A key missing from a short image counts as lying after the wanted one, so the search turns
    // towards the entries that are there.
    if (key.empty() || compare_at(key) >= 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // low can be count + 1, where there is no entry to compare, so the range is tested first.
  equal = low <= count && !key_at(low).empty() && compare_at(key_at(low)) == 0;
  return low;
}

// Entries are sorted by key and not by record number, so this has to scan them one by one. A
// negative count means up to the last entry, and 0 means not found.
int DataFile::FindRecordEntry(int record_number, int first, int count) const {
  const std::string_view image = KeyImage();
  const size_t there = image.size() / kKeyRecordLength;
  // One key record is taken off for the header. The limit also keeps the raw pointer below inside
  // the image when the file is shorter than its entry count says.
  int last = std::min(entry_count(), there > 0 ? static_cast<int>(there) - 1 : 0);
  // The end is computed before first is raised to 1, so a range that starts too low loses its
  // front and does not shift: first -1 with count 3 covers entry 1 only.
  if (count >= 0) last = std::min(last, first + count - 1);
  if (first < 1) first = 1;
  if (first > last) return 0;
  const auto low = static_cast<char>(record_number & 0xFF);
  const auto high = static_cast<char>((record_number >> 8) & 0xFF);
  const char* at = image.data() + KeyRecordOffset(first + 1) + kRecordNumberOffset;
  for (int index = first; index <= last; ++index, at += kKeyRecordLength) {
    if (at[0] == low && at[1] == high) return index;
  }
  return 0;
}

Status DataFile::MoveEntry(int index, std::string_view key_text) {
  if (storage_ != nullptr) {
    if (read_only()) return ReadOnlyStatus();
    return storage_->MoveEntry(index, key_text);
  }
  KeyEntry moved;
  if (read_only()) return ReadOnlyStatus();
  if (!ReadEntry(index, moved)) return NoEntry(index);
  bool equal = false;
  int position = FindKey(key_text, equal);
  // A match at the entry's own index is allowed, as when only the case of a name changes.
  if (equal && position != index) return Status::Exists(base_ + ".KEY: " + std::string(key_text));
  moved.key_text = PaddedKeyText(key_text);
  JournalTransaction transaction(journal());
  Status status;
  // position was found with the entry still in its old slot. Moving entry 2 to position 5
  // therefore shifts entries 3 and 4 to 2 and 3, and the entry lands in slot 4. For position index
  // or index + 1 the order does not change.
  if (position > index + 1) {
    // Later in the order: the entries up to the new place move up one.
    --position;
    status = MoveEntries(index + 1, position - index, index);
  } else if (position < index) {
    // Moving entry 5 to position 2 shifts entries 2 to 4 down to 3 to 5, which frees slot 2.
    status = MoveEntries(position, index - position, position + 1);
  } else {
    position = index;
  }
  if (status.ok()) status = keys_.WriteAt(KeyRecordOffset(position + 1), EncodeKeyEntry(moved));
  return transaction.Commit(std::move(status));
}

// Works only on files in client record order, where a client's entries are adjacent. It finds the
// first one by halves and counts on from there; 0 means the client has none.
int DataFile::FindClientRun(int client_number, int& count) const {
  count = 0;
  std::string wanted;
  PutWord(wanted, 0, client_number);
  const std::string_view image = KeyImage();
  const int entries = entry_count();
  auto prefix_at = [&](int index) {
    const uint64_t at = KeyRecordOffset(index + 1);
    return at + 2 <= image.size() ? image.substr(at, 2) : std::string_view();
  };
  int low = 1;
  int high = entries + 1;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const std::string_view prefix = prefix_at(mid);
    // Compares the raw bytes in the order the file is sorted by. Comparing the numbers instead
    // would send the search the wrong way, as client 256 lies before client 1.
    if (prefix.empty() || CompareBytes(prefix, wanted) >= 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  const int first = low;
  for (int at = first; at <= entries && prefix_at(at) == wanted; ++at) ++count;
  return count > 0 ? first : 0;
}

Status DataFile::MoveEntries(int from, int count, int to) {
  // Nothing to move is a normal case: adding after the last entry or deleting the last one gives a
  // count of 0.
  if (count <= 0) return Status::Ok();
  return keys_.Move(KeyRecordOffset(from + 1), static_cast<uint64_t>(count) * kKeyRecordLength,
                    KeyRecordOffset(to + 1));
}

// The three words go out in one write, in the order the header keeps them, and replace the old
// ones together.
Status DataFile::WriteCounts(int entry_count, int free_count, int next_record) {
  std::string counts;
  PutWord(counts, 0, entry_count);
  PutWord(counts, 2, free_count);
  PutWord(counts, 4, next_record);
  return keys_.WriteAt(kEntryCountOffset, counts);
}

Status DataFile::InsertEntry(int position, KeyEntry& entry) {
  if (storage_ != nullptr) {
    // The storage puts the entry at its place in key order, which is position
    // unless other agents' entries arrived since the caller looked.
    if (read_only()) return ReadOnlyStatus();
    if (position < 1 || position > entry_count() + 1) return NoEntry(position);
    return storage_->InsertEntry(entry);
  }
  const int count = entry_count();
  const int taken = next_record();
  if (read_only()) return ReadOnlyStatus();
  if (position < 1 || position > count + 1) return NoEntry(position);
  // taken is checked as well as the count, because a damaged header could name a record outside
  // the valid range.
  if (count >= kMaxRecordNumber || taken < 1 || taken > kMaxRecordNumber) {
    return Status::Full(base_ + ".KEY");
  }
  JournalTransaction transaction(journal());
  // The caller's entry receives the record number and needs it to write the record itself. It is
  // set before the writes, so it means nothing if the status is an error.
  entry.record_number = taken;
  int next = count + 2;  // entryCount + 1 after the insertion
  int free = free_count();
  if (free > 0) {
    // The record being taken holds the next link of the free chain.
    std::string link(kNotesLinkLength, '\0');
    records_.ReadAt(static_cast<uint64_t>(taken - 1) * record_length(), link);
    // Follows the chain one step. If record 4 was deleted from ten entries while the next record
    // was 11, record 4 holds 11: this insertion takes 4, and 11 is next again.
    next = GetWord(link, 0);
    --free;
    // A broken chain falls back to the lowest record never used.
    if (next < 1 || next > kMaxRecordNumber) next = count + 1 + free + 1;
  }
  // The later entries must move before the new one is written, or it would overwrite the entry now
  // at position.
  Status status = MoveEntries(position, count - position + 1, position + 1);
  if (status.ok()) status = keys_.WriteAt(KeyRecordOffset(position + 1), EncodeKeyEntry(entry));
  if (status.ok()) status = WriteCounts(count + 1, free, next);
  return transaction.Commit(std::move(status));
}

Status DataFile::DeleteEntry(int index, bool clear_record, int* freed, int* link) {
  if (storage_ != nullptr) {
    if (read_only()) return ReadOnlyStatus();
    return storage_->DeleteEntry(index, clear_record, freed, link);
  }
  KeyEntry entry;
  if (read_only()) return ReadOnlyStatus();
  if (!ReadEntry(index, entry)) return NoEntry(index);
  const int count = entry_count();
  // Kept before the header changes, because the freed record has to point to the former head of
  // the chain.
  const int old_next = next_record();
  JournalTransaction transaction(journal());
  // Closes the gap. The last slot keeps its old bytes, but the lowered count puts it out of reach.
  Status status = MoveEntries(index + 1, count - index, index);
  const uint64_t at = static_cast<uint64_t>(entry.record_number - 1) * record_length();
  // The entries have already moved inside the transaction, so the error goes through Commit and
  // does not return at once. Record 0 would also give an offset before the start of the file.
  if (status.ok() && entry.record_number < 1) {
    status = Status::Corruption(base_ + ".KEY: entry " + std::to_string(index) + " has no record");
  }
  if (status.ok()) {
    // With clear_record the whole record becomes zeros apart from the link. Otherwise only the
    // link's bytes at its start change.
    std::string bytes(clear_record ? static_cast<size_t>(record_length()) : kNotesLinkLength, '\0');
    PutWord(bytes, 0, old_next);
    status = records_.WriteAt(at, bytes);
  }
  if (status.ok()) status = WriteCounts(count - 1, free_count() + 1, entry.record_number);
  // Both values are filled in even when a write failed, so look at the status before using them.
  if (freed != nullptr) *freed = entry.record_number;
  if (link != nullptr) *link = old_next;
  return transaction.Commit(std::move(status));
}

// Gives the key file and the chain the state that single deletions in the given order would, but
// rewrites the entries once. The indexes refer to the file before the call and may come in any
// order.
Status DataFile::DeleteEntries(const std::vector<int>& indexes, bool clear_record,
                               std::vector<std::pair<int, int>>* freed) {
  if (storage_ != nullptr) return DeleteEntriesInStorage(indexes, clear_record, freed);
  if (read_only()) return ReadOnlyStatus();
  if (indexes.empty()) return Status::Ok();
  const int count = entry_count();
  std::vector<char> gone(static_cast<size_t>(count) + 1, 0);
  for (const int index : indexes) {
    // An index out of range or named twice ends the call before anything is written.
    if (index < 1 || index > count || gone[static_cast<size_t>(index)] != 0) return NoEntry(index);
    gone[static_cast<size_t>(index)] = 1;
  }
  const std::string_view image = KeyImage();  // read before the key file is written
  auto entry_bytes = [&](int index) {
    const uint64_t at = KeyRecordOffset(index + 1);
    return image.substr(static_cast<size_t>(at), kKeyRecordLength);
  };
  // The check reaches to the end of the last entry, so each slice taken by entry_bytes is a full
  // key record.
  if (KeyRecordOffset(count + 2) > image.size()) {
    return Status::Corruption(base_ + ".KEY: shorter than its entries");
  }

  JournalTransaction transaction(journal());
  int next = next_record();
  int free = free_count();
  Status status;
  // One deletion moves the entries after it up by one and leaves the last
  // slot as it was: the file's last entry not deleted before it. trailing[j]
  // is the entry left in slot count - j by the j-th deletion.
  std::vector<int> trailing;
  trailing.reserve(indexes.size());
  std::vector<char> deleted(static_cast<size_t>(count) + 1, 0);
  int last_alive = count;
  for (const int index : indexes) {
    while (deleted[static_cast<size_t>(last_alive)] != 0) --last_alive;
    // Noted before the entry is marked as deleted, because deleting the last entry leaves that
    // same entry behind in its slot.
    trailing.push_back(last_alive);
    deleted[static_cast<size_t>(index)] = 1;
    const KeyEntry entry = DecodeKeyEntry(entry_bytes(index));
    if (entry.record_number < 1) {
      status =
          Status::Corruption(base_ + ".KEY: entry " + std::to_string(index) + " has no record");
      break;
    }
    std::string bytes(clear_record ? static_cast<size_t>(record_length()) : kNotesLinkLength, '\0');
    // Each freed record points to the one freed before it. With next record 11, deleting records 4
    // and then 7 stores 11 in record 4 and 4 in record 7, and the header ends with 7.
    PutWord(bytes, 0, next);
    status =
        records_.WriteAt(static_cast<uint64_t>(entry.record_number - 1) * record_length(), bytes);
    if (!status.ok()) break;
    // Pairs are added as the loop runs, so after an error the list may hold deletions that did not
    // succeed.
    if (freed != nullptr) freed->emplace_back(entry.record_number, next);
    next = entry.record_number;
    ++free;
  }
  if (status.ok()) {
    // Entries before the lowest deleted index keep their slots, so the rewrite starts there.
    const int first = *std::min_element(indexes.begin(), indexes.end());
    const int kept_count = count - static_cast<int>(indexes.size());
    std::string tail;
    tail.reserve(static_cast<size_t>(count - first + 1) * kKeyRecordLength);
    for (int index = first; index <= count; ++index) {
      if (gone[static_cast<size_t>(index)] == 0) tail += entry_bytes(index);
    }
    // Fills the slots behind the kept entries. Deleting 4 and then 2 from A B C D records D and
    // then C as left behind, so the file becomes A C C D with a count of 2.
    for (int slot = kept_count + 1; slot <= count; ++slot) {
      tail += entry_bytes(trailing[static_cast<size_t>(count - slot)]);
    }
    status = keys_.WriteAt(KeyRecordOffset(first + 1), tail);
    if (status.ok()) status = WriteCounts(kept_count, free, next);
  }
  return transaction.Commit(std::move(status));
}

Status DataFile::DeleteEntriesInStorage(const std::vector<int>& indexes, bool clear_record,
                                        std::vector<std::pair<int, int>>* freed) {
  // DeleteEntries branches here before its own read-only test, so the test is repeated.
  if (read_only()) return ReadOnlyStatus();
  // The indexes count in the file as it is now: each deletion shifts the
  // entries after it, so later indexes are taken down by the earlier ones.
  std::unique_ptr<StorageOperation> operation = storage_->BeginOperation();
  std::vector<int> done;
  Status status;
  for (const int index : indexes) {
    int shifted = index;
    // Takes off one for each earlier deletion in front of this index. For 5, 2, 7 the storage is
    // asked to delete 5, 2 and then 5, since two entries before the seventh are gone.
    for (const int earlier : done) shifted -= earlier < index ? 1 : 0;
    int freed_record = 0;
    int link = 0;
    status = storage_->DeleteEntry(shifted, clear_record, &freed_record, &link);
    if (!status.ok()) break;
    if (freed != nullptr) freed->emplace_back(freed_record, link);
    // Keeps the index as the caller gave it, not the shifted one, because the comparison above is
    // between positions in the unchanged file.
    done.push_back(index);
  }
  return operation->Commit(std::move(status));
}

bool DataFile::ReadRecord(int record_number, std::string& record) const {
  if (storage_ != nullptr) return storage_->ReadRecord(record_number, record);
  const size_t length = static_cast<size_t>(std::max(record_length(), 0));
  // Zeros are the default content: a record that the file cuts short keeps them after the bytes
  // read, and a failed read leaves a record of full length.
  record.assign(length, '\0');
  if (record_number < 1 || length == 0 || !records_.is_open()) return false;
  std::string bytes(length, '\0');
  records_.ReadAt(static_cast<uint64_t>(record_number - 1) * length, bytes);
  if (bytes.empty()) return false;
  record.replace(0, bytes.size(), bytes);
  return true;
}

Status DataFile::WriteRecord(int record_number, std::string_view record) {
  if (storage_ != nullptr) {
    if (read_only()) return ReadOnlyStatus();
    return storage_->WriteRecord(record_number, record);
  }
  if (read_only()) return ReadOnlyStatus();
  if (record_number < 1)
    return Status::NotFound(base_ + ".DTA: record " + std::to_string(record_number));
  const size_t length = static_cast<size_t>(record_length());
  std::string bytes(record.substr(0, length));
  // Shorter records are filled up with zeros, so nothing of a former, longer content stays behind.
  // Longer ones are cut, as the excess would run into the next record.
  bytes.resize(length, '\0');
  return records_.WriteAt(static_cast<uint64_t>(record_number - 1) * length, bytes);
}

int DataFile::ReadCurrentClient() const { return GetWord(KeyImage(), kCurrentClientOffset); }

Status DataFile::WriteCurrentClient(int client_number) {
  if (storage_ != nullptr) {
    if (read_only()) return ReadOnlyStatus();
    return storage_->WriteCurrentClient(client_number);
  }
  if (read_only()) return ReadOnlyStatus();
  // Setting the client that is already current writes nothing to the key file.
  if (ReadCurrentClient() == client_number) return Status::Ok();
  std::string bytes;
  PutWord(bytes, 0, client_number);
  return keys_.WriteAt(kCurrentClientOffset, bytes);
}

}  // namespace clientdb
