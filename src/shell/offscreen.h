// The program without a terminal, for the commands that work on the client
// files from the command line: the screens are drawn on a page that nobody
// sees, and a question that would wait for a key ends the command instead
// (the page's key script is empty).
#ifndef CLIENTDB_SHELL_OFFSCREEN_H_
#define CLIENTDB_SHELL_OFFSCREEN_H_

#include <cstdio>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "shell/shell.h"
#include "shell/storage_drives.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {

struct Offscreen {
  Offscreen(DriveMap& drives, Clock& clock)
      : terminal(virtual_clock),
        video(terminal, false),
        sb(video),
        keyboard(video),
        ui{video, sb, keyboard},
        dos(drives, clock),
        shell(ui, dos) {}

  // The storage drive as messages name it ("C:" for the default drive).
  std::string DriveName() const;
  // Takes the storage lock; when another program holds it, says so on err
  // ("clientdb: the client files on drive C: are in use ...") and is false.
  bool LockStorage(std::FILE* err);

  VirtualClock virtual_clock;
  HeadlessTerminal terminal;
  Video video;
  ScreenBuffer sb;
  Keyboard keyboard;
  Ui ui;
  Dos dos;
  // The drives clientdb.conf maps to databases, handed to dos.
  std::unique_ptr<AgencyStorageDrives> storage =
      AttachStorageDrives(dos, dos.drives().settings(), ProcessEnvironment());
  Shell shell;
};

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_OFFSCREEN_H_
