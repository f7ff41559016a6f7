// A fuzzed data file taken apart for the tables of a PostgreSQL drive, as
// copy-drive takes the files of a drive apart. Parts: the base name, the key
// file, the record file. An image that is taken in must come back whole from
// its parts (header, entries, left-over key bytes; whole records, the rest),
// with one sort key per entry, in strictly ascending key order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "agency/agency_image.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = clientdb::fuzz::SplitParts(data, size, 3);
  const std::string base(parts[0].value_or("MASTER"));
  clientdb::DataFileImage image{std::string(parts[1].value_or("")),
                                std::string(parts[2].value_or(""))};
  clientdb::ParsedDataFile parsed;
  if (!clientdb::ParseDataFileImage(base, image, parsed).empty()) return 0;
  const bool whole =
      parsed.header + std::string(parsed.entries) + std::string(parsed.key_tail) ==
          image.key_file &&
      std::string(parsed.records) + std::string(parsed.record_tail) == image.record_file &&
      parsed.entries.size() == static_cast<size_t>(parsed.entry_count) * 36 &&
      parsed.sort_keys.size() == static_cast<size_t>(parsed.entry_count) &&
      parsed.records.size() == parsed.record_count * static_cast<size_t>(parsed.record_length) &&
      parsed.record_tail.size() < static_cast<size_t>(parsed.record_length);
  if (!whole) std::abort();
  for (size_t i = 1; i < parsed.sort_keys.size(); ++i) {
    if (!(parsed.sort_keys[i - 1] < parsed.sort_keys[i])) std::abort();
  }
  return 0;
}
