/*
 * Carries out DOS-style calls on host files: packed dates and times, drive figures, attributes,
 * and opening, reading, writing, deleting and renaming by DOS name. A name first goes through the
 * drive map's Resolve, which yields the host path and whether the file exists. The three
 * handle-opening calls share OpenHostFile, then AddHandle stores the open file at position 0 under
 * a free number. Reads and writes start at that stored position and advance it, so fills and
 * copies seek once and then loop.
 */
#include "dos/dos.h"

#include <algorithm>

#include "dos/calendar.h"

namespace clientdb {
namespace {

// Numbers 5 to 254 allow 250 open handles at a time.
constexpr int kFirstHandle = 5;
constexpr int kLastHandle = 254;
constexpr size_t kBlockSize = 256;
constexpr uint32_t kSectorBytes = 512;

uint32_t CapTo32(uint64_t value) {
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

}  // namespace

// 15 March 2024 packs as 44 << 9 | 3 << 5 | 15 = 586Fh. Years out of range become 1 January 1980
// or 31 December 2107, whatever month and day were given.
uint16_t PackDosDate(int year, int month, int day) {
  if (year < 1980) return (0 << 9) | (1 << 5) | 1;
  if (year > 2107) return static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
  return static_cast<uint16_t>(((year - 1980) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

// Seconds are halved to fit five bits, so an odd second is lost: 13:45:59 packs as 6DBDh and
// stands for 13:45:58.
uint16_t PackDosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>(((hour & 0x1F) << 11) | ((minute & 0x3F) << 5) |
                               ((second / 2) & 0x1F));
}

// Nothing is validated: a date word of 0 comes out as month 0, day 0 of 1980. The seconds are
// dropped.
void UnpackDosDateTime(uint16_t date, uint16_t time, int& month, int& day, int& year, int& hour,
                       int& minute) {
  year = 1980 + (date >> 9);
  month = (date >> 5) & 0x0F;
  day = date & 0x1F;
  hour = time >> 11;
  minute = (time >> 5) & 0x3F;
}

// Only references are kept, so the drive map and the clock must outlive this object.
Dos::Dos(DriveMap& drives, Clock& clock) : drives_(drives), clock_(clock) {}

// --- drives

int Dos::DosGetDrive() const { return drives_.current_drive(); }

bool Dos::DosSelectDrive(int drive) { return drives_.SelectDrive(drive); }

DriveStatus Dos::DosDriveKind(int drive) const {
  return drives_.Status(drive == 0 ? drives_.current_drive() : drive - 1);
}

DosFreeSpaceInfo Dos::DosFreeSpace(int drive) const {
  DosFreeSpaceInfo result;
  int letter = drive == 0 ? drives_.current_drive() : drive - 1;
  if (!drives_.Status(letter).ready) return result;
  FreeSpaceInfo space;
  if (FreeSpace(drives_.DriveDirectory(letter), space) != kDosOk) return result;
  // A block size below 512 would give 0 sectors and a division by zero further down, hence at
  // least 1.
  uint64_t sectors = std::max<uint64_t>(1, space.block_size / kSectorBytes);
  // FFFFh is the mark of a failed call, so a real figure stops one short of it.
  sectors = std::min<uint64_t>(sectors, 0xFFFE);
  uint64_t cluster_bytes = sectors * kSectorBytes;
  result.bytes_per_sector = kSectorBytes;
  result.sectors_per_cluster = static_cast<uint32_t>(sectors);
  // With 4096-byte blocks a cluster is 8 sectors, and 10,000,000 free bytes give 2441 clusters;
  // the remaining 1664 bytes are not counted.
  result.free_clusters = CapTo32(space.free_bytes / cluster_bytes);
  result.total_clusters = CapTo32(space.total_bytes / cluster_bytes);
  return result;
}

// --- attributes and stamps

int Dos::DosSetAttr(std::string_view name, uint8_t attributes) {
  ResolvedName resolved;
  if (int error = drives_.Resolve(name, resolved)) return error;
  // Existence is tested before the bits, so a missing file gives kDosFileNotFound even when the
  // directory bit is set.
  if (!resolved.exists) return kDosFileNotFound;
  if (attributes & (kAttrVolume | kAttrDirectory)) return kDosAccessDenied;
  return SetReadOnly(resolved.path, (attributes & kAttrReadOnly) != 0);
}

void Dos::DosSetFileTime(std::string_view name, int month, int day, int year, int hour,
                         int minute) {
  if (!IsCalendarDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    return;
  }
  ResolvedName resolved;
  if (drives_.Resolve(name, resolved) != kDosOk || !resolved.exists) return;
  if (!IsRegularFile(resolved.path)) return;
  // The result is dropped: callers do not learn whether the stamp was set.
  SetModifiedTime(resolved.path, DateTime{year, month, day, hour, minute, 0});
}

// --- files by name

int Dos::ResolveName(std::string_view dos_name, std::string& host_path) const {
  ResolvedName resolved;
  if (int error = drives_.Resolve(dos_name, resolved)) return error;
  host_path = resolved.path;
  return kDosOk;
}

// Existence decides the path taken. For an existing regular file, kOpenOrCreate turns into a plain
// kReadWrite and kCreateNew is refused; for a missing one, only the creating modes reach the host.
// The open goes through file_io_, so a replacement set with set_file_io sees it too.
int Dos::OpenHostFile(std::string_view dos_name, HostFile::Mode mode, HostFile& file) const {
  ResolvedName resolved;
  if (int error = drives_.Resolve(dos_name, resolved)) return error;
  if (resolved.exists) {
    if (!IsRegularFile(resolved.path)) return kDosAccessDenied;
    if (mode == HostFile::Mode::kOpenOrCreate) mode = HostFile::Mode::kReadWrite;
    if (mode == HostFile::Mode::kCreateNew) return kDosFileExists;
    return file_io_->Open(file, resolved.path, mode);
  }
  switch (mode) {
    case HostFile::Mode::kRead:
    case HostFile::Mode::kReadWrite:
      return kDosFileNotFound;
    // Success also leaves through the inner return, since 0 differs from kDosFileExists. Only a
    // file that appeared after Resolve leads to the second open, which keeps its contents.
    case HostFile::Mode::kOpenOrCreate:
      // Created new, so that a file appearing meanwhile is never emptied.
      if (int error = file_io_->Open(file, resolved.path, HostFile::Mode::kCreateNew);
          error != kDosFileExists) {
        return error;
      }
      return file_io_->Open(file, resolved.path, HostFile::Mode::kReadWrite);
    default:
      return file_io_->Open(file, resolved.path, mode);
  }
}

int Dos::DosDelete(std::string_view name) {
  ResolvedName resolved;
  if (int error = drives_.Resolve(name, resolved)) return error;
  if (!resolved.exists) return kDosFileNotFound;
  if (!IsRegularFile(resolved.path)) return kDosAccessDenied;
  return RemoveFile(resolved.path);
}

int Dos::DosRename(std::string_view from, std::string_view to) {
  ResolvedName source;
  if (int error = drives_.Resolve(from, source)) return error;
  if (!source.exists) return kDosFileNotFound;
  ResolvedName target;
  if (int error = drives_.Resolve(to, target)) return error;
  if (target.drive != source.drive) return kDosInvalidParameter;
  // The same file under another spelling of its name is a rename in place.
  if (target.exists && target.path != source.path) return kDosFileExists;
  // Resolve gave the existing spelling as the target path, which would rename the file to itself.
  // Renaming "readme.txt" to "README.TXT" therefore needs the path rebuilt from the requested leaf
  // in capitals.
  if (target.exists) target.path = JoinPath(target.directory, UpperAscii(target.leaf));
  return RenameFile(source.path, target.path);
}

// --- handles

int Dos::AddHandle(HostFile file, int& handle) {
  // The lowest free number is taken, so a closed handle's number is soon given out again and a
  // stale copy of it may then name another file.
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    if (handles_.count(number) == 0) {
      handles_[number] = Handle{std::move(file), 0};
      handle = number;
      return kDosOk;
    }
  }
  return kDosTooManyOpenFiles;
}

// The pointer stays good while other handles are added or closed, as map entries do not move; it
// ends with the DosClose of its own handle.
Dos::Handle* Dos::FindHandle(int handle) {
  auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second;
}

HostFile* Dos::HandleFile(int handle) {
  Handle* entry = FindHandle(handle);
  return entry == nullptr ? nullptr : &entry->file;
}

int Dos::DosOpenOrCreate(std::string_view name, int& handle) {
  HostFile file;
  if (int error = OpenHostFile(name, HostFile::Mode::kOpenOrCreate, file)) return error;
  return AddHandle(std::move(file), handle);
}

int Dos::DosCreate(std::string_view name, int& handle) {
  HostFile file;
  if (int error = OpenHostFile(name, HostFile::Mode::kCreateTruncate, file)) return error;
  return AddHandle(std::move(file), handle);
}

int Dos::DosOpen(std::string_view name, HostFile::Mode mode, int& handle) {
  // Refusing the creating modes here ensures that this call neither creates nor empties a file.
  if (mode != HostFile::Mode::kRead && mode != HostFile::Mode::kReadWrite) {
    return kDosInvalidParameter;
  }
  HostFile file;
  if (int error = OpenHostFile(name, mode, file)) return error;
  return AddHandle(std::move(file), handle);
}

void Dos::DosClose(int handle) { handles_.erase(handle); }

int Dos::DosRead(int handle, std::string& buffer, size_t& count) {
  count = 0;
  Handle* entry = FindHandle(handle);
  if (entry == nullptr) return kDosInvalidHandle;
  IoResult result = entry->file.ReadAt(entry->position, buffer.data(), buffer.size());
  count = result.count;
  // The position moves by what was really read, even when an error is returned with it. A short
  // count alone is no error here.
  entry->position += result.count;
  return result.error;
}

int Dos::DosWrite(int handle, std::string_view buffer, size_t& count) {
  count = 0;
  Handle* entry = FindHandle(handle);
  if (entry == nullptr) return kDosInvalidHandle;
  IoResult result = entry->file.WriteAt(entry->position, buffer);
  count = result.count;
  entry->position += result.count;
  return result.error;
}

int Dos::DosSeek(int handle, uint32_t position) {
  Handle* entry = FindHandle(handle);
  if (entry == nullptr) return kDosInvalidHandle;
  // The position is not compared with the file's size, so seeking past the end succeeds.
  entry->position = position;
  return kDosOk;
}

int Dos::DosSeek(int handle, uint16_t& high, uint16_t& low) {
  // High word 1 and low word 2 make position 10002h.
  uint32_t position = static_cast<uint32_t>(high) << 16 | low;
  if (int error = DosSeek(handle, position)) return error;
  high = static_cast<uint16_t>(position >> 16);
  low = static_cast<uint16_t>(position & 0xFFFF);
  return kDosOk;
}

// A count of 600 goes out as 256, 256 and 88 bytes, each write continuing where the last one left
// the position. Blocks written before a failure stay in the file.
int Dos::DosFill(int handle, uint32_t position, uint32_t count, uint8_t byte) {
  if (int error = DosSeek(handle, position)) return error;
  const std::string block(kBlockSize, static_cast<char>(byte));
  while (count > 0) {
    size_t part = std::min<size_t>(count, kBlockSize);
    size_t written = 0;
    if (int error = DosWrite(handle, std::string_view(block.data(), part), written)) return error;
    // A write cut short without an error code is taken as a full disk.
    if (written != part) return kDosDiskFull;
    count -= static_cast<uint32_t>(part);
  }
  return kDosOk;
}

int Dos::DosCopyRange(int source, uint32_t source_position, int target, uint32_t target_position,
                      uint32_t count) {
  if (int error = DosSeek(source, source_position)) return error;
  // Each handle has a single position, so source and target must be different handles; otherwise
  // this seek would undo the one before.
  if (int error = DosSeek(target, target_position)) return error;
  std::string block;
  while (count > 0) {
    // Refilled with NULs every round, because DosRead leaves bytes past the end of the file
    // untouched. With 100 source bytes left and a count of 300, the first block is 100 bytes and
    // 156 NULs, the second 44 NULs.
    block.assign(std::min<size_t>(count, kBlockSize), '\0');
    size_t got = 0;
    if (int error = DosRead(source, block, got)) return error;
    size_t written = 0;
    if (int error = DosWrite(target, block, written)) return error;
    if (written != block.size()) return kDosDiskFull;
    count -= static_cast<uint32_t>(block.size());
  }
  return kDosOk;
}

// --- machine and date

Equipment Dos::BiosEquipment() const { return drives_.equipment(); }

int Dos::DayOfWeek(int year, int month, int day) const {
  if (std::optional<int> weekday = Weekday(year, month, day)) return *weekday;
  DateTime today = clock_.Now();
  // Falls back to 0, Sunday, if the clock's own date is not accepted either.
  return Weekday(today.year, today.month, today.day).value_or(0);
}

}  // namespace clientdb
