/*
 * Turns DOS file names into host paths below the directories that the drive letters stand for, and
 * derives drive status and equipment counts from the settings. A name passes through
 * ResolveChecked, which trims it, picks the drive, matches its directories one by one with
 * FindEntry and compares canonical paths where a link could lead off the drive. Resolve,
 * ResolveParent and Inspect wrap it and differ in what the last part may be and in how much of a
 * failure's reason they pass on. A name without a letter uses the current drive, so SelectDrive
 * changes what later calls find.
 */
#include "platform/drives.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/host_files.h"

namespace clientdb {
namespace {

// Finds the entry of directory whose name is upper_name without regard to
// case; an exact spelling wins, else the first in byte order.
bool FindEntry(const std::string& directory, std::string_view name, bool want_directory,
               std::string& host_name) {
  // An exact spelling saves listing the directory. With want_directory set, a file of that name
  // does not end the search: a directory spelled in another case may still match.
  std::string exact = JoinPath(directory, name);
  HostEntry entry;
  if (StatPath(exact, entry) == kDosOk && (!want_directory || entry.is_directory)) {
    host_name = std::string(name);
    return true;
  }
  // The names are compared first; only those that match are looked at.
  std::vector<std::string> names;
  if (ListDirectoryNames(directory, names) != kDosOk) return false;
  std::string upper = UpperAscii(name);
  bool found = false;
  for (const std::string& candidate : names) {
    if (UpperAscii(candidate) != upper) continue;
    if (StatPath(JoinPath(directory, candidate), entry) != kDosOk) continue;
    if (want_directory && !entry.is_directory) continue;
    // The result does not depend on listing order: of "Data" and "data", "Data" wins because D
    // (68) sorts before d (100). Until found is set, host_name may hold an old value and must not
    // be compared.
    if (!found || candidate < host_name) host_name = candidate;
    found = true;
  }
  return found;
}

// A part of a DOS path that may name a host entry: not empty, no "/", ":" or
// control byte, not "..".
bool IsPlainPart(std::string_view part) {
  if (part.empty() || part == "..") return false;
  // Without the cast, bytes from 128 up would be negative where char is signed and be refused as
  // control bytes.
  return std::none_of(part.begin(), part.end(), [](char c) {
    return c == '/' || c == ':' || static_cast<unsigned char>(c) < 32;
  });
}

bool HasWildcard(std::string_view part) {
  return part.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

// Bytes outside a-z stay unchanged whatever the locale, so names differing in the case of an
// accented letter do not match.
std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

DriveMap::DriveMap(std::string home, HostSettings settings)
    : home_(std::move(home)), settings_(std::move(settings)) {
  // C is the home directory, so a setting for it is dropped. Code that dereferences
  // settings_.drives must therefore test for kDriveC first.
  settings_.drives[kDriveC].reset();
}

bool DriveMap::SelectDrive(int drive) {
  if (!IsMapped(drive)) return false;
  current_ = drive;
  return true;
}

bool DriveMap::IsMapped(int drive) const {
  // The range check must precede the indexing, since a letter in a name can give any value from 0
  // to 25.
  if (drive < 0 || drive >= kDriveCount) return false;
  return drive == kDriveC || settings_.drives[drive].has_value();
}

std::string DriveMap::DriveDirectory(int drive) const {
  if (!IsMapped(drive)) return {};
  return drive == kDriveC ? home_ : settings_.drives[drive]->directory;
}

DriveStatus DriveMap::Status(int drive) const {
  DriveStatus status;
  if (!IsMapped(drive)) return status;
  status.kind = drive == kDriveC || settings_.drives[drive]->fixed ? 1 : 0;
  // A fixed disk that cannot be written (a read-only mount) is still there:
  // its files open for reading only. A removable drive must take writes.
  status.ready = status.kind == 1 ? IsReadableDirectory(DriveDirectory(drive))
                                  : IsUsableDirectory(DriveDirectory(drive));
  return status;
}

Equipment DriveMap::equipment() const {
  Equipment equipment;
  for (const auto& printer : settings_.printers) equipment.printers += printer.has_value();
  for (const auto& port : settings_.serial_ports) equipment.serial_ports += port.has_value();
  for (int drive = kDriveA; drive < kDriveC; ++drive) {
    equipment.diskette_drives += settings_.drives[drive].has_value();
  }
  equipment.color = settings_.display != DisplayMode::kMono;
  return equipment;
}

// On failure, why holds the reason, and with leaf_is_file out may already be partly filled.
int DriveMap::ResolveChecked(std::string_view dos_name, bool leaf_is_file, ResolvedName& out,
                             HostNameState& why) const {
  why = HostNameState::kBadName;
  // The name ends at its first NUL; anything but NULs after it is refused.
  size_t nul = dos_name.find('\0');
  if (nul != std::string_view::npos) {
    if (dos_name.find_first_not_of('\0', nul) != std::string_view::npos) return kDosPathNotFound;
    dos_name = dos_name.substr(0, nul);
  }
  while (!dos_name.empty() && dos_name.front() == ' ') dos_name.remove_prefix(1);
  while (!dos_name.empty() && dos_name.back() == ' ') dos_name.remove_suffix(1);

  int drive = current_;
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    char letter = UpperAscii(dos_name.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') return kDosPathNotFound;
    drive = letter - 'A';
    dos_name.remove_prefix(2);
  }
  if (!IsMapped(drive)) return kDosPathNotFound;
  const std::string root = DriveDirectory(drive);
  std::string directory = root;
  if (!IsDirectory(directory)) {
    why = HostNameState::kMissing;
    return kDosDriveNotReady;
  }

  // Names start at the drive's root with or without this backslash. A second one leaves an empty
  // part, which is refused below.
  if (!dos_name.empty() && dos_name.front() == '\\') dos_name.remove_prefix(1);
  std::vector<std::string_view> parts;
  // At least one part is pushed, even for an empty name, so back() is valid. "DATA\X.DAT" gives
  // "DATA" and the leaf "X.DAT"; "DATA\" gives an empty leaf.
  while (true) {
    size_t separator = dos_name.find('\\');
    parts.push_back(dos_name.substr(0, separator));
    if (separator == std::string_view::npos) break;
    dos_name.remove_prefix(separator + 1);
  }
  std::string_view leaf = parts.back();
  parts.pop_back();
  bool descended = false;
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (!IsPlainPart(part) || HasWildcard(part)) return kDosPathNotFound;
    std::string host_name;
    if (!FindEntry(directory, part, true, host_name)) {
      why = HostNameState::kMissing;
      return kDosPathNotFound;
    }
    directory = JoinPath(directory, host_name);
    descended = true;
  }
  if (leaf == ".") leaf = {};
  if (!leaf.empty() && !IsPlainPart(leaf)) return kDosPathNotFound;

  // A linked directory on the way must stay inside the drive.
  std::string canonical_root;
  // Without a descent, directory is still the root itself and needs no check; canonical_root then
  // stays empty until a linked leaf needs it.
  if (descended) {
    std::string canonical;
    if (CanonicalPath(root, canonical_root) != kDosOk ||
        CanonicalPath(directory, canonical) != kDosOk || !PathIsInside(canonical, canonical_root)) {
      why = HostNameState::kLinkOutside;
      return kDosPathNotFound;
    }
  }

  out.drive = drive;
  out.directory = std::move(directory);
  // A new file gets the upper-case name: "new.txt" becomes "NEW.TXT". If FindEntry matches an
  // existing entry, the host's spelling replaces it.
  out.leaf = UpperAscii(leaf);
  out.exists = false;
  if (leaf_is_file) {
    if (out.leaf.empty() || HasWildcard(out.leaf)) return kDosPathNotFound;
    std::string host_name;
    if (FindEntry(out.directory, out.leaf, false, host_name)) {
      out.leaf = host_name;
      out.exists = true;
    }
  }
  out.path = out.leaf.empty() ? out.directory : JoinPath(out.directory, out.leaf);
  // This is tested even when exists is false, so a link at this path without a target is refused
  // instead of being taken for a new file.
  if (leaf_is_file && IsSymbolicLink(out.path)) {
    std::string canonical;
    const int error = CanonicalPath(out.path, canonical);
    if (error == kDosFileNotFound) {
      why = HostNameState::kLinkNowhere;
      return kDosPathNotFound;
    }
    if (error != kDosOk) {
      why = error == kDosPathNotFound ? HostNameState::kLinkLoop : HostNameState::kNoPermission;
      return kDosPathNotFound;
    }
    if (canonical_root.empty() && CanonicalPath(root, canonical_root) != kDosOk) {
      return kDosPathNotFound;
    }
    if (!PathIsInside(canonical, canonical_root)) {
      why = HostNameState::kLinkOutside;
      return kDosPathNotFound;
    }
  }
  why = out.exists ? HostNameState::kRegular : HostNameState::kMissing;
  return kDosOk;
}

// The leaf may be empty or hold wildcards; it comes back in upper case without being looked up,
// and exists stays false.
int DriveMap::ResolveParent(std::string_view dos_name, ResolvedName& out) const {
  HostNameState why;
  return ResolveChecked(dos_name, false, out, why);
}

int DriveMap::Resolve(std::string_view dos_name, ResolvedName& out) const {
  HostNameState why;
  // Resolving into a local keeps the caller's out unchanged on failure.
  ResolvedName resolved;
  if (int error = ResolveChecked(dos_name, true, resolved, why)) return error;
  out = std::move(resolved);
  return kDosOk;
}

HostNameInfo DriveMap::Inspect(std::string_view dos_name) const {
  HostNameInfo info;
  ResolvedName resolved;
  // On failure info.state already holds the reason and info.path stays empty.
  if (ResolveChecked(dos_name, true, resolved, info.state) != kDosOk) return info;
  info.path = resolved.path;
  HostEntry entry;
  const int error = StatPath(resolved.path, entry);
  if (error == kDosFileNotFound) {
    info.state = HostNameState::kMissing;
  } else if (error == kDosPathNotFound) {
    info.state = HostNameState::kLinkLoop;
  } else if (error != kDosOk) {
    info.state = HostNameState::kNoPermission;
  } else if (entry.is_directory) {
    info.state = HostNameState::kDirectory;
  } else if (!entry.is_regular) {
    // Readability is asked only of regular files, and size is filled in only for a readable one.
    info.state = HostNameState::kNotRegular;
  } else if (!IsReadableFile(resolved.path)) {
    info.state = HostNameState::kNoPermission;
  } else {
    info.state = HostNameState::kRegular;
    info.size = entry.size;
  }
  return info;
}

}  // namespace clientdb
