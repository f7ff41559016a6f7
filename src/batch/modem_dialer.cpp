/*
 * Opens a serial port under a lock, sends a modem its set-up strings and a dial text, and closes
 * the port again. DialClient drives it all: InitialiseModem opens the port on the first dial,
 * SerialInit alone on later ones, and SendCommand passes each text on to SerialSend.
 * InitialiseModem keeps the port and speed it read in port_ and speed_code_, and later dials
 * depend on them. The lock is taken before the device is opened and given back after it is closed.
 * Failures of the port end in TellPortUnusable, which names the port from last_port_.
 */
#include "batch/modem_dialer.h"

#include <array>
#include <vector>

#include "batch/settings_file.h"
#include "dos/text.h"
#include "platform/host_files.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kPortField = 1;
constexpr int kSpeedField = 2;
constexpr int kFirstInitField = 3;
constexpr int kLastInitField = 8;
constexpr int kDialField = 9;
constexpr int kWindowTextWidth = 74;
// Negative so that it cannot be taken for one of the DOS errors that SerialInit returns;
// TellPortUnusable tests for it before it asks for a DOS error text.
constexpr int kLineNotTaking = -1;  // the device opened but does not take the bytes

// The dialer's line: no parity, one stop bit, eight data bits.
constexpr int kParityNone = 1;
constexpr int kOneStopBit = 0;
constexpr int kEightBits = 1;

bool IsEmptyValue(std::string_view value) { return FirstNonBlank(value) == 0; }

std::string PortName(int port) { return port == 0 ? "COM1:" : "COM2:"; }

// Longer text is cut, not wrapped: a line of 90 characters keeps its first 74, so a long device or
// file name can lose its end.
std::string Fit(std::string line) {
  if (line.size() > kWindowTextWidth) line.resize(kWindowTextWidth);
  return line;
}

// Closes the port however the dial ends, an emergency exit included.
class PortCloser {
 public:
  explicit PortCloser(ModemDialer& dialer) : dialer_(dialer) {}
  PortCloser(const PortCloser&) = delete;
  PortCloser& operator=(const PortCloser&) = delete;
  ~PortCloser() { dialer_.SerialClose(); }

 private:
  ModemDialer& dialer_;
};

}  // namespace

int ModemPortNumber(std::string_view text) { return text == "COM1:" ? 0 : 1; }

int ModemSpeedCode(std::string_view text) {
  if (text == "9600") return kSpeed9600;
  if (text == "2400") return kSpeed2400;
  if (text == "1200") return kSpeed1200;
  return kSpeed300;
}

// At 9600 the dialer's codes give 7 x 32 + 2 x 8 + 0 x 4 + 3 = 243. SerialInit takes the byte
// apart again: the low two bits are 3, so 8 data bits; bit 2 is 0, so one stop bit; bits 3 and 4
// hold 2, so no parity; the top three bits are 7, so 9600.
uint8_t SerialLineByte(int speed_code, int parity_code, int stop_code, int length_code) {
  return static_cast<uint8_t>(speed_code * 32 + (parity_code + 1) * 8 + stop_code * 4 +
                              (length_code + 2));
}

int SerialSpeed(int speed_code) {
  constexpr std::array<int, 8> kSpeeds = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  // The mask keeps the index inside the table; a code of 8 would wrap round to 110.
  return kSpeeds[static_cast<size_t>(speed_code) & 7];
}

ModemDialer::ModemDialer(std::string lock_directory) : lock_directory_(std::move(lock_directory)) {}

int ModemDialer::SerialInit(const HostSettings& settings, int port, int speed_code, int parity_code,
                            int stop_code, int length_code) {
  // A port left open by an earlier call is closed first, so at most one device and one lock are
  // held. last_port_ is set before the checks so that the message after a refusal names the port
  // that was asked for.
  SerialClose();
  last_port_ = port;
  const uint8_t line = SerialLineByte(speed_code, parity_code, stop_code, length_code);
  const int data_bits = (line & 3) + 5;
  const bool two_stop_bits = (line & 4) != 0;
  const int parity = (line >> 3) & 3;  // 1 odd, 3 even, else none
  if (data_bits != 8 || two_stop_bits || parity == 1 || parity == 3) return kDosInvalidParameter;
  // The range tests come first, since port is then used as an index into serial_ports.
  if (port < 0 || port > 1 || !settings.serial_ports[port]) return kDosFileNotFound;

  // The lock comes first, so that nothing touches a device another program owns.
  const std::string& device = *settings.serial_ports[port];
  if (int error = lock_.Acquire(device, lock_directory_)) return error;
  if (int error = serial_.Open(device, SerialSpeed(line >> 5))) {
    // Without this a failed open would keep the device locked although nothing uses it.
    lock_.Release();
    return error;
  }
  return kDosOk;
}

bool ModemDialer::SerialSend(std::string_view text) {
  if (!serial_.is_open()) return false;
  return text.empty() || serial_.Write(text);
}

void ModemDialer::SerialClose() {
  // The device is closed while the lock is still held, so that another program cannot take the
  // lock with the device still open here.
  serial_.Close();
  lock_.Release();
}

bool ModemDialer::SendCommand(Clock& clock, std::string_view command) {
  // A command that could not be written returns at once, without the pause.
  if (!SerialSend(std::string(command) + '\r')) return false;
  clock.SleepMs(kModemPauseMs);
  return true;
}

void ModemDialer::TellPortUnusable(Ui& ui, const HostSettings& settings, int error,
                                   const ColorTable& colors) const {
  const std::string port = PortName(last_port_);
  // Worked out from the settings, not from the error code, because the device name may be read
  // below only when the port has one.
  const bool port_set = last_port_ >= 0 && last_port_ <= 1 && settings.serial_ports[last_port_];
  std::string reason;
  std::string setting;
  if (!port_set) {
    reason = "No device is set for " + port + " in " + kHostSettingsFileName + ".";
    setting = "Set it there with a line such as  " + port + " = /dev/ttyUSB0";
  } else {
    const std::string& device = *settings.serial_ports[last_port_];
    if (error == kLineNotTaking) {
      reason = device + " does not take what is sent to it.";
    } else if (error == kDosLockViolation) {
      reason = device + " is in use by another program";
      // The process number is added only when the failed Acquire left one above zero.
      if (lock_.holder_pid() > 0) reason += " (process " + std::to_string(lock_.holder_pid()) + ")";
      reason += ".";
    } else {
      reason = device + ": " + DosErrorMessage(error) + ".";
    }
  }
  std::vector<std::string> lines = {Fit("The modem's serial port " + port + " cannot be used."),
                                    Fit(reason)};
  if (!setting.empty()) lines.push_back(Fit(setting));
  lines.insert(lines.end(), {"", "Press the [Enter] key to continue."});
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, lines, colors);
}

// On success the port is left open for the caller to dial through. Each way out closes the window
// first, before a message box is shown. initialised_ is set only at the end, so after a failure
// the next dial reads the settings and sends the strings again.
int ModemDialer::InitialiseModem(Ui& ui, Dos& dos, const ColorTable& colors, ScreenTables& tables,
                                 int settings_screen, std::string_view settings_file) {
  int column = 0;
  int row = 0;
  WinOpen(ui, column, row, {"The modem is being initialized."}, colors);
  // Checked before the read because the number also indexes field_values further down.
  const bool screen_ok = settings_screen >= 1 && settings_screen <= kMaxScreens;
  int error = screen_ok ? ReadSettingsFile(dos, settings_file, tables, settings_screen)
                        : kDosInvalidParameter;
  if (error != kDosOk) {
    WinClose(ui);
    std::vector<std::string> lines = {
        Fit("The modem settings in " + std::string(settings_file) + " cannot be read."),
        Fit(DosErrorMessage(error) + "."), "", "Press the [Enter] key to continue."};
    column = 0;
    row = 0;
    MessageBox(ui, column, row, lines, colors);
    return error;
  }

  const auto& modem = tables.field_values[settings_screen];
  port_ = ModemPortNumber(modem[kPortField]);
  speed_code_ = ModemSpeedCode(modem[kSpeedField]);
  const HostSettings& settings = dos.drives().settings();
  error = SerialInit(settings, port_, speed_code_, kParityNone, kOneStopBit, kEightBits);
  if (error != kDosOk) {
    WinClose(ui);
    TellPortUnusable(ui, settings, error, colors);
    return error;
  }
  // The first command that fails ends the sequence. With all six strings filled in, seven commands
  // go out and their pauses add up to 14 seconds.
  bool sent = SendCommand(dos.clock(), "AT");
  for (int field = kFirstInitField; sent && field <= kLastInitField; ++field) {
    if (!IsEmptyValue(modem[field])) sent = SendCommand(dos.clock(), modem[field]);
  }
  WinClose(ui);
  if (!sent) {
    SerialClose();
    TellPortUnusable(ui, settings, kLineNotTaking, colors);
    return kDosGeneralFailure;
  }
  initialised_ = true;
  return kDosOk;
}

void ModemDialer::DialClient(Ui& ui, Dos& dos, const ColorTable& colors, ScreenTables& tables,
                             int settings_screen, std::string_view settings_file, int screen,
                             int field) {
  // The number takes three fields in a row, so field + 2 must still be a field of the screen.
  if (screen < 1 || screen > kMaxScreens || field < 1 || field + 2 > kMaxFields) return;
  const auto& number = tables.field_values[screen];
  if (IsEmptyValue(number[field + 1]) || IsEmptyValue(number[field + 2])) return;
  const HostSettings& settings = dos.drives().settings();
  if (dos.BiosEquipment().serial_ports == 0) {
    // No port at all: the settings file is not even read; name the setting.
    last_port_ = 0;
    TellPortUnusable(ui, settings, kDosFileNotFound, colors);
    return;
  }

  // Made before the port is opened, so that every return below closes the port and frees the lock,
  // the normal end included.
  PortCloser closer(*this);
  if (!initialised_) {
    if (InitialiseModem(ui, dos, colors, tables, settings_screen, settings_file) != kDosOk) return;
  } else if (int error =
                 SerialInit(settings, port_, speed_code_, kParityNone, kOneStopBit, kEightBits)) {
    TellPortUnusable(ui, settings, error, colors);
    return;
  }

  std::string dial;
  if (settings_screen >= 1 && settings_screen <= kMaxScreens) {
    // Read only now, because on a first dial InitialiseModem has just filled this screen from the
    // file.
    dial = tables.field_values[settings_screen][kDialField];
  }
  // The 1 goes in front only when there is an area code: "ATDT" with 212, 555 and 0100 gives
  // ATDT12125550100, and without the area code ATDT5550100.
  if (!IsEmptyValue(number[field])) dial += "1" + number[field];
  dial += number[field + 1] + number[field + 2];
  if (!SendCommand(dos.clock(), dial)) {
    SerialClose();
    TellPortUnusable(ui, settings, kLineNotTaking, colors);
    return;
  }

  int column = 0;
  int row = 0;
  WinOpen(ui, column, row,
          {"When the line rings pick up the phone and press any key.",
           " (If you wish to hang up the line then press any key)."},
          colors);
  ui.keyboard.WaitKey(1, 1, 0);
  WinClose(ui);
  // The result is not looked at: the dial is over either way, and the closer shuts the port next.
  SerialSend("\r");
}

}  // namespace clientdb
