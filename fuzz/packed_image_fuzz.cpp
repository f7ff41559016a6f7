// The packed logo images (MLOGO.BIN, CLOGO.BIN, ELOGO planes): decoding must
// never write past the page, whatever the counts say, and re-encoding what
// was decoded must decode to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/packed_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view packed(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> page(16384);
  size_t written = clientdb::UnpackImage(packed, page, false);
  if (written > page.size()) std::abort();
  std::string again = clientdb::PackImage(std::span<const uint8_t>(page.data(), written));
  std::vector<uint8_t> round(written);
  if (clientdb::UnpackImage(again, round, false) != written) std::abort();
  if (!std::equal(round.begin(), round.end(), page.begin())) std::abort();
  return 0;
}
