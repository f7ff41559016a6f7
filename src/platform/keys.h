// DOS key codes that the program tests for. Ordinary keys are ASCII codes;
// extended keys arrive as ascii 0 followed by one of the scan codes below.
#ifndef CLIENTDB_PLATFORM_KEYS_H_
#define CLIENTDB_PLATFORM_KEYS_H_

#include <cstdint>

namespace clientdb::keys {

inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kSpace = 32;

// Scan codes of extended keys.
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1..F10 = 59..68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kAltF1 = 104;  // Alt-F1..Alt-F10 = 104..113
inline constexpr uint8_t kAltF10 = 113;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlHome = 119;

constexpr uint8_t FunctionKey(int n) { return static_cast<uint8_t>(kF1 + n - 1); }
constexpr uint8_t AltFunctionKey(int n) { return static_cast<uint8_t>(kAltF1 + n - 1); }

}  // namespace clientdb::keys

#endif  // CLIENTDB_PLATFORM_KEYS_H_
