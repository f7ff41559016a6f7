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
  std::string exact = JoinPath(directory, name);
  HostEntry entry;
  if (StatPath(exact, entry) == kDosOk && (!want_directory || entry.is_directory)) {
    host_name = std::string(name);
    return true;
  }
  std::vector<HostEntry> entries;
  if (ListDirectory(directory, entries) != kDosOk) return false;
  std::string upper = UpperAscii(name);
  bool found = false;
  for (const HostEntry& candidate : entries) {
    if (want_directory && !candidate.is_directory) continue;
    if (UpperAscii(candidate.name) != upper) continue;
    if (!found || candidate.name < host_name) host_name = candidate.name;
    found = true;
  }
  return found;
}

// A part of a DOS path that may name a host entry: not empty, no "/", ":" or
// control byte, not "..".
bool IsPlainPart(std::string_view part) {
  if (part.empty() || part == "..") return false;
  return std::none_of(part.begin(), part.end(), [](char c) {
    return c == '/' || c == ':' || static_cast<unsigned char>(c) < 32;
  });
}

bool HasWildcard(std::string_view part) {
  return part.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

DriveMap::DriveMap(std::string home, HostSettings settings)
    : home_(std::move(home)), settings_(std::move(settings)) {
  settings_.drives[kDriveC].reset();
}

bool DriveMap::SelectDrive(int drive) {
  if (!IsMapped(drive)) return false;
  current_ = drive;
  return true;
}

bool DriveMap::IsMapped(int drive) const {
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
  status.ready = IsUsableDirectory(DriveDirectory(drive));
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

int DriveMap::ResolveParent(std::string_view dos_name, ResolvedName& out) const {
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
  std::string directory = DriveDirectory(drive);
  if (!IsDirectory(directory)) return kDosDriveNotReady;

  if (!dos_name.empty() && dos_name.front() == '\\') dos_name.remove_prefix(1);
  std::vector<std::string_view> parts;
  while (true) {
    size_t separator = dos_name.find('\\');
    parts.push_back(dos_name.substr(0, separator));
    if (separator == std::string_view::npos) break;
    dos_name.remove_prefix(separator + 1);
  }
  std::string_view leaf = parts.back();
  parts.pop_back();
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (!IsPlainPart(part) || HasWildcard(part)) return kDosPathNotFound;
    std::string host_name;
    if (!FindEntry(directory, part, true, host_name)) return kDosPathNotFound;
    directory = JoinPath(directory, host_name);
  }
  if (leaf == ".") leaf = {};
  if (!leaf.empty() && !IsPlainPart(leaf)) return kDosPathNotFound;

  out.drive = drive;
  out.directory = std::move(directory);
  out.leaf = UpperAscii(leaf);
  out.path = out.leaf.empty() ? out.directory : JoinPath(out.directory, out.leaf);
  out.exists = false;
  return kDosOk;
}

int DriveMap::Resolve(std::string_view dos_name, ResolvedName& out) const {
  ResolvedName parent;
  if (int error = ResolveParent(dos_name, parent)) return error;
  if (parent.leaf.empty() || HasWildcard(parent.leaf)) return kDosPathNotFound;
  std::string host_name;
  if (FindEntry(parent.directory, parent.leaf, false, host_name)) {
    parent.leaf = host_name;
    parent.exists = true;
  }
  parent.path = JoinPath(parent.directory, parent.leaf);
  out = std::move(parent);
  return kDosOk;
}

}  // namespace clientdb
