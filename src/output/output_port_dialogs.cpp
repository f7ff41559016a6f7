/*
 * Carries a print job's dialogue with the user from choosing a port to closing it, with the
 * OutputPort passed by reference as the state that links the calls. SelectOutputPort fills it in,
 * OpenOutput opens the device and gives a console WaitAtFullScreen as its pager, CheckPause
 * handles keys during the run, and CloseOutput ends the job. Prompts borrow the bottom row and put
 * its cells back afterwards. For a port that is not the screen, a successful OpenOutput leaves a
 * window open that CloseOutput closes, so the two must be paired.
 */
#include "output/output_port_dialogs.h"

#include <charconv>
#include <vector>

#include "output/output_port.h"
#include "platform/host_files.h"
#include "ui/menu.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {

namespace {

constexpr int kMenuRow = 5;
constexpr int kMenuColumn = 21;
constexpr int kMenuRows = 12;
constexpr int kMenuMinWidth = 34;
constexpr int kFooterGap = 48;
constexpr int kSlotScreenText = 5;
constexpr int kSlotStatusLine = 8;
constexpr int kSpaceKey = 32;
constexpr int kEscapeKey = 27;
constexpr char kDefaultPageLength[] = "66";
// Byte offset of the bottom row; the factor 2 is there because a cell takes two bytes, a character
// and its attribute.
constexpr int kStatusRowOffset = (kScreenRows - 1) * kScreenCols * 2;

constexpr std::string_view kPausedLine =
    "PAUSED:  Press the [Space] key to continue.  Press the [Esc] key to abort.";
constexpr std::string_view kScreenFullLine =
    "MORE:  Press any key to see the next screen.  Press the [Esc] key to abort.";

// The order has to match the port indexes, since the menu position less one is used to look up
// port_devices.
const std::vector<std::string>& PortMenuTexts() {
  static const std::vector<std::string> kTexts = {"Primary Printer", "Secondary Printer", "Screen",
                                                  "Disk File"};
  return kTexts;
}

// Row 25 shows line in the status colour until the returned cells are put back.
std::string ShowStatusLine(Ui& ui, const ColorTable& colors, std::string_view line) {
  std::string saved(kScreenCols * 2, '\0');
  ui.video.GetCellsAt(saved, kStatusRowOffset);
  std::string text(line.substr(0, kScreenCols));
  // Padding to the full width covers whatever the row held before, so no old text shows beside a
  // shorter prompt.
  text.resize(kScreenCols, ' ');
  const int row = ui.video.CursorRow();
  const int column = ui.video.CursorCol();
  ui.video.Locate(kScreenRows, 1);
  ui.video.PutText(text, 0, Attr(colors, kSlotStatusLine));
  ui.video.Locate(row, column);
  return saved;
}

void PutBackStatusLine(Ui& ui, const std::string& saved) {
  ui.video.PutCellsAt(saved, kStatusRowOffset);
}

std::string PortDeviceName(const PrintContext& context, int port_index) {
  const std::string& name = context.port_devices[port_index];
  // A console name keeps its bare form, because SelectOutputPort tests the result with
  // IsConsoleName to decide whether the port is the screen.
  if (port_index == kPortDiskFile && !IsConsoleName(name)) return context.storage_path + name;
  return name;
}

}  // namespace

bool AskPageLength(PrintContext& context, int& page_length) {
  Ui& ui = context.edit.ui;
  int column = 0;
  int row = 0;
  int key = 0;
  context.messages.ShowMessage(ui, context.edit.colors, kMsgPageLength, kMsgTypeWindow, column, row,
                               key);
  SingleFieldParams params;
  params.flags = kEditClearOnFirstKey;
  params.length = 2;
  params.minimum = 0;
  params.maximum = kMaxPageLength;
  const ToggleListTable no_lists{};
  for (;;) {
    std::string value = kDefaultPageLength;
    const int code = EditSingleField(context.edit, row + kPageLengthField.row_offset,
                                     column + kPageLengthField.column_offset, 100 + kNumeric,
                                     params, value, 0, 0, no_lists, FieldEditOptions{}, 0);
    // Going back leaves page_length as it was; both ways out close the message window first.
    if (code == kExitPgUp || code == kExitShiftTab) {
      WinClose(ui);
      return false;
    }
    // Stays 0 when from_chars finds no number, so an empty field is asked again just as 0 is, with
    // the default filled in anew.
    int entered = 0;
    std::from_chars(value.data(), value.data() + value.size(), entered);
    if (entered > 0 && entered <= kMaxPageLength) {
      WinClose(ui);
      page_length = entered;
      return true;
    }
  }
}

bool WaitAtFullScreen(Ui& ui, const ColorTable& colors) {
  const std::string saved = ShowStatusLine(ui, colors, kScreenFullLine);
  const KeyPress press = ui.keyboard.WaitKey(1, 1, 0);
  PutBackStatusLine(ui, saved);
  return press.ascii != kEscapeKey;
}

bool SelectOutputPort(PrintContext& context, OutputPort& port) {
  Ui& ui = context.edit.ui;
  const ColorTable& colors = context.edit.colors;
  // Kept outside both loops, so the menu comes back at the same entry after help or after going
  // back from the page length.
  int current = 1;
  int window_row = 1;
  for (;;) {
    ClearScreen(ui, colors);
    DrawTitles(ui, "Client Database", "OUTPUT PORT SELECTION", colors);
    DrawFooter(ui,
               "[F1]Help" + std::string(kFooterGap, ' ') + "[" + context.arrows_text +
                   "]Select  [PgUp]Cancel",
               colors);
    int result = kMenuCancelled;
    for (;;) {
      ui.video.Locate(kMenuRow, kMenuColumn);
      Menu(ui, PortMenuTexts(), "Ports Available:", context.edit.keys, colors, 0, kMenuRows,
           kMenuMinWidth, 0, result, current, window_row);
      if (result != kMenuHelp) break;
      int column = 0;
      int row = 0;
      int key = 0;
      context.messages.ShowMessage(ui, colors, kMsgHelpOutputPort, kMsgTypeHelp, column, row, key);
    }
    if (result == kMenuCancelled) return false;
    // Menu positions count from 1 and port indexes from 0: choosing Screen gives current 3 and
    // port_index 2. The fields are written before the page length is asked, so a later cancel can
    // return false with port already changed.
    port.port_index = current - 1;
    port.device_name = PortDeviceName(context, port.port_index);
    port.is_screen = IsConsoleName(port.device_name);
    port.line_on_page = 0;
    if (port.is_screen) {
      port.page_length = 1;
      return true;
    }
    if (AskPageLength(context, port.page_length)) return true;
  }
}

bool OpenOutput(PrintContext& context, OutputPort& port) {
  Ui& ui = context.edit.ui;
  const ColorTable& colors = context.edit.colors;
  port.is_screen = IsConsoleName(port.device_name);
  if (port.is_screen) {
    ClearScreen(ui, colors);
  } else {
    int column = 0;
    int row = 0;
    int key = 0;
    context.messages.ShowMessage(ui, colors, kMsgPrinting, kMsgTypeWindow, column, row, key);
    ui.video.Present();
  }
  if (const int error = OpenPortDevice(port, context.devices, ui.video,
                                       Attr(colors, kSlotScreenText), kScreenRows - 1)) {
    if (!port.is_screen) WinClose(ui);
    ShowDeviceError(ui, colors, port.device_name, true,
                    port.problem.empty() ? DosErrorMessage(error) : port.problem);
    return false;
  }
  if (port.console != nullptr) {
    // The lambda holds references to the Ui and ColorTable behind context.edit, so both must
    // outlive the console's use of the pager.
    port.console->SetPager([&ui, &colors] { return WaitAtFullScreen(ui, colors); });
  }
  PortWrite(port, PortCode(port, context.codes, kCodeInitialise));
  port.line_on_page = 0;
  return true;
}

void CheckPause(PrintContext& context, OutputPort& port, int& abort) {
  Ui& ui = context.edit.ui;
  // An abort already recorded on the port is passed on before any key is read. This function sets
  // abort to 1 but never clears it, so the caller must start it at 0.
  if (port.aborted) {
    PortDiscard(port);
    abort = 1;
    return;
  }
  // Draining the queue keeps just the newest key: [Space] followed by a letter does not pause. The
  // value -1 means that no key was waiting.
  int last = -1;
  while (ui.keyboard.KeyWaiting()) last = ui.keyboard.WaitKey(1, 1, 0).ascii;
  if (last == kSpaceKey) {
    const int cursor_row = ui.video.CursorRow();
    const int cursor_column = ui.video.CursorCol();
    PortHold(port);
    const std::string saved = ShowStatusLine(ui, context.edit.colors, kPausedLine);
    do {
      last = ui.keyboard.WaitKey(1, 1, 0).ascii;
    } while (last != kSpaceKey && last != kEscapeKey);
    PutBackStatusLine(ui, saved);
    if (last == kSpaceKey) PortResume(port);
    ui.video.Locate(cursor_row, cursor_column);
  }
  if (last == kEscapeKey) {
    PortDiscard(port);
    // Leaving the pause with [Esc] skips PortResume, so the hold is lifted here.
    port.held = false;
    port.aborted = true;
    abort = 1;
    return;
  }
  PortFlush(port);
}

bool CloseOutput(PrintContext& context, OutputPort& port) {
  Ui& ui = context.edit.ui;
  if (port.console != nullptr && !port.aborted) port.console->ShowRest();
  // Copied before the device is closed, so the test below uses the state from before the close: an
  // aborted job ends without an error box.
  const bool aborted = port.aborted;
  const bool delivered = ClosePortDevice(port);
  if (!port.is_screen) WinClose(ui);
  if (!delivered && !aborted && port.failed) {
    ShowDeviceError(ui, context.edit.colors, port.device_name, false, port.problem);
  }
  return delivered;
}

}  // namespace clientdb
