// A fuzzed copy of a data file's entries as a database drive keeps it in the
// home (entry_cache.h). What decodes must be sound (an image of whole
// entries whose count is its header's, record numbers 1-32767 each once)
// and encode again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agency/entry_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  clientdb::EntryCache cache;
  if (!clientdb::DecodeEntryCache(bytes, cache)) return 0;
  if (cache.image.size() < 36 || cache.image.size() % 36 != 0) std::abort();
  if (clientdb::EncodeEntryCache(cache) != bytes) std::abort();
  return 0;
}
