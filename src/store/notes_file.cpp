#include "store/notes_file.h"

#include <algorithm>
#include <cmath>

#include "store/data_file_health.h"
#include "store/free_space.h"
#include "store/key_file.h"

namespace clientdb {
namespace {

std::string NotesName(std::string_view location) { return std::string(location) + kNotesFileName; }

// NOTES.DTA through the journal of its storage place.
int OpenNotes(Dos& dos, std::string_view location, HostFile::Mode mode, JournalHandle& file) {
  return dos.journals().OpenFile(NotesName(location), JournalHold::kOnDisk, mode, file);
}

uint64_t RecordOffset(uint32_t record_number) {
  return static_cast<uint64_t>(record_number - 1) * kNotesRecordLength;
}

// File record n, NUL-filled where the file ends; false when it lies wholly
// past the end.
bool GetRecord(const JournalHandle& file, uint32_t record_number, std::string& record) {
  record.assign(kNotesRecordLength, '\0');
  if (record_number == 0) return false;
  std::string bytes(kNotesRecordLength, '\0');
  file.ReadAt(RecordOffset(record_number), bytes);
  if (bytes.empty()) return false;
  record.replace(0, bytes.size(), bytes);
  return true;
}

bool PutRecord(JournalHandle& file, uint32_t record_number, std::string_view record) {
  return file.WriteAt(RecordOffset(record_number), record);
}

int RecordCount(const JournalHandle& file) {
  return static_cast<int>((file.Size() + kNotesRecordLength - 1) / kNotesRecordLength);
}

bool ReadHeader(const JournalHandle& file, NotesHeader& header) {
  std::string record;
  if (!GetRecord(file, 1, record)) return false;
  header = DecodeNotesHeader(record);
  return true;
}

bool WriteHeader(JournalHandle& file, const NotesHeader& header) {
  return PutRecord(file, 1, EncodeNotesHeader(header));
}

// The link of chain record r, or -1 when it cannot be read.
int ReadLink(const JournalHandle& file, int r) {
  std::string record;
  if (r < 1 || !GetRecord(file, static_cast<uint32_t>(r) + 1, record)) return -1;
  return GetWord(record, 0);
}

// Why the header cannot be trusted to hand out records (see NotesHeaderFault).
std::string HeaderFault(const JournalHandle& file, const NotesHeader& header) {
  const int records = static_cast<int>(file.SizeBytes() / kNotesRecordLength) - 1;
  const std::string name = kNotesFileName;
  const int used = header.used_count;
  const int free = header.free_count;
  const int next = header.next_record;
  if (used + free > std::max(records, 0)) {
    return name + ": usedCount " + std::to_string(used) + " and freeCount " + std::to_string(free) +
           " count more records than the file's " + std::to_string(std::max(records, 0));
  }
  if (free == 0 && next <= used) {
    return name + ": nextRecord " + std::to_string(next) + " lies among the " +
           std::to_string(used) + " records in use, none of them freed";
  }
  if (free > 0 && (next < 1 || next > used + free)) {
    return name + ": nextRecord " + std::to_string(next) +
           ", the first freed record, lies outside 1.." + std::to_string(used + free);
  }
  return {};
}

// Records in the chain from first (a broken or cyclic chain is counted only
// as far as the file holds records).
int ChainLength(const JournalHandle& file, int first) {
  const int limit = RecordCount(file);
  int length = 0;
  for (int r = first; r != 0 && length < limit; ++length) {
    r = ReadLink(file, r);
    if (r < 0) break;
  }
  return length;
}

// Whether lines new records fit: freed ones first, then new ones on the
// drive and within the record numbers of the format.
bool NotesFit(StoreEnv& env, std::string_view location, const NotesHeader& header, int lines) {
  if (lines <= header.free_count) return true;
  const int fresh = lines - header.free_count;
  if (header.used_count + header.free_count + fresh > kMaxRecordNumber) return false;
  const DriveSpace space = GetFreeSpace(env, DriveNumber(location));
  if (space.bytes_per_cluster <= 0) return false;
  const double needed =
      std::floor((static_cast<double>(fresh) * kNotesRecordLength - 1) / space.bytes_per_cluster) +
      1;
  return space.free_clusters - needed >= 0;
}

}  // namespace

std::string EncodeNotesHeader(const NotesHeader& header) {
  std::string record(kNotesRecordLength, '\0');
  PutWord(record, 0, header.used_count);
  PutWord(record, 2, header.free_count);
  PutWord(record, 4, header.next_record);
  return record;
}

NotesHeader DecodeNotesHeader(std::string_view record) {
  return NotesHeader{GetWord(record, 0), GetWord(record, 2), GetWord(record, 4)};
}

std::string EncodeNotesRecord(int link, std::string_view line) {
  std::string record(kNotesRecordLength, '\0');
  PutWord(record, 0, link);
  line = line.substr(0, kNotesLineLength);
  record.replace(2, line.size(), line);
  return record;
}

NotesStorage* StoredNotes(Dos& dos, std::string_view location) {
  StorageDrives* drives = dos.storage_drives();
  if (drives == nullptr) return nullptr;
  const int drive = StorageDriveOf(dos, location);
  return drives->Holds(drive) ? drives->Notes(drive) : nullptr;
}

int ReadNotes(Dos& dos, std::string_view location, int first_record, int max_lines,
              std::vector<std::string>& lines, std::string* fault) {
  if (NotesStorage* notes = StoredNotes(dos, location); notes != nullptr) {
    if (fault != nullptr) fault->clear();
    return notes->ReadNotes(first_record, max_lines, lines);
  }
  if (first_record == 0) {
    lines.clear();
    if (fault != nullptr) fault->clear();
    return 0;
  }
  return NotesReader(dos, location).Read(first_record, max_lines, lines, fault);
}

NotesReader::NotesReader(Dos& dos, std::string_view location) : dos_(dos), location_(location) {
  stored_ = StoredNotes(dos, location);
  if (stored_ != nullptr) return;
  open_error_ = OpenNotes(dos, location, HostFile::Mode::kRead, file_);
  if (open_error_ == kDosOk) mapping_ = file_.MapForReading();
}

int NotesReader::Read(int first_record, int max_lines, std::vector<std::string>& lines,
                      std::string* fault) {
  lines.clear();
  std::string ignored;
  std::string& why = fault != nullptr ? *fault : ignored;
  why.clear();
  if (stored_ != nullptr) return stored_->ReadNotes(first_record, max_lines, lines);
  if (first_record == 0) return 0;
  if (open_error_ != kDosOk) {
    // Named as what stands there (a directory, a link out of the drive) when
    // that is why it cannot be opened.
    const std::string what = UnusableFileText(dos_.drives().Inspect(NotesName(location_)).state);
    why = std::string(kNotesFileName) + " " +
          (what.empty() ? "cannot be read (" + DosErrorMessage(open_error_) + ")" : what) +
          ", but a client links to notes in it";
    return 0;
  }
  chained_.clear();
  for (int r = first_record; r > 0 && static_cast<int>(lines.size()) < max_lines;) {
    if (std::find(chained_.begin(), chained_.end(), r) != chained_.end()) {
      why = std::string(kNotesFileName) + ": the notes chain from record " +
            std::to_string(first_record) + " runs in a circle at record " + std::to_string(r);
      break;
    }
    chained_.push_back(r);
    const uint64_t at = RecordOffset(static_cast<uint32_t>(r) + 1);
    const std::string_view mapped = mapping_.bytes();
    if (mapping_.mapped() && at < mapped.size()) {
      record_.assign(mapped.substr(static_cast<size_t>(at), kNotesRecordLength));
      record_.resize(kNotesRecordLength, '\0');
    } else if (mapping_.mapped() || !GetRecord(file_, static_cast<uint32_t>(r) + 1, record_)) {
      why = std::string(kNotesFileName) + ": the notes chain from record " +
            std::to_string(first_record) + " reaches record " + std::to_string(r) +
            ", past the end of the file";
      break;
    }
    std::string_view text = std::string_view(record_).substr(2);
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    lines.emplace_back(text);
    r = GetWord(record_, 0);
  }
  return static_cast<int>(lines.size());
}

namespace {

// WriteNotes within an open transaction of the file's journal.
int WriteChain(StoreEnv& env, std::string_view location, JournalHandle& file,
               const std::vector<std::string>& lines) {
  if (file.Size() == 0 && !WriteHeader(file, NotesHeader{})) return 0;
  NotesHeader header;
  if (!ReadHeader(file, header) || !HeaderFault(file, header).empty()) return 0;
  const int n = static_cast<int>(lines.size());
  if (!NotesFit(env, location, header, n)) return 0;

  int first = 0;
  for (int i = 0; i < n; ++i) {
    const int r = header.next_record;
    if (header.free_count == 0) {
      header.next_record = r + 1;
    } else {
      int link = ReadLink(file, r);
      --header.free_count;
      // A broken free chain falls back to the lowest record never used.
      if (link < 1) link = header.used_count + 1 + header.free_count + 1;
      header.next_record = link;
    }
    ++header.used_count;
    const int link = i == n - 1 ? 0 : header.next_record;
    if (!PutRecord(file, static_cast<uint32_t>(r) + 1, EncodeNotesRecord(link, lines[i]))) {
      return 0;
    }
    if (i == 0) first = r;
  }
  if (!WriteHeader(file, header)) return 0;
  return first;
}

bool FreeChain(JournalHandle& file, int first_record) {
  NotesHeader header;
  if (!ReadHeader(file, header)) return false;
  const int limit = RecordCount(file);
  int r = first_record;
  for (int steps = 0; r != 0; ++steps) {
    int link = ReadLink(file, r);
    if (link < 0) break;  // past the end: nothing to free
    --header.used_count;
    ++header.free_count;
    const bool last = link == 0 || steps + 1 >= limit;
    if (!PutRecord(file, static_cast<uint32_t>(r) + 1,
                   EncodeNotesRecord(last ? header.next_record : link, ""))) {
      return false;
    }
    if (last) break;
    r = link;
  }
  header.next_record = first_record;
  return WriteHeader(file, header);
}

}  // namespace

int WriteNotes(StoreEnv& env, std::string_view location, const std::vector<std::string>& lines) {
  if (NotesStorage* notes = StoredNotes(env.dos, location); notes != nullptr) {
    int link = 0;
    return notes->ReplaceNotes(0, lines, link) ? link : 0;
  }
  if (lines.empty()) return 0;
  JournalHandle file;
  if (OpenNotes(env.dos, location, HostFile::Mode::kOpenOrCreate, file) != kDosOk) return 0;
  JournalTransaction transaction(&file.journal());
  const int first = WriteChain(env, location, file, lines);
  return transaction.Commit(first != 0) ? first : 0;
}

bool FreeNotes(Dos& dos, std::string_view location, int first_record) {
  if (NotesStorage* notes = StoredNotes(dos, location); notes != nullptr) {
    int link = 0;
    return notes->ReplaceNotes(first_record, {}, link);
  }
  if (first_record == 0) return true;
  JournalHandle file;
  if (OpenNotes(dos, location, HostFile::Mode::kReadWrite, file) != kDosOk) return false;
  return FreeNotes(file, first_record);
}

bool FreeNotes(JournalHandle& file, int first_record) {
  if (first_record == 0) return true;
  JournalTransaction transaction(&file.journal());
  return transaction.Commit(FreeChain(file, first_record));
}

int OpenNotesForWriting(Dos& dos, std::string_view location, JournalHandle& file) {
  return OpenNotes(dos, location, HostFile::Mode::kReadWrite, file);
}

bool ReplaceNotes(StoreEnv& env, std::string_view location, int old_link,
                  const std::vector<std::string>& lines, int& new_link) {
  if (NotesStorage* notes = StoredNotes(env.dos, location); notes != nullptr) {
    int link = 0;
    if (!notes->ReplaceNotes(old_link, lines, link)) return false;
    new_link = link;
    return true;
  }
  new_link = old_link;
  const int n = static_cast<int>(lines.size());
  JournalHandle file;
  const HostFile::Mode mode = n > 0 ? HostFile::Mode::kOpenOrCreate : HostFile::Mode::kReadWrite;
  if (OpenNotes(env.dos, location, mode, file) != kDosOk) return old_link == 0 && n == 0;
  NotesHeader header;
  // Records handed out from a damaged header would overwrite another
  // client's notes: nothing is freed or written.
  if (ReadHeader(file, header) && !HeaderFault(file, header).empty()) return false;
  if (old_link != 0) {
    const int freed = ChainLength(file, old_link);
    header.free_count += freed;
    header.used_count -= freed;
  }
  if (n > 0 && !NotesFit(env, location, header, n)) return false;
  JournalTransaction transaction(&file.journal());
  if (old_link != 0 && !FreeChain(file, old_link)) return false;
  const int first = n == 0 ? 0 : WriteChain(env, location, file, lines);
  if (!transaction.Commit(n == 0 || first != 0)) return false;
  new_link = first;
  return true;
}

int NotesRecordsLeft(Dos& dos, std::string_view location) {
  if (NotesStorage* notes = StoredNotes(dos, location); notes != nullptr) {
    return notes->RecordsLeft();
  }
  JournalHandle file;
  NotesHeader header;
  if (OpenNotes(dos, location, HostFile::Mode::kRead, file) != kDosOk || file.SizeBytes() == 0 ||
      !ReadHeader(file, header)) {
    return kMaxRecordNumber;
  }
  return std::max(0, kMaxRecordNumber - header.used_count);
}

std::string NotesHeaderFault(Dos& dos, std::string_view location) {
  // The database hands out chain records under its own lock.
  if (StoredNotes(dos, location) != nullptr) return {};
  JournalHandle file;
  NotesHeader header;
  if (OpenNotes(dos, location, HostFile::Mode::kRead, file) != kDosOk) {
    const std::string what = UnusableFileText(dos.drives().Inspect(NotesName(location)).state);
    return what.empty() ? std::string() : std::string(kNotesFileName) + " " + what;
  }
  if (file.SizeBytes() == 0 || !ReadHeader(file, header)) return {};
  return HeaderFault(file, header);
}

}  // namespace clientdb
