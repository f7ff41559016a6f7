/*
 * Compares a data file's key file with its record file and words each mismatch as text naming the
 * file. InspectDataFiles looks at the pair by name before it is opened; CheckOpenedDataFile then
 * runs an OpenCheck over sizes, entries and freed records, in that order, and collects the result
 * in a DataFileHealth. EntryFault judges a single entry from that result, while RunFault needs
 * none and looks only at the header and the entries about to go. An empty string means no fault,
 * and a data file kept in a database passes without the file checks.
 */
#include "store/data_file_health.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "dos/text.h"

namespace clientdb {
namespace {

// Byte position of the record number within a raw entry; CheckEntries reads the word there
// directly instead of decoding each entry.
constexpr size_t kRecordNumberOffset = 26;

// An entry as the faults name it: its position and its name.
std::string EntryName(const DataFile& file, int index, std::string_view record) {
  std::string_view key = record.substr(0, kKeyTextLength);
  std::string text = "entry " + std::to_string(index);
  // In this key order the first two bytes are a binary client number, so they are printed as a
  // number and taken off before the rest is treated as text.
  if (file.key_order() == KeyOrder::kClientRecord && key.size() >= 2) {
    text += " of client " + std::to_string(KeyClientNumber(key));
    key.remove_prefix(2);
  }
  std::string name(key);
  for (char& c : name) {
    // Without the cast, bytes from 128 up would be negative where char is signed and would turn
    // into '?' too.
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  TrimBoth(name);
  return text + " \"" + name + "\"";
}

// Serves one run over one file. It holds references, so the file and the health must outlive it,
// and the tables by record number are filled by CheckEntries before the later steps look at them.
class OpenCheck {
 public:
  OpenCheck(const DataFile& file, DataFileHealth& health)
      : file_(file),
        health_(health),
        key_name_(file.base_name() + ".KEY"),
        record_name_(file.base_name() + ".DTA") {}

  void Run() {
    const KeyHeader& header = file_.header();
    const int n = header.entry_count;
    const int f = header.free_count;
    if (file_.storage() != nullptr) {
      // A database keeps its entries unique and their records apart itself;
      // there are no file sizes or chains of bytes to check.
      health_.entries_held = n;
      health_.record_total = n + f;
      return;
    }
    const uint64_t key_bytes = file_.key_file().SizeBytes();
    if (key_bytes % kKeyRecordLength != 0) {
      Fault(key_name_,
            "is cut short: " + std::to_string(key_bytes) + " bytes are not whole 36-byte records");
    }
    // The first 36 bytes are the header: 3,636 bytes are 101 records and so 100 entries. The test
    // for zero keeps the unsigned subtraction from wrapping on an empty file, and the cap keeps
    // the result within an int.
    health_.entries_held = static_cast<int>(std::min<uint64_t>(
        key_bytes / kKeyRecordLength > 0 ? key_bytes / kKeyRecordLength - 1 : 0, kMaxRecordNumber));
    if (n > health_.entries_held) {
      Fault(key_name_, "entryCount is " + std::to_string(n) + " but the file holds " +
                           std::to_string(health_.entries_held) + " entries");
    }
    // Stops here because total_ sizes the tables below and bounds every record number.
    if (n + f > kMaxRecordNumber) {
      Fault(key_name_, "entryCount " + std::to_string(n) + " and freeCount " + std::to_string(f) +
                           " are more records than a data file can hold");
      return;
    }
    const uint64_t record_bytes = file_.record_file().SizeBytes();
    const int length = header.record_length;
    // Rounds down, so a partial record at the end does not count: 250 bytes at length 100 hold 2
    // records.
    records_held_ = static_cast<int>(record_bytes / static_cast<uint64_t>(length));
    total_ = n + f;
    health_.record_total = total_;
    // Records count from 1, so slot 0 stays unused; the extra slot at the end lets total_ + 1 be
    // looked up as well.
    users_.assign(static_cast<size_t>(total_) + 2, 0);
    // A cut file still has the entries it does hold checked, hence the smaller of the two counts.
    CheckEntries(std::min(n, health_.entries_held));
    // With no freed records, nextRecord must be a number no entry has reached: if the highest in
    // use is 3, then 4 passes and 3 is a fault. One past the maximum is allowed, since a file
    // using the last record number has no other value left.
    if (f == 0) {
      if (header.next_record <= highest_used_ || header.next_record > kMaxRecordNumber + 1) {
        Fault(key_name_,
              "nextRecord " + std::to_string(header.next_record) +
                  (InUse(header.next_record) ? " is the record of " + UserOf(header.next_record)
                                             : " does not lie past the records in use"));
      }
      return;
    }
    CheckFreeChain(header.next_record, f, length);
  }

 private:
  void Fault(const std::string& file, const std::string& text) {
    health_.faults.push_back(file + ": " + text);
  }

  // The bounds test lets callers ask about a nextRecord straight from the header, which may be any
  // number.
  bool InUse(int r) const {
    return r >= 1 && r < static_cast<int>(users_.size()) && users_[static_cast<size_t>(r)] > 0;
  }
  // Entries count from 1 and block_ starts after the header, so entry 3 is bytes 72 to 107. The
  // view points into block_ and is good only while block_ stays unchanged.
  std::string_view EntryRecord(int index) const {
    return std::string_view(block_).substr(static_cast<size_t>(index - 1) * kKeyRecordLength,
                                           kKeyRecordLength);
  }
  // The first entry that uses record r, as the faults name it.
  std::string UserOf(int r) const {
    // InUse must come first: first_user_ is sized only once the entries have been read, and a use
    // count above zero proves that this has happened.
    const int index = InUse(r) ? first_user_[static_cast<size_t>(r)] : 0;
    return index == 0 ? "an entry" : EntryName(file_, index, EntryRecord(index));
  }

  void CheckEntries(int count) {
    if (count <= 0) return;
    block_.assign(static_cast<size_t>(count) * kKeyRecordLength, '\0');
    // Reading from offset kKeyRecordLength skips the header; one read fetches all the entries.
    if (!file_.key_file().ReadAt(kKeyRecordLength, block_)) {
      Fault(key_name_, "its entries cannot be read");
      return;
    }
    first_user_.assign(users_.size(), 0);
    for (int i = 0; i < count; ++i) {
      const std::string_view record = EntryRecord(i + 1);
      const int r = GetWord(record, kRecordNumberOffset);
      // The number is used as an index below, so one out of range is reported and the entry left
      // out of the tables.
      if (r < 1 || r > total_) {
        Fault(key_name_, EntryName(file_, i + 1, record) + " has record number " +
                             std::to_string(r) + ", outside 1.." + std::to_string(total_));
        continue;
      }
      // The entry is still counted as a user, so the nextRecord and free chain checks know that
      // its record is taken.
      if (r > records_held_) {
        Fault(record_name_, "ends before record " + std::to_string(r) + ", of " +
                                EntryName(file_, i + 1, record));
      }
      int& users = users_[static_cast<size_t>(r)];
      // Testing for exactly 1 puts each shared number in the list once. If three entries use
      // record 7, the second is reported and adds 7, and the third only raises the count.
      if (users == 1) {
        Fault(key_name_, EntryName(file_, i + 1, record) + " uses record " + std::to_string(r) +
                             " of " + UserOf(r));
        health_.shared_records.push_back(r);
      }
      if (users == 0) first_user_[static_cast<size_t>(r)] = i + 1;
      ++users;
      highest_used_ = std::max(highest_used_, r);
    }
    // Entries come in file order, not by record number; the binary search in EntryFault needs the
    // list sorted.
    std::sort(health_.shared_records.begin(), health_.shared_records.end());
  }

  // The free chain: freeCount links from nextRecord, each a record no entry
  // uses and inside the record file, none twice.
  void CheckFreeChain(int next, int free_count, int length) {
    std::vector<bool> seen(users_.size(), false);
    int r = next;
    // Follows exactly free_count records and stops at the first fault, since a bad record gives no
    // link to trust. With freeCount 2 and the chain 5, 2, 9, records 5 and 2 are tested; the 9
    // read from record 2 is not.
    for (int k = 0; k < free_count; ++k) {
      const std::string which = k == 0 ? "nextRecord " + std::to_string(r)
                                       : "the free chain's record " + std::to_string(r);
      // Must precede the lookup in seen, which has no bounds test of its own.
      if (r < 1 || r > total_) {
        Fault(key_name_, which + " lies outside 1.." + std::to_string(total_));
        return;
      }
      if (InUse(r)) {
        Fault(key_name_, which + " is the record of " + UserOf(r));
        return;
      }
      if (seen[static_cast<size_t>(r)]) {
        Fault(key_name_, "the free chain runs in a circle at record " + std::to_string(r));
        return;
      }
      if (r > records_held_) {
        Fault(record_name_, "ends before freed record " + std::to_string(r));
        return;
      }
      seen[static_cast<size_t>(r)] = true;
      std::string link(2, '\0');
      // A freed record keeps the number of the next one in its first two bytes. Record 5 at length
      // 100 starts at byte 400.
      if (!file_.record_file().ReadAt(static_cast<uint64_t>(r - 1) * static_cast<uint64_t>(length),
                                      link)) {
        Fault(record_name_, "freed record " + std::to_string(r) + " cannot be read");
        return;
      }
      r = GetWord(link, 0);
    }
  }

  const DataFile& file_;
  DataFileHealth& health_;
  const std::string key_name_;
  const std::string record_name_;
  int records_held_ = 0;
  int total_ = 0;
  // Stays 0 when no entry was counted, so nextRecord 1 passes in a file without entries.
  int highest_used_ = 0;
  std::string block_;            // the entries as read
  std::vector<int> users_;       // by record number: the entries that use it
  std::vector<int> first_user_;  // by record number: the first entry that uses it
};

}  // namespace

DataFileHealth CheckOpenedDataFile(const DataFile& file) {
  DataFileHealth health;
  health.checked = true;
  OpenCheck(file, health).Run();
  return health;
}

std::string RunFault(const DataFile& file, int first, int count) {
  const std::string key_name = file.base_name() + ".KEY";
  if (file.storage() != nullptr) return {};
  const KeyHeader& header = file.header();
  // This count includes the header record, which is why it is compared with entry_count + 1.
  const uint64_t held = file.key_file().SizeBytes() / kKeyRecordLength;
  const int total = header.entry_count + header.free_count;
  if (held < static_cast<uint64_t>(header.entry_count) + 1 || total > kMaxRecordNumber) {
    return key_name + ": entryCount and freeCount do not match the file";
  }
  const uint64_t records =
      file.record_file().SizeBytes() / static_cast<uint64_t>(std::max(1, header.record_length));
  std::vector<KeyEntry> entries;
  if (!file.ReadEntries(first, count, entries)) return key_name + ": entries cannot be read";
  for (size_t i = 0; i < entries.size(); ++i) {
    const int r = entries[i].record_number;
    // With freed records, nextRecord is the head of the chain, so an entry using that number
    // claims a record already freed. Without them it is merely the next unused number, and the
    // comparison is left out.
    if (r < 1 || r > total || static_cast<uint64_t>(r) > records ||
        (header.free_count > 0 && r == header.next_record)) {
      return key_name + ": entry " + std::to_string(first + static_cast<int>(i)) +
             " has record number " + std::to_string(r) + ", which cannot be freed";
    }
  }
  return {};
}

std::string EntryFault(const DataFile& file, const DataFileHealth& checked, int index) {
  // A file open for writing passed its checks when opened and has grown or
  // shrunk with every save since: its entries are looked at as they are now.
  const bool take_now = !checked.checked || !file.read_only();
  DataFileHealth fresh;
  // This reads all the entries again, so calling EntryFault for every entry of a file open for
  // writing costs a full check each time.
  if (take_now) fresh = CheckOpenedDataFile(file);
  const DataFileHealth& health = take_now ? fresh : checked;
  const std::string key_name = file.base_name() + ".KEY";
  if (index > health.entries_held) {
    return key_name + ": entry " + std::to_string(index) + " lies past the end of the file";
  }
  KeyEntry entry;
  if (!file.ReadEntry(index, entry)) {
    return key_name + ": entry " + std::to_string(index) + " cannot be read";
  }
  // EntryName works on raw bytes, so the decoded entry is encoded again to be named as in the
  // other faults.
  const std::string record = EncodeKeyEntry(entry);
  const std::string name = EntryName(file, index, record);
  const int r = entry.record_number;
  // Must come before the record file is asked for its size; a database has no such file to
  // measure.
  if (file.storage() != nullptr) return {};
  const int held = static_cast<int>(file.record_file().SizeBytes() /
                                    static_cast<uint64_t>(std::max(1, file.record_length())));
  if (r < 1 || r > health.record_total) {
    return key_name + ": " + name + " has record number " + std::to_string(r) + ", outside 1.." +
           std::to_string(health.record_total);
  }
  if (r > held) {
    return file.base_name() + ".DTA: ends before record " + std::to_string(r) + ", of " + name;
  }
  // Refuses every entry that shares the record, the first one included, because the numbers alone
  // do not tell whose data it holds.
  if (std::binary_search(health.shared_records.begin(), health.shared_records.end(), r)) {
    return key_name + ": " + name + " uses record " + std::to_string(r) + " of another entry";
  }
  return {};
}

std::string UnusableFileText(HostNameState state) {
  switch (state) {
    // A missing file gives no text here; whether that is a fault depends on the other file of the
    // pair, which InspectDataFiles decides.
    case HostNameState::kRegular:
    case HostNameState::kMissing:
      return {};
    case HostNameState::kBadName:
      return "is not a file name inside the drive";
    case HostNameState::kDirectory:
      return "is a directory, not a file";
    case HostNameState::kNotRegular:
      return "is a device or pipe, not a file";
    case HostNameState::kNoPermission:
      return "may not be read (no permission)";
    case HostNameState::kLinkLoop:
      return "is a symbolic link that loops";
    case HostNameState::kLinkNowhere:
      return "is a symbolic link to nothing";
    case HostNameState::kLinkOutside:
      return "is reached through a symbolic link that leads outside the drive";
  }
  return "cannot be used";
}

DataFilePresence InspectDataFiles(Dos& dos, std::string_view base) {
  DataFilePresence presence;
  // Takes the part after the last colon or backslash: "C:\DATA\agent" gives "agent". With neither
  // present, find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole name.
  const std::string name(base.substr(base.find_last_of(":\\") + 1));
  std::string key_name = name + ".KEY";
  std::string record_name = name + ".DTA";
  UpperCase(key_name);
  UpperCase(record_name);
  const HostNameInfo key = dos.drives().Inspect(std::string(base) + ".KEY");
  const HostNameInfo records = dos.drives().Inspect(std::string(base) + ".DTA");
  if (!key.path.empty()) presence.directory = key.path.substr(0, key.path.find_last_of('/'));
  // Also true for a directory or a broken link, so it does not mean that the file can be opened.
  presence.key_file_there = key.state != HostNameState::kMissing;
  if (std::string text = UnusableFileText(key.state); !text.empty()) {
    presence.fault = key_name + " " + text;
    return presence;
  }
  if (std::string text = UnusableFileText(records.state); !text.empty()) {
    presence.fault = record_name + " " + text;
    return presence;
  }
  // With no key file, a record file that is missing or empty is no fault, as nothing would be lost
  // by creating the pair.
  if (key.state == HostNameState::kMissing) {
    if (records.state == HostNameState::kRegular && records.size > 0) {
      presence.fault = key_name + " is missing, but " + record_name + " holds " +
                       std::to_string(records.size) + " bytes of records";
    }
    return presence;
  }
  if (key.size == 0 && records.state == HostNameState::kRegular && records.size > 0) {
    // A fresh header would give the records away to new entries.
    presence.fault = key_name + " is empty, but " + record_name + " holds " +
                     std::to_string(records.size) + " bytes of records";
    return presence;
  }
  if (key.size > 0 && key.size < static_cast<uint64_t>(kKeyRecordLength)) {
    presence.fault = key_name + " is cut short: " + std::to_string(key.size) +
                     " bytes, less than its 36-byte header";
    return presence;
  }
  // A missing record file matters only if the header counts records. Freed ones count too: 0
  // entries and 3 freed records is still a fault. If the key file cannot be opened or read here,
  // no fault is set.
  if (records.state == HostNameState::kMissing && key.size > 0) {
    RecordFile keys;
    std::string header;
    if (keys.Open(dos, std::string(base) + ".KEY", kKeyRecordLength, RecordFile::Mode::kRead) ==
            kDosOk &&
        keys.Get(1, header)) {
      const KeyHeader decoded = DecodeKeyHeader(header);
      if (decoded.entry_count + decoded.free_count > 0) {
        presence.fault = record_name + " is missing, but " + key_name + " holds " +
                         std::to_string(decoded.entry_count) + " entries";
      }
    }
  }
  return presence;
}

}  // namespace clientdb
