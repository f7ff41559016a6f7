/*
 * Keeps notes as linked chains of fixed-length records and recycles freed records through a second
 * chain that starts in the header. Each public entry first asks StoredNotes whether a database
 * drive holds the notes and hands the work over if so; otherwise it works on the file through a
 * journal handle. Writing checks the header, then the room, then takes records one by one, and
 * stores the header last. Replacing frees the old chain before it writes the new one, inside one
 * transaction, so the new lines can reuse the old records. The counts and the next record in the
 * header must change together with the links, because later writes rely on both.
 */
#include "store/notes_file.h"

#include <algorithm>
#include <cmath>

#include "store/data_file_health.h"
#include "store/free_space.h"
#include "store/key_file.h"

namespace clientdb {
namespace {

// The two parts are joined without a separator, so location must already end in whatever has to
// stand before the file name.
std::string NotesName(std::string_view location) { return std::string(location) + kNotesFileName; }

// NOTES.DTA through the journal of its storage place.
int OpenNotes(Dos& dos, std::string_view location, HostFile::Mode mode, JournalHandle& file) {
  return dos.journals().OpenFile(NotesName(location), JournalHold::kOnDisk, mode, file);
}

// Takes file record numbers, which start at 1: record 3 begins at byte 136. Chain record r must be
// passed as r + 1. Zero would wrap around in the unsigned subtraction, so GetRecord turns it away
// first. The cast comes before the multiplication to keep the product in 64 bits.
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
  // Copying over the NUL-filled record keeps its length at 68 even after a short read, so the
  // decoders can index it without checking.
  record.replace(0, bytes.size(), bytes);
  return true;
}

Status PutRecord(JournalHandle& file, uint32_t record_number, std::string_view record) {
  return file.WriteAt(RecordOffset(record_number), record);
}

// Rounds up, so a partly filled last record counts, and the header counts too: 137 bytes give 3.
// The chain walks use this as their step limit.
int RecordCount(const JournalHandle& file) {
  return static_cast<int>((file.Size() + kNotesRecordLength - 1) / kNotesRecordLength);
}

bool ReadHeader(const JournalHandle& file, NotesHeader& header) {
  std::string record;
  if (!GetRecord(file, 1, record)) return false;
  header = DecodeNotesHeader(record);
  return true;
}

Status WriteHeader(JournalHandle& file, const NotesHeader& header) {
  return PutRecord(file, 1, EncodeNotesHeader(header));
}

// The link of chain record r, or -1 when it cannot be read.
int ReadLink(const JournalHandle& file, int r) {
  std::string record;
  // A link of 0 ends a chain and is not a record, so it gives -1 here as well; callers test for 0
  // before they call.
  if (r < 1 || !GetRecord(file, static_cast<uint32_t>(r) + 1, record)) return -1;
  return GetWord(record, 0);
}

// Why the header cannot be trusted to hand out records (see NotesHeaderFault).
std::string HeaderFault(const JournalHandle& file, const NotesHeader& header) {
  // Unlike RecordCount, this rounds down and leaves out the header: 340 bytes hold 4 chain
  // records, so 3 used and 2 free are refused. An empty file gives -1, which is why the comparison
  // below uses at least 0.
  const int records = static_cast<int>(file.SizeBytes() / kNotesRecordLength) - 1;
  const std::string name = kNotesFileName;
  const int used = header.used_count;
  const int free = header.free_count;
  const int next = header.next_record;
  if (used + free > std::max(records, 0)) {
    return name + ": usedCount " + std::to_string(used) + " and freeCount " + std::to_string(free) +
           " count more records than the file's " + std::to_string(std::max(records, 0));
  }
  // With nothing freed, the next record has to lie above all those in use: for 5 used, 6 passes
  // and 5 is refused, as handing out 5 would overwrite a live line.
  if (free == 0 && next <= used) {
    return name + ": nextRecord " + std::to_string(next) + " lies among the " +
           std::to_string(used) + " records in use, none of them freed";
  }
  // With freed records, the head may lie anywhere among the records handed out so far, since
  // chains are freed in no fixed order.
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
  // The length grows after the link has been read, so a record that cannot be read is not counted.
  // FreeChain stops at the same points, which keeps the forecast in ReplaceNotes equal to what is
  // really freed.
  for (int r = first; r != 0 && length < limit; ++length) {
    r = ReadLink(file, r);
    if (r < 0) break;
  }
  return length;
}

// Whether lines new records fit: freed ones first, then new ones on the
// drive and within the record numbers of the format.
// Ok when lines more records fit: in the file's format (Full) and on the
// drive (NoSpace).
Status NotesFit(StoreEnv& env, std::string_view location, const NotesHeader& header, int lines) {
  // Freed records already lie inside the file, so reusing them needs no drive space and the drive
  // is not asked.
  if (lines <= header.free_count) return Status::Ok();
  const int fresh = lines - header.free_count;
  if (header.used_count + header.free_count + fresh > kMaxRecordNumber) {
    return Status::Full(NotesName(location));
  }
  const DriveSpace space = GetFreeSpace(env, DriveNumber(location));
  if (space.bytes_per_cluster <= 0) return Status::NoSpace(NotesName(location));
  // Rounds the new bytes up to whole clusters: 8 fresh records are 544 bytes, and with 512-byte
  // clusters floor(543 / 512) + 1 gives 2. Room left in the file's last cluster is not counted, so
  // the estimate may be one cluster too high.
  const double needed =
      std::floor((static_cast<double>(fresh) * kNotesRecordLength - 1) / space.bytes_per_cluster) +
      1;
  return space.free_clusters - needed >= 0 ? Status::Ok() : Status::NoSpace(NotesName(location));
}

Status DamagedHeader(std::string_view location, const std::string& fault) {
  return Status::Corruption(fault.empty() ? NotesName(location) : fault);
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
  // A line that fills all 66 bytes has no zero byte after it; Read then takes the end of the
  // record as the end of the text.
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
  if (first_record == 0) {
    lines.clear();
    if (fault != nullptr) fault->clear();
    return 0;
  }
  if (NotesStorage* notes = StoredNotes(dos, location); notes != nullptr) {
    if (fault != nullptr) fault->clear();
    return notes->ReadNotes(first_record, max_lines, lines);
  }
  return NotesReader(dos, location).Read(first_record, max_lines, lines, fault);
}

// A failed open is kept in open_error_ and reported by each later Read of a chain, so the
// constructor itself gives no sign of it. The mapping is optional: without it Read fetches records
// through the handle.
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
  // Lets the code below write its reason without testing for a null fault each time.
  std::string& why = fault != nullptr ? *fault : ignored;
  why.clear();
  if (first_record == 0) return 0;
  if (stored_ != nullptr) return stored_->ReadNotes(first_record, max_lines, lines);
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
  // Reaching max_lines ends the loop with the reason still empty, so a long chain that was cut off
  // is not reported as a fault.
  for (int r = first_record; r > 0 && static_cast<int>(lines.size()) < max_lines;) {
    // The test comes before the line is added, so a record that links to itself gives its text
    // once and then the fault. The search is linear, but the list holds at most max_lines numbers.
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
      // Pads a record cut short by the end of the file, matching what GetRecord does on the
      // unmapped path.
      record_.resize(kNotesRecordLength, '\0');
    } else if (mapping_.mapped() || !GetRecord(file_, static_cast<uint32_t>(r) + 1, record_)) {
      why = std::string(kNotesFileName) + ": the notes chain from record " +
            std::to_string(first_record) + " reaches record " + std::to_string(r) +
            ", past the end of the file";
      break;
    }
    std::string_view text = std::string_view(record_).substr(2);
    // When there is no zero byte, find returns npos, and the minimum turns that into the full
    // length.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    lines.emplace_back(text);
    r = GetWord(record_, 0);
  }
  return static_cast<int>(lines.size());
}

namespace {

// WriteNotes within an open transaction of the file's journal: first
// receives the chain's first record.
Status WriteChain(StoreEnv& env, std::string_view location, JournalHandle& file,
                  const std::vector<std::string>& lines, int& first) {
  first = 0;
  // An empty file gets a header with nothing used and record 1 next, so the read and the checks
  // below work for it as for any other file.
  if (file.Size() == 0) {
    if (Status status = WriteHeader(file, NotesHeader{}); !status.ok()) return status;
  }
  NotesHeader header;
  if (!ReadHeader(file, header)) return DamagedHeader(location, "");
  if (std::string fault = HeaderFault(file, header); !fault.empty()) {
    return DamagedHeader(location, fault);
  }
  const int n = static_cast<int>(lines.size());
  if (Status fit = NotesFit(env, location, header, n); !fit.ok()) return fit;

  // Traced with 3 used, 2 free, next 2, and freed links 2 to 4 to 6: three lines take records 2, 4
  // and 6, and the header ends with 6 used, 0 free, next 7.
  for (int i = 0; i < n; ++i) {
    const int r = header.next_record;
    if (header.free_count == 0) {
      header.next_record = r + 1;
    } else {
      // The free link must be read before PutRecord below overwrites it with the link of the notes
      // chain.
      int link = ReadLink(file, r);
      --header.free_count;
      // A broken free chain falls back to the lowest record never used.
      if (link < 1) link = header.used_count + 1 + header.free_count + 1;
      header.next_record = link;
    }
    ++header.used_count;
    // The header has already moved on, so next_record is the very record the next line will take;
    // the last line gets 0 to end the chain.
    const int link = i == n - 1 ? 0 : header.next_record;
    if (Status put =
            PutRecord(file, static_cast<uint32_t>(r) + 1, EncodeNotesRecord(link, lines[i]));
        !put.ok()) {
      first = 0;
      return put;
    }
    if (i == 0) first = r;
  }
  Status status = WriteHeader(file, header);
  if (!status.ok()) first = 0;
  return status;
}

// Puts the whole chain in front of the free chain. With 5 used, 0 free, next 6 and a chain 2 to 4,
// record 2 keeps its link to 4, record 4 gets link 6, and the header becomes 3 used, 2 free, next
// 2. The text of each freed record is blanked.
Status FreeChain(JournalHandle& file, int first_record) {
  NotesHeader header;
  if (!ReadHeader(file, header)) return Status::Corruption("NOTES.DTA: its header cannot be read");
  const int limit = RecordCount(file);
  int r = first_record;
  for (int steps = 0; r != 0; ++steps) {
    int link = ReadLink(file, r);
    if (link < 0) break;  // past the end: nothing to free
    --header.used_count;
    ++header.free_count;
    const bool last = link == 0 || steps + 1 >= limit;
    if (Status put = PutRecord(file, static_cast<uint32_t>(r) + 1,
                               EncodeNotesRecord(last ? header.next_record : link, ""));
        !put.ok()) {
      return put;
    }
    if (last) break;
    r = link;
  }
  header.next_record = first_record;
  return WriteHeader(file, header);
}

}  // namespace

int WriteNotes(StoreEnv& env, std::string_view location, const std::vector<std::string>& lines) {
  if (lines.empty()) return 0;
  if (NotesStorage* notes = StoredNotes(env.dos, location); notes != nullptr) {
    int link = 0;
    return notes->ReplaceNotes(0, lines, link).ok() ? link : 0;
  }
  JournalHandle file;
  if (OpenNotes(env.dos, location, HostFile::Mode::kOpenOrCreate, file) != kDosOk) return 0;
  JournalTransaction transaction(&file.journal());
  int first = 0;
  Status written = WriteChain(env, location, file, lines, first);
  // The result of Commit decides, not that of WriteChain alone: a record number is handed back
  // once the chain is committed, and every failure looks like 0 to the caller.
  return transaction.Commit(std::move(written)).ok() ? first : 0;
}

Status FreeNotes(Dos& dos, std::string_view location, int first_record) {
  if (first_record == 0) return Status::Ok();
  if (NotesStorage* notes = StoredNotes(dos, location); notes != nullptr) {
    int link = 0;
    return notes->ReplaceNotes(first_record, {}, link);
  }
  JournalHandle file;
  if (int error = OpenNotes(dos, location, HostFile::Mode::kReadWrite, file)) {
    return Status::FromDosError(error, NotesName(location));
  }
  return FreeNotes(file, first_record);
}

// Each call is a transaction of its own, so a batch that frees many chains commits them one at a
// time.
Status FreeNotes(JournalHandle& file, int first_record) {
  if (first_record == 0) return Status::Ok();
  JournalTransaction transaction(&file.journal());
  return transaction.Commit(FreeChain(file, first_record));
}

int OpenNotesForWriting(Dos& dos, std::string_view location, JournalHandle& file) {
  return OpenNotes(dos, location, HostFile::Mode::kReadWrite, file);
}

Status ReplaceNotes(StoreEnv& env, std::string_view location, int old_link,
                    const std::vector<std::string>& lines, int& new_link) {
  // Set first so that every early return below leaves the caller with the old chain's number.
  new_link = old_link;
  if (NotesStorage* notes = StoredNotes(env.dos, location); notes != nullptr) {
    int link = 0;
    Status status = notes->ReplaceNotes(old_link, lines, link);
    if (status.ok()) new_link = link;
    return status;
  }
  const int n = static_cast<int>(lines.size());
  JournalHandle file;
  // The file may be created when there are lines to store; just freeing a chain has no use for a
  // new, empty file.
  const HostFile::Mode mode = n > 0 ? HostFile::Mode::kOpenOrCreate : HostFile::Mode::kReadWrite;
  if (int error = OpenNotes(env.dos, location, mode, file)) {
    // With no old chain and no new lines there is nothing to do, so a file that cannot be opened
    // is no error.
    return old_link == 0 && n == 0 ? Status::Ok()
                                   : Status::FromDosError(error, NotesName(location));
  }
  NotesHeader header;
  // Records handed out from a damaged header would overwrite another
  // client's notes: nothing is freed or written.
  if (ReadHeader(file, header)) {
    if (std::string fault = HeaderFault(file, header); !fault.empty()) {
      return DamagedHeader(location, fault);
    }
  }
  if (old_link != 0) {
    // A forecast in memory, used for the fit test before anything is changed. With 1 free record,
    // an old chain of 5 and 8 new lines, 6 records count as free and 2 fresh ones must fit.
    // FreeChain and WriteChain read the header again from the file.
    const int freed = ChainLength(file, old_link);
    header.free_count += freed;
    header.used_count -= freed;
  }
  if (n > 0) {
    if (Status fit = NotesFit(env, location, header, n); !fit.ok()) return fit;
  }
  // Freeing blanks the old text, so it has to share a transaction with the writing of the new
  // lines.
  JournalTransaction transaction(&file.journal());
  if (old_link != 0) {
    if (Status freed = FreeChain(file, old_link); !freed.ok()) return freed;
  }
  int first = 0;
  Status written = n == 0 ? Status::Ok() : WriteChain(env, location, file, lines, first);
  if (Status committed = transaction.Commit(std::move(written)); !committed.ok()) return committed;
  // Freeing made old_link the head of the free chain, so a replacement with lines starts at that
  // same record again. An equal link therefore does not mean that the notes are unchanged.
  new_link = first;
  return Status::Ok();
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
  // Freed records can be used again, so just those in use are subtracted: 211 used leave 32,556,
  // however many are free.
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
  // A file without a readable header counts as having no fault, as an empty one gets its header at
  // the first write.
  if (file.SizeBytes() == 0 || !ReadHeader(file, header)) return {};
  return HeaderFault(file, header);
}

}  // namespace clientdb
