// The small files of the home read while the program starts and runs:
// CONTROL.FIL, CLIENT.DB, CLIENT.SUB (which names the screen systems to
// load), MODEM.DAT and CLIENT.LOC, each fuzzed over the shipped installation
// with an empty storage drive, and the program run along one of the tours
// below (the first part's first byte picks it). The client files the program
// creates must pass the data file check.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "program_run.h"
#include "store/data_file_check.h"

namespace {

constexpr std::array<const char*, 5> kFiles = {"CONTROL.FIL", "CLIENT.DB", "CLIENT.SUB",
                                               "MODEM.DAT", "CLIENT.LOC"};

// On the first-client offer [Esc] opens a new client's record screen ([Enter]
// would import from a removable drive).
constexpr std::array<clientdb::fuzz::Tour, 6> kTours = {{
    {false, ""},
    {false, "{Esc}{F9}{PgDn}{PgDn}"},         // the location map
    {false, "{Esc}{F6}{PgDn}{PgDn}{PgDn}"},   // the modem settings, saved
    {false, "{Esc}{Down}{Down}{F5}{Enter}"},  // a dial
    {false, "{Esc}John Doe{PgDn}{Enter}45{PgDn}{Enter}CA{PgDn}{PgDn}{Enter}{Enter}{PgDn}"},
    {true, "{F2}Jane Smith{PgDn}{PgDn}"},  // the agent file
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = clientdb::fuzz::SplitParts(data, size, kFiles.size() + 1);
  clientdb::fuzz::TempHome home;
  home.PutInstallation();
  for (size_t i = 0; i < kFiles.size(); ++i) home.Put(kFiles[i], parts[i + 1]);
  {
    clientdb::fuzz::Rig rig(home.path());
    clientdb::fuzz::RunTour(rig, clientdb::fuzz::PickTour(kTours, parts[0].value_or("")));
  }
  clientdb::fuzz::Rig rig(home.path());
  const clientdb::DataCheckReport report = clientdb::CheckDataFiles(rig.dos, "C:.\\", 0);
  if (!report.ok()) {
    for (const std::string& problem : report.problems)
      std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();  // the program wrote client files that fail the check
  }
  return 0;
}
