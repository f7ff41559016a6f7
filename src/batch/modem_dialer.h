// The modem dialer (module MODEM): dials a client's telephone number through
// a modem of the AT (Hayes) command set on COM1: or COM2:, whose devices the
// host settings name. Commands are sent blind, each followed by a fixed
// two-second pause; nothing is read back from the modem.
//
// The modem settings are the values of the settings screen kept in the
// settings file (MODEM.DAT), field by field:
//   1     serial port       "COM1:" is the first port, any other text the second
//   2     speed             "9600", "2400" or "1200"; anything else is 300
//   3-8   initialisation    each one that is not empty is sent, in order
//   9     dial command      put in front of the number ("ATDT")
#ifndef CLIENTDB_BATCH_MODEM_DIALER_H_
#define CLIENTDB_BATCH_MODEM_DIALER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "platform/host_settings.h"
#include "platform/serial_lock.h"
#include "platform/serial_port.h"
#include "screens/screen_tables.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr int kModemPauseMs = 2000;

// BIOS speed codes.
inline constexpr int kSpeed300 = 2;
inline constexpr int kSpeed1200 = 4;
inline constexpr int kSpeed2400 = 5;
inline constexpr int kSpeed9600 = 7;

// Port 0 (COM1:) for the text "COM1:" exactly, else port 1 (COM2:).
int ModemPortNumber(std::string_view text);
// The speed code of a speed text: 7, 5 or 4 for "9600", "2400", "1200";
// 2 (300 bits per second) for any other text.
int ModemSpeedCode(std::string_view text);
// The BIOS line-setting byte: speed code x 32 + (parity code + 1) x 8 +
// stop code x 4 + (length code + 2). The dialer's codes 1, 0, 1 give no
// parity, one stop bit and eight data bits.
uint8_t SerialLineByte(int speed_code, int parity_code, int stop_code, int length_code);
// Bits per second of a BIOS speed code (0-7: 110 to 9600).
int SerialSpeed(int speed_code);

class ModemDialer {
 public:
  // lock_directory: where the device's UUCP-style lock is taken.
  explicit ModemDialer(std::string lock_directory = kSerialLockDirectory);

  // True once the modem was initialised in this run (the dialer state word).
  bool initialised() const { return initialised_; }
  // After the modem settings were edited: the next dial initialises again.
  void ResetInitialisation() { initialised_ = false; }

  // Dials the number in fields field (area code), field + 1 and field + 2 of
  // screen. Nothing happens when either local part is empty. The first dial of a run (and the first
  // after ResetInitialisation) reads the settings file into settings_screen and initialises the
  // modem under the window "The modem is being initialized."; every dial sends the dial text, shows
  // the window that asks the user to pick up the phone, waits for a key and sends a carriage
  // return, which ends the modem's call attempt. No serial port set up, a
  // device that cannot be used (not set, missing, in use) or a settings
  // file that cannot be read is named in one message box (with the setting
  // to add when no port is set) and nothing is sent.
  void DialClient(Ui& ui, Dos& dos, const ColorTable& colors, ScreenTables& tables,
                  int settings_screen, std::string_view settings_file, int screen, int field);

  // Opens port 0 (COM1:) or 1 (COM2:) as the host settings place it, with
  // the line of the BIOS codes, DTR and RTS on, and holds its lock until
  // SerialClose. Returns 0 or a DOS error: 2 when the port is not set,
  // 33 when another program holds the device, 87 for a line other than
  // eight data bits, no parity and one stop bit.
  int SerialInit(const HostSettings& settings, int port, int speed_code, int parity_code,
                 int stop_code, int length_code);
  // Sends the bytes of text in order through the port of the last
  // SerialInit. An empty text sends nothing. False when the line does not
  // take them.
  bool SerialSend(std::string_view text);
  // Closes the port and removes its lock.
  void SerialClose();

 private:
  // The port chosen at the last initialisation.
  int InitialiseModem(Ui& ui, Dos& dos, const ColorTable& colors, ScreenTables& tables,
                      int settings_screen, std::string_view settings_file);
  bool SendCommand(Clock& clock, std::string_view command);
  void TellPortUnusable(Ui& ui, const HostSettings& settings, int error,
                        const ColorTable& colors) const;

  std::string lock_directory_;
  bool initialised_ = false;
  int port_ = 0;
  int speed_code_ = kSpeed300;
  int last_port_ = 0;  // the port of the last SerialInit, for messages
  SerialPort serial_;
  SerialLock lock_;
};

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_MODEM_DIALER_H_
