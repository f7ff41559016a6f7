/*
 * Plays a scripted keyboard against a screen kept in memory and a clock that moves only when told
 * to. Script text is parsed into a queue of events, each a key, a wait or an action. ReadKey and
 * KeyWaiting consume that queue from the front and run actions as they reach the head; ReadKey
 * also charges waits to the VirtualClock, which the terminal holds by reference and which must
 * outlive it. Present stores a copy of the page and cursor, and the row and cell readers answer
 * from that copy with coordinates that start at 1.
 */
#include "platform/headless_terminal.h"

#include <charconv>
#include <chrono>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace clientdb {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kIdleLimitMs = 10 * 60 * 1000;

// Counts days since 1970-01-01 and adds the time of day, without any time zone. 1970-01-02
// 00:00:01 gives 86,400,000 + 1,000 = 86,401,000.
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
  // Division rounds toward zero, so a time before 1970 leaves a negative rest. -1 ms gives day 0
  // and rest -1, which becomes day -1 and rest 86,399,999: 23:59:59 on 1969-12-31.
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

// The page is stored row by row: row 1, column 1 is index 0, and row 2, column 1 is index 80. The
// range is not tested here, so callers check the row and column first.
int CellIndex(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

bool InPage(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

struct NamedKey {
  std::string_view name;
  DosKey key;
};

// A key without a character: the first half is 0 and the scan code tells which key it is.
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
  // The number must fill the whole text, so "1x" and an empty text give 0, while "05" passes as 5.
  if (ec != std::errc{} || end != digits.data() + digits.size() || n < 1 || n > 10) return 0;
  return n;
}

}  // namespace

VirtualClock::VirtualClock(DateTime start) : start_(start) {}

// Adds only the time passed since start_ was set: after Set at 5,000 ms elapsed and Advance(2000),
// the result is two seconds past the date given to Set.
DateTime VirtualClock::Now() const {
  return FromEpochMs(ToEpochMs(start_) + (elapsed_ms_ - start_at_ms_));
}

// Only the calendar base moves. elapsed_ms_ keeps its value, so MonotonicMs does not jump when the
// date changes.
void VirtualClock::Set(DateTime now) {
  start_ = now;
  start_at_ms_ = elapsed_ms_;
}

std::optional<DosKey> KeyFromName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  // Either case gives the control codes 1 to 26: "C-C" and "C-c" are both 3. Longer names such as
  // "C-Left" have already matched in the table.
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
  // Events are gathered here and join the queue only after the whole script has parsed, so a bad
  // token leaves the queue as it was.
  std::vector<Event> parsed;
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c != '{') {
      parsed.push_back(Event{false, DosKey{static_cast<uint8_t>(c), 0}, 0, {}});
      ++i;
      continue;
    }
    // Must come before the search for "}": "{{a}" is the three keys "{", "a" and "}", not a token
    // named "{a".
    if (i + 1 < script.size() && script[i + 1] == '{') {
      parsed.push_back(Event{false, DosKey{'{', 0}, 0, {}});
      i += 2;
      continue;
    }
    const size_t close = script.find('}', i + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view token = script.substr(i + 1, close - i - 1);
    i = close + 1;
    if (token == "call") {
      Event call;
      call.is_wait = true;
      // callback_ is read when the event is reached, so SetCallback may follow PushKeys. With no
      // callback set the event does nothing.
      call.action = [this] {
        if (callback_) callback_();
      };
      parsed.push_back(std::move(call));
      continue;
    }
    if (token.starts_with("wait ")) {
      const std::string_view digits = token.substr(5);
      int64_t ms = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      if (ec != std::errc{} || end != digits.data() + digits.size() || ms < 0) return false;
      parsed.push_back(Event{true, DosKey{}, ms, {}});
      continue;
    }
    const std::optional<DosKey> key = KeyFromName(token);
    if (!key) return false;
    parsed.push_back(Event{false, *key, 0, {}});
  }
  events_.insert(events_.end(), parsed.begin(), parsed.end());
  return true;
}

void HeadlessTerminal::PushKey(DosKey key) { events_.push_back(Event{false, key, 0, {}}); }

void HeadlessTerminal::Present(const CellPage& page, const CursorState& cursor) {
  page_ = page;
  cursor_ = cursor;
  ++presents_;
}

void HeadlessTerminal::PushAction(std::function<void()> action) {
  Event event;
  // Marks the event as not a key, so that KeyWaiting and ReadKey do not hand out its empty key.
  // wait_ms stays 0, so no time passes.
  event.is_wait = true;
  event.action = std::move(action);
  events_.push_back(std::move(event));
}

void HeadlessTerminal::RunActions() {
  while (!events_.empty() && events_.front().action) {
    // The action is moved out and its event removed before the call, because the action may itself
    // push events or read keys and so change the queue.
    const std::function<void()> action = std::move(events_.front().action);
    events_.pop_front();
    action();
  }
}

std::optional<DosKey> HeadlessTerminal::ReadKey(int timeout_ms) {
  // Counts down only when there is a limit; a negative timeout_ms means to wait without one.
  int64_t remaining = timeout_ms;
  RunActions();
  while (!events_.empty() && events_.front().is_wait) {
    Event& wait = events_.front();
    // A wait longer than the time left stays queued, shortened: {wait 500} read with a limit of
    // 200 advances the clock by 200 and leaves 300. A wait that just equals the limit is used up,
    // and a key right behind it is still returned.
    if (timeout_ms >= 0 && wait.wait_ms > remaining) {
      clock_.Advance(remaining);
      wait.wait_ms -= remaining;
      return std::nullopt;
    }
    clock_.Advance(wait.wait_ms);
    if (timeout_ms >= 0) remaining -= wait.wait_ms;
    events_.pop_front();
    // Runs after the clock has moved, so an action behind a wait sees the time at which it is due.
    RunActions();
  }
  if (!events_.empty()) {
    const DosKey key = events_.front().key;
    events_.pop_front();
    idle_ms_ = 0;
    return key;
  }
  // The script is used up. With a limit of 0 each call counts as 1, so 600,000 polls reach the
  // idle limit although the clock stands still.
  if (timeout_ms >= 0 && idle_ms_ < kIdleLimitMs) {
    clock_.Advance(remaining);
    idle_ms_ += remaining > 0 ? remaining : 1;  // a busy poll also wears the limit down
    return std::nullopt;
  }
  // idle_ms_ is not cleared here, so once the limit is reached further timed reads also give
  // Alt-F10 until another key has been read.
  overrun_ = true;
  return Ext(keys::kAltF10);
}

// Does not move the clock: a wait with time left hides the keys behind it and gives false. Actions
// at the head do run here, so a program that only polls still triggers them.
bool HeadlessTerminal::KeyWaiting() {
  RunActions();
  while (!events_.empty() && events_.front().is_wait && events_.front().wait_ms == 0 &&
         !events_.front().action) {
    events_.pop_front();
    RunActions();
  }
  return !events_.empty() && !events_.front().is_wait;
}

// Bytes are passed on unchanged, so a cell holding 0 puts a NUL in the text. A row off the page
// gives an empty string.
std::string HeadlessTerminal::RowText(int row) const {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  for (int col = 1; col <= kScreenCols; ++col) {
    text += static_cast<char>(page_[CellIndex(row, col)].ch);
  }
  return text;
}

std::string HeadlessTerminal::RowUtf8(int row) const { return PageRowUtf8(page_, row); }

// Off the page the result is 0, the same as for a cell whose attribute is 0.
uint8_t HeadlessTerminal::AttrAt(int row, int col) const {
  return InPage(row, col) ? page_[CellIndex(row, col)].attr : 0;
}

uint8_t HeadlessTerminal::CharAt(int row, int col) const {
  return InPage(row, col) ? page_[CellIndex(row, col)].ch : 0;
}

// Converts the row as a whole. The result can be longer than 80 bytes, since glyphs outside ASCII
// take several bytes in UTF-8.
std::string PageRowUtf8(const CellPage& page, int row) {
  std::string bytes;
  if (row < 1 || row > kScreenRows) return bytes;
  for (int col = 1; col <= kScreenCols; ++col) {
    bytes += static_cast<char>(page[CellIndex(row, col)].ch);
  }
  return Cp437ToUtf8(bytes);
}

}  // namespace clientdb
