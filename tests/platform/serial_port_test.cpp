#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace clientdb {
namespace {

// A pseudo terminal: the program opens the device side as its serial port,
// the test plays the modem on the other side.
class PtyTest : public ::testing::Test {
 protected:
  PtyTest() {
    modem_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (modem_ >= 0 && grantpt(modem_) == 0 && unlockpt(modem_) == 0) {
      device_ = ptsname(modem_);
    }
  }
  ~PtyTest() override {
    if (modem_ >= 0) close(modem_);
  }

  int modem_ = -1;
  std::string device_;
};

TEST_F(PtyTest, LineIsRawEightNoneOne) {
  ASSERT_FALSE(device_.empty());
  SerialPort port;
  ASSERT_EQ(port.Open(device_, 2400), 0);
  int fd = open(device_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  struct termios line {};
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&line), B2400);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
}

TEST_F(PtyTest, BytesGoBothWays) {
  ASSERT_FALSE(device_.empty());
  SerialPort port;
  ASSERT_EQ(port.Open(device_, 9600), 0);
  ASSERT_TRUE(port.Write("ATDT 555-1234\r"));
  std::string heard(64, '\0');
  ssize_t got = read(modem_, heard.data(), heard.size());
  ASSERT_GT(got, 0);
  heard.resize(static_cast<size_t>(got));
  EXPECT_EQ(heard, "ATDT 555-1234\r");  // no translation of the carriage return

  EXPECT_EQ(port.Read(16, 50), "");  // nothing waiting: the time limit ends the read
  ASSERT_EQ(write(modem_, "OK\r\n", 4), 4);
  EXPECT_EQ(port.Read(16, 1000), "OK\r\n");
}

TEST(SerialPortTest, SpeedsAndSettings) {
  for (int speed : {300, 1200, 2400, 4800, 9600, 19200}) {
    EXPECT_TRUE(SerialPort::IsSupportedSpeed(speed)) << speed;
  }
  EXPECT_FALSE(SerialPort::IsSupportedSpeed(110));
  SerialPort port;
  EXPECT_EQ(port.Open("/dev/null", 1234), 87);
  EXPECT_EQ(port.Open("/dev/null", 9600), 5);  // not a terminal
  EXPECT_EQ(port.Open("/nonexistent/tty", 9600), 2);
  HostSettings settings;
  EXPECT_EQ(port.OpenPort(0, settings, 9600), 2);
  EXPECT_FALSE(port.is_open());
  EXPECT_FALSE(port.Write("x"));
}

}  // namespace
}  // namespace clientdb
