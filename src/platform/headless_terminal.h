// A terminal without a screen, for tests: the page is kept in memory and read
// back as text or attributes; keys come from a script; time passes on a
// virtual clock that the script advances.
//
// Key script syntax: every character is its ASCII key, except tokens in braces:
//   {Enter} {Esc} {Tab} {BS} {Space} {S-Tab} {Up} {Down} {Left} {Right}
//   {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F10} {A-F1}..{A-F10}
//   {C-Left} {C-Right} {C-Home} {C-End} {C-A}..{C-Z}
//   {wait N}  lets N milliseconds pass on the virtual clock
//   {call}    runs the test's callback (SetCallback) when the program reads
//             the next key: what another program does while this one waits
//   {{        a literal "{"
// A byte of 128 or above is taken as the code page 437 key of that byte.
#ifndef CLIENTDB_PLATFORM_HEADLESS_TERMINAL_H_
#define CLIENTDB_PLATFORM_HEADLESS_TERMINAL_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace clientdb {

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(DateTime start = {2026, 12, 22, 9, 0, 0});
  DateTime Now() const override;
  int64_t MonotonicMs() const override { return elapsed_ms_; }
  void SleepMs(int ms) override { Advance(ms); }
  void Advance(int64_t ms) { elapsed_ms_ += ms; }
  // From now on Now() counts on from the given date and time.
  void Set(DateTime now);

 private:
  DateTime start_;
  int64_t elapsed_ms_ = 0;
  int64_t start_at_ms_ = 0;  // elapsed_ms_ when start_ was set
};

class HeadlessTerminal : public Terminal {
 public:
  explicit HeadlessTerminal(VirtualClock& clock, int color_count = 16);

  // Appends keys in the script syntax above. Returns false (and appends
  // nothing) when the script has an unknown token.
  bool PushKeys(std::string_view script);
  void PushKey(DosKey key);
  // Appends something that happens when the script reaches it (another
  // program's change while this one waits for a key), before what follows.
  void PushAction(std::function<void()> action);
  // What a {call} of the script runs.
  void SetCallback(std::function<void()> callback) { callback_ = std::move(callback); }

  void Present(const CellPage& page, const CursorState& cursor) override;
  // Takes the next scripted key. A {wait} ahead of it lets time pass, and a
  // time limit that runs out inside a wait returns nullopt. When the script is
  // used up, a wait without limit returns Alt-F10 (so a program under test
  // ends) and marks the script as overrun. A timed wait on a used-up script
  // lets its time pass and returns nullopt, until ten virtual minutes have
  // gone by without a key: then it too returns Alt-F10 and marks the overrun,
  // so that a polling loop under test cannot spin for ever.
  std::optional<DosKey> ReadKey(int timeout_ms) override;
  bool KeyWaiting() override;
  int ColorCount() const override { return color_count_; }
  void Beep() override { ++beeps_; }

  // What was last presented.
  const CellPage& page() const { return page_; }
  const CursorState& cursor() const { return cursor_; }
  // Row 1-25 as text: code page 437 bytes, 80 of them.
  std::string RowText(int row) const;
  // The same row with the glyphs as UTF-8 (for readable test failures).
  std::string RowUtf8(int row) const;
  uint8_t AttrAt(int row, int col) const;
  uint8_t CharAt(int row, int col) const;

  bool script_overrun() const { return overrun_; }
  size_t keys_left() const { return events_.size(); }
  int beeps() const { return beeps_; }
  int presents() const { return presents_; }

 private:
  struct Event {
    bool is_wait = false;
    DosKey key{};
    int64_t wait_ms = 0;
    std::function<void()> action;  // run when reached (is_wait, wait_ms 0)
  };
  // Runs the actions at the head of the script.
  void RunActions();
  VirtualClock& clock_;
  int color_count_;
  std::deque<Event> events_;
  std::function<void()> callback_;
  CellPage page_{};
  CursorState cursor_{};
  bool overrun_ = false;
  int64_t idle_ms_ = 0;  // virtual time waited on a used-up script
  int beeps_ = 0;
  int presents_ = 0;
};

// Row 1-25 of a page with its glyphs as UTF-8, NUL shown as a blank.
std::string PageRowUtf8(const CellPage& page, int row);

// The DOS key of a token name of the script syntax ("F1", "A-F10", "C-X").
std::optional<DosKey> KeyFromName(std::string_view name);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_HEADLESS_TERMINAL_H_
