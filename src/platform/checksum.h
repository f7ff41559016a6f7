// The checksum of the program's own files (the journal's headers and records,
// the companion state file): CRC-32 as zlib computes it.
#ifndef CLIENTDB_PLATFORM_CHECKSUM_H_
#define CLIENTDB_PLATFORM_CHECKSUM_H_

#include <cstdint>
#include <string_view>

namespace clientdb {

// zlib's CRC-32 (IEEE 802.3, reflected) of bytes, continuing from crc: the
// CRC of a and then b is Crc32(b, Crc32(a)).
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_CHECKSUM_H_
