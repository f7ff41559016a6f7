/*
 * Runs a serial line through one non-blocking descriptor and leaves the waiting to poll. Open sets
 * the line up on a local descriptor and keeps it only once the modes are set, so a failed Open
 * leaves the port closed. Write and Read turn their timeout into a deadline on the steady clock,
 * and both give up at once when no port is open.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/host_files.h"

namespace clientdb {
namespace {

// B0 marks a speed that is not in the table; IsSupportedSpeed tests for it before Open touches the
// device.
speed_t SpeedConstant(int speed) {
  switch (speed) {
    case 300:
      return B300;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    default:
      return B0;
  }
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits until fd is ready for events or the deadline passes.
bool WaitFor(int fd, short events, int64_t deadline_ms) {
  while (true) {
    // The time left is worked out anew on each pass, so a signal does not lengthen the wait: of
    // 5000 ms, 3000 remain after an interruption at 2000. It is held at 0 because poll takes a
    // negative time as no limit.
    int64_t left = deadline_ms - NowMs();
    if (left < 0) left = 0;
    struct pollfd item = {fd, events, 0};
    int rc = poll(&item, 1, static_cast<int>(left));
    // A hang-up or an error also counts as ready, so that the caller's read or write meets it.
    if (rc > 0) return (item.revents & (events | POLLHUP | POLLERR)) != 0;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

SerialPort::SerialPort(SerialPort&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::IsSupportedSpeed(int speed) { return SpeedConstant(speed) != B0; }

int SerialPort::Open(const std::string& device, int speed) {
  Close();
  if (!IsSupportedSpeed(speed)) return kDosInvalidParameter;
  // Non-blocking so that the open does not wait for a carrier.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct termios line {};
  if (tcgetattr(fd, &line) != 0) {
    ::close(fd);
    return kDosAccessDenied;
  }
  cfmakeraw(&line);
  line.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With both at 0 a read returns at once with whatever is there.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  cfsetispeed(&line, SpeedConstant(speed));
  cfsetospeed(&line, SpeedConstant(speed));
  if (tcsetattr(fd, TCSANOW, &line) != 0) {
    int error = DosErrorFromErrno(errno);
    ::close(fd);
    return error;
  }
  // A pseudo terminal has no modem lines; that is not an error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);
  fd_ = fd;
  return kDosOk;
}

int SerialPort::OpenPort(int port, const HostSettings& settings, int speed) {
  if (port < 0 || port > 1 || !settings.serial_ports[port]) return kDosFileNotFound;
  return Open(*settings.serial_ports[port], speed);
}

bool SerialPort::Write(std::string_view bytes, int timeout_ms) {
  if (fd_ < 0) return false;
  int64_t deadline = NowMs() + timeout_ms;
  while (!bytes.empty()) {
    ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) return false;
    // The line took nothing this time. The deadline was set before the first byte, so the pieces
    // share one timeout.
    if (!WaitFor(fd_, POLLOUT, deadline)) return false;
  }
  return true;
}

std::string SerialPort::Read(size_t max_bytes, int timeout_ms) {
  std::string result;
  if (fd_ < 0 || max_bytes == 0) return result;
  if (!WaitFor(fd_, POLLIN, NowMs() + timeout_ms)) return result;
  result.resize(max_bytes);
  ssize_t got;
  do {
    got = ::read(fd_, result.data(), max_bytes);
  } while (got < 0 && errno == EINTR);
  // An error or the end of input gives an empty string, just as a timeout does.
  result.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return result;
}

void SerialPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace clientdb
