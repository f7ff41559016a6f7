/*
 * Builds the layers a companion program runs on, from the host settings and the clock through the
 * terminal and the DOS to the Ui, and takes the screen part down again. The constructor returns
 * early when the clock or the terminal cannot be had; ui_, made last, then stays null, which is
 * what ok() tests. Launch needs a session that opened, since it uses the Ui and the DOS.
 */
#include "session.h"

#include <cstdio>

#include "companion.h"
#include "platform/environment.h"
#include "platform/host_files.h"
#include "platform/host_settings.h"
#include "platform/terminal_ncurses.h"
#include "shell/storage_drives.h"
#include "ui/tables.h"

namespace clientdb {

Session::Session(const std::string& home) : home_(home) {
  std::vector<std::string> warnings;
  HostSettings settings = LoadHostSettings(home, warnings);
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "clientdb-companion: %s\n", warning.c_str());
  }
  clock_ = MakeSystemClock(ProcessEnvironment(), error_);
  if (!clock_) return;
  terminal_ = OpenTerminal(settings.display, &error_);
  if (!terminal_) return;
  drives_ = std::make_unique<DriveMap>(home, settings);
  dos_ = std::make_unique<Dos>(*drives_, *clock_);
  storage_ = AttachStorageDrives(*dos_, settings, ProcessEnvironment());
  video_ = std::make_unique<Video>(*terminal_, terminal_->ColorCount() == 0);
  sb_ = std::make_unique<ScreenBuffer>(*video_);
  keyboard_ = std::make_unique<Keyboard>(*video_);
  ui_ = std::make_unique<Ui>(Ui{*video_, *sb_, *keyboard_});
}

LaunchOutcome Session::Launch(SharedState& shared, int index, std::vector<HandOverStep>& steps) {
  LaunchContext context{*ui_, *dos_, home_, JoinPath(home_, kFamilyStateFile),
                        ProcessEnvironment()("COMSPEC").value_or("COMMAND.COM")};
  return LaunchModule(context, ".", shared, index, steps);
}

void Session::Close() {
  if (video_) {
    video_->SetTextMode();
    video_->Present();
  }
  // Released in the reverse order of construction, since each layer was built on the ones below
  // it. A second Close finds video_ null and does nothing, so an error path may close before its
  // caller does.
  ui_.reset();
  keyboard_.reset();
  sb_.reset();
  video_.reset();
  terminal_.reset();
}

void PutLines(Ui& ui, const ColorTable& colors, int row, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Row 25 is left alone; from row 4 there is room for 21 lines.
    if (row > 24) break;
    ui.video.Locate(row++, 1);
    ui.video.PutText(line, 80, Attr(colors, 4));
  }
}

}  // namespace clientdb
