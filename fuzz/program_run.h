// The whole program on a fuzz target's home: start-up, the storage lock, and
// the client file selection (or the agent file) driven by one of a few fixed
// key tours, as RunOnTerminal runs it on a real terminal. The tour ends with
// the script: the next key wait gets Alt-F10, the emergency exit.
#ifndef CLIENTDB_FUZZ_PROGRAM_RUN_H_
#define CLIENTDB_FUZZ_PROGRAM_RUN_H_

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "fuzz_support.h"
#include "shell/agent_maintenance.h"
#include "shell/selection_loop.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/storage_lock.h"

namespace clientdb::fuzz {

struct Tour {
  bool agents;            // clientdb agents
  std::string_view keys;  // headless key script
};

// Runs the program over rig's home with the tour's keys.
inline void RunTour(Rig& rig, const Tour& tour) {
  if (!rig.terminal.PushKeys(tour.keys)) std::abort();  // a tour of the target is wrong
  Shell shell(rig.ui, rig.dos);
  try {
    if (RunStartup(rig.ui, rig.dos, rig.clock, shell.shared, shell.state) ==
            StartupOutcome::kContinue &&
        LockStorageDrive(shell.store_env, shell.shared.storage_drive, shell.storage_lock)) {
      if (tour.agents) {
        RunAgentMaintenance(shell);
      } else {
        RunClientDatabase(shell);
      }
    }
  } catch (const EmergencyExit&) {
  }
  // CLIENTDB_FUZZ_SHOW=1 prints the page the tour ended on, to check a tour.
  if (std::getenv("CLIENTDB_FUZZ_SHOW") != nullptr) {
    for (int row = 1; row <= 25; ++row) {
      std::fprintf(stderr, "%s\n", PageRowUtf8(rig.video.page(), row).c_str());
    }
  }
}

// The tour picked by a byte of the input.
inline const Tour& PickTour(std::span<const Tour> tours, std::string_view choice) {
  const size_t index = choice.empty() ? 0 : static_cast<unsigned char>(choice[0]) % tours.size();
  return tours[index];
}

}  // namespace clientdb::fuzz

#endif  // CLIENTDB_FUZZ_PROGRAM_RUN_H_
