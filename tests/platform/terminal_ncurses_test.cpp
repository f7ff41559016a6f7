// Runs the real terminal in a child process on a pseudo terminal and checks
// what reaches the screen, which keys come back, and that the terminal is
// given back on every way out.
#include "platform/terminal_ncurses.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"

namespace clientdb {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Goes straight to write(), so no line waits in a stdio buffer that a crash or _exit would lose.
void Report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
}

// An extended key has ASCII 0 and is told by its scan code: [F1] gives "key:0,59", while "q" gives
// "key:113,0".
std::string KeyText(std::optional<DosKey> key) {
  if (!key) return "key:none";
  return "key:" + std::to_string(key->ascii) + "," + std::to_string(key->scan);
}

// A child process on its own pseudo terminal. The child runs body with a
// descriptor for report lines; the parent collects the screen output and
// the reports.
class PtyRun {
 public:
  // When a pipe or the fork fails, pid_ is not positive and started() is false, so tests check
  // that first. The child never returns from this constructor: it ends in _exit with the result of
  // body as its exit status.
  PtyRun(int rows, int cols, const Env& env, std::function<int(int)> body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    // The child waits on this until the parent has read the pty's first
    // modes: otherwise a child that runs first sets raw modes before them.
    int go_fds[2];
    if (pipe(go_fds) != 0) return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      close(pipe_fds[0]);
      close(go_fds[1]);
      char go = 0;
      [[maybe_unused]] ssize_t got = read(go_fds[0], &go, 1);
      close(go_fds[0]);
      // Some tests crash the child on purpose; a limit of 0 keeps those crashes from leaving core
      // files.
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("NO_COLOR");
      unsetenv("ESCDELAY");
      for (const auto& [name, value] : env) {
        // An empty value removes the variable, so {"TERM", ""} also takes away the default set
        // above.
        if (value.empty()) {
          unsetenv(name.c_str());
        } else {
          setenv(name.c_str(), value.c_str(), 1);
        }
      }
      // _exit skips the exit handlers and static destructors that the child inherited from the
      // test process.
      _exit(body(pipe_fds[1]));
    }
    // With the parent's copy of the write end closed, the report pipe reaches its end once the
    // child is gone.
    close(pipe_fds[1]);
    close(go_fds[0]);
    report_ = pipe_fds[0];
    tcgetattr(master_, &initial_modes_);
    [[maybe_unused]] ssize_t sent = write(go_fds[1], "g", 1);
    close(go_fds[1]);
  }

  // A failed ASSERT leaves a test early with the child still running, so it is killed here and
  // then waited for, which leaves no zombie.
  ~PtyRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  const std::string& reports() const { return reports_; }
  const termios& initial_modes() const { return initial_modes_; }
  int master() const { return master_; }

  // Collects output until done() holds or the time runs out.
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before the clock, so one that already holds succeeds even with no
    // time left. Screen and reports are drained together; otherwise a child blocked on a full pty
    // could never send the report the parent waits for.
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd fds[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
      // Waiting at most 50 ms at a time lets the loop notice the child's exit even when no output
      // comes. An interrupted poll just goes round again, still bound by the deadline.
      if (poll(fds, 2, static_cast<int>(std::min<long>(left, 50))) < 0) continue;
      ReadFrom(fds[0], master_, output_);
      ReadFrom(fds[1], report_, reports_);
      // A child can be waited for only once, so exited_ stops further calls and status_ keeps the
      // result for Finish().
      if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    }
    return true;
  }

  bool WaitReport(const std::string& text) {
    return PumpUntil([&] { return reports_.find(text) != std::string::npos; });
  }

  // Waits for the child to end; its wait status, or -1 when it did not end.
  int Finish() {
    if (!PumpUntil([&] { return exited_; })) return -1;
    PumpUntil([] { return false; }, 50);  // what is still buffered
    return status_;
  }

  void Write(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
  }

  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // Changing the size through the master makes the kernel send SIGWINCH to the foreground
    // process group of the terminal, as a real window would.
    ioctl(master_, TIOCSWINSZ, &size);
  }

 private:
  static void ReadFrom(const pollfd& p, int fd, std::string& into) {
    // A hangup can come with data still unread, so it is read as well. A read that fails or finds
    // the end adds nothing.
    if ((p.revents & (POLLIN | POLLHUP)) == 0) return;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<size_t>(n));
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  bool exited_ = false;
  int status_ = 0;
  termios initial_modes_{};
  // Both texts grow for the whole run and are never cut, so a search also finds what came before
  // the latest step.
  std::string output_;
  std::string reports_;
};

CellPage BlankPage() {
  CellPage page;
  page.fill(Cell{' ', 0x07});
  return page;
}

void PutText(CellPage& page, int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Rows and columns count from 1. With 80 columns, row 25 and column 80 give 24 * 80 + 79 =
    // 1999, the last cell of the page. Nothing is clipped, so the caller keeps the text inside the
    // page.
    page[(row - 1) * kScreenCols + (col - 1) + i] = Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

// Opens the terminal in the child, or reports why not.
std::unique_ptr<Terminal> OpenOrReport(int report, DisplayMode mode = DisplayMode::kAuto) {
  std::string error;
  std::unique_ptr<Terminal> terminal = OpenTerminal(mode, &error);
  if (!terminal) Report(report, "error:" + error);
  return terminal;
}

// Compares only the flags for line editing, echo, signal keys, flow control and Enter translation.
// The pty outlives the child, so the modes can still be read through the master after Finish().
bool ModesRestored(const PtyRun& run) {
  termios now{};
  if (tcgetattr(run.master(), &now) != 0) return false;
  const tcflag_t local = ICANON | ECHO | ISIG | IEXTEN;
  const tcflag_t input = IXON | ICRNL;
  return (now.c_lflag & local) == (run.initial_modes().c_lflag & local) &&
         (now.c_iflag & input) == (run.initial_modes().c_iflag & input);
}

[[noreturn]] void Throw() { throw std::runtime_error("boom"); }
void ThrowThroughNoexcept() noexcept { Throw(); }

constexpr char kLeaveAlternateScreen[] = "\x1b[?1049l";

TEST(NcursesTerminalTest, DrawsGlyphsAndReadsKeys) {
  PtyRun run(25, 80, {}, [](int report) {
    auto terminal = OpenOrReport(report);
    if (!terminal) return 2;
    Report(report, "colors:" + std::to_string(terminal->ColorCount()));
    CellPage page = BlankPage();
    // These are code page 437 bytes; the parent looks for the same three glyphs in UTF-8.
    PutText(page, 1, 1, "\xc9\xcd\xbb", 0x1F);  // a frame corner in white on blue
    PutText(page, 25, 80, "Z", 0x07);
    terminal->Present(page, CursorState{3, 5, true, CursorShape::kBlock});
    Report(report, "drawn");
    // One read for each key the parent sends: [F1], Ctrl-C, Ctrl-S and [Esc]. A read that times
    // out reports "key:none" and uses up its turn.
    for (int i = 0; i < 4; ++i) Report(report, KeyText(terminal->ReadKey(5000)));
    // Closing the terminal before the report means "closed" is sent only after the destructor has
    // returned.
    terminal.reset();
    Report(report, "closed");
    return 0;
  });
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitReport("drawn")) << run.reports();
  EXPECT_NE(run.reports().find("colors:16"), std::string::npos) << run.reports();
  ASSERT_TRUE(run.PumpUntil([&] {
    return run.output().find("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97") != std::string::npos;
  })) << "no frame corner in the output";
  EXPECT_TRUE(run.PumpUntil([&] { return run.output().find("\x1b[1 q") != std::string::npos; }))
      << "no block cursor: " << testing::PrintToString(run.output());

  run.Write("\x1bOP");
  ASSERT_TRUE(run.WaitReport("key:0,59")) << run.reports();
  run.Write("\x03\x13");  // Ctrl-C and Ctrl-S are keys, not a signal and a stop
  ASSERT_TRUE(run.WaitReport("key:3,0\nkey:19,0")) << run.reports();
  run.Write("\x1b");  // [Esc] alone
  // [Esc] is also the first byte of sequences such as the one for [F1] above. As nothing follows
  // it here, the terminal must give up waiting and return it as a key.
  ASSERT_TRUE(run.WaitReport("key:27,0")) << run.reports();
  ASSERT_TRUE(run.WaitReport("closed")) << run.reports();
  const int status = run.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(run.output().find("Z"), std::string::npos) << "bottom right cell missing";
  EXPECT_NE(run.output().rfind(kLeaveAlternateScreen), std::string::npos);
  EXPECT_TRUE(ModesRestored(run));
}

TEST(NcursesTerminalTest, ColourCountFollowsTerminalAndSettings) {
  struct Case {
    const char* term;
    const char* no_color;
    DisplayMode mode;
    int colors;
  };
  // NO_COLOR turns colour off only in kAuto; kColor overrides it and gets 16. But kColor cannot
  // add colours the terminal type lacks, so xterm-mono stays at 0. An empty no_color removes the
  // variable.
  const Case cases[] = {
      {"xterm-256color", "", DisplayMode::kAuto, 16},
      {"xterm", "", DisplayMode::kAuto, 8},
      {"xterm-mono", "", DisplayMode::kColor, 0},
      {"xterm-256color", "1", DisplayMode::kAuto, 0},
      {"xterm-256color", "1", DisplayMode::kColor, 16},
      {"xterm-256color", "", DisplayMode::kMono, 0},
  };
  for (const Case& c : cases) {
    PtyRun run(25, 80, {{"TERM", c.term}, {"NO_COLOR", c.no_color}}, [&](int report) {
      auto terminal = OpenOrReport(report, c.mode);
      if (!terminal) return 2;
      Report(report, "colors:" + std::to_string(terminal->ColorCount()));
      return 0;
    });
    ASSERT_TRUE(run.started());
    // The line end closes the number: without it, "colors:8" would also match "colors:88".
    const std::string expected = "colors:" + std::to_string(c.colors) + "\n";
    EXPECT_TRUE(run.WaitReport(expected))
        << c.term << " NO_COLOR=" << c.no_color << ": " << run.reports();
    run.Finish();
  }
}

TEST(NcursesTerminalTest, SmallTerminalShowsNoticeUntilEnlarged) {
  PtyRun run(20, 60, {}, [](int report) {
    auto terminal = OpenOrReport(report);
    if (!terminal) return 2;
    CellPage page = BlankPage();
    PutText(page, 2, 10, "HELLO", 0x07);
    terminal->Present(page, CursorState{});
    Report(report, KeyText(terminal->ReadKey(10000)));
    return 0;
  });
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.PumpUntil([&] {
    return run.output().find("Enlarge the terminal to 80 x 25 (now 60 x 20)") != std::string::npos;
  })) << run.output();
  // Row 2, column 10 would fit on 60 x 20, so its absence shows that the notice replaces the page
  // instead of covering part of it.
  EXPECT_EQ(run.output().find("HELLO"), std::string::npos);
  run.Write("x");  // typed blind: dropped
  // The condition never holds, so this is a 300 ms pause. It lets the child take the "x" while the
  // screen is still too small; without it the resize could come first and "x" would count as a
  // key.
  run.PumpUntil([] { return false; }, 300);
  run.Resize(30, 100);
  EXPECT_TRUE(run.PumpUntil([&] { return run.output().find("HELLO") != std::string::npos; }));
  run.Write("q");
  run.Finish();
  // The child reads a single key, so an "x" that was not dropped would show here as "key:120,0".
  EXPECT_EQ(run.reports(), "key:113,0\n");
}

TEST(NcursesTerminalTest, TerminationSignalBecomesEmergencyExit) {
  PtyRun run(25, 80, {}, [](int report) {
    auto terminal = OpenOrReport(report);
    if (!terminal) return 2;
    Report(report, "ready");
    // The test sends no key, so only the signal can end this wait. The second read has a timeout
    // of 0 and must give the same key at once.
    Report(report, KeyText(terminal->ReadKey(-1)));
    Report(report, KeyText(terminal->ReadKey(0)));  // and it stays so
    return 0;
  });
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitReport("ready")) << run.reports();
  kill(run.pid(), SIGTERM);
  const std::string alt_f10 = "key:0," + std::to_string(keys::kAltF10) + "\n";
  EXPECT_TRUE(run.WaitReport(alt_f10 + alt_f10)) << run.reports();
  const int status = run.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(ModesRestored(run));
}

TEST(NcursesTerminalTest, CrashRestoresTheTerminal) {
  struct Case {
    const char* name;
    int expected_signal;
    std::function<void()> crash;
  };
  const Case cases[] = {
      {"segmentation fault", SIGSEGV, [] { raise(SIGSEGV); }},
      // Thrown through a noexcept frame: nothing (not even the test
      // framework in the child) can catch it.
      {"uncaught exception", SIGABRT, ThrowThroughNoexcept},
      {"second SIGTERM while busy", SIGTERM,
       [] {
         // No ReadKey comes between the two signals, so the first is never fetched as a key and
         // the second has to end the process.
         raise(SIGTERM);
         raise(SIGTERM);
       }},
  };
  for (const Case& c : cases) {
    PtyRun run(25, 80, {}, [&](int report) {
      auto terminal = OpenOrReport(report);
      if (!terminal) return 2;
      terminal->Present(BlankPage(), CursorState{});
      Report(report, "ready");
      c.crash();
      // Reached only when the crash returns; the child then exits normally and the WIFSIGNALED
      // check fails.
      Report(report, "survived");
      return 0;
    });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitReport("ready")) << c.name << ": " << run.reports();
    const int status = run.Finish();
    // The child must die of the signal itself: cleaning up and then calling exit would not pass,
    // whatever the exit code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.expected_signal)
        << c.name << ": status " << status;
    EXPECT_NE(run.output().rfind(kLeaveAlternateScreen), std::string::npos) << c.name;
    EXPECT_TRUE(ModesRestored(run)) << c.name;
  }
}

TEST(NcursesTerminalTest, RefusesWhatIsNotAUsableTerminal) {
  struct Case {
    const char* name;
    Env env;
    bool stdin_from_null;
    const char* error;
  };
  const Case cases[] = {
      {"input not a terminal", {}, true, "standard input and output must be a terminal"},
      {"unknown type",
       {{"TERM", "no-such-terminal"}},
       false,
       "terminal type \"no-such-terminal\" is not known to terminfo"},
      {"TERM unset", {{"TERM", ""}}, false, "TERM is not set"},
  };
  for (const Case& c : cases) {
    PtyRun run(25, 80, c.env, [&](int report) {
      if (c.stdin_from_null) {
        // Only the child's standard input changes; its output stays on the pty. Status 3 keeps a
        // failed setup apart from 2, the refusal this test expects.
        FILE* null_input = std::freopen("/dev/null", "r", stdin);
        if (null_input == nullptr) return 3;
      }
      auto terminal = OpenOrReport(report);
      return terminal ? 0 : 2;
    });
    ASSERT_TRUE(run.started());
    const int status = run.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.name;
    // The whole report text is compared, so any further line would fail the case too.
    EXPECT_EQ(run.reports(), std::string("error:") + c.error + "\n") << c.name;
  }
}

}  // namespace
}  // namespace clientdb
