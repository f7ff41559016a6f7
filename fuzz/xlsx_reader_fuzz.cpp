// Fuzzed spreadsheet files (clientdb import --xlsx): the bytes as an .xlsx
// file read by the workbook reader (the zip container, the workbook and its
// relations, the shared strings and the first sheet), then imported into the
// storage drive of the shipped installation; the first byte picks whether
// the import only checks. Whatever the file holds: no crash, no leak, a
// bounded number of rows, and client files that pass the data file check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "import_run.h"
#include "platform/xlsx_file.h"
#include "program_run.h"
#include "shell/command_transfer.h"
#include "store/data_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool check_only = (data[0] & 1) != 0;
  clientdb::fuzz::TempHome home;
  home.Put("IMPORT.XLSX",
           std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  {
    clientdb::XlsxReader reader;
    if (reader.Open(home.path() + "/IMPORT.XLSX")) {
      int row = 0;
      std::vector<clientdb::XlsxCell> cells;
      int rows = 0;
      while (reader.NextRow(row, cells) && ++rows < 100000) {
        for (const clientdb::XlsxCell& cell : cells) {
          if (cell.column < 0) std::abort();
        }
      }
    }
  }
  home.PutInstallation();
  {
    clientdb::TransferCommand command;
    command.import = true;
    command.xlsx = true;
    command.file = "IMPORT.XLSX";
    command.file_path = home.path() + "/IMPORT.XLSX";
    command.check_only = check_only;
    clientdb::fuzz::RunImportCommand(home.path(), command);
  }
  clientdb::fuzz::AbortUnlessClientFilesSound(home.path());
  return 0;
}
