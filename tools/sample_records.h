// The invented people, agents and policies of the sample data: every value
// drawn from a seeded generator of our own, so that one seed always gives
// the same values on every machine and library.
#ifndef CLIENTDB_TOOLS_SAMPLE_RECORDS_H_
#define CLIENTDB_TOOLS_SAMPLE_RECORDS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "screens/screen_tables.h"

namespace clientdb {

// splitmix64: small, fast and the same everywhere.
class SampleRandom {
 public:
  explicit SampleRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // 0 to n - 1 (n >= 1).
  int Below(int n);
  // low to high, both included.
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Percent(int percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

using SampleValues = std::array<std::string, kMaxFields + 1>;

struct SampleClient {
  SampleValues home;    // screen 4 of the master system
  SampleValues office;  // screen 5
  std::vector<std::string> notes;
  DateTime updated;  // when the client was last saved
  std::vector<SampleValues> policies;
  std::vector<SampleValues> autos;
};

// The agents of the agency, as the values of the agent screen.
std::vector<SampleValues> SampleAgents();

// One client with everything it carries. today is the day the ages and the
// follow-ups are reckoned from; agents are the names a client may point at.
SampleClient MakeSampleClient(SampleRandom& random, const DateTime& today,
                              const std::vector<std::string>& agents);

// The date days after (or before, when negative) a calendar date.
DateTime AddDays(const DateTime& date, int days);
// Whole years from birth to today.
int AgeOn(const DateTime& birth, const DateTime& today);
// "MMDDYY".
std::string DateField(const DateTime& date);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_SAMPLE_RECORDS_H_
