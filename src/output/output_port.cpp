/*
 * Sends a print job's bytes to a screen, printer or disk file channel, with a job buffer in
 * between for all but the screen. OpenPortDevice resets the port and attaches the channel; after
 * that PortWrite collects bytes in pending and PortFlush passes them on, while ClosePortDevice
 * either completes the job or drops it. The flags failed, aborted and held in the port steer these
 * calls: a failure makes later writes return false, an abort swallows them as if they had worked,
 * and a hold only lets the buffer grow.
 */
#include "output/output_port.h"

#include <algorithm>
#include <vector>

#include "platform/host_files.h"
#include "ui/message_box.h"

namespace clientdb {

namespace {

constexpr size_t kBoxLineWidth = 74;

// Keeps the first reason known: a problem already recorded is not overwritten by a later failure.
void NoteFailure(OutputPort& port) {
  port.failed = true;
  if (port.problem.empty() && port.channel != nullptr) port.problem = port.channel->Problem();
}

}  // namespace

int OpenPortDevice(OutputPort& port, const PrintDevices& devices, Video& video, uint8_t screen_attr,
                   int screen_last_row) {
  port.channel.reset();
  port.console = nullptr;
  port.failed = false;
  port.aborted = false;
  port.held = false;
  port.pending.clear();
  port.problem.clear();
  port.line_on_page = 0;
  port.page_started = true;
  port.is_screen = IsConsoleName(port.device_name);
  if (port.is_screen) {
    auto console = std::make_unique<ConsoleChannel>(video, screen_attr, screen_last_row);
    // The channel owns the object; console is only a second view of it, so it must be taken before
    // the move and is valid no longer than channel.
    port.console = console.get();
    port.channel = std::move(console);
    return 0;
  }
  PrintJobFormat format;
  format.page_length = port.page_length;
  if (devices.codes != nullptr) {
    // An index outside the code table, such as -1, falls back to the codes of port 0.
    const int index = port.port_index >= 0 && port.port_index < kPortCount ? port.port_index : 0;
    static_assert(kPrintCodeKinds == kPrinterCodeCount, "the printer codes in CONTROL.FIL's order");
    for (int kind = 0; kind < kPrintCodeKinds; ++kind) {
      format.codes[kind] = (*devices.codes)[index][kind];
    }
  }
  OutputDevice device =
      OpenOutputDevice(port.device_name, devices.drives, devices.environment, format);
  if (device.channel == nullptr) {
    port.problem = device.problem;
    // Callers read 0 as opened, so a missing channel without an error code still has to return a
    // nonzero one.
    return device.error != 0 ? device.error : kDosAccessDenied;
  }
  port.channel = std::move(device.channel);
  return 0;
}

bool PortWrite(OutputPort& port, std::string_view bytes) {
  if (port.channel == nullptr || port.failed) return false;
  if (port.aborted) return true;
  if (port.console != nullptr) {
    port.console->Write(bytes);
    if (port.console->stopped()) port.aborted = true;
    return true;
  }
  port.pending += bytes;
  // While the port is held the flush sends nothing and returns true, so the buffer may grow past
  // this size.
  if (port.pending.size() >= kPortBufferBytes) return PortFlush(port);
  return true;
}

bool PortWriteTaking(OutputPort& port, std::string& bytes) {
  // The direct way is open only when nothing is pending; otherwise these bytes would overtake
  // earlier ones.
  if (port.console != nullptr || port.held || !port.pending.empty() || port.channel == nullptr ||
      port.failed || port.aborted) {
    const bool written = PortWrite(port, bytes);
    bytes.clear();
    return written;
  }
  if (!port.channel->WriteTaking(bytes)) NoteFailure(port);
  bytes.clear();
  return !port.failed;
}

bool PortWriteLine(OutputPort& port, std::string_view text) {
  return PortWrite(port, text) && PortWrite(port, kPrintLineEnd);
}

bool PortFlush(OutputPort& port) {
  if (port.channel == nullptr || port.failed) return false;
  if (port.held || port.aborted || port.pending.empty()) return true;
  if (!port.channel->WriteTaking(port.pending)) NoteFailure(port);
  return !port.failed;
}

void PortHold(OutputPort& port) { port.held = true; }

void PortResume(OutputPort& port) {
  port.held = false;
  PortFlush(port);
}

void PortDiscard(OutputPort& port) { port.pending.clear(); }

bool ClosePortDevice(OutputPort& port) {
  if (port.channel == nullptr) return false;
  port.held = false;
  // This has to come after held is cleared, or nothing would be sent, and before failed is tested,
  // since the last flush can itself be refused.
  PortFlush(port);
  bool delivered = false;
  if (port.failed || port.aborted) {
    port.channel->Abort();
  } else {
    delivered = port.channel->Close();
    if (!delivered) NoteFailure(port);
  }
  port.pending.clear();
  port.console = nullptr;
  port.channel.reset();
  return delivered;
}

const std::string& PortCode(const OutputPort& port, const PrinterCodes& codes, PrinterCode code) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNone;
  if (port.is_screen) return kNone;
  const int index = port.port_index >= 0 && port.port_index < kPortCount ? port.port_index : 0;
  return codes[index][code];
}

void EndPage(OutputPort& port, const PrinterCodes& codes, bool clear_screen) {
  if (port.is_screen) {
    if (clear_screen && port.console != nullptr) {
      // Shown to the end unless the user stopped it at its own MORE prompt.
      if (!port.console->stopped()) port.console->ShowRest();
      if (port.console->stopped()) port.aborted = true;
      port.console->Clear();
      port.page_started = true;
    }
    // Without clear_screen only the count restarts; page_started is left alone, as the same screen
    // goes on.
    port.line_on_page = 0;
    return;
  }
  if (port.line_on_page == 0) return;
  port.page_started = true;
  if (port.page_length == kPageEjectLength) {
    PortWrite(port, PortCode(port, codes, kCodePageEject));
  } else {
    const int page_length = std::max(port.page_length, 1);
    // With page_length 60 and 58 lines written, line runs from 59 to 60 and two line ends fill the
    // page. The minimum of 1 above keeps the remainder from dividing by zero.
    for (int line = port.line_on_page % page_length + 1; line <= page_length; ++line) {
      PortWrite(port, kPrintLineEnd);
    }
  }
  port.line_on_page = 0;
}

void ShowDeviceError(Ui& ui, const ColorTable& colors, const std::string& device_name, bool opening,
                     const std::string& reason) {
  std::vector<std::string> lines = {
      opening ? "Cannot open the output device" : "The output device refused the output:",
      device_name.substr(0, kBoxLineWidth),
  };
  if (!reason.empty()) lines.push_back(("(" + reason + ")").substr(0, kBoxLineWidth));
  if (!opening) lines.push_back("The printing has been stopped.");
  lines.push_back("");
  lines.push_back("Press the [Enter] key to continue.");
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, lines, colors);
}

}  // namespace clientdb
