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
  // Unfinished changes of an earlier writer were completed from the journal.
  bool recovered = false;
};

// Writes client_count clients (1 to 32767) into the home directory home,
// which holds an installation (CLIENT.SCN and the other files of the CLIENT
// screen system, CLIENT.SUB, CONTROL.FIL) and no clients yet. POLICY and AUTO
// records are written when CLIENT.SUB lists those systems; a data file holds
// at most 32767 records, so with many clients the second and third records of
// the last clients are left out (every client keeps one policy). The files are checked when
// written. On failure returns false with error set; files written before the failure stay.
bool WriteSampleData(const std::filesystem::path& home, int client_count, uint64_t seed,
                     SampleDataCounts& counts, std::string& error);

// The installation tool's command: sample-data HOME N.
bool SampleDataCommand(const std::filesystem::path& home, const std::filesystem::path& count,
                       std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_SAMPLE_DATA_H_
