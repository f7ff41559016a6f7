/*
 * Keeps one process-wide record of how to give the terminal back and ties it to signals,
 * std::terminate and exit. Install fills the record, hooks the handlers and marks it installed
 * last; the destructor undoes this, clearing the mark first. The ways out meet in RestoreTerminal,
 * which acts once per installation. Quit and resize signals leave a flag and a byte in a pipe, so
 * that ordinary code can do the work outside the handler.
 */
#include "platform/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace clientdb {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// Must match the number of InstallHandler calls in Install, since it sizes the signals and
// previous arrays: indexes 0 to 2 are quit signals, 3 to 8 crash signals and 9 is SIGWINCH.
constexpr int kSignalCount = 3 + 6 + 1;  // quit, crash, SIGWINCH
// The buffer has a fixed size because a handler must not allocate; Install cuts a longer sequence
// at 512 bytes.
constexpr size_t kLeaveCapacity = 512;
constexpr size_t kAltStackSize = 64 * 1024;

// Everything the handlers need. A signal handler cannot be given a pointer,
// so this block is process-wide; it is set up by Install and cleared by the
// guard's destructor.
struct GuardState {
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t restored = 0;
  volatile sig_atomic_t quit = 0;
  volatile sig_atomic_t resized = 0;
  int input_fd = -1;
  int output_fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  termios saved_modes{};
  char leave[kLeaveCapacity] = {};
  size_t leave_length = 0;
  int signals[kSignalCount] = {};
  struct sigaction previous[kSignalCount] = {};
  std::terminate_handler previous_terminate = nullptr;
  stack_t previous_stack{};
  char* alt_stack = nullptr;
  bool exit_hook_registered = false;
};

GuardState guard_state;

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: gives the terminal back once.
void RestoreTerminal() {
  if (!guard_state.installed || guard_state.restored) return;
  // Set before the writing starts, so that a crash or exit in the middle does not send the
  // sequence again.
  guard_state.restored = 1;
  WriteAll(guard_state.output_fd, guard_state.leave, guard_state.leave_length);
  tcsetattr(guard_state.input_fd, TCSANOW, &guard_state.saved_modes);
}

void Wake() {
  if (guard_state.wake_write < 0) return;
  const char byte = 1;
  // A full pipe loses this byte without harm: the read end is readable already, and the flag
  // carries the news.
  [[maybe_unused]] ssize_t ignored = write(guard_state.wake_write, &byte, 1);
}

void DieBySignal(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  raise(sig);  // delivered with the default action once the handler returns
}

void OnQuitSignal(int sig) {
  // The write in Wake can change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  if (guard_state.quit) {
    RestoreTerminal();
    DieBySignal(sig);
  } else {
    guard_state.quit = 1;
    Wake();
  }
  errno = saved_errno;
}

void OnCrashSignal(int sig) {
  RestoreTerminal();
  DieBySignal(sig);
}

void OnResize(int) {
  const int saved_errno = errno;
  // The flag goes up before the wake byte, so whoever is woken finds it set.
  guard_state.resized = 1;
  Wake();
  errno = saved_errno;
}

[[noreturn]] void OnTerminate() {
  RestoreTerminal();
  // The earlier handler normally aborts. The SIGABRT then reaches OnCrashSignal, where
  // RestoreTerminal finds its work done.
  if (guard_state.previous_terminate) guard_state.previous_terminate();
  std::abort();
}

void OnExit() { RestoreTerminal(); }

bool MakeWakePipe(std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  for (int fd : fds) {
    // Non-blocking at both ends: a full pipe cannot stall a handler, and DrainWake stops when the
    // pipe is empty.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  guard_state.wake_read = fds[0];
  guard_state.wake_write = fds[1];
  return true;
}

void InstallAltStack() {
  guard_state.alt_stack = new char[kAltStackSize];
  stack_t stack{};
  stack.ss_sp = guard_state.alt_stack;
  stack.ss_size = kAltStackSize;
  sigaltstack(&stack, &guard_state.previous_stack);
}

void InstallHandler(int index, int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Blocks other signals while a handler runs, so that one handler does not interrupt another on
  // the same thread. The signal raised in DieBySignal therefore stays pending until the handler
  // returns.
  sigfillset(&action.sa_mask);
  action.sa_flags = flags;
  guard_state.signals[index] = sig;
  sigaction(sig, &action, &guard_state.previous[index]);
}

}  // namespace

std::unique_ptr<TerminalGuard> TerminalGuard::Install(int input_fd, int output_fd,
                                                      const termios& saved_modes,
                                                      std::string_view leave_sequence,
                                                      std::string* error) {
  if (guard_state.installed) {
    *error = "the terminal is already in use by this program";
    return nullptr;
  }
  if (!MakeWakePipe(error)) return nullptr;
  // The record is filled before the first handler goes in, because a signal may arrive right after
  // that.
  guard_state.input_fd = input_fd;
  guard_state.output_fd = output_fd;
  guard_state.saved_modes = saved_modes;
  guard_state.leave_length = std::min(leave_sequence.size(), kLeaveCapacity);
  std::memcpy(guard_state.leave, leave_sequence.data(), guard_state.leave_length);
  guard_state.quit = 0;
  guard_state.resized = 0;
  guard_state.restored = 0;

  InstallAltStack();
  int index = 0;
  for (int sig : kQuitSignals) InstallHandler(index++, sig, OnQuitSignal, SA_RESTART);
  for (int sig : kCrashSignals) InstallHandler(index++, sig, OnCrashSignal, SA_ONSTACK);
  InstallHandler(index++, SIGWINCH, OnResize, SA_RESTART);
  guard_state.previous_terminate = std::set_terminate(OnTerminate);
  // An atexit hook cannot be taken back, so it is registered once and serves later guards too.
  // Without a guard it finds installed at 0 and does nothing.
  if (!guard_state.exit_hook_registered) {
    guard_state.exit_hook_registered = std::atexit(OnExit) == 0;
  }
  guard_state.installed = 1;
  return std::unique_ptr<TerminalGuard>(new TerminalGuard());
}

TerminalGuard::~TerminalGuard() {
  guard_state.installed = 0;
  // The old handlers return before the alternate stack is freed and the pipe closed, since the
  // guard's handlers use both.
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(guard_state.signals[i], &guard_state.previous[i], nullptr);
  }
  std::set_terminate(guard_state.previous_terminate);
  sigaltstack(&guard_state.previous_stack, nullptr);
  delete[] guard_state.alt_stack;
  guard_state.alt_stack = nullptr;
  const int wake_read = guard_state.wake_read;
  const int wake_write = guard_state.wake_write;
  guard_state.wake_read = guard_state.wake_write = -1;
  close(wake_read);
  close(wake_write);
}

bool TerminalGuard::QuitRequested() const { return guard_state.quit != 0; }

bool TerminalGuard::TakeResize() {
  // Several size changes before this call count as one; the caller reads the current size anyway.
  if (!guard_state.resized) return false;
  guard_state.resized = 0;
  return true;
}

int TerminalGuard::wake_fd() const { return guard_state.wake_read; }

void TerminalGuard::DrainWake() {
  char buffer[64];
  while (read(guard_state.wake_read, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace clientdb
