// Sample clients for demonstrations and benchmarks: invented people with
// their spouses, children, addresses, telephones, follow-ups, notes, policies
// and cars, and a few agents, written into an installation's data files
// through the client file store's own saves. The same count always gives the
// same files.
#ifndef CLIENTDB_TOOLS_SAMPLE_DATA_H_
#define CLIENTDB_TOOLS_SAMPLE_DATA_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/clock.h"

namespace clientdb {

// The day the sample ages, follow-ups and stamps are reckoned from.
inline constexpr DateTime kSampleToday{2026, 6, 1, 9, 0, 0};
inline constexpr uint64_t kSampleSeed = 0x5EED2026;

struct SampleDataCounts {
  int clients = 0;
  int agents = 0;
  int policies = 0;
  int autos = 0;
  int clients_with_notes = 0;
  // What the formats' limits left out (store/capacity.h): clients whose
  // notes found NOTES.DTA full, and POLICY and AUTO records past 32,767.
  int notes_left_out = 0;
  int policies_left_out = 0;
  int autos_left_out = 0;
  // Unfinished changes of an earlier writer were completed from the journal.
  bool recovered = false;
};

// Writes client_count clients (1 to 32767) into the home directory home,
// which holds an installation (CLIENT.SCN and the other files of the CLIENT
// screen system, CLIENT.SUB, CONTROL.FIL) and no clients yet. POLICY and AUTO
// records are written when CLIENT.SUB lists those systems; a data file holds
// at most 32767 records, so with many clients the second and third records of
// the last clients are left out (every client keeps one policy), and NOTES.DTA
// holds at most 32767 lines, so the last clients' notes are left out once it
// is full; counts say how many. The files are checked when written. On
// failure returns false with error set; files written before the failure
// stay. A message box of the store (a full disk) is a failure named by its
// text.
bool WriteSampleData(const std::filesystem::path& home, int client_count, uint64_t seed,
                     SampleDataCounts& counts, std::string& error);

// The installation tool's command: sample-data HOME N.
bool SampleDataCommand(const std::filesystem::path& home, const std::filesystem::path& count,
                       std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_SAMPLE_DATA_H_
