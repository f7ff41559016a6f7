// The output port a print job writes to: the primary or secondary printer,
// the screen or a disk file, opened through the output devices of the
// platform (printers as the host settings place them, files on the drives).
//
// The port keeps its own job buffer in place of a resident print buffer:
// what is written waits there until the next pause check (or until the
// buffer is full) and is then sent on. A pause holds it back, [Esc] drops
// it, and an aborted or failed job is never completed: a command printer
// gets nothing, a printer file loses the job, a disk file stays as it was.
#ifndef CLIENTDB_OUTPUT_OUTPUT_PORT_H_
#define CLIENTDB_OUTPUT_OUTPUT_PORT_H_

#include <memory>
#include <string>
#include <string_view>

#include "output/console_channel.h"
#include "platform/devices.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "ui/shared_state.h"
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
inline constexpr int kPageEjectLength = 66;
inline constexpr int kMaxPageLength = 84;
// Bytes the job buffer holds before it sends them on without a pause check.
inline constexpr size_t kPortBufferBytes = 1024 * 1024;

// What print jobs are opened on: the drives (disk files, and the printers'
// host settings), the environment in which a printer command is looked for,
// and the printer codes, which a PDF printer reads in the job (none given:
// only form feeds and line ends are known to it).
struct PrintDevices {
  const DriveMap& drives;
  Environment environment = ProcessEnvironment();
  const PrinterCodes* codes = nullptr;
};

struct OutputPort {
  int port_index = kPortPrimary;
  std::string device_name;  // the name opened
  bool is_screen = false;   // the name is CONS:, whatever the port index
  int page_length = 66;     // lines per page
  int line_on_page = 0;     // lines written on the current page
  // A new page has begun and nothing is written on it yet: the merge
  // engine's heading lines come first (set at the opening and by each page
  // end; the screen's pages are its cleared screens).
  bool page_started = true;
  std::unique_ptr<OutputChannel> channel;
  ConsoleChannel* console = nullptr;  // the channel, when it is the screen
  bool failed = false;                // a write was refused; later writes are skipped
  bool aborted = false;               // the user ended the job with [Esc]
  bool held = false;                  // paused: the job buffer is not sent on
  std::string pending;                // the job buffer
  std::string problem;                // why the device failed, for the message
};

// Opens port.device_name for output: a disk file is created or emptied, a
// printer job is started (a PDF printer lays it out with the port's page
// length and printer codes); the name CONS: (is_screen) writes on the screen
// in screen_attr from row 1, column 1 of what the caller cleared, up to
// screen_last_row. Returns 0, or the DOS error with the port left closed
// (and port.problem set when the code does not say why).
int OpenPortDevice(OutputPort& port, const PrintDevices& devices, Video& video, uint8_t screen_attr,
                   int screen_last_row = 25);
// Sends bytes (through the job buffer); false when the device refused them
// now or earlier. After an abort the bytes are dropped and the result is true.
bool PortWrite(OutputPort& port, std::string_view bytes);
// The same for bytes the caller gives up (left empty): when the job buffer
// is empty they go to the device as they are, without a copy.
bool PortWriteTaking(OutputPort& port, std::string& bytes);
// Sends text and the line end.
bool PortWriteLine(OutputPort& port, std::string_view text);
// Sends what the job buffer holds, unless the port is held.
bool PortFlush(OutputPort& port);
// The print buffer's hold, resume and discard: PortHold keeps the job
// buffer back, PortResume lets it go on (and sends it), PortDiscard drops it.
void PortHold(OutputPort& port);
void PortResume(OutputPort& port);
void PortDiscard(OutputPort& port);
// Ends the job and closes the port: true when everything was delivered.
// After a refused write or an abort the job is dropped instead (a printer
// command is not run, a disk file is left as it was) and the result is false.
bool ClosePortDevice(OutputPort& port);

// The port's control string of kind code; empty for the screen (a port named
// CONS:, whatever its index), which shows text and never printer codes.
const std::string& PortCode(const OutputPort& port, const PrinterCodes& codes, PrinterCode code);

// Finishes the current page. On the screen (when clear_screen) what is on it
// is shown to the end and the screen is cleared; otherwise nothing happens
// at the top of a page, a page of 66 lines gets the page-eject code of the
// port, and any other length is filled with empty lines. line_on_page is 0
// afterwards. The merge engine's page breaks pass clear_screen false.
void EndPage(OutputPort& port, const PrinterCodes& codes, bool clear_screen = true);

// A message box (centred, [Enter] to go on) that names the device: it could
// not be opened (opening true) or refused output, with the reason when known.
void ShowDeviceError(Ui& ui, const ColorTable& colors, const std::string& device_name, bool opening,
                     const std::string& reason = "");

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_OUTPUT_PORT_H_
