// Terminal bytes: the decoder must turn any byte stream into keys without
// reading past its input or holding bytes forever. The input is cut into
// chunks at the 0xFF bytes, each chunk fed and followed by the [Esc] time
// limit, as the terminal backend does between reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clientdb::KeyDecoder decoder;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    size_t cut = input.find('\xff');
    std::string_view chunk = input.substr(0, cut);
    decoder.Feed(chunk);
    while (decoder.Next()) {
    }
    decoder.Timeout();
    while (decoder.Next()) {
    }
    // After the time limit nothing may still be held.
    if (decoder.Waiting()) std::abort();
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + 1);
  }
  return 0;
}
