// A serial port for the modem: raw 8 data bits, no parity, 1 stop bit, no
// flow control, DTR and RTS on, at one of the usual speeds.
#ifndef CLIENTDB_PLATFORM_SERIAL_PORT_H_
#define CLIENTDB_PLATFORM_SERIAL_PORT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host_settings.h"

namespace clientdb {

class SerialPort {
 public:
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  ~SerialPort();

  // Speeds 300, 1200, 2400, 4800, 9600 and 19200 bits per second.
  static bool IsSupportedSpeed(int speed);

  // Opens the device and sets the line. Returns 0 or a DOS error code
  // (87 for an unsupported speed, 5 for a device that is not a terminal).
  int Open(const std::string& device, int speed);
  // Opens COM1: (port 0) or COM2: (port 1) as the host settings place it;
  // 2 when the port is not set.
  int OpenPort(int port, const HostSettings& settings, int speed);
  bool is_open() const { return fd_ >= 0; }

  // Sends all bytes, waiting at most timeout_ms for the line to take them.
  bool Write(std::string_view bytes, int timeout_ms = 5000);
  // Reads what arrives within timeout_ms (up to max_bytes); empty when nothing.
  std::string Read(size_t max_bytes, int timeout_ms);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_SERIAL_PORT_H_
