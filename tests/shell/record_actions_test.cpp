#include "shell/record_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "shell_fixture.h"

namespace clientdb {
namespace {

// COM1: is set up, on a device that is not there.
HostSettings ModemOnAMissingDevice() {
  HostSettings settings;
  settings.serial_ports[0] = "/nonexistent/ttyS9";
  return settings;
}

class RecordActionsTest : public ShellTest {
 protected:
  RecordActionsTest() : ShellTest(ModemOnAMissingDevice()) {}

  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::remove(home_.Path("CLIENT.SUB"));
    AddClient("John Doe");
  }

  // Keys that open John Doe's record and move to the home telephone's
  // area code (field 25 of the first client screen). Its three parts take
  // the next one when full.
  static std::string ToTelephone() {
    std::string keys = "{Enter}";
    for (int field = 1; field < 25; ++field) keys += "{Enter}";
    return keys;
  }
};

TEST_F(RecordActionsTest, F6EditsTheModemSettingsAndTheRecordScreenComesBack) {
  EXPECT_FALSE(Run(ToTelephone() + "{F6}"));
  EXPECT_EQ(h_.Row(2), Centred("MODEM SETTINGS")) << Page();
  EXPECT_FALSE(Run(ToTelephone() + "{F6}{PgUp}"));
  EXPECT_EQ(h_.Row(2).substr(0, 46), Centred("CLIENT RECORD")) << Page();
  EXPECT_NE(h_.Row(25).find("[F5]Dial [F6]Modem"), std::string::npos) << Page();
}

TEST_F(RecordActionsTest, F5WithoutASerialPortSaysSoAndSendsNothing) {
  home_.Write("MODEM.DAT", "COM1:\r\n1200\r\nATZ\r\n\r\n\r\n\r\n\r\n\r\nATDT\r\n");
  EXPECT_FALSE(Run(ToTelephone() + "5551234567{F5}"));
  EXPECT_TRUE(Shows("The modem's serial port COM1: cannot be used.")) << Page();
  EXPECT_FALSE(Run(ToTelephone() + "5551234567{F5}{Enter}"));
  EXPECT_EQ(h_.Row(2).substr(0, 46), Centred("CLIENT RECORD")) << Page();
}

TEST_F(RecordActionsTest, F9ShowsTheMapAtTheClientRecord) {
  EXPECT_FALSE(Run("{Enter}{F9}"));
  EXPECT_TRUE(Shows("Current Location")) << Page();
  const int row = 8;  // the middle row of the CLIENT RECORD box, at column 6
  ASSERT_NE(h_.Row(row).find("CLIENT RECORD"), std::string::npos) << Page();
  EXPECT_EQ(h_.Attr(row, 7), shell_->colors()[6]);  // the current place
  EXPECT_FALSE(Run("{Enter}{F9}x"));
  EXPECT_EQ(h_.Row(2).substr(0, 46), Centred("CLIENT RECORD")) << Page();
}

TEST_F(RecordActionsTest, F2OnTheNameWritesALetterThatIsNeverKept) {
  EXPECT_FALSE(Run("{Enter}{F2}{Enter}"));  // the address menu: home
  EXPECT_TRUE(Shows("[Letter]")) << Page();
  EXPECT_TRUE(Shows("Dear John,")) << Page();
  const std::string before = home_.Read("MASTER.DTA");
  EXPECT_FALSE(Run("{Enter}{F2}{Enter}PS{Esc}{Enter}{PgUp}"));
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();
  EXPECT_EQ(home_.Read("MASTER.DTA"), before);
}

TEST(EditorPrintPortsTest, TheDiskFileIsOnTheStorageDrive) {
  SharedState shared;
  shared.port_devices = {"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"};
  shared.storage_drive = "B:";
  const TextPrintPorts ports = EditorPrintPorts(shared);
  EXPECT_EQ(ports.primary_name, "LPT1:");
  EXPECT_EQ(ports.secondary_name, "LPT2:");
  EXPECT_EQ(ports.disk_file_name, "B:OUTPUT.FIL");
}

}  // namespace
}  // namespace clientdb
