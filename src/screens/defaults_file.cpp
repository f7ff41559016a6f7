/*
 * Finds the defaults file of a field and keeps its values sorted, one per fixed-length record
 * after a count record. A DefaultsFile must be opened first, since the widths given to Open fix
 * the record length and where the label begins. Save and Delete shift whole records to make or
 * close a gap and finish with WriteCount, which also sets the file's length. Read and both changes
 * rely on count_, which ReadCount limits to what the file really holds.
 */
#include "screens/defaults_file.h"

#include <algorithm>
#include <cstdint>

#include "dos/coding.h"
#include "dos/text.h"

namespace clientdb {

namespace {

// A record holds at least the two bytes of the count.
constexpr int kMinRecordLength = 2;

std::string UpToNul(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

bool IsDefaultsFileName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 8) return false;
  // The extension runs from the first dot, so a name with a second dot such as "A.B.DEF" fails
  // here.
  std::string extension(name.substr(dot));
  UpperCase(extension);
  if (extension != ".DEF") return false;
  const std::string_view base = name.substr(0, dot);
  return std::all_of(base.begin(), base.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("_-$~!#&@").find(c) != std::string_view::npos;
  });
}

int FindDefaultFile(int screen, int field, std::span<const OptionEntry> directory,
                    std::string& file_name) {
  for (const OptionEntry& entry : directory) {
    // The first entry for the field decides: if its name is refused, later entries for the same
    // field are not tried.
    if (entry.screen != screen || entry.field != field) continue;
    std::string name = entry.label;
    TrimBoth(name);
    if (name.find('.') == std::string::npos) name += ".DEF";
    // Only a defaults file of the program's directory: never a drive, a
    // path or a data file such as MASTER.KEY.
    if (!IsDefaultsFileName(SplitLabelWidth(name).file_name)) return -1;
    file_name = std::move(name);
    return 0;
  }
  return -1;
}

DefaultsFileName SplitLabelWidth(std::string_view name) {
  DefaultsFileName split{std::string(name), 0};
  const size_t open = name.find('[');
  if (open == std::string_view::npos) return split;
  size_t end = open + 1;
  int width = 0;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
    // Limited at every digit, so a long number cannot overflow: "[999]" goes 9, 66, 66.
    width = std::min(width * 10 + (name[end] - '0'), kMaxLabelWidth);
    ++end;
  }
  const size_t close = name.find(']', open);
  // With a closing bracket everything up to it goes, even text after the digits. Without one only
  // "[" and the digits go, so "PLAN[20.DEF" still gives "PLAN.DEF" and 20.
  if (close != std::string_view::npos) end = close + 1;
  split.file_name.erase(open, end - open);
  split.label_width = width;
  return split;
}

std::string DefaultsKey(std::string_view value) {
  std::string key(value);
  TrimBoth(key);
  UpperCase(key);
  return key;
}

int DefaultsFile::Open(Dos& dos, std::string_view name, int value_width, int label_width) {
  Close();
  value_width_ = std::max(value_width, 0);
  label_width_ = std::clamp(label_width, 0, kMaxLabelWidth);
  count_ = 0;
  const int length = std::max(value_width_ + label_width_, kMinRecordLength);
  if (const int error = file_.Open(dos, name, length, RecordFile::Mode::kOpenOrCreate)) {
    // A file that cannot be written still shows its defaults.
    if (file_.Open(dos, name, length, RecordFile::Mode::kRead) != 0) return error;
  }
  if (file_.SizeBytes() == 0) file_.Put(1, "");
  ReadCount();
  return 0;
}

void DefaultsFile::ReadCount() {
  std::string record;
  if (!file_.Get(1, record)) {
    count_ = 0;
    return;
  }
  const int stored = GetSignedWord(record, 0);
  const uint64_t whole = file_.SizeBytes() / static_cast<uint64_t>(file_.record_length());
  // One record is the count itself, so 5 whole records hold 4 defaults. The limit is applied
  // before the cast to keep a huge file within int.
  const int held = static_cast<int>(std::min<uint64_t>(whole, kMaxDefaultsCount + 1)) - 1;
  // A negative stored count becomes 0. held is -1 when not even record 1 is whole, and clamp needs
  // an upper bound that is not below 0.
  count_ = std::clamp(stored, 0, std::max(held, 0));
}

bool DefaultsFile::WriteCount(int count) {
  std::string record;
  PutWord(record, 0, count);
  if (!file_.Put(1, record)) return false;
  // Changed only once the count is in the file, so a failed write leaves the old count in force.
  count_ = count;
  // Drops what lies past the last default: a cut record, stale records.
  const uint64_t size = static_cast<uint64_t>(count + 1) * file_.record_length();
  return file_.SizeBytes() == size || file_.Truncate(size);
}

bool DefaultsFile::Read(int i, std::string& value, std::string& label) const {
  value.clear();
  label.clear();
  if (i < 1 || i > count_) return false;
  std::string record;
  // Default i lies in record i + 1, behind the count record.
  if (!file_.Get(static_cast<uint32_t>(i + 1), record)) return false;
  const std::string_view bytes(record);
  value = UpToNul(bytes.substr(0, static_cast<size_t>(value_width_)));
  // A record cut short before its label still gives its value, with an empty label.
  if (label_width_ > 0 && bytes.size() > static_cast<size_t>(value_width_)) {
    label = UpToNul(bytes.substr(static_cast<size_t>(value_width_)));
  }
  return true;
}

bool DefaultsFile::Move(int from, int to) {
  std::string record;
  return file_.Get(static_cast<uint32_t>(from + 1), record) &&
         file_.Put(static_cast<uint32_t>(to + 1), record);
}

std::string DefaultsFile::Record(std::string_view value, std::string_view label) const {
  std::string record(value.substr(0, static_cast<size_t>(value_width_)));
  // Padded to the full value width so that the label always begins at the same byte.
  record.resize(static_cast<size_t>(value_width_), '\0');
  record += label.substr(0, static_cast<size_t>(label_width_));
  return record;
}

bool DefaultsFile::Delete(int i) {
  if (i < 1 || i > count_) return false;
  // Runs upward so that each record is copied before it is overwritten. Deleting default 2 of 4
  // moves 3 to 2 and 4 to 3; WriteCount then cuts off the old fourth.
  for (int from = i + 1; from <= count_; ++from) {
    if (!Move(from, from - 1)) return false;
  }
  return WriteCount(count_ - 1);
}

bool DefaultsFile::Save(std::string_view value, std::string_view label) {
  const std::string key = DefaultsKey(value);
  int place = count_ + 1;
  for (int i = 1; i <= count_; ++i) {
    std::string stored;
    std::string stored_label;
    if (!Read(i, stored, stored_label)) return false;
    const std::string stored_key = DefaultsKey(stored);
    if (stored_key == key) {
      // Without labels there is nothing to replace, so a value already held succeeds without a
      // write.
      if (label_width_ == 0) return true;
      std::string record;
      if (!file_.Get(static_cast<uint32_t>(i + 1), record)) return false;
      // Only the bytes after the value change, so the value keeps the spelling under which it was
      // first saved.
      record.replace(static_cast<size_t>(value_width_), std::string::npos,
                     Record("", label).substr(static_cast<size_t>(value_width_)));
      return file_.Put(static_cast<uint32_t>(i + 1), record) && WriteCount(count_);
    }
    // The order is ascending, so the first larger key marks the place and no equal key can follow.
    // With none larger, place stays just past the last default.
    if (stored_key > key) {
      place = i;
      break;
    }
  }
  // Tested after the search, so a full file still accepts a new label, and before the shift, so a
  // refusal moves nothing.
  if (count_ >= kMaxDefaultsCount) return false;
  // Runs downward for the same reason that Delete runs upward. Saving B among A, C, D moves D to 4
  // and C to 3, then writes B as default 2.
  for (int from = count_; from >= place; --from) {
    if (!Move(from, from + 1)) return false;
  }
  return file_.Put(static_cast<uint32_t>(place + 1), Record(value, label)) &&
         WriteCount(count_ + 1);
}

}  // namespace clientdb
