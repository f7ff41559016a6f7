#include "platform/headless_terminal.h"

#include <array>
#include <charconv>
#include <chrono>
#include <vector>

#include "platform/keys.h"

namespace clientdb {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kIdleLimitMs = 10 * 60 * 1000;

int64_t ToEpochMs(const DateTime& t) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                      std::chrono::day{static_cast<unsigned>(t.day)}};
  return static_cast<int64_t>(day.time_since_epoch().count()) * kMsPerDay +
         ((t.hour * 60 + t.minute) * 60 + t.second) * int64_t{1000};
}

DateTime FromEpochMs(int64_t ms) {
  using namespace std::chrono;
  int64_t days = ms / kMsPerDay;
  int64_t rest = ms % kMsPerDay;
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  const int64_t seconds = rest / 1000;
  DateTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

// Unicode code points of code page 437, with the glyphs of the control range.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int CellIndex(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

bool InPage(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

struct NamedKey {
  std::string_view name;
  DosKey key;
};

constexpr DosKey Ext(uint8_t scan) { return DosKey{0, scan}; }

constexpr NamedKey kNamedKeys[] = {
    {"Enter", {keys::kEnter, 0}},     {"Esc", {keys::kEsc, 0}},
    {"Tab", {keys::kTab, 0}},         {"BS", {keys::kBackspace, 0}},
    {"Space", {keys::kSpace, 0}},     {"S-Tab", Ext(keys::kShiftTab)},
    {"Up", Ext(keys::kUp)},           {"Down", Ext(keys::kDown)},
    {"Left", Ext(keys::kLeft)},       {"Right", Ext(keys::kRight)},
    {"Home", Ext(keys::kHome)},       {"End", Ext(keys::kEnd)},
    {"PgUp", Ext(keys::kPgUp)},       {"PgDn", Ext(keys::kPgDn)},
    {"Ins", Ext(keys::kIns)},         {"Del", Ext(keys::kDel)},
    {"C-Left", Ext(keys::kCtrlLeft)}, {"C-Right", Ext(keys::kCtrlRight)},
    {"C-Home", Ext(keys::kCtrlHome)}, {"C-End", Ext(keys::kCtrlEnd)},
};

// n of "F<n>" or "A-F<n>" for n in 1-10, else 0.
int FunctionNumber(std::string_view digits) {
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc{} || end != digits.data() + digits.size() || n < 1 || n > 10) return 0;
  return n;
}

}  // namespace

VirtualClock::VirtualClock(DateTime start) : start_(start) {}

DateTime VirtualClock::Now() const {
  return FromEpochMs(ToEpochMs(start_) + (elapsed_ms_ - start_at_ms_));
}

void VirtualClock::Set(DateTime now) {
  start_ = now;
  start_at_ms_ = elapsed_ms_;
}

std::optional<DosKey> KeyFromName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  if (name.size() == 3 && name.substr(0, 2) == "C-") {
    const char letter = name[2];
    if (letter >= 'A' && letter <= 'Z') return DosKey{static_cast<uint8_t>(letter - 'A' + 1), 0};
    if (letter >= 'a' && letter <= 'z') return DosKey{static_cast<uint8_t>(letter - 'a' + 1), 0};
    return std::nullopt;
  }
  if (name.starts_with("A-F")) {
    const int n = FunctionNumber(name.substr(3));
    if (n != 0) return Ext(keys::AltFunctionKey(n));
    return std::nullopt;
  }
  if (name.starts_with("F")) {
    const int n = FunctionNumber(name.substr(1));
    if (n != 0) return Ext(keys::FunctionKey(n));
  }
  return std::nullopt;
}

HeadlessTerminal::HeadlessTerminal(VirtualClock& clock, int color_count)
    : clock_(clock), color_count_(color_count) {
  for (Cell& cell : page_) cell = Cell{};
}

bool HeadlessTerminal::PushKeys(std::string_view script) {
  std::vector<Event> parsed;
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c != '{') {
      parsed.push_back(Event{false, DosKey{static_cast<uint8_t>(c), 0}, 0});
      ++i;
      continue;
    }
    if (i + 1 < script.size() && script[i + 1] == '{') {
      parsed.push_back(Event{false, DosKey{'{', 0}, 0});
      i += 2;
      continue;
    }
    const size_t close = script.find('}', i + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view token = script.substr(i + 1, close - i - 1);
    i = close + 1;
    if (token.starts_with("wait ")) {
      const std::string_view digits = token.substr(5);
      int64_t ms = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      if (ec != std::errc{} || end != digits.data() + digits.size() || ms < 0) return false;
      parsed.push_back(Event{true, DosKey{}, ms});
      continue;
    }
    const std::optional<DosKey> key = KeyFromName(token);
    if (!key) return false;
    parsed.push_back(Event{false, *key, 0});
  }
  events_.insert(events_.end(), parsed.begin(), parsed.end());
  return true;
}

void HeadlessTerminal::PushKey(DosKey key) { events_.push_back(Event{false, key, 0}); }

void HeadlessTerminal::Present(const CellPage& page, const CursorState& cursor) {
  page_ = page;
  cursor_ = cursor;
  ++presents_;
}

std::optional<DosKey> HeadlessTerminal::ReadKey(int timeout_ms) {
  int64_t remaining = timeout_ms;
  while (!events_.empty() && events_.front().is_wait) {
    Event& wait = events_.front();
    if (timeout_ms >= 0 && wait.wait_ms > remaining) {
      clock_.Advance(remaining);
      wait.wait_ms -= remaining;
      return std::nullopt;
    }
    clock_.Advance(wait.wait_ms);
    if (timeout_ms >= 0) remaining -= wait.wait_ms;
    events_.pop_front();
  }
  if (!events_.empty()) {
    const DosKey key = events_.front().key;
    events_.pop_front();
    idle_ms_ = 0;
    return key;
  }
  if (timeout_ms >= 0 && idle_ms_ < kIdleLimitMs) {
    clock_.Advance(remaining);
    idle_ms_ += remaining > 0 ? remaining : 1;  // a busy poll also wears the limit down
    return std::nullopt;
  }
  overrun_ = true;
  return Ext(keys::kAltF10);
}

bool HeadlessTerminal::KeyWaiting() {
  while (!events_.empty() && events_.front().is_wait && events_.front().wait_ms == 0) {
    events_.pop_front();
  }
  return !events_.empty() && !events_.front().is_wait;
}

std::string HeadlessTerminal::RowText(int row) const {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  for (int col = 1; col <= kScreenCols; ++col) {
    text += static_cast<char>(page_[CellIndex(row, col)].ch);
  }
  return text;
}

std::string HeadlessTerminal::RowUtf8(int row) const { return PageRowUtf8(page_, row); }

uint8_t HeadlessTerminal::AttrAt(int row, int col) const {
  return InPage(row, col) ? page_[CellIndex(row, col)].attr : 0;
}

uint8_t HeadlessTerminal::CharAt(int row, int col) const {
  return InPage(row, col) ? page_[CellIndex(row, col)].ch : 0;
}

std::string PageRowUtf8(const CellPage& page, int row) {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  for (int col = 1; col <= kScreenCols; ++col) {
    AppendUtf8(text, kCp437[page[CellIndex(row, col)].ch]);
  }
  return text;
}

}  // namespace clientdb
