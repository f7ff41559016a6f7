// The port calls of a print run that talk to the user: the OUTPUT PORT
// SELECTION dialog and its page length, opening and closing with the
// "printing" window, the pause check and the stop at each full screen of the
// screen port.
#ifndef CLIENTDB_OUTPUT_OUTPUT_PORT_DIALOGS_H_
#define CLIENTDB_OUTPUT_OUTPUT_PORT_DIALOGS_H_

#include <array>
#include <string>

#include "output/output_port.h"
#include "screens/field_editor.h"
#include "ui/message_file.h"
#include "ui/shared_state.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// The stop of the screen port at a full screen: row 25 asks for a key and is
// put back; false when the key was [Esc].
bool WaitAtFullScreen(Ui& ui, const ColorTable& colors);

// What the port dialog and the print run's port calls need.
struct PrintContext {
  FieldEditContext& edit;  // the ui, keys and colours; the page-length field
  const MessageFile& messages;
  const PrintDevices& devices;
  const PrinterCodes& codes;
  std::array<std::string, kPortCount> port_devices;  // from CONTROL.FIL
  std::string storage_path;                          // put before the disk file's name
  std::string arrows_text = "\x18\x19";
};

// The OUTPUT PORT SELECTION dialog: the port menu ([F1] help, [PgUp] cancels)
// and, for a port that is not the screen, the page length (1 to 84; [PgUp]
// goes back to the menu). True with port_index, device_name, is_screen and
// page_length set; false when cancelled.
bool SelectOutputPort(PrintContext& context, OutputPort& port);
// The page-length question of the dialog alone (message 36 with its field,
// over the port screen): 1 to 84, 0 asked again. False when the user goes
// back to the port menu. The print run asks it again when the Quickletter
// is cancelled.
bool AskPageLength(PrintContext& context, int& page_length);
// Opens the chosen port: the screen is cleared for the screen port, the
// "printing" window (message 38) is left open for the others; then the
// port's initialisation code. A device that cannot be opened is named in a
// box, and the result is false with nothing left open.
bool OpenOutput(PrintContext& context, OutputPort& port);
// The pause check between paragraphs: of the keys waiting only the last one
// counts; [Space] pauses (row 25 says so, the job buffer is held) until
// [Space] or [Esc]; [Esc] drops the job buffer and sets abort to 1. On the
// screen port an [Esc] at a full screen aborts as well.
void CheckPause(PrintContext& context, OutputPort& port, int& abort);
// Ends the job: delivers it (or drops it when aborted or failed), closes
// the "printing" window, and names a device that failed in a box. True when
// the job was delivered.
bool CloseOutput(PrintContext& context, OutputPort& port);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_OUTPUT_PORT_DIALOGS_H_
