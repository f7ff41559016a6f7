// The output port a print job writes to: the primary or secondary printer,
// the screen or a disk file, opened through the output devices of the
// platform (printers as the host settings place them, files on the drives).
#ifndef CLIENTDB_OUTPUT_OUTPUT_PORT_H_
#define CLIENTDB_OUTPUT_OUTPUT_PORT_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/devices.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Port indexes, also the index into PrinterCodes.
inline constexpr int kPortPrimary = 0;
inline constexpr int kPortSecondary = 1;
inline constexpr int kPortScreen = 2;
inline constexpr int kPortDiskFile = 3;

// The line end written after every printed line.
inline constexpr std::string_view kPrintLineEnd = "\r\n";
inline constexpr char kFormFeed = '\f';

// What print jobs are opened on: the drives (disk files, and the printers'
// host settings) and the environment in which a printer command is looked for.
struct PrintDevices {
  const DriveMap& drives;
  Environment environment = ProcessEnvironment();
};

struct OutputPort {
  int port_index = kPortPrimary;
  std::string device_name;  // the name opened
  bool is_screen = false;   // the name is CONS:, whatever the port index
  int page_length = 66;     // lines per page
  int line_on_page = 0;     // lines written on the current page
  std::unique_ptr<OutputChannel> channel;
  bool failed = false;  // a write was refused; later writes are skipped
};

// Opens port.device_name for output: a disk file is created or emptied, a
// printer job is started; the name CONS: (is_screen) writes on the screen in
// screen_attr from row 1, column 1 of what the caller cleared, up to
// screen_last_row. Returns 0, or the DOS error with the port left closed.
int OpenPortDevice(OutputPort& port, const PrintDevices& devices, Video& video, uint8_t screen_attr,
                   int screen_last_row = 25);
// Sends bytes; false when the device refused them now or earlier.
bool PortWrite(OutputPort& port, std::string_view bytes);
// Sends text and the line end.
bool PortWriteLine(OutputPort& port, std::string_view text);
// Ends the job and closes the port: true when everything was delivered.
// After a refused write the job is dropped instead (a printer command is not
// run) and the result is false.
bool ClosePortDevice(OutputPort& port);

// A message box (centred, [Enter] to go on) that names the device: it could
// not be opened (opening true) or refused output.
void ShowDeviceError(Ui& ui, const ColorTable& colors, const std::string& device_name,
                     bool opening);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_OUTPUT_PORT_H_
