#include "output/output_port.h"

#include <vector>

#include "output/console_channel.h"
#include "platform/host_files.h"
#include "ui/message_box.h"

namespace clientdb {

namespace {

constexpr size_t kBoxLineWidth = 74;

}  // namespace

int OpenPortDevice(OutputPort& port, const PrintDevices& devices, Video& video, uint8_t screen_attr,
                   int screen_last_row) {
  port.channel.reset();
  port.failed = false;
  port.line_on_page = 0;
  port.is_screen = IsConsoleName(port.device_name);
  if (port.is_screen) {
    port.channel = std::make_unique<ConsoleChannel>(video, screen_attr, screen_last_row);
    return 0;
  }
  OutputDevice device = OpenOutputDevice(port.device_name, devices.drives, devices.environment);
  if (device.channel == nullptr) return device.error != 0 ? device.error : kDosAccessDenied;
  port.channel = std::move(device.channel);
  return 0;
}

bool PortWrite(OutputPort& port, std::string_view bytes) {
  if (port.channel == nullptr || port.failed) return false;
  if (!port.channel->Write(bytes)) port.failed = true;
  return !port.failed;
}

bool PortWriteLine(OutputPort& port, std::string_view text) {
  return PortWrite(port, text) && PortWrite(port, kPrintLineEnd);
}

bool ClosePortDevice(OutputPort& port) {
  if (port.channel == nullptr) return false;
  bool delivered = false;
  if (port.failed) {
    port.channel->Abort();
  } else {
    delivered = port.channel->Close();
  }
  port.channel.reset();
  return delivered;
}

void ShowDeviceError(Ui& ui, const ColorTable& colors, const std::string& device_name,
                     bool opening) {
  const std::vector<std::string> lines = {
      opening ? "Cannot open the output device" : "The output device refused the output:",
      device_name.substr(0, kBoxLineWidth),
      "",
      "Press the [Enter] key to continue.",
  };
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, lines, colors);
}

}  // namespace clientdb
