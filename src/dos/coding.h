// Little-endian words of the stored formats (key and record files, screen
// definition files, the message file, the DOS find area), read and written
// at an offset of a byte string.
#ifndef CLIENTDB_DOS_CODING_H_
#define CLIENTDB_DOS_CODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace clientdb {

// The unsigned word at offset (0..65535); bytes past the end read as 0.
inline int GetWord(std::string_view bytes, size_t offset) {
  auto byte = [&](size_t i) -> int {
    return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
  };
  return byte(offset) | (byte(offset + 1) << 8);
}

// The signed word at offset (-32768..32767); bytes past the end read as 0.
inline int GetSignedWord(std::string_view bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(GetWord(bytes, offset)));
}

// Writes the low 16 bits of value at offset, growing bytes with NULs when it
// is shorter.
inline void PutWord(std::string& bytes, size_t offset, int value) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2, '\0');
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace clientdb

#endif  // CLIENTDB_DOS_CODING_H_
