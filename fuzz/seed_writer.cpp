// Writes the seeds that no shipped file or tool gives (tools/fuzz_seeds.sh
// calls it), each through the program's own encoders:
//   seed_writer state FILE          a state file of the program family
//   seed_writer modules FILE        a MODULES.FIL: the companion's record, a
//                                   module started directly (PROP\PROPOSAL) and
//                                   one started through EXEC.BAT
//   seed_writer ascii HOME FILE     the clients of HOME (with their records)
//                                   as the batch export writes ASCII.DB
#include <cstdio>
#include <string>
#include <string_view>

#include "batch/module_table.h"
#include "batch/state_file.h"
#include "batch/transfer_clients.h"
#include "dos/text.h"
#include "fuzz_support.h"
#include "shell/loading.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "shell/transfer_actions.h"
#include "store/batch_marks.h"
#include "ui/default_tables.h"

namespace {

// Fills a state in memory and encodes it, so no home or terminal is needed. The key and color
// tables come from the program's defaults, and the path given to the encoder is only text stored
// as the home.
int WriteState(const std::string& file) {
  clientdb::SharedState shared;
  shared.key_table = clientdb::DefaultKeyTable();
  shared.color_table = clientdb::DefaultColorSet(false);
  shared.storage_drive = "C:";
  shared.today_text = "December 25, 2026";
  // Two records of 96 spaces keep the module table from being empty in the encoded file.
  shared.module_table = {std::string(96, ' '), std::string(96, ' ')};
  clientdb::fuzz::WriteHostFile(file, clientdb::EncodeStateFile(shared, "/home/agent/clientdb"));
  return 0;
}

// Each record is encoded and scrambled by itself, then appended, so the order of the add calls is
// the order of the records in the file.
int WriteModules(const std::string& file) {
  std::string bytes;
  auto add = [&](int code, const char* name, const char* dir, const char* program, int method) {
    clientdb::ModuleRecord record;
    record.module_code = code;
    record.disk_label = "Proposals";
    record.module_name = name;
    record.module_dir = dir;
    record.program_name = program;
    record.launch_method = method;
    std::string encoded = clientdb::EncodeModuleRecord(record);
    clientdb::Scramble(encoded);
    bytes += encoded;
  };
  // The program and directory names match the files that the modules target puts in its home. That
  // target launches from index 1 on, so the companion's record must stay first.
  add(0, "Client Database", "", "CLIENTDB", 0);
  add(1, "Life proposals", "PROP", "PROPOSAL", 0);
  add(2, "Annuity proposals", "PROP", "PROPOSAL", 1);
  clientdb::fuzz::WriteHostFile(file, bytes);
  return 0;
}

// Starts and loads the program on HOME without a key script, then exports. The export is left in
// HOME as ASCII.DB and copied to FILE; a failure returns 1 before FILE is written.
int WriteAscii(const std::string& home, const std::string& file) {
  clientdb::fuzz::Rig rig(home);
  clientdb::Shell shell(rig.ui, rig.dos);
  try {
    if (clientdb::RunStartup(rig.ui, rig.dos, rig.clock, shell.shared, shell.state) !=
            clientdb::StartupOutcome::kContinue ||
        clientdb::LoadProgram(shell) != clientdb::LoadingOutcome::kReady) {
      std::fprintf(stderr, "seed_writer: the program does not load from %s\n", home.c_str());
      return 1;
    }
    (void)clientdb::ChangeAllMarks(rig.dos, shell.master, clientdb::MarkChange::kClear);
    (void)clientdb::ChangeAllMarks(rig.dos, shell.master, clientdb::MarkChange::kInvert);
    // Clearing and then inverting the marks leaves each client marked, whatever was marked before:
    // 1,0,1 becomes 0,0,0 and then 1,1,1.
    clientdb::TransferContext context = clientdb::ShellTransferContext(shell);
    const clientdb::TransferOutcome outcome = clientdb::AsciiExport(context, "C:ASCII.DB");
    // An export of zero clients counts as a failure, so an empty seed is not written.
    if (outcome.failed || outcome.clients == 0) {
      std::fprintf(stderr, "seed_writer: the export failed\n");
      return 1;
    }
  } catch (const clientdb::EmergencyExit&) {
    // With no keys pushed, a key wait ends here; the 25 screen rows show what the program was
    // asking.
    std::fprintf(stderr, "seed_writer: the program waited for a key:\n");
    for (int row = 1; row <= 25; ++row) {
      std::fprintf(stderr, "%s\n", clientdb::PageRowUtf8(rig.video.page(), row).c_str());
    }
    return 1;
  }
  clientdb::fuzz::WriteHostFile(file, clientdb::fuzz::ReadHostFile(home + "/ASCII.DB"));
  return 0;
}

}  // namespace

// The argument count must match exactly, otherwise the usage text is printed and the exit code is
// 2, apart from the 1 of a failed export.
int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "state" && argc == 3) return WriteState(argv[2]);
  if (what == "modules" && argc == 3) return WriteModules(argv[2]);
  if (what == "ascii" && argc == 4) return WriteAscii(argv[2], argv[3]);
  std::fprintf(stderr, "usage: seed_writer state FILE | modules FILE | ascii HOME FILE\n");
  return 2;
}
