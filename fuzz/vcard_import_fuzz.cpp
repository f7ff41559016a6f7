// Fuzzed vCard files: the reader and the mapping of each card onto the
// client's fields, then clientdb import --vcard into the storage drive of the
// shipped installation. The first byte picks the write-over mode and whether
// the import only checks; the rest is the file. Whatever the file holds, the
// client files must pass the data file check afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch/vcard_import.h"
#include "batch/vcard_reader.h"
#include "fuzz_support.h"
#include "import_run.h"
#include "shell/command_transfer.h"
#include "store/data_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<clientdb::VCard> cards;
  std::vector<clientdb::VCardProblem> problems;
  clientdb::ReadVCards(text, cards, problems);
  for (const clientdb::VCard& card : cards) {
    clientdb::MapVCard(card, clientdb::ScreenTables{}, clientdb::DateTime{2026, 12, 22}, pick % 2);
  }

  clientdb::fuzz::TempHome home;
  home.PutInstallation();
  home.Put("IMPORT.VCF", text);
  {
    clientdb::TransferCommand command;
    command.import = true;
    command.vcard = true;
    command.file = "IMPORT.VCF";
    command.file_path = home.path() + "/IMPORT.VCF";
    command.mode = (pick / 2) % 2 == 0 ? clientdb::WriteMode::kAlways : clientdb::WriteMode::kNever;
    command.check_only = (pick / 4) % 2 == 1;
    clientdb::fuzz::RunImportCommand(home.path(), command);
  }
  clientdb::fuzz::AbortUnlessClientFilesSound(home.path());
  return 0;
}
