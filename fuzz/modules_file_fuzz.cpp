// A fuzzed MODULES.FIL in a home that holds a module program (PROP\PROPOSAL.COM)
// and the companion's own (CLIENTDB.BAT): the file read, every menu entry
// made, the module menu run with marks written back, and each of the first
// modules launched. Whatever the records name, every hand-over step must run
// a program inside the home.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/module_launcher.h"
#include "batch/module_menu.h"
#include "batch/module_table.h"
#include "fuzz_support.h"
#include "ui/message_file.h"
#include "ui/shared_state.h"

namespace {

bool Inside(const std::string& home, const std::string& path) {
  if (path.empty()) return true;
  std::error_code ignored;
  const std::string canonical = std::filesystem::weakly_canonical(path, ignored).string();
  return canonical == home || canonical.starts_with(home + "/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clientdb::fuzz::TempHome home;
  home.Write("MODULES.FIL", std::string_view(reinterpret_cast<const char*>(data), size));
  std::filesystem::create_directory(home.path() + "/PROP");
  home.Write("PROP/PROPOSAL.COM", "");
  home.Write("CLIENTDB.BAT", "");
  for (const char* name : {"PROP/PROPOSAL.COM", "CLIENTDB.BAT"}) {
    std::filesystem::permissions(home.path() + "/" + name, std::filesystem::perms::owner_all);
  }
  clientdb::fuzz::Rig rig(home.path());
  const std::string canonical_home = std::filesystem::canonical(home.path()).string();

  clientdb::SharedState shared;
  std::string error;
  if (clientdb::ReadModulesFile(rig.dos, ".", shared.module_table, error) != 0) return 0;
  for (const std::string& record : shared.module_table) {
    clientdb::ModuleMenuEntry(record);
    clientdb::DecodeModuleRecord(record);
  }

  clientdb::MessageFile messages;
  shared.entered_from_companion = 1;
  clientdb::ModuleMenuContext menu{rig.ui, rig.dos, messages};
  rig.terminal.PushKeys("{Space}{Down}{Space}{Down}{Down}{Space}{PgUp}");
  try {
    clientdb::PrintSelectedProposals(menu, shared);
  } catch (const clientdb::EmergencyExit&) {
  }

  clientdb::LaunchContext launch{rig.ui, rig.dos, home.path(), home.path() + "/STATE.DAT",
                                 "/bin/sh"};
  for (int index = 1; index < static_cast<int>(shared.module_table.size()) && index <= 3; ++index) {
    std::vector<clientdb::HandOverStep> steps;
    rig.terminal.PushKeys("{Enter}{Esc}");
    try {
      clientdb::LaunchModule(launch, ".", shared, index, steps);
    } catch (const clientdb::EmergencyExit&) {
    }
    for (const clientdb::HandOverStep& step : steps) {
      if (step.kind == clientdb::HandOverStep::Kind::kPause) continue;
      if (!Inside(canonical_home, step.directory) || !Inside(canonical_home, step.boundary)) {
        std::abort();  // a module record reached outside the home
      }
    }
  }
  return 0;
}
