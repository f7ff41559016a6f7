/*
 * Steps through the message numbers from 1 to kMessageCount on the real terminal.
 * ShowMessagesOnTerminal builds the terminal, the DOS file access and the screen objects, opens
 * the message file, then calls ShowOne for each number. ShowOne clears the page, draws the titles
 * and footer and hands the message to MessageFile::ShowMessage. An EmergencyExit thrown on the way
 * ends the loop early and still counts as success.
 */
#include "message_viewer.h"

#include <memory>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_clock.h"
#include "platform/host_settings.h"
#include "platform/terminal_ncurses.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/message_file.h"
#include "ui/message_numbers.h"
#include "ui/screen_buffer.h"
#include "ui/ui.h"
#include "ui/video.h"
#include "ui/window.h"

namespace clientdb {
namespace {

void ShowOne(Ui& ui, const ColorTable& colors, const MessageFile& messages, int number) {
  const int type = MessageTypeOf(number);
  ClearScreen(ui, colors);
  DrawTitles(ui, "Client Database",
             "MESSAGE " + std::to_string(number) + " (TYPE " + std::to_string(type) + ")", colors);
  DrawFooter(ui, "Answer the message as the program asks.  Alt-F10 ends the viewing.", colors);
  int column = 0;
  int row = 0;
  int key = 0;
  messages.ShowMessage(ui, colors, number, type, column, row, key);
  // Type 3 is the one case closed here, after a key; without the WinClose the next ShowOne would
  // start with that window still open.
  if (type == 3) {
    ui.keyboard.WaitKey(1, 1, 0);
    WinClose(ui);
  }
}

}  // namespace

bool ShowMessagesOnTerminal(const std::filesystem::path& directory,
                            const std::filesystem::path& base, std::string& error) {
  std::unique_ptr<Terminal> terminal = OpenTerminal(DisplayMode::kAuto, &error);
  if (!terminal) return false;
  SystemClock clock;
  DriveMap drives(std::filesystem::absolute(directory).string(), HostSettings{});
  Dos dos(drives, clock);
  MessageFile messages;
  if (int rc = messages.OpenMessageFile(dos, base.string()); rc != 0) {
    error = "cannot open " + base.string() + ".MSG in " + directory.string() + " (DOS error " +
            std::to_string(rc) + ")";
    return false;
  }
  messages.SetPortDevices({"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"});
  Video video(*terminal, terminal->ColorCount() == 0);
  ScreenBuffer sb(video);
  Keyboard keyboard(video);
  Ui ui{video, sb, keyboard};
  const ColorTable colors = DefaultColorSet(video.monochrome());
  try {
    for (int number = 1; number <= kMessageCount; ++number) ShowOne(ui, colors, messages, number);
  } catch (const EmergencyExit&) {
  }
  // Reached after the last message and after an early end alike, so the terminal is reset on both
  // ways out.
  video.SetTextMode();
  video.Present();
  return true;
}

}  // namespace clientdb
