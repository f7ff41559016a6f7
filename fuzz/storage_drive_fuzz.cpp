// A fuzzed storage drive: the data files MASTER, NOTES, AGENT, POLICY and
// AUTO of the home, opened by the program over the shipped installation and
// listed, loaded, edited, saved or deleted along one of the tours below (the
// first part's first byte picks it), then checked as check-data checks them.
// Whatever the files hold, the program must neither crash nor read or write
// past what it owns; and files that pass the check before the tour must pass
// it after, whatever the tour saved or deleted.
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

constexpr std::array<const char*, 9> kFiles = {"MASTER.KEY", "MASTER.DTA", "NOTES.DTA",
                                               "AGENT.KEY",  "AGENT.DTA",  "POLICY.KEY",
                                               "POLICY.DTA", "AUTO.KEY",   "AUTO.DTA"};

constexpr std::array<clientdb::fuzz::Tour, 10> kTours = {{
    {false, ""},                                 // the client list
    {false, "{Enter}{PgDn}{PgDn}{PgDn}{PgDn}"},  // the first client, every screen
    {false, "{Enter}{F7}{C-End}"},               // its notes
    {false, "{End}{Enter}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{Enter}"},  // the last, saved
    {false, "{PgDn}{Enter}{Enter}{PgDn}{PgDn}"},                         // its POLICY records
    {false, "{Down}{PgDn}{Down}{Enter}{End}{Enter}"},  // the second client's AUTO records
    {false, "{F3}{Enter}{Down}{F3}{Enter}"},           // two clients deleted
    {false, "{Space}{Down}{Space}{Down}{Enter}"},      // marks, the third client
    {true, "{End}{Enter}{PgDn}{PgDn}"},                // the agent file, the last agent
    {true, "{F3}{Enter}{Enter}"},                      // an agent deleted
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = clientdb::fuzz::SplitParts(data, size, kFiles.size() + 1);
  clientdb::fuzz::TempHome home;
  home.PutInstallation();
  for (size_t i = 0; i < kFiles.size(); ++i) home.Put(kFiles[i], parts[i + 1]);
  bool sound_before = false;
  {
    clientdb::fuzz::Rig rig(home.path());
    sound_before = clientdb::CheckDataFiles(rig.dos, "C:.\\", 0).ok();
  }
  {
    clientdb::fuzz::Rig rig(home.path());
    clientdb::fuzz::RunTour(rig, clientdb::fuzz::PickTour(kTours, parts[0].value_or("")));
  }
  clientdb::fuzz::Rig rig(home.path());
  const clientdb::DataCheckReport after = clientdb::CheckDataFiles(rig.dos, "C:.\\", 0);
  if (sound_before && !after.ok()) {
    for (const std::string& problem : after.problems) std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();  // the program made sound files unsound
  }
  return 0;
}
