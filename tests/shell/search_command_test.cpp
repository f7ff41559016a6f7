// The search command from the client list ([F5]) over the shipped
// installation: the dialogs as a user walks them, the marks written to the
// key files, and the list drawn again with them.
#include "shell/search_command.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "search/search_run.h"
#include "shell_fixture.h"
#include "store/client_save.h"
#include "store/record_store.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

using Fields = std::map<std::pair<int, int>, std::string>;

// The search types of the two client pages, from the end of the menu.
constexpr std::string_view kKeyWordItem = "{End}{Up}{Space}";
constexpr std::string_view kFileDateItem = "{End}{Space}";
// [F5], "Client data", then the marked types are asked for.
constexpr std::string_view kClientSearch = "{F5}{Enter}";

class SearchCommandTest : public ShellTest {
 protected:
  // Saves a client with its name, age and state and the given fields and
  // notes; returns its client number.
  int Client(std::string_view name, const Fields& fields = {},
             const std::vector<std::string>& notes = {}) {
    shell_.reset();
    StoreSetup setup(drives_);
    Shell& s = setup.shell();
    ClearClientFields(s.tables);
    s.tables.field_values[4][1] = std::string(name);
    s.tables.field_values[4][5] = "45";
    s.tables.field_values[4][23] = "CA";
    for (const auto& [place, value] : fields)
      s.tables.field_values[place.first][place.second] = value;
    SaveRequest request;
    request.notes = &notes;
    int number = 0;
    EXPECT_EQ(SaveClient(s.store_env, s.master, s.tables, request, number), SaveResult::kSaved);
    return number;
  }

  // A policy of a client with its annualized premium.
  void Policy(int client, std::string_view number, std::string_view premium) {
    shell_.reset();
    StoreSetup setup(drives_);
    Shell& s = setup.shell();
    const int first = s.state.sub_system_first_screen[0];  // POLICY
    DataFile file;
    ASSERT_TRUE(OpenDataFile(s.store_env, "C:", ".", "POLICY", 3.4, first,
                             s.state.sub_system_last_screen[0], s.tables, 0, file));
    for (std::string& value : s.tables.field_values[first]) value.clear();
    auto& f = s.tables.field_values[first];
    f[1] = std::string(number);
    f[2] = "100000";
    f[3] = "Acme Life";
    f[4] = "Term 20";
    f[13] = std::string(premium);
    f[17] = "Insured";
    ASSERT_EQ(SaveScreenRecord(s.store_env, file, s.tables, first, first, client, {}),
              SaveResult::kSaved);
  }

  void Agent(std::string_view key_text) {
    shell_.reset();
    StoreSetup setup(drives_);
    Shell& s = setup.shell();
    for (std::string& value : s.tables.field_values[2]) value.clear();
    s.tables.field_values[2][1] = std::string(key_text);
    ASSERT_EQ(StoreRecord(s.store_env, kStorage, "AGENT", key_text, WriteMode::kAlways, Stamp{},
                          3.4, 2, 2, s.tables),
              StoreResult::kStored);
  }

  // The names of the marked entries of MASTER, and the number of marked
  // entries of a data file.
  std::vector<std::string> Marked() {
    std::vector<std::string> names;
    for (const KeyEntry& entry : Entries("MASTER")) {
      std::string key = entry.key_text;
      key.erase(key.find_last_not_of(' ') + 1);
      if (entry.batch_flag != 0) names.push_back(key);
    }
    return names;
  }
  int MarkedIn(std::string_view base) {
    int count = 0;
    for (const KeyEntry& entry : Entries(base)) count += entry.batch_flag != 0 ? 1 : 0;
    return count;
  }

  bool OnTitle(std::string_view title) const { return h_.Row(2) == Centred(title); }
};

TEST_F(SearchCommandTest, KeyWordInAFieldOrOnlyInTheNotesMarksAndTheListShowsIt) {
  Client("John Doe", {}, {"Wants a quote on long-term", "care for his mother.\xFF"});
  Client("Ann Lee", {{{4, 22}, "Longview"}});
  Client("Mary Major", {}, {"Nothing to say."});
  // The {wait} keeps the key after it from being taken by the search's
  // look for [Esc].
  EXPECT_FALSE(
      Run(std::string(kClientSearch) + std::string(kKeyWordItem) + "{Enter}LONG{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 2 out of 3.")) << Page();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Doe, John", "Lee, Ann"}));

  // [Enter] on the box: back on the list, drawn again with the marks.
  EXPECT_FALSE(Run(std::string(kClientSearch) + std::string(kKeyWordItem) +
                   "{Enter}mother{Enter}{wait 100}{Enter}"));
  EXPECT_TRUE(OnTitle("CLIENT FILE SELECTION")) << Page();
  EXPECT_EQ(h_.RowBytes(9).substr(22, 34),
            std::string("Doe, John") + std::string(24, ' ') + "\x11");
  EXPECT_EQ(h_.RowBytes(10).substr(22, 34),
            std::string("Lee, Ann") + std::string(25, ' ') + "\x11");
  EXPECT_EQ(h_.RowBytes(11).substr(55, 1), " ");  // Major, Mary
  ExpectSoundFiles();
}

TEST_F(SearchCommandTest, SearchesOnlyAddMarks) {
  Client("John Doe", {{{4, 22}, "Boston"}});
  Client("Ann Lee", {{{4, 22}, "Albany"}});
  Client("Mary Major");
  // Mary marked with [Space], then a search for Boston, then one for Albany.
  EXPECT_FALSE(Run("{Down}{Down}{Space}" + std::string(kClientSearch) +
                   "{Down}{Space}{Enter}boston{Enter}{wait 100}{Enter}" +
                   std::string(kClientSearch) + "{Down}{Space}{Enter}ALBANY{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 3.")) << Page();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Doe, John", "Lee, Ann", "Major, Mary"}));
  ExpectSoundFiles();
}

TEST_F(SearchCommandTest, OneGroupSkipsTheQualifyMenuTwoGroupsAskIt) {
  Client("John Doe", {}, {"Smith referred him."});
  Client("Ann Smith");
  // One group: straight from the key word to the result.
  EXPECT_FALSE(Run(std::string(kClientSearch) + std::string(kKeyWordItem) +
                   "{Enter}smith{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 2 out of 2.")) << Page();

  // Key word and file date (today's date of the clock, 12-22-26): the
  // qualify menu comes, and [F1] explains it.
  const std::string both = std::string(kClientSearch) + std::string(kKeyWordItem) +
                           std::string(kFileDateItem) + "{Enter}smith{Enter}";
  EXPECT_FALSE(Run(both + "{Enter}{Down}{Down}{Enter}121526{Enter}123126{Enter}"));
  EXPECT_TRUE(Shows("EVERY item in the list must match")) << Page();
  EXPECT_TRUE(Shows("ANY   item in the list must match")) << Page();
  EXPECT_EQ(h_.RowBytes(9)[18], '\xDA') << Page();  // the menu's corner at row 9, column 19

  // EVERY: the word and a date range that holds no client's file date.
  EXPECT_FALSE(Run(both + "{Enter}{Down}{Down}{Enter}010126{Enter}013126{Enter}{Enter}"
                          "{wait 100}"));
  EXPECT_TRUE(Shows("No client file matches the search conditions.")) << Page();
  // ANY: the word alone is enough.
  EXPECT_FALSE(Run(both + "{Enter}{Down}{Down}{Enter}010126{Enter}013126{Enter}{Down}{Enter}"
                          "{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 2 out of 2.")) << Page();
}

TEST_F(SearchCommandTest, PolicyModeMarksTheMatchingPoliciesAndTheirClientOnce) {
  const int john = Client("John Doe");
  const int ann = Client("Ann Lee");
  Policy(john, "P-1", "1200");
  Policy(john, "P-2", "1800");
  Policy(john, "P-3", "90");
  Policy(ann, "P-4", "5000");
  // "Client and POLICY data", Annualized Premium, a range of values.
  EXPECT_FALSE(
      Run("{F5}{Down}{Enter}{End}{Up}{Up}{Space}{Enter}{Down}{Enter}"
          "1000{Enter}2000{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 2.")) << Page();
  EXPECT_EQ(Marked(), std::vector<std::string>{"Doe, John"});
  EXPECT_EQ(MarkedIn("POLICY"), 2);
  ExpectSoundFiles();
}

// Ages stored years ago are searched as the ages of today: Lisa, stored as
// 32, is 33 on 2027-01-03; an age without a date of birth counts as stored.
TEST_F(SearchCommandTest, AnAgeSearchUsesTheAgeOfToday) {
  Client("Lisa D. Adams", {{{4, 4}, "091393"}, {{4, 5}, "32"}});
  Client("Bob Brown", {{{4, 5}, "33"}});                       // no date of birth
  Client("Cy Cole", {{{4, 4}, "010187"}, {{4, 5}, "33"}});     // 40 today
  Client("Dee Dunn", {{{4, 14}, "091393"}, {{4, 15}, "32"}});  // her spouse is 33
  h_.clock.Set(DateTime{2027, 1, 3, 9, 0, 0});
  // Age (the sixth type), a single value.
  EXPECT_FALSE(Run(std::string(kClientSearch) +
                   "{Down}{Down}{Down}{Down}{Down}{Space}{Enter}{Enter}33{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 2 out of 4.")) << Page();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Adams, Lisa D.", "Brown, Bob"}));
}

TEST_F(SearchCommandTest, CityPickedFromItsSavedDefaults) {
  Client("John Doe", {{{4, 22}, "Boston"}});
  Client("Ann Lee", {{{4, 22}, "Albany"}});
  // CITY.DEF: records of the city's 20 characters; record 1 holds the count.
  std::string city_defaults(20, '\0');
  city_defaults[0] = 2;
  for (std::string city : {"Albany", "Boston"}) {
    city.resize(20, '\0');
    city_defaults += city;
  }
  home_.Write("CITY.DEF", city_defaults);
  EXPECT_FALSE(Run(std::string(kClientSearch) + "{Down}{Space}{Enter}"));
  EXPECT_TRUE(Shows("Available Defaults:")) << Page();
  EXPECT_TRUE(Shows("Other")) << Page();
  EXPECT_FALSE(Run(std::string(kClientSearch) + "{Down}{Space}{Enter}{Down}{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 2.")) << Page();
  EXPECT_EQ(Marked(), std::vector<std::string>{"Doe, John"});
}

TEST_F(SearchCommandTest, AgentPickedFromTheAgentFileByName) {
  Agent("Delgado, Rosa");
  Client("John Doe", {{{5, 35}, "Rosa Delgado"}});
  Client("Ann Lee", {{{5, 35}, "Walter Brandt"}});
  // Agent is the item above the heading line.
  EXPECT_FALSE(Run(std::string(kClientSearch) + "{End}{Up}{Up}{Space}{Enter}"));
  EXPECT_TRUE(Shows("Files Available:")) << Page();
  EXPECT_FALSE(Run(std::string(kClientSearch) + "{End}{Up}{Up}{Space}{Enter}{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 2.")) << Page();
  EXPECT_EQ(Marked(), std::vector<std::string>{"Doe, John"});
}

TEST_F(SearchCommandTest, NoDataModeMenuWithoutScreenSystemsOrInTheOneScreenLayout) {
  Client("John Doe", {{{4, 22}, "Boston"}});
  Client("Ann Lee", {{{4, 22}, "Albany"}});
  std::filesystem::remove(home_.Path("CLIENT.SUB"));
  EXPECT_FALSE(Run("{F5}"));
  EXPECT_TRUE(OnTitle("SEARCH TYPE SELECTION")) << Page();

  // One screen: City is field 12 of screen 3, read from the two-screen place.
  home_.Write("CLIENT.DB", std::string("\x01\x00", 2));
  EXPECT_FALSE(Run("{F5}{Down}{Space}{Enter}Albany{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 2.")) << Page();
  EXPECT_EQ(Marked(), std::vector<std::string>{"Lee, Ann"});
}

TEST_F(SearchCommandTest, FileDateDialogsCheckTheDateAndKnowToday) {
  Client("John Doe");  // saved on the clock's date, 12-22-26
  const std::string file_date = std::string(kClientSearch) + std::string(kFileDateItem) + "{Enter}";
  EXPECT_FALSE(Run(file_date + "{F1}"));
  EXPECT_TRUE(Shows("Month and Day only   - Use this option to search for a")) << Page();
  // 29 February 1987 is refused; 1988 is taken.
  EXPECT_FALSE(Run(file_date + "{Enter}{Down}{Enter}022987{Enter}"));
  EXPECT_TRUE(Shows("You must enter a valid date in")) << Page();
  EXPECT_FALSE(Run(file_date + "{Enter}{Down}{Enter}022987{Enter}{Enter}{Esc}022988{Enter}"
                               "{wait 100}"));
  EXPECT_TRUE(Shows("No client file matches the search conditions.")) << Page();
  // Month and day only: 0229 is a date.
  EXPECT_FALSE(Run(file_date + "{Down}{Down}{Enter}{Down}{Enter}0229{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("No client file matches the search conditions.")) << Page();
  // Today, by month and year.
  EXPECT_FALSE(Run(file_date + "{Down}{Enter}{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 1.")) << Page();
  // The date entries take digits only: the other characters typed are not.
  EXPECT_FALSE(Run(file_date + "{Enter}{Down}{Enter}12x2/2y26{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 1.")) << Page();
  EXPECT_FALSE(
      Run(file_date + "{Enter}{Down}{Down}{Enter}12-01-26{Enter}12.31.26{Enter}{wait 100}"));
  EXPECT_TRUE(Shows("Matching client files: 1 out of 1.")) << Page();
}

TEST_F(SearchCommandTest, CancellingEndsOrGoesBackAStep) {
  Client("John Doe");
  // [PgUp] on the search types goes back to the data modes, [PgUp] there
  // back to the list.
  EXPECT_FALSE(Run("{F5}{Enter}{PgUp}"));
  EXPECT_TRUE(OnTitle("SEARCH MODE SELECTION")) << Page();
  EXPECT_FALSE(Run("{F5}{Enter}{PgUp}{PgUp}"));
  EXPECT_TRUE(OnTitle("CLIENT FILE SELECTION")) << Page();
  // Nothing marked: the box, then the menu again.
  EXPECT_FALSE(Run("{F5}{Enter}{Enter}"));
  EXPECT_TRUE(Shows("Use the space bar to select at least")) << Page();
  // A cancelled condition starts again with nothing marked.
  EXPECT_FALSE(Run("{F5}{Enter}" + std::string(kKeyWordItem) + "{Enter}{PgUp}"));
  EXPECT_TRUE(OnTitle("SEARCH TYPE SELECTION")) << Page();
  EXPECT_FALSE(Shows("\u25c4")) << Page();
  EXPECT_TRUE(Marked().empty());
}

// A clock whose every look at the time lets 60 ms pass, and that presses
// [Esc] on its fourth look: the search polls on every client and stops.
class EscapeClock : public Clock {
 public:
  explicit EscapeClock(HeadlessTerminal& terminal) : terminal_(terminal) {}
  DateTime Now() const override { return {2026, 12, 22, 9, 0, 0}; }
  int64_t MonotonicMs() const override {
    if (++looks_ == 4) terminal_.PushKeys("{Esc}");
    return looks_ * 60;
  }
  void SleepMs(int) override {}

 private:
  HeadlessTerminal& terminal_;
  mutable int looks_ = 0;
};

TEST_F(SearchCommandTest, EscStopsTheSearchWithTheCountSoFar) {
  for (const char* name : {"Ann Able", "Bob Able", "Cy Able", "Dan Able", "Eve Able"}) {
    Client(name);
  }
  shell_.reset();
  StoreSetup setup(drives_);
  Shell& s = setup.shell();
  EscapeClock clock(h_.terminal);
  Dos dos(drives_, clock);
  ConditionList list;
  list.conditions = {{0, kKeyWordField, 1, kConditionKeyWord, "able"}};
  list.group_count = 1;
  const ScreenSets sets = MasterScreenSets(0);
  const DateWindow window = ShippedDateWindow(clock.Now().year, 0);
  const SearchPass pass{h_.ui,           h_.colors, s.messages, dos,  s.tables,      s.master,
                        nullptr,         sets,      0,          list, kQualifyEvery, window,
                        kSearchRefreshMs, AgeRule{clock.Now()}};
  const SearchCount count = SearchClients(pass);
  EXPECT_TRUE(count.stopped);
  EXPECT_EQ(count.read, 3);
  EXPECT_EQ(count.matched, 3);
  EXPECT_EQ(MarkedIn("MASTER"), 3);
}

}  // namespace
}  // namespace clientdb
