/*
 * Turns the text fields of screens 4 and 5 into one ClientSummary, and the agent screen's fields
 * into six display lines. BuildClientSummary trims both names before CombinedNames splits them at
 * their last blanks, and passes each age through WholeNumber, which yields 0 for values an int
 * cannot hold. The home address and the agent's address share CityLine and TelephoneLine, so both
 * read alike. Nothing is kept between calls.
 */
#include "store/client_summary.h"

#include <cmath>
#include <limits>

#include "dos/number_text.h"
#include "dos/text.h"
#include "screens/state_table.h"

namespace clientdb {

namespace {

constexpr int kHomeScreen = 4;
constexpr int kOfficeScreen = 5;

// Client screen fields.
constexpr int kClientName = 1;
constexpr int kClientSex = 3;
constexpr int kClientAge = 5;
constexpr int kSpouseName = 11;
constexpr int kSpouseSex = 13;
constexpr int kSpouseAge = 15;
constexpr int kStreet = 21;
constexpr int kCity = 22;
constexpr int kState = 23;
constexpr int kZip = 24;
constexpr int kAreaCode = 25;
constexpr int kExchange = 26;
constexpr int kNumber = 27;
// Office screen: the agent, and person k (1-4) at fields 4k + 7, 4k + 9, 4k + 10.
constexpr int kAgentName = 35;

std::string Trimmed(std::string_view text) {
  std::string trimmed(text);
  TrimBoth(trimmed);
  return trimmed;
}

// The punctuation does not depend on the fields: three empty ones still give a comma and three
// blanks.
std::string CityLine(std::string_view city, std::string_view state, std::string_view zip) {
  return std::string(city) + ", " + std::string(state) + "  " + std::string(zip);
}

std::string TelephoneLine(std::string_view area, std::string_view exchange,
                          std::string_view number) {
  return "(" + std::string(area) + ") " + std::string(exchange) + "-" + std::string(number);
}

// 1-based position of the last blank of a name, or its length + 1.
size_t LastBlank(std::string_view name) {
  const size_t blank = name.find_last_of(' ');
  return blank == std::string_view::npos ? name.size() : blank;
}

}  // namespace

std::string CombinedNames(std::string_view client_name, std::string_view spouse_name) {
  if (spouse_name.empty()) return std::string(client_name);
  // p and q are offsets counted from 0, so the part cut off at them keeps its leading blank. "John
  // Smith" gives p = 4 and " Smith"; with "Mary Smith" the result is "John" + " and " + "Mary" + "
  // Smith".
  const size_t p = LastBlank(client_name);
  const size_t q = LastBlank(spouse_name);
  const std::string_view client_last = client_name.substr(p);
  if (client_last != spouse_name.substr(q)) {
    return std::string(client_name) + " and " + std::string(spouse_name);
  }
  std::string combined =
      std::string(client_name.substr(0, p)) + " and " + std::string(spouse_name.substr(0, q));
  // Two names without a last name ("John", "Mary") share the empty one:
  // they are joined without a trailing blank.
  if (!client_last.empty()) combined += std::string(client_last);
  return combined;
}

int WholeNumber(std::string_view value) {
  const double number = std::round(TextToNumber(value));
  // The negated test also catches NaN, for which both comparisons are false. Converting a double
  // outside int's range is undefined, so the check must come before the cast.
  if (!(number > std::numeric_limits<int>::min() && number < std::numeric_limits<int>::max())) {
    return 0;
  }
  return static_cast<int>(number);
}

ClientSummary BuildClientSummary(const ScreenTables& tables, int client_number) {
  const auto& home = tables.field_values[kHomeScreen];
  const auto& office = tables.field_values[kOfficeScreen];
  ClientSummary summary;
  summary.client_number = client_number;
  // Trimmed first, because a trailing blank would be taken for the one before the last name.
  summary.client_name = Trimmed(home[kClientName]);
  summary.spouse_name = Trimmed(home[kSpouseName]);
  summary.client_sex = home[kClientSex];
  summary.spouse_sex = home[kSpouseSex];
  summary.client_age = WholeNumber(home[kClientAge]);
  summary.spouse_age = WholeNumber(home[kSpouseAge]);
  summary.combined_names = CombinedNames(summary.client_name, summary.spouse_name);
  summary.home_lines = {home[kStreet], CityLine(home[kCity], home[kState], home[kZip]),
                        TelephoneLine(home[kAreaCode], home[kExchange], home[kNumber])};
  summary.agent_name = office[kAgentName];
  summary.state_code = home[kState];
  summary.state_name = std::string(StateName(summary.state_code));
  for (int k = 1; k <= kSummaryPersons; ++k) {
    ClientSummary::Person& person = summary.persons[k - 1];
    // Person 1 is read from fields 11, 13 and 14, person 4 from 23, 25 and 26.
    person.name = office[4 * k + 7];
    person.age = WholeNumber(office[4 * k + 9]);
    person.text = office[4 * k + 10];
  }
  return summary;
}

std::array<std::string, kSummaryAgentLines> AgentLines(const ScreenTables& tables) {
  const auto& agent = tables.field_values[kAgentScreen];
  // Ten fields make six lines: 4 to 6 join into the city line and 7 to 9 into the telephone line.
  return {agent[1],
          agent[2],
          agent[3],
          CityLine(agent[4], agent[5], agent[6]),
          TelephoneLine(agent[7], agent[8], agent[9]),
          agent[10]};
}

}  // namespace clientdb
