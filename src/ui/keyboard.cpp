/*
 * Brings every key wait down to WaitKeyFor, which places the cursor, presents the page, takes a
 * key from NextKey and converts it. KeyWaiting polls instead and parks the key it finds in
 * pending_, where the next wait picks it up.
 */
#include "ui/keyboard.h"

#include "platform/keys.h"

namespace clientdb {

namespace {

KeyPress ToKeyPress(DosKey key) {
  KeyPress press;
  press.ascii = key.ascii;
  // The scan code is dropped for ordinary keys, so callers can test scan alone.
  press.scan = key.ascii == 0 ? key.scan : 0;
  press.key = key.ascii == 0 ? std::string{'\0', static_cast<char>(key.scan)}
                             : std::string(1, static_cast<char>(key.ascii));
  return press;
}

bool IsEmergencyExit(DosKey key) { return key.ascii == 0 && key.scan == keys::kAltF10; }

}  // namespace

Keyboard::Keyboard(Video& video) : video_(video) {}

std::optional<DosKey> Keyboard::NextKey(int timeout_ms) {
  // The parked key was typed first and must be returned first.
  if (pending_) {
    const DosKey key = *pending_;
    pending_.reset();
    return key;
  }
  if (timeout_ms < 0) {
    std::optional<DosKey> key;
    // ReadKey may come back empty even without a time limit, so it is asked again.
    while (!(key = video_.terminal().ReadKey(-1))) {
    }
    return key;
  }
  return video_.terminal().ReadKey(timeout_ms);
}

void Keyboard::WaitKey(std::string& key, int& ascii, int& scan, int column, int row, int cursor) {
  const KeyPress press = WaitKey(column, row, cursor);
  key = press.key;
  ascii = press.ascii;
  scan = press.scan;
}

KeyPress Keyboard::WaitKey(int column, int row, int cursor) {
  // A negative limit makes NextKey return only with a key, so the result is never empty here.
  return *WaitKeyFor(-1, column, row, cursor);
}

std::optional<KeyPress> Keyboard::WaitKeyFor(int timeout_ms, int column, int row, int cursor) {
  video_.Locate(row, column, cursor == 1 ? 1 : 0);
  video_.Present();
  const std::optional<DosKey> key = NextKey(timeout_ms);
  if (key && IsEmergencyExit(*key)) throw EmergencyExit{};
  if (cursor == 1) video_.Locate(row, column, 0);
  if (!key) return std::nullopt;
  return ToKeyPress(*key);
}

bool Keyboard::KeyWaiting() {
  if (pending_) return true;
  video_.Present();
  if (!video_.terminal().KeyWaiting()) return false;
  pending_ = video_.terminal().ReadKey(0);
  if (pending_ && IsEmergencyExit(*pending_)) {
    // Cleared before the throw, so that no later wait finds the same Alt-F10 again.
    pending_.reset();
    throw EmergencyExit{};
  }
  return pending_.has_value();
}

}  // namespace clientdb
