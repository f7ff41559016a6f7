/*
 * Turns an EntryCache into checksummed bytes and back, and keeps those bytes in a file. Encoder
 * and decoder must agree on the order: identity, snapshot, then the image, which has no length
 * because it runs to the end. The marker and checksum are checked before any length is parsed.
 */
#include "agency/entry_cache.h"

#include <bitset>

#include "dos/coding.h"
#include "platform/checksum.h"
#include "platform/host_files.h"
#include "store/key_file.h"

namespace clientdb {
namespace {

constexpr std::string_view kMagic = "CDBENTRY";
constexpr size_t kCrcLength = 4;

// Lowest byte first: 0x01020304 is stored as 04 03 02 01, and LongAt rebuilds it from the highest
// byte down.
void PutLong(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t LongAt(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A length-prefixed part at at (moved past it); false when it runs out.
bool TakePart(std::string_view bytes, size_t& at, std::string& part) {
  // at never passes the end of bytes, so this unsigned subtraction cannot wrap.
  if (bytes.size() - at < 2) return false;
  const size_t length = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
  at += 2;
  if (bytes.size() - at < length) return false;
  part.assign(bytes.substr(at, length));
  at += length;
  return true;
}

void PutPart(std::string& bytes, std::string_view part) {
  // The prefix has two bytes, so a part longer than 65535 bytes is cut to that length.
  const size_t length = std::min<size_t>(part.size(), 0xFFFF);
  bytes += static_cast<char>(length & 0xFF);
  bytes += static_cast<char>(length >> 8);
  bytes.append(part.substr(0, length));
}

// The header fills the first record: with 36-byte records, 108 bytes must state 108 / 36 - 1 = 2
// entries. A header alone with count 0 passes.
bool SoundImage(std::string_view image) {
  if (image.size() < static_cast<size_t>(kKeyRecordLength) ||
      image.size() % kKeyRecordLength != 0) {
    return false;
  }
  const size_t count = image.size() / kKeyRecordLength - 1;
  if (static_cast<size_t>(GetWord(image, 0)) != count || count > kMaxRecordNumber) return false;
  std::bitset<kMaxRecordNumber + 1> seen;
  for (size_t i = 1; i <= count; ++i) {
    // The record number is the word at byte 26 of an entry; its range is tested before it indexes
    // seen.
    const int record = GetWord(image, i * kKeyRecordLength + 26);
    if (record < 1 || record > kMaxRecordNumber || seen[record]) return false;
    seen[record] = true;
  }
  return true;
}

}  // namespace

std::string EncodeEntryCache(const EntryCache& cache) {
  std::string body;
  PutPart(body, cache.identity);
  PutPart(body, cache.snapshot);
  body += cache.image;
  std::string bytes(kMagic);
  PutLong(bytes, Crc32(body));
  return bytes + body;
}

bool DecodeEntryCache(std::string_view bytes, EntryCache& cache) {
  if (bytes.size() < kMagic.size() + kCrcLength || bytes.substr(0, kMagic.size()) != kMagic) {
    return false;
  }
  const std::string_view body = bytes.substr(kMagic.size() + kCrcLength);
  if (Crc32(body) != LongAt(bytes, kMagic.size())) return false;
  size_t at = 0;
  // Parsed into a local, so cache keeps its old contents when decoding fails.
  EntryCache read;
  if (!TakePart(body, at, read.identity) || !TakePart(body, at, read.snapshot)) return false;
  read.image.assign(body.substr(at));
  if (read.identity.empty() || read.snapshot.empty() || !SoundImage(read.image)) return false;
  cache = std::move(read);
  return true;
}

bool ReadEntryCache(const std::string& path, EntryCache& cache) {
  std::string bytes;
  return ReadWholeFile(path, bytes) == 0 && DecodeEntryCache(bytes, cache);
}

void WriteEntryCache(const std::string& path, const EntryCache& cache) {
  const std::string temporary = path + ".new";
  HostFile file;
  if (file.Open(temporary, HostFile::Mode::kCreateTruncate) != 0) return;
  // The rename comes only after the append and the close both succeed; until then an earlier copy
  // at path stays as it was.
  const bool written = file.Append(EncodeEntryCache(cache)).error == 0 && file.Close() == 0;
  if (!written || RenameFile(temporary, path) != 0) RemoveFile(temporary);
}

}  // namespace clientdb
