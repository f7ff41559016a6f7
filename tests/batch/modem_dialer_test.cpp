/*
 * Runs the modem dialer against a pseudo terminal and checks the bytes sent, the line speed, the
 * pauses, the windows and the lock file. The fixture writes a settings file and telephone fields,
 * queues keys for the headless screen and calls the dialer; the tests then read what arrived at
 * the modem's end. Settings, tables, clock and dialer are shared within a test, so keys and
 * changed settings must be in place before a dial. The last two tests check the speed, port and
 * framing codes directly, without the pseudo terminal.
 */
#include "batch/modem_dialer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

constexpr char kInitWindow[] = "The modem is being initialized.";
constexpr char kRingWindow[] = "When the line rings pick up the phone and press any key.";

// The clock of the Dos: virtual time, and at every pause a look at what
// the screen shows then.
class PauseRecorder : public Clock {
 public:
  explicit PauseRecorder(VirtualClock& clock) : clock_(clock) {}
  DateTime Now() const override { return clock_.Now(); }
  int64_t MonotonicMs() const override { return clock_.MonotonicMs(); }
  // The callback runs before the time moves on, so it sees the screen and the lock file as they
  // are when the pause begins. Only virtual time advances, so a dial with three pauses of 2000 ms
  // does not hold up the test.
  void SleepMs(int ms) override {
    pauses.push_back(ms);
    if (on_pause) on_pause();
    clock_.Advance(ms);
  }

  std::vector<int> pauses;
  std::function<void()> on_pause;

 private:
  VirtualClock& clock_;
};

// The modem is the other side of a pseudo terminal.
class ModemDialerTest : public testing::Test {
 protected:
  ModemDialerTest() : clock_(h_.clock) {
    // O_NOCTTY keeps the pseudo terminal from becoming the controlling terminal of the test
    // process.
    modem_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The device name is set only if all three steps succeed. Otherwise it stays empty and line_
    // stays -1, which is what the assertions at the start of some tests look for.
    if (modem_ >= 0 && grantpt(modem_) == 0 && unlockpt(modem_) == 0) device_ = ptsname(modem_);
    // Kept open so that the line's settings and unread bytes outlive each dial.
    if (!device_.empty()) line_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
    home_.MakeDirectory("locks");
    settings_.serial_ports[0] = device_;

    tables_.screen_count = 4;
    // Screens and fields count from 1. The nine fields match the nine lines of the settings file:
    // port, speed, six initialisation commands and the dial prefix.
    tables_.screen_table[1].field_count = 9;   // MODEM SETTINGS
    tables_.screen_table[4].field_count = 27;  // the telephone in fields 25-27
    Number("212", "555", "1234");
    Settings("COM1:", "2400", {"ATZ"}, "ATDT");
  }
  ~ModemDialerTest() override {
    if (line_ >= 0) close(line_);
    if (modem_ >= 0) close(modem_);
  }

  void Number(const std::string& area, const std::string& exchange, const std::string& line) {
    tables_.field_values[4][25] = area;
    tables_.field_values[4][26] = exchange;
    tables_.field_values[4][27] = line;
  }
  // Always writes six initialisation lines, filling up with empty ones, so that the dial prefix
  // stays on line nine. With {"ATZ"} the file holds the port, the speed, ATZ, five empty lines and
  // then the prefix.
  void Settings(const std::string& port, const std::string& speed,
                const std::vector<std::string>& init, const std::string& dial) {
    std::string text = port + "\r\n" + speed + "\r\n";
    for (size_t i = 0; i < 6; ++i) text += (i < init.size() ? init[i] : "") + "\r\n";
    home_.Write("MODEM.DAT", text + dial + "\r\n");
  }

  // One dial, answering the ring window with a key.
  void Dial(const char* keys = "{Enter}") {
    DriveMap drives(home_.path(), settings_);
    Dos dos(drives, clock_);
    h_.Keys(keys);
    dialer_.DialClient(h_.ui, dos, h_.colors, tables_, 1, "MODEM.DAT", 4, 25);
  }

  // Everything the modem has received so far.
  std::string Heard() {
    std::string heard;
    char buffer[256];
    struct pollfd item = {modem_, POLLIN, 0};
    // A timeout of zero means this never waits; it takes what is already there and stops. Reading
    // also removes the bytes, so the next call returns only what was sent since.
    while (poll(&item, 1, 0) > 0 && (item.revents & POLLIN) != 0) {
      ssize_t got = read(modem_, buffer, sizeof buffer);
      if (got <= 0) break;
      heard.append(buffer, static_cast<size_t>(got));
    }
    return heard;
  }

  speed_t LineSpeed() const {
    // Asks through the test's own descriptor, so the speed can be read after the dial has
    // returned. The structure is zeroed so that a failed call does not yield a random speed.
    struct termios line {};
    tcgetattr(line_, &line);
    return cfgetospeed(&line);
  }

  // The last page the terminal presented, as text rows.
  std::string Presented() const {
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) text += h_.terminal.RowUtf8(row) + "\n";
    return text;
  }
  std::string Screen() const { return h_.Screen(); }

  TempDirectory home_;
  HeadlessUi h_;
  // Declaration order matters here: clock_ takes a reference to the clock inside h_, and dialer_
  // takes its lock directory from home_, so both must come after what they use.
  PauseRecorder clock_;
  HostSettings settings_;
  ScreenTables tables_;
  ModemDialer dialer_{home_.Path("locks")};
  int modem_ = -1;
  int line_ = -1;
  std::string device_;
};

TEST_F(ModemDialerTest, FirstDialInitialisesThenDialsWithTheAreaCode) {
  ASSERT_FALSE(device_.empty());
  ASSERT_GE(line_, 0);
  h_.video.Locate(1, 1);
  // Some text has to be on the screen first, or a window that failed to restore what it covered
  // could go unnoticed.
  h_.video.PutText("the record screen", 0, 0x1E);
  const std::string before = Screen();
  std::vector<bool> init_window_shown;
  std::vector<bool> locked;
  const std::string lock = home_.Path("locks/" + SerialLock::LockFileName(device_));
  clock_.on_pause = [&] {
    init_window_shown.push_back(Screen().find(kInitWindow) != std::string::npos);
    locked.push_back(access(lock.c_str(), F_OK) == 0);
  };

  Dial();

  // The dial command is the prefix ATDT, then 1 because an area code is given, then 212, 555 and
  // 1234.
  EXPECT_EQ(Heard(), "AT\rATZ\rATDT12125551234\r\r");
  EXPECT_EQ(clock_.pauses, (std::vector<int>{2000, 2000, 2000}));  // AT, ATZ, the dial
  // One entry per pause: the initialisation window stands during AT and ATZ and is gone by the
  // time the dial command pauses.
  EXPECT_EQ(init_window_shown, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(locked, (std::vector<bool>{true, true, true}));
  EXPECT_NE(access(lock.c_str(), F_OK), 0);                     // released after the dial
  EXPECT_NE(Presented().find(kRingWindow), std::string::npos);  // the key was awaited there
  EXPECT_NE(Presented().find(" (If you wish to hang up the line then press any key)."),
            std::string::npos);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_EQ(Screen(), before);  // both windows are gone
  EXPECT_EQ(h_.sb.open_popups(), 0);
  EXPECT_EQ(LineSpeed(), B2400);
  EXPECT_TRUE(dialer_.initialised());
  EXPECT_EQ(tables_.field_values[1][3], "ATZ");  // the settings were read into screen 1
}

TEST_F(ModemDialerTest, PortSpeedAreaCodeAndInitialisationCommands) {
  ASSERT_GE(line_, 0);
  settings_.serial_ports[0] = "/nonexistent/ttyCOM1";  // using COM1: here would fail
  settings_.serial_ports[1] = device_;
  struct Case {
    const char* port;
    const char* speed;
    std::vector<std::string> init;
    const char* area;
    std::string heard;
    speed_t line_speed;
    size_t pauses;
  };
  const Case cases[] = {
      {"COM2:", "9600", {"ATZ"}, "", "AT\rATZ\rATDT5551234\r\r", B9600, 3},
      {"com1:", "1200", {}, "212", "AT\rATDT12125551234\r\r", B1200, 2},  // only AT, one pause
      {"COM2:",
       "4800",
       {"", "ATE0", "", "", "", "ATM1"},
       "",
       "AT\rATE0\rATM1\rATDT5551234\r\r",
       B300,
       4},
      {"COM2:", "", {}, "   ", "AT\rATDT5551234\r\r", B300, 2},  // blanks are no area code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + c.speed + " [" + c.area + "]");
    // A new dialer for each case, since one that has already initialised would keep its earlier
    // settings and send the dial command only.
    ModemDialer dialer(home_.Path("locks"));
    Settings(c.port, c.speed, c.init, "ATDT");
    Number(c.area, "555", "1234");
    clock_.pauses.clear();
    DriveMap drives(home_.path(), settings_);
    Dos dos(drives, clock_);
    h_.Keys("x");
    dialer.DialClient(h_.ui, dos, h_.colors, tables_, 1, "MODEM.DAT", 4, 25);
    EXPECT_EQ(Heard(), c.heard);
    EXPECT_EQ(LineSpeed(), c.line_speed);
    EXPECT_EQ(clock_.pauses.size(), c.pauses);
  }
}

TEST_F(ModemDialerTest, LaterDialsOnlyDialUntilTheSettingsWereEdited) {
  Dial();
  EXPECT_EQ(Heard(), "AT\rATZ\rATDT12125551234\r\r");

  // The second dial keeps the settings of the initialisation, even though
  // the file changed in between.
  Settings("COM1:", "9600", {"ATZ"}, "ATDP");
  Number("", "555", "6789");
  clock_.pauses.clear();
  Dial();
  // The number is taken from the fields at each dial, while prefix and speed come from the first
  // one: the new number goes out with ATDT at 2400, not with ATDP at 9600.
  EXPECT_EQ(Heard(), "ATDT5556789\r\r");
  EXPECT_EQ(clock_.pauses.size(), 1u);
  EXPECT_EQ(LineSpeed(), B2400);

  dialer_.ResetInitialisation();  // the settings screen was used
  Dial();
  EXPECT_EQ(Heard(), "AT\rATZ\rATDP5556789\r\r");
  EXPECT_EQ(LineSpeed(), B9600);
}

TEST_F(ModemDialerTest, NothingHappensWithoutANumber) {
  h_.video.Locate(1, 1);
  h_.video.PutText("the record screen", 0, 0x1E);
  const std::string before = Screen();
  struct Case {
    const char* what;
    const char* exchange;
    const char* line;
    bool serial_port;
  };
  // The area code is filled in for both cases, so it alone is not enough to dial. A field of
  // blanks counts as empty.
  const Case cases[] = {
      {"no exchange", "", "1234", true},
      {"no line number", "555", " ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Number("212", c.exchange, c.line);
    settings_.serial_ports[0] = c.serial_port ? std::optional<std::string>(device_) : std::nullopt;
    DriveMap drives(home_.path(), settings_);
    Dos dos(drives, clock_);
    dialer_.DialClient(h_.ui, dos, h_.colors, tables_, 1, "MODEM.DAT", 4, 25);
    EXPECT_EQ(Heard(), "");
    EXPECT_TRUE(clock_.pauses.empty());
    EXPECT_EQ(Screen(), before);
    EXPECT_FALSE(dialer_.initialised());
  }
  EXPECT_EQ(h_.terminal.presents(), 0);  // no key was awaited
}

TEST_F(ModemDialerTest, AnUnusablePortOrSettingsFileIsNamedInOneBox) {
  ASSERT_GE(line_, 0);
  const std::string lock = home_.Path("locks/" + SerialLock::LockFileName(device_));
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string shown;
  };
  const Case cases[] = {
      {"missing device", [&] { settings_.serial_ports[0] = "/nonexistent/ttyUSB9"; },
       "/nonexistent/ttyUSB9: file not found."},
      {"port not set up", [&] { Settings("COM2:", "2400", {}, "ATDT"); },
       "No device is set for COM2: in clientdb.conf."},
      {"no serial port at all", [&] { settings_.serial_ports[0] = std::nullopt; },
       "Set it there with a line such as  COM1: = /dev/ttyUSB0"},
      {"device in use",
       [&] {
         // The parent serves as the other program because it is a process apart from the test
         // whose number is at hand. The number is padded with blanks in the file, yet the message
         // shows it without them.
         home_.Write("locks/" + SerialLock::LockFileName(device_),
                     "  " + std::to_string(getppid()) + "\n");
       },
       device_ + " is in use by another program (process " + std::to_string(getppid()) + ")."},
      {"no settings file", [&] { std::filesystem::remove(home_.Path("MODEM.DAT")); },
       "The modem settings in MODEM.DAT cannot be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.serial_ports[0] = device_;
    Settings("COM1:", "2400", {"ATZ"}, "ATDT");
    // Runs before the case is arranged, so that the lock written for the device in use does not
    // also stop the case after it.
    std::filesystem::remove(lock);
    c.arrange();
    clock_.pauses.clear();
    Dial("{Esc}{Enter}");  // the box takes [Enter] only
    EXPECT_NE(Presented().find(c.shown), std::string::npos) << Presented();
    // Shows that [Esc] was swallowed without closing the box: had it closed the box, [Enter] would
    // still be queued.
    EXPECT_EQ(h_.terminal.keys_left(), 0u);
    EXPECT_EQ(Heard(), "");
    EXPECT_TRUE(clock_.pauses.empty());
    EXPECT_FALSE(dialer_.initialised());
    EXPECT_EQ(h_.sb.open_popups(), 0);
  }
}

TEST(ModemCodesTest, SpeedsPortsAndTheLineByte) {
  EXPECT_EQ(ModemSpeedCode("9600"), kSpeed9600);
  EXPECT_EQ(ModemSpeedCode("2400"), kSpeed2400);
  EXPECT_EQ(ModemSpeedCode("1200"), kSpeed1200);
  for (const char* other : {"300", "", "9600 ", "19200"})
    EXPECT_EQ(ModemSpeedCode(other), kSpeed300);
  EXPECT_EQ(ModemPortNumber("COM1:"), 0);
  // Everything but the exact COM1: gives port 1, even an empty text or a name without its colon.
  for (const char* other : {"COM2:", "com1:", "COM1", ""}) EXPECT_EQ(ModemPortNumber(other), 1);
  // The top three bits carry the speed, 111 for 9600 and 010 for 300. The lower five, 10011, are
  // the framing and stay the same, hence F3 and 53.
  EXPECT_EQ(SerialLineByte(kSpeed9600, 1, 0, 1), 0xF3);  // 9600, no parity, 1 stop, 8 bits
  EXPECT_EQ(SerialLineByte(kSpeed300, 1, 0, 1), 0x53);
  EXPECT_EQ(SerialSpeed(kSpeed2400), 2400);
  EXPECT_EQ(SerialSpeed(kSpeed300), 300);
}

TEST(ModemCodesTest, OnlyEightDataBitsNoParityOneStopBit) {
  HostSettings settings;
  settings.serial_ports[0] = "/dev/null";
  ModemDialer dialer("/nonexistent");
  // Port 0 would give 5 with correct framing, as the later check shows, so getting 87 here means
  // the framing is judged before the device is.
  EXPECT_EQ(dialer.SerialInit(settings, 0, kSpeed2400, 0, 0, 1), 87);  // odd parity
  EXPECT_EQ(dialer.SerialInit(settings, 0, kSpeed2400, 1, 1, 1), 87);  // two stop bits
  EXPECT_EQ(dialer.SerialInit(settings, 0, kSpeed2400, 1, 0, 0), 87);  // seven bits
  EXPECT_EQ(dialer.SerialInit(settings, 1, kSpeed2400, 1, 0, 1), 2);   // COM2: not set
  EXPECT_EQ(dialer.SerialInit(settings, 0, kSpeed2400, 1, 0, 1), 5);   // not a terminal
  // After failed initialisations only, there is no open line, and sending reports failure.
  EXPECT_FALSE(dialer.SerialSend("AT\r"));
}

}  // namespace
}  // namespace clientdb
