// DOS-like services over the drive map: drives and free space, directory
// search with a caller-owned transfer area, file handles with byte access,
// file attributes and stamps, the equipment and the weekday of a date.
//
// Results are DOS error codes (platform/host_files.h), 0 meaning success.
// Drive numbers: 0 = A: for DosGetDrive/DosSelectDrive; 0 = the current
// drive and 1 = A: for DosDriveKind/DosFreeSpace.
//
// Attributes: read-only (01h) is the owner's write permission of the host
// file; hidden (02h), system (04h) and archive (20h) are not kept by the host:
// setting them succeeds and changes nothing, and every file is reported with
// archive set, never hidden or system. Directories are 10h.
//
// Find transfer area, 43 bytes (offsets from 0; byte n of a DOS listing is
// offset n - 1):
//   OFFSET SIZE  DESCRIPTION
//   0      1     drive searched (1 = A:)
//   1      11    the name pattern in 8 + 3 form, blanks padded, "?" for any
//   12     1     the search attributes
//   13     2     the searched directory's number in this Dos (little-endian)
//   15     2     marker "FN" of a search in progress
//   17     4     0
//   21     1     attribute of the found file
//   22     2     time (packed, little-endian)
//   24     2     date (packed, little-endian)
//   26     4     size (little-endian, at most FFFFFFFFh)
//   30     13    the found name in capitals ("NAME.EXT"), NUL-padded
// The search continues after the found name in name order, so the area holds
// all the state and two searches can run interleaved. Only names of the DOS
// 8.3 form are found; "*" and "?" match as in DOS (a "*" fills its part with
// "?", so "*" alone matches names without an extension).
#ifndef CLIENTDB_DOS_DOS_H_
#define CLIENTDB_DOS_DOS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_env.h"
#include "journal/journal_set.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/file_io.h"
#include "platform/host_files.h"

namespace clientdb {

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

inline constexpr size_t kFindAreaSize = 43;
inline constexpr size_t kFindAttributeOffset = 21;
inline constexpr size_t kFindTimeOffset = 22;
inline constexpr size_t kFindDateOffset = 24;
inline constexpr size_t kFindSizeOffset = 26;
inline constexpr size_t kFindNameOffset = 30;

// Packed DOS date: bits 9-15 year - 1980, bits 5-8 month, bits 0-4 day.
// Packed time: bits 11-15 hour, bits 5-10 minute, bits 0-4 seconds / 2.
// Years outside 1980-2107 are clamped to that range.
uint16_t PackDosDate(int year, int month, int day);
uint16_t PackDosTime(int hour, int minute, int second);
// Splits the packed words; year has four digits.
void UnpackDosDateTime(uint16_t date, uint16_t time, int& month, int& day, int& year, int& hour,
                       int& minute);

// A file as a find transfer area describes it.
struct FoundFile {
  std::string name;  // "NAME.EXT" in capitals
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
};
// Reads the found-file fields of a transfer area (shorter areas read as 0).
FoundFile ReadFindArea(std::string_view area);

// DOS free-space figures: free_clusters x sectors_per_cluster x
// bytes_per_sector is the space available, rounded down to whole clusters.
// A sector is 512 bytes and a cluster the host file system's block; the
// cluster counts are the real counts (capped at FFFFFFFFh). An invalid or
// not-ready drive gives sectors_per_cluster FFFFh and zeros.
struct DosFreeSpaceInfo {
  uint32_t free_clusters = 0;
  uint32_t total_clusters = 0;
  uint32_t bytes_per_sector = 0;
  uint32_t sectors_per_cluster = 0xFFFF;
};

// Drives whose client files are not files (store/data_file_storage.h),
// handed in by the program; the Dos only holds them for the store.
class StorageDrives;

// Dos is the journals' JournalEnv: they resolve, open and write through it.
class Dos : public JournalEnv {
 public:
  Dos(DriveMap& drives, Clock& clock);
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  DriveMap& drives() { return drives_; }
  const DriveMap& drives() const { return drives_; }
  Clock& clock() { return clock_; }
  // The journals of the client files' storage places (journal/journal.h).
  JournalSet& journals() { return journals_; }
  // What the journals write and sync through; tests put a faulty one in.
  FileIo& file_io() override { return *file_io_; }
  void set_file_io(FileIo* io) { file_io_ = io != nullptr ? io : &host_io_; }
  // The drives whose client files live in a database (null: none); owned by
  // the caller, who keeps them while the Dos lives.
  StorageDrives* storage_drives() const { return storage_drives_; }
  void set_storage_drives(StorageDrives* drives) { storage_drives_ = drives; }

  // --- drives
  int DosGetDrive() const;  // 0 = A:
  // Makes drive (0 = A:) current; an unmapped drive is ignored (false).
  bool DosSelectDrive(int drive);
  // drive 0 = current, 1 = A:. kind -1 invalid, 0 removable, 1 fixed.
  DriveStatus DosDriveKind(int drive) const;
  DosFreeSpaceInfo DosFreeSpace(int drive) const;

  // --- directory search
  // Searches pattern ("B:*.KEY", "SUB\\*.MRG") for files with attributes
  // (20h: normal and archive files; add 10h for directories). Fills area
  // (resized to 43 bytes). Returns 0, 2 when nothing matches, 3 for a bad
  // drive or path, 21 for a drive that is not ready.
  int DosFindFirst(uint8_t attributes, std::string_view pattern, std::string& area);
  // The next match of the search in area: 0, or 18 at the end (also for an
  // area that holds no search).
  int DosFindNext(std::string& area);
  // Every match of pattern in search order. Returns 0 (also for none) or the
  // error of DosFindFirst other than 2.
  int FindAll(std::string_view pattern, uint8_t attributes, std::vector<FoundFile>& found);

  // --- attributes and stamps
  // Sets the read-only bit from attributes (the other bits are accepted and
  // not kept). 2 for a missing file, 5 with the volume or directory bit.
  int DosSetAttr(std::string_view name, uint8_t attributes);
  // Sets the file's date and time (seconds 0); does nothing for a missing
  // file or an invalid date or time.
  void DosSetFileTime(std::string_view name, int month, int day, int year, int hour, int minute);

  // --- handles (numbers from 5 up; 0 is never a handle)
  // Opens an existing file for reading and writing, or creates it when it
  // does not exist. Any other failure to open is returned and creates nothing.
  int DosOpenOrCreate(std::string_view name, int& handle);
  // Creates the file or empties an existing one.
  int DosCreate(std::string_view name, int& handle);
  // Opens an existing file (mode kRead or kReadWrite).
  int DosOpen(std::string_view name, HostFile::Mode mode, int& handle);
  // Closes the handle; 0 and unknown handles are ignored.
  void DosClose(int handle);
  // Reads buffer.size() bytes at the handle's position into buffer (bytes past
  // the end of the file are left as they were); count = bytes read.
  int DosRead(int handle, std::string& buffer, size_t& count);
  // Writes all of buffer at the handle's position; count = bytes written.
  int DosWrite(int handle, std::string_view buffer, size_t& count);
  // Moves the position to high:low from the start; both return the new position.
  int DosSeek(int handle, uint16_t& high, uint16_t& low);
  int DosSeek(int handle, uint32_t position);
  // Writes count copies of byte from position, in blocks of at most 256.
  int DosFill(int handle, uint32_t position, uint32_t count, uint8_t byte);
  // Copies count bytes from source_position of source to target_position of
  // target, in blocks of at most 256. Bytes past the end of the source are
  // written as NUL bytes, so the target always gets count bytes.
  int DosCopyRange(int source, uint32_t source_position, int target, uint32_t target_position,
                   uint32_t count);
  // The open file of a handle, or nullptr.
  HostFile* HandleFile(int handle);

  // --- files by name
  int DosDelete(std::string_view name);
  // Renames a file; both names on the same drive. 80 when the new name exists.
  int DosRename(std::string_view from, std::string_view to);
  // The host path of a DOS name (an existing file's own spelling, else the
  // name in capitals).
  int ResolveName(std::string_view dos_name, std::string& host_path) const override;
  // Opens a file by DOS name. kRead and kReadWrite need an existing file (2);
  // kOpenOrCreate creates only a missing file; kCreateTruncate empties.
  // A directory or device is refused with 5.
  int OpenHostFile(std::string_view dos_name, HostFile::Mode mode, HostFile& file) const override;

  // --- machine and date
  Equipment BiosEquipment() const;
  // 0 = Sunday .. 6 = Saturday for a four-digit year; an invalid date gives
  // today's weekday. The clock is never changed.
  int DayOfWeek(int year, int month, int day) const;

 private:
  struct Handle {
    HostFile file;
    uint64_t position = 0;
  };
  int AddHandle(HostFile file, int& handle);
  Handle* FindHandle(int handle);
  int SearchDirectoryNumber(const std::string& directory);
  int FindFrom(std::string& area, bool first);

  DriveMap& drives_;
  Clock& clock_;
  std::map<int, Handle> handles_;
  std::vector<std::string> search_directories_;
  FileIo host_io_;
  FileIo* file_io_ = &host_io_;
  StorageDrives* storage_drives_ = nullptr;
  JournalSet journals_{*this};  // last: its journals close before the rest goes
};

}  // namespace clientdb

#endif  // CLIENTDB_DOS_DOS_H_
