// The text settings files read at start-up: CONTROL.FIL, clientdb.conf and
// CLIENT.LOC. The first input byte picks the reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_settings.h"
#include "shell/control_file.h"
#include "shell/location_map.h"
#include "ui/shared_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      clientdb::SharedState state;
      clientdb::ReadControlFile(text, state);
      break;
    }
    case 1: {
      std::vector<std::string> warnings;
      clientdb::ParseHostSettings(text, "/nonexistent-home", warnings);
      break;
    }
    default:
      clientdb::ParseLocationMap(text);
      break;
  }
  return 0;
}
