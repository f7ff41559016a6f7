/*
 * Keeps a signed mode number in one small file and reads a list of comma-separated pairs from
 * another. A file that cannot be opened for reading gives mode 0 or an empty list, not an error.
 */
#include "store/start_files.h"

#include <string_view>

#include "dos/record_file.h"
#include "dos/text.h"
#include "store/key_file.h"

namespace clientdb {
namespace {

std::string Item(std::string_view text) {
  std::string item(text);
  TrimBoth(item);
  // The size test keeps a lone quote, which is both first and last character, from being taken for
  // a pair.
  if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
    item = item.substr(1, item.size() - 2);
    TrimBoth(item);
  }
  return item;
}

}  // namespace

int ReadDbMode(Dos& dos) {
  RecordFile file;
  if (file.Open(dos, kClientDbFile, 2, RecordFile::Mode::kRead) != kDosOk) return 0;
  std::string record;
  if (!file.Get(1, record)) return 0;
  const int value = GetWord(record, 0);
  // Turns the unsigned word into a signed number: 0xFFFF is 65535 - 65536 = -1.
  return value >= 0x8000 ? value - 0x10000 : value;
}

bool WriteDbMode(Dos& dos, int mode) {
  RecordFile file;
  if (file.Open(dos, kClientDbFile, 2, RecordFile::Mode::kOpenOrCreate) != kDosOk) return false;
  std::string record;
  PutWord(record, 0, mode);
  // One 2-byte write inside one sector: it is in the file whole or not at
  // all; synced, it is there when the screen says so.
  return file.Put(1, record) && file.Sync();
}

std::vector<ListedSystem> ReadSubSystemList(Dos& dos, bool* more_listed) {
  if (more_listed != nullptr) *more_listed = false;
  std::vector<ListedSystem> systems;
  RecordFile file;
  if (file.Open(dos, kClientSubFile, 1, RecordFile::Mode::kRead) != kDosOk) return systems;
  std::string text(file.SizeBytes(), '\0');
  file.ReadAt(0, text);
  // A DOS end-of-file mark ends the text.
  if (size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);

  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Moved on before the checks below, so a line skipped by continue is not read again.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    // Only the first comma splits: A,B,C gives A and B,C.
    ListedSystem system{Item(line.substr(0, comma)), Item(line.substr(comma + 1))};
    if (system.name.empty()) continue;
    // Comes after the skips, so more_listed means a further usable line, not just a blank one.
    if (static_cast<int>(systems.size()) == kMaxListedSystems) {
      if (more_listed != nullptr) *more_listed = true;
      break;
    }
    systems.push_back(std::move(system));
  }
  return systems;
}

}  // namespace clientdb
