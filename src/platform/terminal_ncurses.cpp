/*
 * Shows the 80 x 25 page through ncurses and reads the keyboard as raw bytes that a separate
 * decoder turns into DOS keys. OpenTerminal saves the terminal modes and installs the guard before
 * ncurses starts. Present keeps a copy of the page and draws the cells that differ from what is
 * shown, so a size change noticed while waiting for a key can redraw without the caller. ReadKey
 * and KeyWaiting poll the keyboard together with the guard's pipe, and report a quit signal or a
 * lost terminal as the emergency exit key.
 */
#include "platform/terminal_ncurses.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/attribute_style.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/terminal_guard.h"
#include "platform/terminfo.h"

namespace clientdb {
namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;
constexpr int kDefaultEscDelayMs = 50;
constexpr int kMaxEscDelayMs = 2000;
// Cursor styles of the Ss capability (DECSCUSR): blinking, like the PC's.
constexpr int kStyleBlinkingBlock = 1;
constexpr int kStyleBlinkingUnderline = 3;
constexpr DosKey kEmergencyExit{0, keys::kAltF10};

// Monotonic, so that setting the system clock does not disturb key timeouts. Fractions of a
// millisecond are dropped: 2 s and 5500000 ns give 2005.
int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int EscDelayFromEnvironment() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kDefaultEscDelayMs;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Only a whole number from 1 to 2000 counts: "100" gives 100, while "50ms", "0" and "5000" fall
  // back to 50.
  if (*end != '\0' || value < 1 || value > kMaxEscDelayMs) return kDefaultEscDelayMs;
  return static_cast<int>(value);
}

// An explicit display mode wins over NO_COLOR, and an empty NO_COLOR counts as not set.
bool MonochromeRequested(DisplayMode display) {
  if (display == DisplayMode::kMono) return true;
  if (display == DisplayMode::kColor) return false;
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && *no_color != '\0';
}

// The glyphs need a UTF-8 character type; only LC_CTYPE is changed so that
// number and date formatting stay as the program expects.
void UseUtf8CharacterType() {
  // The user's own locale is tried first and kept when it is UTF-8. If neither fallback name
  // exists, the character type stays as the user's locale set it.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

// What the signal handlers write to give the terminal back.
std::string LeaveSequence() {
  std::string leave;
  for (const char* cap : {"sgr0", "cnorm", "Se", "rmkx", "rmcup"}) {
    if (auto text = terminfo::String(cap)) leave += *text;
  }
  return leave;
}

// Raw input: every key reaches the program, flow control off, 8-bit clean.
void MakeInputRaw() {
  termios modes{};
  if (tcgetattr(kInputFd, &modes) != 0) return;
  // With ICRNL off the Enter key arrives as a carriage return, and with ISIG off Ctrl-C arrives as
  // byte 3 instead of raising SIGINT.
  modes.c_iflag &= ~(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  modes.c_lflag &= ~(ISIG | ICANON | IEXTEN | ECHO | ECHONL);
  modes.c_cflag |= CS8;
  // A read must not return 0 just because nothing was typed: WaitForInput takes 0 as the end of
  // the terminal.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(kInputFd, TCSANOW, &modes);
}

// Bypasses the output buffer of ncurses, so callers send this only when no update is half written.
void WriteRaw(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(kOutputFd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

class NcursesTerminal final : public Terminal {
 public:
  NcursesTerminal(SCREEN* screen, std::unique_ptr<TerminalGuard> guard, const termios& saved,
                  bool mono_requested);
  ~NcursesTerminal() override;

  void Present(const CellPage& page, const CursorState& cursor) override;
  std::optional<DosKey> ReadKey(int timeout_ms) override;
  bool KeyWaiting() override;
  int ColorCount() const override { return ColorCountOf(tier_); }
  void Beep() override { beep(); }

 private:
  struct Style {
    bool known = false;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    // Drawn as a space in the cell's own attributes, so the background still shows.
    bool invisible = false;
  };

  void LoadKeySequences();
  void Draw();
  void DrawNotice();
  void PutCell(int index);
  const Style& StyleOf(uint8_t attr);
  short PairFor(int foreground, int background);
  void PlaceCursor();
  void SendCursorShape();
  void HandleResize();
  bool Ended() const { return guard_->QuitRequested() || hung_up_; }
  // Waits up to wait_ms (negative: without limit) for input or a signal and
  // feeds what came to the decoder.
  void WaitForInput(int wait_ms);
  void ResolveEscIfDue();
  std::optional<DosKey> NextUsableKey();

  SCREEN* screen_;
  std::unique_ptr<TerminalGuard> guard_;
  termios saved_modes_;
  ColorTier tier_ = ColorTier::kMono;
  KeyDecoder decoder_;
  int esc_delay_ms_ = kDefaultEscDelayMs;
  // When the latest input arrived; the escape delay counts from here.
  int64_t last_byte_ms_ = 0;
  bool hung_up_ = false;
  std::optional<DosKey> held_key_;  // seen by KeyWaiting, not yet read

  CellPage page_{};
  CursorState cursor_{};
  bool have_page_ = false;
  // What the screen holds, to compare with page_. It means nothing while shown_valid_ is false,
  // and then every cell is drawn.
  CellPage shown_{};
  bool shown_valid_ = false;
  bool showing_notice_ = false;

  std::array<Style, 256> styles_{};
  std::array<short, 256> pairs_{};  // by foreground * 16 + background; 0 = none yet
  short next_pair_ = 1;

  std::optional<std::string> cursor_style_reset_;  // Se, sent on the way out
  bool has_cursor_style_ = false;
  // -1 means unknown and matches no real value, so the next PlaceCursor calls curs_set.
  int shown_visibility_ = -1;
  std::optional<CursorShape> shown_shape_;
  bool shape_was_set_ = false;
};

NcursesTerminal::NcursesTerminal(SCREEN* screen, std::unique_ptr<TerminalGuard> guard,
                                 const termios& saved, bool mono_requested)
    : screen_(screen),
      guard_(std::move(guard)),
      saved_modes_(saved),
      esc_delay_ms_(EscDelayFromEnvironment()) {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keypad transmit mode makes the keys send their terminfo strings; the
  // decoder reads the raw bytes (getch is never used).
  keypad(stdscr, TRUE);
  typeahead(-1);  // always finish an update, even with keys waiting
  // Comes after the ncurses calls, which set terminal modes of their own. def_prog_mode then
  // records the result as the modes ncurses returns to.
  MakeInputRaw();
  def_prog_mode();

  if (!mono_requested && has_colors() && start_color() == OK) {
    tier_ = ChooseColorTier(false, true, COLORS, COLOR_PAIRS);
  }
  has_cursor_style_ = terminfo::String("Ss").has_value();
  if (has_cursor_style_) cursor_style_reset_ = terminfo::String("Se");
  LoadKeySequences();
  erase();
  refresh();
}

// The guard is a member and goes only after this body, so a crash during the shutdown is still
// caught. The saved modes are put back after endwin, so that they have the last word, and
// TCSADRAIN lets pending output leave first.
NcursesTerminal::~NcursesTerminal() {
  if (cursor_style_reset_ && shape_was_set_) WriteRaw(*cursor_style_reset_);
  curs_set(1);
  endwin();
  delscreen(screen_);
  tcsetattr(kInputFd, TCSADRAIN, &saved_modes_);
}

void NcursesTerminal::LoadKeySequences() {
  for (std::string_view cap : KeyDecoder::TerminfoCapabilities()) {
    const std::string name(cap);
    if (auto bytes = terminfo::String(name.c_str())) decoder_.AddTerminfoKey(cap, *bytes);
  }
}

void NcursesTerminal::Present(const CellPage& page, const CursorState& cursor) {
  page_ = page;
  cursor_ = cursor;
  have_page_ = true;
  // May already draw the new page; the Draw that follows then finds no cell changed.
  HandleResize();
  Draw();
}

void NcursesTerminal::Draw() {
  // A window that is too small gets the notice instead of a clipped page. page_ is kept, so the
  // page returns once there is room.
  if (LINES < kScreenRows || COLS < kScreenCols) {
    DrawNotice();
    return;
  }
  if (showing_notice_) {
    showing_notice_ = false;
    erase();
    // The notice overwrote the screen, so the comparison with shown_ no longer holds and all 2000
    // cells are put again.
    shown_valid_ = false;
  }
  for (int i = 0; i < kScreenCells; ++i) {
    if (!shown_valid_ || page_[i] != shown_[i]) PutCell(i);
  }
  shown_ = page_;
  shown_valid_ = true;
  PlaceCursor();
  // The update must be out before SendCursorShape writes directly to the terminal, or the two
  // would mix.
  refresh();
  SendCursorShape();
}

void NcursesTerminal::DrawNotice() {
  showing_notice_ = true;
  shown_valid_ = false;
  std::string text = "Enlarge the terminal to 80 x 25 (now " + std::to_string(COLS) + " x " +
                     std::to_string(LINES) + ")";
  // Shortens in two steps. At 40 columns the 31-character form fits and starts at column 4; at 20
  // columns it is cut to its first 20 characters.
  if (static_cast<int>(text.size()) > COLS) text = "Enlarge the terminal to 80 x 25";
  if (static_cast<int>(text.size()) > COLS) text.resize(std::max(COLS, 0));
  erase();
  attrset(A_NORMAL);
  mvaddstr(LINES / 2, (COLS - static_cast<int>(text.size())) / 2, text.c_str());
  curs_set(0);
  shown_visibility_ = 0;
  refresh();
}

// The index runs row by row: 85 is row 1, column 5, counted from 0. Bytes 0 and 255 are blanks in
// code page 437 and are drawn as spaces.
void NcursesTerminal::PutCell(int index) {
  const Cell cell = page_[index];
  const Style& style = StyleOf(cell.attr);
  wchar_t glyph[2] = {L' ', L'\0'};
  if (!style.invisible && cell.ch != 0 && cell.ch != 255) {
    glyph[0] = static_cast<wchar_t>(Cp437ToUnicode(cell.ch));
  }
  cchar_t out;
  setcchar(&out, glyph, style.attrs, style.pair, nullptr);
  // The bottom right cell cannot advance the cursor, so this reports an
  // error there although the cell is written.
  mvadd_wch(index / kScreenCols, index % kScreenCols, &out);
}

// Works out each attribute once and keeps the answer. This relies on tier_ staying as the
// constructor set it. The reference points into styles_, so it lives as long as the terminal
// object.
const NcursesTerminal::Style& NcursesTerminal::StyleOf(uint8_t attr) {
  Style& style = styles_[attr];
  if (style.known) return style;
  const AttributeStyle look = StyleForAttribute(attr, tier_);
  style.known = true;
  style.invisible = look.invisible;
  style.attrs = A_NORMAL;
  if (look.bold) style.attrs |= A_BOLD;
  if (look.reverse) style.attrs |= A_REVERSE;
  if (look.underline) style.attrs |= A_UNDERLINE;
  if (tier_ != ColorTier::kMono) style.pair = PairFor(look.foreground, look.background);
  return style;
}

// Colour pairs are made when first needed. Should the terminal run out of
// pairs, the rest show in its default colours.
short NcursesTerminal::PairFor(int foreground, int background) {
  // White 7 on blue 1 uses slot 7 * 16 + 1 = 113. A slot of 0 can mean "none yet" because ncurses
  // reserves pair 0 for the default colours and numbering here starts at 1.
  short& pair = pairs_[(foreground & 15) * 16 + (background & 15)];
  if (pair != 0) return pair;
  if (next_pair_ >= COLOR_PAIRS) return 0;
  if (init_pair(next_pair_, static_cast<short>(foreground), static_cast<short>(background)) != OK) {
    return 0;
  }
  pair = next_pair_++;
  return pair;
}

void NcursesTerminal::PlaceCursor() {
  // The page counts from 1 and ncurses from 0: row 25 becomes 24. A position outside the page is
  // moved to its nearest edge.
  const int row = std::clamp(cursor_.row, 1, kScreenRows) - 1;
  const int col = std::clamp(cursor_.col, 1, kScreenCols) - 1;
  move(row, col);
  int visibility = 0;
  if (cursor_.visible) {
    // Without the style capability, the "very visible" cursor of curs_set stands in for the block;
    // with it, SendCursorShape sets the shape.
    visibility = (!has_cursor_style_ && cursor_.shape == CursorShape::kBlock) ? 2 : 1;
  }
  if (visibility != shown_visibility_) {
    curs_set(visibility);
    shown_visibility_ = visibility;
    shown_shape_.reset();  // showing the cursor may reset its style
  }
}

// Goes straight to the terminal after ncurses has sent its update (ncurses
// does not know the cursor-style capability).
void NcursesTerminal::SendCursorShape() {
  if (!has_cursor_style_ || !cursor_.visible || shown_shape_ == cursor_.shape) return;
  const int style =
      cursor_.shape == CursorShape::kBlock ? kStyleBlinkingBlock : kStyleBlinkingUnderline;
  if (auto text = terminfo::WithParameter("Ss", style)) WriteRaw(*text);
  shown_shape_ = cursor_.shape;
  shape_was_set_ = true;
}

void NcursesTerminal::HandleResize() {
  if (!guard_->TakeResize()) return;
  winsize size{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    // Updates LINES and COLS, which Draw tests to choose between page and notice.
    resizeterm(size.ws_row, size.ws_col);
  }
  erase();
  // Makes the next refresh repaint the whole screen, as the terminal may have moved or lost text
  // while changing size.
  clearok(curscr, TRUE);
  shown_valid_ = false;
  shown_visibility_ = -1;
  if (have_page_) {
    Draw();
  } else {
    refresh();
  }
}

void NcursesTerminal::WaitForInput(int wait_ms) {
  pollfd fds[2] = {{kInputFd, POLLIN, 0}, {guard_->wake_fd(), POLLIN, 0}};
  const int ready = poll(fds, 2, wait_ms);
  if (ready <= 0) return;  // time up, or a signal that the flags report
  // Bytes left in the pipe would make the next poll return at once. The guard's flags are not
  // affected by draining.
  if (fds[1].revents != 0) guard_->DrainWake();
  // A hang-up sets revents too, so the read below runs and finds the end.
  if (fds[0].revents == 0) return;
  char buffer[256];
  const ssize_t n = read(kInputFd, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    last_byte_ms_ = NowMs();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    hung_up_ = true;  // the terminal has gone away
  }
}

void NcursesTerminal::ResolveEscIfDue() {
  // The decoder is holding bytes that may be the start of a longer key sequence, such as a lone
  // Esc. With a delay of 50 and the last byte at 1000, it goes on waiting at 1030 and is told to
  // decide at 1050.
  if (decoder_.Waiting() && NowMs() - last_byte_ms_ >= esc_delay_ms_) decoder_.Timeout();
}

std::optional<DosKey> NcursesTerminal::ReadKey(int timeout_ms) {
  const int64_t deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  for (;;) {
    // Tested before any queued key and on each pass, so once the program is to end every call
    // returns the emergency exit without waiting.
    if (Ended()) return kEmergencyExit;
    HandleResize();
    ResolveEscIfDue();
    if (auto key = NextUsableKey()) return key;
    const int64_t now = NowMs();
    if (deadline >= 0 && now >= deadline) return std::nullopt;  // held bytes stay held
    int64_t wait = deadline < 0 ? -1 : deadline - now;
    if (decoder_.Waiting()) {
      // The wait must not outlast the escape delay. With the last byte at 1000, a delay of 50 and
      // the time now 1020, 30 ms are left, which wins over a 200 ms timeout. A wait without limit
      // is -1 and would win the minimum, so it is replaced instead.
      const int64_t esc_left = std::max<int64_t>(0, last_byte_ms_ + esc_delay_ms_ - now);
      wait = wait < 0 ? esc_left : std::min(wait, esc_left);
    }
    WaitForInput(static_cast<int>(wait));
  }
}

bool NcursesTerminal::KeyWaiting() {
  // ReadKey would return the emergency exit at once, so a key counts as waiting.
  if (Ended()) return true;
  HandleResize();
  if (!decoder_.HasKey()) {
    WaitForInput(0);
    ResolveEscIfDue();
  }
  // Look past keys that NextUsableKey would drop.
  if (!held_key_) held_key_ = NextUsableKey();
  // Asked again because WaitForInput may just have found the terminal gone.
  return held_key_.has_value() || Ended();
}

// While the enlarge notice hides the page, keys are dropped: the user cannot
// see what they would do. The emergency exit still works.
std::optional<DosKey> NcursesTerminal::NextUsableKey() {
  // The held key is older than anything in the decoder, so it goes first; the exchange empties the
  // slot so that it is delivered once.
  if (held_key_) return std::exchange(held_key_, std::nullopt);
  while (auto key = decoder_.Next()) {
    if (!showing_notice_ || *key == kEmergencyExit) return key;
  }
  return std::nullopt;
}

}  // namespace

// Loads the terminal's description only as a trial and unloads it again; no terminal modes are
// changed.
bool TerminalUsable(std::string* error) {
  if (!isatty(kInputFd) || !isatty(kOutputFd)) {
    *error = "standard input and output must be a terminal";
    return false;
  }
  const char* term_env = std::getenv("TERM");
  if (term_env == nullptr || *term_env == '\0') {
    *error = "TERM is not set";
    return false;
  }
  if (!terminfo::Load(term_env, kOutputFd, error)) return false;
  terminfo::Unload();
  return true;
}

std::unique_ptr<Terminal> OpenTerminal(DisplayMode display, std::string* error) {
  if (!TerminalUsable(error)) return nullptr;
  // Not null here: TerminalUsable has just refused an unset or empty TERM.
  const std::string term = std::getenv("TERM");
  if (!terminfo::Load(term, kOutputFd, error)) return nullptr;
  const std::string leave = LeaveSequence();
  terminfo::Unload();

  termios saved{};
  // Must be read before newterm, which changes the modes; the guard and the destructor both
  // restore this copy.
  if (tcgetattr(kInputFd, &saved) != 0) {
    *error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
    return nullptr;
  }
  // The handlers go in before ncurses starts, so that it leaves them alone.
  std::unique_ptr<TerminalGuard> guard =
      TerminalGuard::Install(kInputFd, kOutputFd, saved, leave, error);
  if (!guard) return nullptr;

  UseUtf8CharacterType();
  SCREEN* screen = newterm(term.c_str(), stdout, stdin);
  if (screen == nullptr) {
    // The guard's destructor removes the handlers but leaves the terminal alone, so the modes are
    // put back here.
    tcsetattr(kInputFd, TCSANOW, &saved);
    *error = "cannot start the terminal \"" + term + "\"";
    return nullptr;
  }
  set_term(screen);
  // The terminal object takes over the guard, so the handlers stay in place as long as it exists.
  return std::make_unique<NcursesTerminal>(screen, std::move(guard), saved,
                                           MonochromeRequested(display));
}

}  // namespace clientdb
