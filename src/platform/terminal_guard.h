// The safety net that gives the terminal back on every way out of the program.
//
// While a guard is installed:
// - SIGTERM, SIGHUP and SIGINT only set a flag (and wake a poll through a
//   pipe). The terminal backend turns the flag into Alt-F10, the emergency
//   exit, so the program ends through its ordinary path and unwinds; the
//   terminal is then restored by the backend's destructor. In raw mode Ctrl-C
//   is a key, so SIGINT comes only from kill. A second such signal while the
//   first is still pending (the program is busy and never asked for a key)
//   restores the terminal at once and ends the process with that signal.
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGQUIT (a crash) write the
//   saved "leave" sequence, put back the saved terminal modes and re-raise the
//   signal with its default action. They run on their own stack, so even a
//   stack overflow is caught.
// - std::terminate (an uncaught exception) and exit() without closing the
//   terminal restore it the same way first.
// - SIGWINCH sets a flag that the backend takes to redraw at the new size.
//
// Signal handlers can reach only process-wide state, so the guard keeps its
// few fields (the descriptors, the saved modes, the leave bytes, the flags) in
// one static block; that is the only such state in the program. The handlers
// use async-signal-safe calls only (write, tcsetattr, sigaction, raise).
// Only one guard can be installed at a time.
#ifndef CLIENTDB_PLATFORM_TERMINAL_GUARD_H_
#define CLIENTDB_PLATFORM_TERMINAL_GUARD_H_

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace clientdb {

class TerminalGuard {
 public:
  // Installs the handlers. input_fd gets the saved terminal modes back;
  // output_fd receives the leave sequence (escape sequences that leave the
  // alternate screen, show the cursor and reset attributes). Returns nullptr
  // and an error when a guard is already installed or the wake pipe cannot
  // be made.
  static std::unique_ptr<TerminalGuard> Install(int input_fd, int output_fd,
                                                const termios& saved_modes,
                                                std::string_view leave_sequence,
                                                std::string* error);

  // Puts the previous handlers back. Does not touch the terminal: the owner
  // has restored it by then.
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // True once SIGTERM, SIGHUP or SIGINT has come (it stays true).
  bool QuitRequested() const;
  // True once after each window-size change.
  bool TakeResize();
  // Readable after a signal; poll it beside the terminal, then DrainWake().
  int wake_fd() const;
  void DrainWake();

 private:
  TerminalGuard() = default;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_TERMINAL_GUARD_H_
