// Fuzzed transfer files: ASCII.DB (the batch functions' ASCII import) and a
// CSV file (clientdb import --csv) read into the storage drive of the
// shipped installation, which already holds two clients. The first part's
// first byte picks the write-over modes, whether the CSV import only checks,
// reads Windows-1252, cuts long text, and its separator. Whatever the files hold, the client files must pass the data file
// check afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/transfer_clients.h"
#include "fuzz_support.h"
#include "import_run.h"
#include "program_run.h"
#include "shell/command_transfer.h"
#include "shell/loading.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "shell/transfer_actions.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/data_file_check.h"

namespace {

// Two clients the imports may meet: one of the CSV seed's names, one other.
void AddClients(clientdb::Shell& shell) {
  for (const char* name : {"John Doe", "Mary Major"}) {
    clientdb::ClearClientFields(shell.tables);
    shell.tables.field_values[4][1] = name;
    shell.tables.field_values[4][5] = "45";
    shell.tables.field_values[4][23] = "CA";
    int number = 0;
    clientdb::SaveClient(shell.store_env, shell.master, shell.tables, clientdb::SaveRequest{},
                         number);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = clientdb::fuzz::SplitParts(data, size, 3);
  const std::string_view choice = parts[0].value_or("");
  const unsigned pick = choice.empty() ? 0 : static_cast<unsigned char>(choice[0]);

  clientdb::fuzz::TempHome home;
  home.PutInstallation();
  home.Put("ASCII.DB", parts[1]);
  home.Put("IMPORT.CSV", parts[2]);
  {
    clientdb::fuzz::Rig rig(home.path());
    clientdb::Shell shell(rig.ui, rig.dos);
    try {
      if (clientdb::RunStartup(rig.ui, rig.dos, rig.clock, shell.shared, shell.state) ==
              clientdb::StartupOutcome::kContinue &&
          clientdb::LoadProgram(shell) == clientdb::LoadingOutcome::kReady) {
        AddClients(shell);
        clientdb::TransferContext context = clientdb::ShellTransferContext(shell);
        clientdb::AsciiImport(context, "C:ASCII.DB", pick % 2 == 0 ? 1 : 2);
      }
    } catch (const clientdb::EmergencyExit&) {
    }
  }
  if (parts[2]) {
    clientdb::TransferCommand command;
    command.import = true;
    command.file = "IMPORT.CSV";
    command.file_path = home.path() + "/IMPORT.CSV";
    command.mode = (pick / 2) % 2 == 0 ? clientdb::WriteMode::kAlways : clientdb::WriteMode::kNever;
    command.check_only = (pick / 4) % 2 == 1;
    command.cp1252 = (pick / 8) % 2 == 1;
    command.truncate = (pick / 16) % 2 == 1;
    command.separator = std::string_view("\0;\t", 3)[(pick / 32) % 3];
    clientdb::fuzz::RunImportCommand(home.path(), command);
  }
  clientdb::fuzz::AbortUnlessClientFilesSound(home.path());
  return 0;
}
