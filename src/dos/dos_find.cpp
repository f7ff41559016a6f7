// Directory search of Dos: DosFindFirst, DosFindNext and FindAll.
#include <algorithm>
#include <map>

#include "dos/coding.h"
#include "dos/dos.h"
#include "dos/short_names.h"

namespace clientdb {
namespace {

constexpr size_t kDriveOffset = 0;
constexpr size_t kPatternOffset = 1;
constexpr size_t kSearchAttributesOffset = 12;
constexpr size_t kDirectoryOffset = 13;
constexpr size_t kMarkerOffset = 15;
constexpr std::string_view kMarker = "FN";
// 43 - 30 = 13 bytes: eight for the name, a dot, three for the extension and a closing NUL.
constexpr size_t kNameFieldSize = kFindAreaSize - kFindNameOffset;

struct Match {
  std::string host_name;
  HostEntry entry;
};

// The files of directory that fit the pattern and attributes, by DOS name.
// Host names that differ only in case are one DOS name: the spelling in
// capitals wins, else the first in byte order (as name resolution chooses).
int Matches(const std::string& directory, std::string_view pattern, uint8_t attributes,
            std::map<std::string, Match>& matches) {
  std::vector<HostEntry> entries;
  if (int error = ListDirectory(directory, entries)) return error;
  for (HostEntry& entry : entries) {
    // Directories pass only when the search asked for them; entries that are neither file nor
    // directory are skipped.
    if (!entry.is_regular && !(entry.is_directory && (attributes & kAttrDirectory))) continue;
    if (!IsShortName(entry.name)) continue;
    std::optional<std::string> fcb = FcbForm(entry.name);
    if (!fcb || !FcbMatches(pattern, *fcb)) continue;
    std::string dos_name = NameFromFcb(*fcb);
    auto found = matches.find(dos_name);
    if (found != matches.end()) {
      const std::string& held = found->second.host_name;
      // A held name in capitals is never replaced. Of "readme.txt" and "Readme.txt" the latter
      // wins, as "R" sorts before "r", and "README.TXT" beats both, in whatever order they are
      // listed.
      bool better = held != dos_name && (entry.name == dos_name || entry.name < held);
      if (!better) continue;
    }
    // Braced initializers run left to right, so the name is copied before the entry is moved from.
    matches[dos_name] = Match{entry.name, std::move(entry)};
  }
  return kDosOk;
}

// Writes only offsets 21 to 42, leaving the search state in front of them intact. The area must
// already have its full 43 bytes.
void PutFound(std::string& area, const std::string& dos_name, const HostEntry& entry) {
  uint8_t attribute = entry.is_directory ? kAttrDirectory : kAttrArchive;
  if (entry.read_only) attribute |= kAttrReadOnly;
  area[kFindAttributeOffset] = static_cast<char>(attribute);
  const DateTime& stamp = entry.modified;
  PutWord(area, kFindTimeOffset, PackDosTime(stamp.hour, stamp.minute, stamp.second));
  PutWord(area, kFindDateOffset, PackDosDate(stamp.year, stamp.month, stamp.day));
  uint32_t size = entry.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(entry.size);
  PutWord(area, kFindSizeOffset, static_cast<uint16_t>(size & 0xFFFF));
  PutWord(area, kFindSizeOffset + 2, static_cast<uint16_t>(size >> 16));
  // Cut to 12 characters so that a NUL always ends the field.
  std::string name = dos_name.substr(0, kNameFieldSize - 1);
  name.resize(kNameFieldSize, '\0');
  area.replace(kFindNameOffset, kNameFieldSize, name);
}

std::string FoundName(std::string_view area) {
  std::string_view field = area.substr(kFindNameOffset, kNameFieldSize);
  return std::string(field.substr(0, field.find('\0')));
}

}  // namespace

FoundFile ReadFindArea(std::string_view area) {
  FoundFile found;
  if (area.size() < kFindAreaSize) return found;
  found.attributes = static_cast<uint8_t>(area[kFindAttributeOffset]);
  found.time = GetWord(area, kFindTimeOffset);
  found.date = GetWord(area, kFindDateOffset);
  found.size = GetWord(area, kFindSizeOffset) |
               static_cast<uint32_t>(GetWord(area, kFindSizeOffset + 2)) << 16;
  found.name = FoundName(area);
  return found;
}

// The number is an index into search_directories_. Entries are only appended, so numbers held in
// areas stay valid, and searching the same directory again reuses its number.
int Dos::SearchDirectoryNumber(const std::string& directory) {
  auto found = std::find(search_directories_.begin(), search_directories_.end(), directory);
  if (found != search_directories_.end()) {
    return static_cast<int>(found - search_directories_.begin());
  }
  search_directories_.push_back(directory);
  return static_cast<int>(search_directories_.size() - 1);
}

int Dos::DosFindFirst(uint8_t attributes, std::string_view pattern, std::string& area) {
  area.resize(kFindAreaSize, '\0');
  // Cleared before anything can fail, so that after an error DosFindNext reports the end instead
  // of resuming an older search. The explicit length is needed because the literal starts with a
  // NUL.
  area.replace(kMarkerOffset, kMarker.size(), "\0\0", kMarker.size());
  ResolvedName parent;
  if (int error = drives_.ResolveParent(pattern, parent)) return error;
  std::optional<std::string> fcb = FcbForm(parent.leaf);
  if (!fcb) return kDosPathNotFound;
  int number = SearchDirectoryNumber(parent.directory);
  // The area has two bytes for the number, so 65,535 is the highest that fits.
  if (number > 0xFFFF) return kDosTooManyOpenFiles;
  area[kDriveOffset] = static_cast<char>(parent.drive + 1);
  area.replace(kPatternOffset, kFcbNameSize, *fcb);
  area[kSearchAttributesOffset] = static_cast<char>(attributes);
  PutWord(area, kDirectoryOffset, static_cast<uint16_t>(number));
  // Set only once the drive, pattern, attributes and directory number are in place, as DosFindNext
  // trusts them on the strength of the marker.
  area.replace(kMarkerOffset, kMarker.size(), kMarker);
  area.replace(kMarkerOffset + 2, 4, 4, '\0');
  return FindFrom(area, true);
}

int Dos::DosFindNext(std::string& area) {
  if (area.size() < kFindAreaSize ||
      std::string_view(area).substr(kMarkerOffset, kMarker.size()) != kMarker) {
    return kDosNoMoreFiles;
  }
  return FindFrom(area, false);
}

// Lists the directory anew on every call and keeps no position besides the area. FindAll with n
// matches therefore lists it n + 1 times.
int Dos::FindFrom(std::string& area, bool first) {
  size_t number = GetWord(area, kDirectoryOffset);
  // Catches an area whose number was never given out by this object.
  if (number >= search_directories_.size()) return kDosNoMoreFiles;
  std::string pattern = area.substr(kPatternOffset, kFcbNameSize);
  uint8_t attributes = static_cast<uint8_t>(area[kSearchAttributesOffset]);
  std::map<std::string, Match> matches;
  int error = Matches(search_directories_[number], pattern, attributes, matches);
  auto next = matches.end();
  // The last found name need not exist any more: if B.KEY was deleted since, upper_bound still
  // lands on C.KEY. This lets a caller delete files while searching.
  if (!error) next = first ? matches.begin() : matches.upper_bound(FoundName(area));
  if (error || next == matches.end()) {
    // With the marker gone, further DosFindNext calls answer at once without listing the
    // directory.
    area.replace(kMarkerOffset, kMarker.size(), "\0\0", kMarker.size());
    if (error) return error;
    return first ? kDosFileNotFound : kDosNoMoreFiles;
  }
  PutFound(area, next->first, next->second.entry);
  return kDosOk;
}

int Dos::FindAll(std::string_view pattern, uint8_t attributes, std::vector<FoundFile>& found) {
  found.clear();
  std::string area;
  int error = DosFindFirst(attributes, pattern, area);
  if (error == kDosFileNotFound) return kDosOk;
  while (error == kDosOk) {
    found.push_back(ReadFindArea(area));
    error = DosFindNext(area);
  }
  // kDosNoMoreFiles is the normal way out of the loop. On another error, the matches collected so
  // far remain in found.
  return error == kDosNoMoreFiles ? kDosOk : error;
}

}  // namespace clientdb
