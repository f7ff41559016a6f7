#include "store/key_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/text.h"

namespace clientdb {

namespace {

// Entries read by one call of a block scan.
constexpr int kScanBlock = 512;

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ShownText(const std::string& key_text) {
  std::string text = key_text;
  text.resize(kPositionTextLength, ' ');
  UpperCase(text);
  return text;
}

// The first position from first to last whose entry matches; 0 when none.
// Entries are read kScanBlock at a time.
template <typename Match>
int Scan(const DataFile& file, int first, int last, Match match) {
  std::vector<KeyEntry> block;
  for (int start = first; start <= last; start += kScanBlock) {
    const int count = std::min(kScanBlock, last - start + 1);
    if (!file.ReadEntries(start, count, block)) return 0;
    for (size_t i = 0; i < block.size(); ++i) {
      if (match(block[i])) return start + static_cast<int>(i);
    }
    if (static_cast<int>(block.size()) < count) return 0;
  }
  return 0;
}

// The first byte of a key text in name order (blanks and NULs before it
// left out, a-z as A-Z), -1 for an empty key.
int OrderedFirstByte(std::string_view key_text) {
  for (char c : key_text) {
    if (c != ' ' && c != '\0') return static_cast<unsigned char>(Capital(c));
  }
  return -1;
}

// The first position whose ordered first byte is at least byte (entry_count
// + 1 when none), by binary search over a file in name order.
int LowerBoundFirstByte(const DataFile& file, int byte) {
  int low = 1;
  int high = file.entry_count() + 1;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const std::string_view key = file.KeyTextAt(middle);
    if (key.empty()) return high;
    if (OrderedFirstByte(key) < byte) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The first position from first to last whose key text begins with letter;
// 0 when none.
int ScanFirstLetter(const DataFile& file, int first, int last, char letter) {
  for (int index = first; index <= last; ++index) {
    const std::string_view key = file.KeyTextAt(index);
    if (key.empty()) return 0;
    if (Capital(key[0]) == letter) return index;
  }
  return 0;
}

bool BeginsWith(const KeyEntry& entry, std::string_view prefix) {
  if (entry.key_text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Capital(entry.key_text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

int FindPrefixEntry(const DataFile& file, std::string_view prefix) {
  auto matches = [prefix](const KeyEntry& entry) { return BeginsWith(entry, prefix); };
  if (file.key_order() != KeyOrder::kName || prefix.empty() || IsBlank(prefix.front())) {
    return Scan(file, 1, file.entry_count(), matches);
  }
  // In name order the entries whose ordered key begins with the prefix stand
  // together from the first key not below it; a key stored with blanks in
  // front (never written by the program) is ordered there but does not match.
  bool equal = false;
  KeyEntry entry;
  for (int position = file.FindKey(prefix, equal); file.ReadEntry(position, entry); ++position) {
    if (matches(entry)) return position;
    if (NormalizedKey(entry.key_text, KeyOrder::kName).compare(0, prefix.size(), prefix) != 0) {
      return 0;
    }
  }
  return 0;
}

int FindPositionEntry(const DataFile& file, std::string_view position_text) {
  const std::string wanted(position_text);
  auto matches = [&](const KeyEntry& entry) { return ShownText(entry.key_text) == wanted; };
  if (file.key_order() != KeyOrder::kName) return Scan(file, 1, file.entry_count(), matches);
  // A matching entry has the same normalised key as the text, and no two
  // entries share one: the binary search finds the only candidate.
  bool equal = false;
  const int position = file.FindKey(wanted, equal);
  KeyEntry entry;
  if (!equal || !file.ReadEntry(position, entry) || !matches(entry)) return 0;
  return position;
}

int FindFirstLetterEntry(const DataFile& file, char letter, int current) {
  const int count = file.entry_count();
  int low = 1;
  int high = count;
  if (file.key_order() == KeyOrder::kName && !IsBlank(letter)) {
    // In name order the entries that begin with the letter stand together.
    const int byte = static_cast<unsigned char>(letter);
    low = LowerBoundFirstByte(file, byte);
    high = byte == 0xFF ? count : LowerBoundFirstByte(file, byte + 1) - 1;
  }
  if (const int found = ScanFirstLetter(file, std::max(low, current + 1), high, letter)) {
    return found;
  }
  return ScanFirstLetter(file, low, std::min(high, current - 1), letter);
}

}  // namespace clientdb
