// The full-screen context both programs of the companion run in: the drive
// map of the Client Database's home, the clock, the terminal and the toolkit
// over it, and the hand-over to carry out once the terminal is restored.
#ifndef CLIENTDB_TOOLS_COMPANION_SESSION_H_
#define CLIENTDB_TOOLS_COMPANION_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "agency/agency_storage.h"
#include "batch/module_launcher.h"
#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_clock.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/shared_state.h"
#include "ui/ui.h"
#include "ui/video.h"

namespace clientdb {

class Session {
 public:
  // Opens everything; on failure ok() is false and error() says why.
  explicit Session(const std::string& home);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return ui_ != nullptr; }
  const std::string& error() const { return error_; }
  Ui& ui() { return *ui_; }
  Dos& dos() { return *dos_; }
  Clock& clock() { return *clock_; }
  bool monochrome() const { return video_->monochrome(); }

  // Starts module index of shared.module_table through the launcher, with
  // the family's state file.
  LaunchOutcome Launch(SharedState& shared, int index, std::vector<HandOverStep>& steps);
  // Restores the terminal.
  void Close();

 private:
  std::string home_;
  std::string error_;
  std::unique_ptr<DriveMap> drives_;
  std::unique_ptr<SystemClock> clock_;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<Dos> dos_;
  // The drives clientdb.conf maps to databases, handed to dos_: the marked
  // clients and their policies are read there as the Client Database stores them.
  std::unique_ptr<AgencyStorageDrives> storage_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<ScreenBuffer> sb_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Ui> ui_;
};

// Lines written from row `row` on in colour slot 4, as they are.
void PutLines(Ui& ui, const ColorTable& colors, int row, const std::vector<std::string>& lines);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_COMPANION_SESSION_H_
