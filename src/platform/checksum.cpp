/*
 * Forwards to zlib's crc32_z, whose size_t length takes a view's full size.
 */
#include "platform/checksum.h"

#include <zlib.h>

namespace clientdb {

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  return static_cast<uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace clientdb
