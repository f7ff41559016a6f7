/*
 * Orders the fixed-length records of a work file by plain byte comparison and defines how its
 * header and records are laid out. The first record slot holds the header with count and record
 * length; the sort records follow from the second slot on. SortFile shows a window around
 * SortWorkFile, which reads the header and either sorts the records in one block or hands them to
 * ExternalSort. That path writes sorted runs to temporary files and merges them back through
 * RunReader objects.
 */
#include "printing/sort_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <queue>
#include <vector>

#include "dos/record_file.h"
#include "store/key_file.h"
#include "ui/window.h"

namespace clientdb {
namespace {}  // namespace

// The block must hold whole records, since bytes after the last whole one would not be copied
// back. Equal records are identical in every byte, so an unstable sort is enough.
void SortRecords(std::string& block, size_t record_length) {
  const size_t count = block.size() / record_length;
  const char* base = block.data();
  // Each record's first sixteen bytes as two numbers that order as the
  // bytes do: most comparisons end there, and only equal ones read the rest
  // of the records.
  struct Item {
    uint64_t high;
    uint64_t low;
    uint32_t record;
  };
  constexpr size_t kPrefixBytes = 16;
  const size_t prefix_bytes = std::min(record_length, kPrefixBytes);
  std::vector<Item> order(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(base + i * record_length);
    uint64_t high = 0;
    uint64_t low = 0;
    // The first byte ends up highest and missing bytes count as zero, so a two-byte record "AB"
    // gives high 0x4142000000000000 and low 0. Unsigned bytes keep values from 0x80 up in memcmp
    // order.
    for (size_t b = 0; b < 8; ++b) high = (high << 8) | (b < prefix_bytes ? bytes[b] : 0);
    for (size_t b = 8; b < 16; ++b) low = (low << 8) | (b < prefix_bytes ? bytes[b] : 0);
    order[i] = Item{high, low, static_cast<uint32_t>(i)};
  }
  // Zero for records of sixteen bytes or fewer; memcmp then compares nothing and reports them
  // equal.
  const size_t rest = record_length - prefix_bytes;
  std::sort(order.begin(), order.end(),
            [base, record_length, prefix_bytes, rest](const Item& a, const Item& b) {
              if (a.high != b.high) return a.high < b.high;
              if (a.low != b.low) return a.low < b.low;
              return std::memcmp(base + size_t{a.record} * record_length + prefix_bytes,
                                 base + size_t{b.record} * record_length + prefix_bytes, rest) < 0;
            });
  std::string sorted;
  sorted.reserve(block.size());
  for (const Item& item : order)
    sorted.append(base + size_t{item.record} * record_length, record_length);
  block.swap(sorted);
}

namespace {

// "B:SORT.$$$" -> "B:"; "C:.\SORT.$$$" -> "C:.\".
std::string LocationOf(std::string_view name) {
  const size_t end = name.find_last_of("\\:");
  return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

// Run 12 gives SRT00012.$$$. The min keeps the subtraction from wrapping when the number has more
// than five digits.
std::string RunName(const std::string& location, size_t run) {
  std::string digits = std::to_string(run);
  digits.insert(0, 5 - std::min<size_t>(digits.size(), 5), '0');
  return location + "SRT" + digits + ".$$$";
}

// Reads one sorted run a block at a time.
class RunReader {
 public:
  RunReader(RecordFile& file, size_t record_length, size_t records, size_t block_records)
      : file_(file), record_length_(record_length), left_(records), block_records_(block_records) {}

  // Reads only once the current block is used up, and also returns true at the end of the run;
  // false means a failed read. Call it before the first front() and after each Pop(), then check
  // empty().
  bool Fill() {
    if (next_ < block_.size() || left_ == 0) return true;
    const size_t take = std::min(left_, block_records_);
    block_.assign(take * record_length_, '\0');
    if (!file_.ReadAt(offset_, block_)) return false;
    offset_ += block_.size();
    left_ -= take;
    next_ = 0;
    return true;
  }
  bool empty() const { return next_ >= block_.size() && left_ == 0; }
  const char* front() const { return block_.data() + next_; }
  void Pop() { next_ += record_length_; }

 private:
  RecordFile& file_;
  size_t record_length_;
  size_t left_;
  size_t block_records_;
  uint64_t offset_ = 0;
  std::string block_;
  size_t next_ = 0;
};

// Sorts the records in runs that fit the memory bound, then merges the runs
// back into the work file.
bool ExternalSort(Dos& dos, std::string_view name, RecordFile& work, size_t count,
                  size_t record_length, size_t memory_bytes) {
  const std::string location = LocationOf(name);
  // A run holds at least two records, even when the memory bound is smaller than that.
  const size_t run_records = std::max<size_t>(2, memory_bytes / record_length);
  std::vector<RecordFile> runs;
  std::vector<size_t> run_sizes;
  std::vector<std::string> run_names;
  bool ok = true;
  for (size_t first = 0; ok && first < count; first += run_records) {
    const size_t take = std::min(run_records, count - first);
    std::string block(take * record_length, '\0');
    ok = work.ReadAt((first + 1) * record_length, block);
    if (!ok) break;
    SortRecords(block, record_length);
    RecordFile run;
    // The name is noted before the file is opened, so the cleanup below also covers a run whose
    // open or write fails.
    run_names.push_back(RunName(location, runs.size() + 1));
    ok = run.Open(dos, run_names.back(), static_cast<int>(record_length),
                  RecordFile::Mode::kOpenOrCreate) == kDosOk &&
         run.Truncate(0) && run.WriteAt(0, block);
    runs.push_back(std::move(run));
    run_sizes.push_back(take);
  }

  if (ok) {
    // The bound is shared by one block per run and the output buffer: 100000 bytes, 100-byte
    // records and 3 runs give 100000 / (100 * 4) = 250 records each.
    const size_t block_records =
        std::max<size_t>(1, memory_bytes / (record_length * (runs.size() + 1)));
    std::vector<RunReader> readers;
    readers.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      readers.emplace_back(runs[i], record_length, run_sizes[i], block_records);
    }
    // priority_queue keeps its largest element on top, so the reversed comparison brings up the
    // smallest record; ties go to the earlier run.
    auto greater = [&readers, record_length](size_t a, size_t b) {
      const int order = std::memcmp(readers[a].front(), readers[b].front(), record_length);
      return order != 0 ? order > 0 : a > b;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(greater)> heap(greater);
    for (size_t i = 0; ok && i < readers.size(); ++i) {
      ok = readers[i].Fill();
      if (ok && !readers[i].empty()) heap.push(i);
    }
    std::string out;
    // Every record is in a run by now, so the work file can be overwritten from the slot after the
    // header.
    uint64_t offset = record_length;
    while (ok && !heap.empty()) {
      const size_t i = heap.top();
      // The index leaves the heap before its reader advances, because the comparator looks at the
      // reader's current front and a change underneath would break the heap order.
      heap.pop();
      out.append(readers[i].front(), record_length);
      readers[i].Pop();
      ok = readers[i].Fill();
      if (ok && !readers[i].empty()) heap.push(i);
      // An empty heap means the last record is out, so a partly filled buffer is written too.
      if (out.size() >= block_records * record_length || heap.empty()) {
        ok = ok && work.WriteAt(offset, out);
        offset += out.size();
        out.clear();
      }
    }
  }
  // Runs are closed and then deleted on failure as well as on success.
  for (RecordFile& run : runs) run.Close();
  for (const std::string& run_name : run_names) dos.DosDelete(run_name);
  return ok;
}

}  // namespace

// The indexes take two bytes each at the record's end. The minimum lets the header fit in one
// record slot.
int SortRecordLength(int key_length, bool with_system) {
  return std::max(key_length + (with_system ? 4 : 2), kSortHeaderMinLength);
}

std::string SortHeaderRecord(int count, int record_length) {
  std::string record(static_cast<size_t>(std::max(record_length, kSortHeaderMinLength)), '\0');
  PutWord(record, 0, count);
  PutWord(record, 2, record_length);
  return record;
}

bool ReadSortHeader(std::string_view first_bytes, int& count, int& record_length) {
  if (first_bytes.size() < static_cast<size_t>(kSortHeaderMinLength)) return false;
  count = GetWord(first_bytes, 0);
  record_length = GetWord(first_bytes, 2);
  return record_length >= kSortHeaderMinLength;
}

int SortMasterIndex(std::string_view record) {
  return record.size() < 2 ? 0 : GetWord(record, record.size() - 2);
}

// Meaningful only for records built with a system index; otherwise these bytes belong to the key
// or its padding. Entry indexes start at 1, so 0 stands for none.
int SortSystemIndex(std::string_view record) {
  return record.size() < 4 ? 0 : GetWord(record, record.size() - 4);
}

bool SortWorkFile(Dos& dos, std::string_view name, size_t memory_bytes) {
  RecordFile work;
  // The real record length is known only after the header is read, so the file is opened with the
  // minimum length and read by byte offset.
  if (work.Open(dos, name, kSortHeaderMinLength, RecordFile::Mode::kReadWrite) != kDosOk) {
    return false;
  }
  std::string header(kSortHeaderMinLength, '\0');
  int count = 0;
  int record_length = 0;
  if (!work.ReadAt(0, header) || !ReadSortHeader(header, count, record_length)) return false;
  if (count < 2) return true;  // nothing to compare
  const size_t length = static_cast<size_t>(record_length);
  const size_t records = static_cast<size_t>(count);
  if (records * length > memory_bytes) {
    return ExternalSort(dos, name, work, records, length, memory_bytes);
  }
  std::string block(records * length, '\0');
  if (!work.ReadAt(length, block)) return false;
  SortRecords(block, length);
  return work.WriteAt(length, block);
}

bool SortFile(Ui& ui, const ColorTable& colors, Dos& dos, std::string_view name) {
  int column = 0;
  int row = 0;
  WinOpen(ui, column, row, {"Sorting"}, colors);
  const bool ok = SortWorkFile(dos, name);
  WinClose(ui);
  return ok;
}

}  // namespace clientdb
