/*
 * Turns the edited lines into one string and sends it to a port picked from a menu. The configured
 * name of the port, not its index, decides the route: a console name gets a paged listing on the
 * screen, any other name a device job ended by a form feed. One OutputPort carries the name, the
 * problem text and the abort flag through open, write and close. The buffer is only read, so a
 * failed or cancelled job leaves the text as it was.
 */
#include "output/text_editor_print.h"

#include <algorithm>

#include "output/output_port_dialogs.h"
#include "platform/host_files.h"
#include "ui/help_window.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace clientdb {

namespace {

constexpr int kMenuColumn = 30;
constexpr int kMenuRows = 3;
constexpr int kMenuMinWidth = 18;
constexpr int kSlotScreenText = 5;

// The whole page, to be put back after a dialog that covers more than the
// editor's window.
std::vector<std::string> PortHelpLines(const TextPrintPorts& ports) {
  return {
      "Select the port to which output will be sent.",
      "",
      "The current settings are:  Primary   - " + ports.primary_name,
      "                           Secondary - " + ports.secondary_name,
      "                           Disk      - " + ports.disk_file_name,
  };
}

// Any index other than primary or secondary yields the disk file's name.
const std::string& PortName(const TextPrintPorts& ports, int port_index) {
  if (port_index == kPortPrimary) return ports.primary_name;
  if (port_index == kPortSecondary) return ports.secondary_name;
  return ports.disk_file_name;
}

// Shows the text on the cleared screen and waits for a key.
void PrintToScreen(Ui& ui, const PrintDevices& devices, OutputPort& port, const std::string& text,
                   const ColorTable& colors) {
  ClearScreen(ui, colors);
  OpenPortDevice(port, devices, ui.video, Attr(colors, kSlotScreenText), kScreenRows - 1);
  if (port.console != nullptr) {
    port.console->SetPager([&ui, &colors] { return WaitAtFullScreen(ui, colors); });
  }
  PortWrite(port, text);
  // Copied before the close, so the test below does not depend on what closing does to the port.
  const bool aborted = port.aborted;  // [Esc] at a full screen
  ClosePortDevice(port);
  if (aborted) return;
  DrawFooter(ui, "Press any key to return to the editor.", colors);
  ui.keyboard.WaitKey(1, 1, 0);
}

// Sends the text and a form feed to a printer or a file, with the "Printing"
// window open; a device that cannot be opened or refuses the text is named
// in a message box.
void PrintToDevice(Ui& ui, const PrintDevices& devices, int top_row, OutputPort& port,
                   const std::string& text, const ColorTable& colors) {
  int column = 0;
  int row = top_row + 2;
  WinOpen(ui, column, row, {"Printing"}, colors);
  // A nonzero code means failure. The "Printing" window is closed before the message box opens,
  // and the port's own problem text wins over the general DOS message.
  if (const int error = OpenPortDevice(port, devices, ui.video, 0)) {
    WinClose(ui);
    ShowDeviceError(ui, colors, port.device_name, true,
                    port.problem.empty() ? DosErrorMessage(error) : port.problem);
    return;
  }
  PortWrite(port, text);
  PortWrite(port, std::string(1, kFormFeed));
  // The two writes are not checked one by one; the result of the close tells whether the job went
  // through.
  const bool delivered = ClosePortDevice(port);
  WinClose(ui);
  if (!delivered) ShowDeviceError(ui, colors, port.device_name, false, port.problem);
}

}  // namespace

std::optional<int> ChooseTextPort(Ui& ui, int row, const TextPrintPorts& ports,
                                  const ColorTable& colors, const KeyTable& keys) {
  static const std::vector<std::string> kItems = {"Primary Printer", "Secondary Printer",
                                                  "Disk File"};
  // Runs parallel to kItems, so both must keep the same order. The menu counts from 1: current 2
  // picks entry 1, kPortSecondary.
  static constexpr int kItemPorts[] = {kPortPrimary, kPortSecondary, kPortDiskFile};
  SavedPage page(ui.video);
  int current = 1;
  int window_row = 1;
  int mode = 0;
  std::optional<int> choice;
  for (;;) {
    ui.video.Locate(row, kMenuColumn);
    // Reset on every pass, so a result left unset ends the loop as a cancel instead of repeating
    // the last choice.
    int result = kMenuCancelled;
    Menu(ui, kItems, "Print Text", keys, colors, 0, kMenuRows, kMenuMinWidth, mode, result, current,
         window_row);
    if (result == kMenuChosen) {
      choice = kItemPorts[current - 1];
      break;
    }
    if (result == kMenuCancelled) break;
    mode = 1;
    if (result == kMenuHelp) {
      HelpWindow(ui, 1, 1, PortHelpLines(ports), "MENU: Use the arrow keys to select an option",
                 colors);
      mode = 0;
    }
  }
  page.PutBack();
  return choice;
}

std::string PrintedText(const TextEditBuffer& buffer, int print_margin) {
  // A negative margin counts as 0; converted to a string length it would become a huge number.
  // With margin 8, "Dear" becomes 12 characters and a line end.
  const std::string margin(std::max(print_margin, 0), ' ');
  std::string text;
  for (int n = 1; n <= buffer.used_lines(); ++n) {
    text += margin;
    text += buffer.Text(n);
    text += kPrintLineEnd;
  }
  return text;
}

void PrintEditorText(Ui& ui, const PrintDevices& devices, const TextEditorLayout& layout,
                     const TextPrintPorts& ports, const TextEditBuffer& buffer,
                     const ColorTable& colors, const KeyTable& keys) {
  const std::optional<int> port_index = ChooseTextPort(ui, layout.top_row + 2, ports, colors, keys);
  if (!port_index) return;
  OutputPort port;
  port.port_index = *port_index;
  port.device_name = PortName(ports, *port_index);
  const std::string text = PrintedText(buffer, layout.print_margin);
  // A printer or disk port named as the console also lands here. The listing clears the whole
  // screen, hence the saved page.
  if (IsConsoleName(port.device_name)) {
    SavedPage page(ui.video);
    PrintToScreen(ui, devices, port, text, colors);
    page.PutBack();
  } else {
    PrintToDevice(ui, devices, layout.top_row, port, text, colors);
  }
}

}  // namespace clientdb
