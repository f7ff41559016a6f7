// The state file of the program family (clientdb --companion FILE). With the
// first byte odd, the checksum is put right before decoding, so that the
// body's fields are reached; the rest of the input is the file. A decoded
// file must encode to a file that decodes again to the same encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batch/state_file.h"
#include "platform/checksum.h"
#include "ui/shared_state.h"

namespace {

uint32_t Word32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Writes the CRC-32 of the body the header names over the 4 bytes after it.
void FixChecksum(std::string& bytes) {
  constexpr size_t kBodyStart = 14;
  if (bytes.size() < kBodyStart) return;
  const uint64_t body = Word32(bytes, 10);
  if (kBodyStart + body + 4 > bytes.size()) return;
  const uint32_t crc = clientdb::Crc32(std::string_view(bytes).substr(kBodyStart, body));
  for (int i = 0; i < 4; ++i) bytes[kBodyStart + body + i] = static_cast<char>(crc >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) FixChecksum(bytes);
  clientdb::SharedState shared;
  std::string home;
  std::string error;
  if (!clientdb::DecodeStateFile(bytes, shared, home, error)) return 0;
  const std::string encoded = clientdb::EncodeStateFile(shared, home);
  clientdb::SharedState again;
  std::string again_home;
  if (!clientdb::DecodeStateFile(encoded, again, again_home, error)) std::abort();
  if (clientdb::EncodeStateFile(again, again_home) != encoded) std::abort();
  return 0;
}
