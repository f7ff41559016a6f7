// A copy of a data file's entries, kept in the drive's directory of the home
// (D-DRIVE for D:) so that a program that starts need not read every entry
// from the server: it reads the copy, then the changes made since the
// server's snapshot the copy was taken at (AgencyDrive::ReadEntryChanges).
// The copy is only a cache: one that cannot be read, is damaged (its
// checksum), belongs to another database or file (its identity) or does not
// agree with the server's count of entries is ignored, and the entries are
// read whole.
//
// File (little-endian): "CDBENTRY" | CRC-32 of the rest (4) | identity
// length (2) and bytes | snapshot length (2) and bytes | the key file's
// image, its header and 36-byte entries, marks cleared (the rest of the
// file).
#ifndef CLIENTDB_AGENCY_ENTRY_CACHE_H_
#define CLIENTDB_AGENCY_ENTRY_CACHE_H_

#include <string>
#include <string_view>

namespace clientdb {

struct EntryCache {
  std::string identity;  // the database and data file it was read from
  std::string snapshot;  // the server's snapshot just before that read
  std::string image;     // header and entries, as DataFileStorage::key_image
};

std::string EncodeEntryCache(const EntryCache& cache);
// False, for anything that is not a whole and sound copy: the checksum, the
// lengths, the image's entry count and its record numbers (1-32767, each
// once).
bool DecodeEntryCache(std::string_view bytes, EntryCache& cache);

// The copy at path; false when there is none or it is not sound.
bool ReadEntryCache(const std::string& path, EntryCache& cache);
// Writes the copy to path through a temporary file renamed over it; a copy
// that cannot be written is left out (nothing depends on it).
void WriteEntryCache(const std::string& path, const EntryCache& cache);

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_ENTRY_CACHE_H_
