/*
 * Loops over getrandom until the caller's buffer is full or a call fails.
 */
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace clientdb {

bool FillRandomBytes(std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A call may return fewer bytes than asked.
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace clientdb
