// Random bytes from the host (getrandom), for identities that must not
// repeat across installations.
#ifndef CLIENTDB_PLATFORM_RANDOM_BYTES_H_
#define CLIENTDB_PLATFORM_RANDOM_BYTES_H_

#include <cstdint>
#include <span>

namespace clientdb {

// Fills bytes; false when the host gives none.
bool FillRandomBytes(std::span<uint8_t> bytes);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_RANDOM_BYTES_H_
