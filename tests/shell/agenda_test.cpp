// The agenda over a small client file (today is Monday, December 28, 2026):
// the events of each span, February 29, overdue follow-ups first, the
// century window, and the [F6] window's keys: [Enter] and back, [Space]
// written to MASTER, a damaged store read but never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "batch/ical_export.h"
#include "shell/agenda_source.h"
#include "shell/command_agenda.h"
#include "shell_fixture.h"
#include "store/data_file_open.h"

namespace clientdb {
namespace {

using Field = std::tuple<int, int, std::string>;  // screen, field, edit form
using Policy = std::vector<std::pair<int, std::string>>;

// SetUp puts this in the host clock and Agenda() passes its date as query.today, so the window,
// the command and the direct query agree on what is overdue. Nearly every expected date and age
// below hangs on it.
constexpr DateTime kToday{2026, 12, 28, 9, 0, 0};

// One event as "2026-12-29 Renewal Bob Baker: Policy P2, Zenith Mutual",
// with " (overdue)" and the time of a timed follow-up.
std::string Brief(const AgendaEvent& e) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", e.date.year, e.date.month, e.date.day);
  std::string text = std::string(date) + " " + std::string(AgendaKindName(e.kind)) + " " + e.name;
  // Negative minutes mean an event without a time. Ann's "2", "00", "PM" comes out as "2:00 PM",
  // while Bob's follow-up without an hour gets no " at".
  if (e.minutes >= 0) text += " at " + AgendaTimeText(e.minutes);
  text += ": " + e.detail;
  if (e.overdue) text += " (overdue)";
  return text;
}

// Each test writes its clients straight into the store with Add, then looks at them in one of
// three ways: Agenda() asks the source directly, Run() drives the window with keys, and Command()
// runs the command line. Add and Command drop shell_ first, so no shell from an earlier Run is
// still working on the same drives.
class AgendaTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    h_.clock.Set(kToday);
  }

  // A client with the given fields and POLICY records.
  void Add(const std::string& name, const std::vector<Field>& fields,
           const std::vector<Policy>& policies = {}) {
    shell_.reset();
    StoreSetup setup(drives_);
    Shell& s = setup.shell();
    ClearClientFields(s.tables);
    s.tables.field_values[4][1] = name;
    s.tables.field_values[4][5] = "45";
    s.tables.field_values[4][23] = "CA";
    // The caller's fields go in after the defaults above, so a test can override one of those too.
    for (const auto& [screen, field, value] : fields) s.tables.field_values[screen][field] = value;
    int number = 0;
    // SaveClient fills number, which ties the policies saved further down to this client. A failed
    // ASSERT returns from this helper only; the calling test runs on with the failure recorded.
    ASSERT_EQ(SaveClient(s.store_env, s.master, s.tables, SaveRequest{}, number),
              SaveResult::kSaved);
    if (policies.empty()) return;
    const int first = s.state.sub_system_first_screen[0];
    // The field numbers used for policies fit only the POLICY screens, so the first sub-system has
    // to be that one.
    ASSERT_EQ(s.state.sub_system_name[0], "POLICY");
    DataFile file;
    ASSERT_TRUE(OpenDataFile(s.store_env, "C:", ".", "POLICY", 3.4, first,
                             s.state.sub_system_last_screen[0], s.tables, 0, file));
    for (const Policy& policy : policies) {
      // Empties what the policy before left behind. Without it Bob's P2, which gives no field 8,
      // would inherit "010399" from P1 and renew on January 3 instead of its issue day, December
      // 29.
      for (std::string& value : s.tables.field_values[first]) value.clear();
      s.tables.field_values[first][2] = "100000";
      s.tables.field_values[first][4] = "Term 20";
      s.tables.field_values[first][17] = name;
      for (const auto& [field, value] : policy) s.tables.field_values[first][field] = value;
      ASSERT_EQ(SaveScreenRecord(s.store_env, file, s.tables, first,
                                 s.state.sub_system_last_screen[0], number, {}),
                SaveResult::kSaved);
    }
  }

  // Ann: two follow-ups (one overdue), her own, her spouse's and her son's
  // (29 February) birthdays. Bob: a follow-up today, a policy with an
  // anniversary and one with only an issue date. Cy: born on New Year's
  // Eve, a policy with its anniversary on New Year's Day.
  void AddClients() {
    // On screen 4, fields 30 to 35 and 36 to 41 hold one follow-up each: date, hour, minute, AM or
    // PM, and, after a number left unset here, the text. "060126" lies before today and is the
    // overdue one; "123126" at 10:30 AM is still to come.
    Add("Ann Able", {{4, 30, "123126"}, {4, 31, "10"}, {4, 32, "30"}, {4, 33, "AM"},
                     {4, 35, "Year-end review"}, {4, 36, "060126"}, {4, 37, "2"}, {4, 38, "00"},
                     {4, 39, "PM"}, {4, 41, "Call back"}, {4, 4, "010260"}, {4, 11, "Mark Able"},
                     {4, 14, "123095"}, {5, 11, "Tim Able"}, {5, 12, "022916"}, {5, 14, "Son"}});
    // Field 5 of a policy is its issue date and field 8 its anniversary. P1 renews on January 3
    // from field 8; P2 has only field 5 and renews on December 29.
    Add("Bob Baker", {{4, 30, "122826"}, {4, 35, "Drop by"}},
        {{{1, "P1"}, {3, "Acme Life"}, {5, "010320"}, {8, "010399"}},
         {{1, "P2"}, {3, "Zenith Mutual"}, {5, "122924"}}});
    Add("Cy Cole", {{4, 4, "123150"}}, {{{1, "P3"}, {3, "Acme Life"}, {5, "010190"}, {8, "010100"}}});
    shell_.reset();
  }

  // Today comes from kToday and not from h_.clock, so moving the clock in a test does not change
  // what is overdue here.
  std::vector<std::string> Agenda(CivilDate from, CivilDate to, int kinds = kAllAgendaKinds) {
    StoreSetup setup(drives_);
    AgendaQuery query;
    query.today = CivilDate{kToday.year, kToday.month, kToday.day};
    query.from = from;
    query.to = to;
    query.kinds = kinds;
    std::vector<std::string> lines;
    for (const AgendaEvent& e : ShellAgenda(setup.shell(), query)) lines.push_back(Brief(e));
    return lines;
  }

  // The command's standard output and exit status.
  std::pair<int, std::string> Command(const std::vector<std::string>& args,
                                      const std::string& verb = "agenda") {
    shell_.reset();
    std::string error;
    const std::optional<AgendaCommand> command = ParseAgendaCommand(verb, args, error);
    EXPECT_TRUE(command) << error;
    if (!command) return {-1, error};
    // Both streams are temporary files that vanish when closed. What goes to err is dropped
    // unread; a test sees only the standard output and the status.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunAgendaCommand(*command, drives_, h_.clock, out, err);
    // Output beyond 4096 bytes would be cut off here, so a test that prints more needs a larger
    // buffer.
    std::string text(4096, '\0');
    // C requires a repositioning between writing a stream and reading it; the rewind also takes
    // the read back to the first byte.
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    std::fclose(err);
    return {status, text};
  }
};

// Ages are the event's year less the year of birth: Mark, born in 1995, is 31 on 2026-12-30, and
// Cy, born in 1950, is 49 on 1999-12-31. Tim, born on 2016-02-29, turns 11 on February 28 in 2027
// and 12 on the 29th in 2028.
TEST_F(AgendaTest, EachSpanListsItsEventsInOrderWithOverdueFollowUpsFirst) {
  AddClients();
  // Expected at the head of each span, even that of 1999, because an overdue follow-up is listed
  // whatever dates are asked for.
  const std::string overdue = "2026-06-01 Follow-up Ann Able at 2:00 PM: Call back (overdue)";
  const struct {
    const char* name;
    CivilDate from, to;
    std::vector<std::string> expected;
  } cases[] = {
      {"today", {2026, 12, 28}, {2026, 12, 28},
       {overdue, "2026-12-28 Follow-up Bob Baker: Drop by"}},
      {"a week across the month and year end",
       {2026, 12, 28},
       {2027, 1, 3},
       {overdue, "2026-12-28 Follow-up Bob Baker: Drop by",
        // a policy without an anniversary renews on its day of issue
        "2026-12-29 Renewal Bob Baker: Policy P2, Zenith Mutual",
        "2026-12-30 Birthday Ann Able: spouse Mark, 31",
        // untimed events of a day before timed ones
        "2026-12-31 Birthday Cy Cole: client, 76",
        "2026-12-31 Follow-up Ann Able at 10:30 AM: Year-end review",
        "2027-01-01 Renewal Cy Cole: Policy P3, Acme Life",
        "2027-01-02 Birthday Ann Able: client, 67",
        "2027-01-03 Renewal Bob Baker: Policy P1, Acme Life"}},
      {"a later span still starts with what is overdue",
       {2027, 1, 1},
       {2027, 1, 1},
       {overdue, "2027-01-01 Renewal Cy Cole: Policy P3, Acme Life"}},
      {"29 February in a year without it", {2027, 2, 27}, {2027, 3, 1},
       {overdue, "2027-02-28 Birthday Ann Able: son Tim, 11"}},
      {"29 February in a leap year", {2028, 2, 28}, {2028, 3, 1},
       {overdue, "2028-02-29 Birthday Ann Able: son Tim, 12"}},
      // 12-31-99 and 01-01-00 in the window of 2026; Bob's policy P1 was
      // issued in 2020, so it has no anniversary in 2000.
      {"across the turn of the century",
       {1999, 12, 31},
       {2000, 1, 1},
       {overdue, "1999-12-31 Birthday Cy Cole: client, 49",
        "2000-01-01 Renewal Cy Cole: Policy P3, Acme Life"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Agenda(c.from, c.to), c.expected) << c.name;
  }
  // The filter on kinds applies to overdue follow-ups as well: with birthdays alone, Ann's call is
  // gone from the top.
  EXPECT_EQ(Agenda({2026, 12, 28}, {2027, 1, 3}, AgendaKindBit(AgendaKind::kBirthday)),
            (std::vector<std::string>{"2026-12-30 Birthday Ann Able: spouse Mark, 31",
                                      "2026-12-31 Birthday Cy Cole: client, 76",
                                      "2027-01-02 Birthday Ann Able: client, 67"}));
}

// Each step is checked by a run up to it, and the next run repeats those keys with more added. The
// events start on row 5, below the title on row 2 and the span on row 3.
TEST_F(AgendaTest, TheWindowOpensTheRecordOnTheEventsPageAndComesBack) {
  AddClients();
  // Today: the overdue follow-up first, in the highlight colour.
  EXPECT_FALSE(Run("{F6}{Enter}"));
  EXPECT_EQ(h_.Row(2), Centred("AGENDA")) << Page();
  EXPECT_TRUE(h_.Row(5).starts_with("Mon 06-01-26  2:00 PM Follow-up Ann Able")) << Page();
  EXPECT_TRUE(h_.Row(6).starts_with("Mon 12-28-26          Follow-up Bob Baker")) << Page();
  // The bar's colour hides the overdue colour while the bar rests on row 5, so the next run moves
  // it down before looking for colour 6.
  EXPECT_EQ(h_.Attr(5, 1), shell_->colors()[14]) << "the bar";
  EXPECT_FALSE(Run("{F6}{Enter}{Down}"));
  EXPECT_EQ(h_.Attr(5, 1), shell_->colors()[6]) << "overdue";
  EXPECT_EQ(h_.Attr(6, 1), shell_->colors()[14]) << "the bar";

  // A follow-up opens page 1; [PgUp] comes back to the agenda.
  EXPECT_FALSE(Run("{F6}{Enter}{Down}{Enter}"));
  EXPECT_TRUE(Shows("Page 1 of 2")) << Page();
  EXPECT_TRUE(Shows("Name: Bob Baker")) << Page();
  EXPECT_FALSE(Run("{F6}{Enter}{Down}{Enter}{PgUp}"));
  EXPECT_EQ(h_.Row(2), Centred("AGENDA")) << Page();

  // A range of dates typed as the search's date dialog asks for them; the
  // son's birthday is on page 2 of the record.
  EXPECT_FALSE(Run("{F6}{Down}{Down}{Down}{Enter}022727{Enter}022827{Enter}"));
  EXPECT_EQ(h_.Row(3), Centred("February 27, 2027 to February 28, 2027")) << Page();
  // Ann's overdue follow-up holds row 5 in this span too, which puts the birthday on row 6 and
  // makes the next run press [Down] before [Enter].
  EXPECT_TRUE(h_.Row(6).find("son Tim, 11") != std::string::npos) << Page();
  EXPECT_FALSE(Run("{F6}{Down}{Down}{Down}{Enter}022727{Enter}022827{Enter}{Down}{Enter}"));
  EXPECT_TRUE(Shows("Page 2 of 2")) << Page();

  // Across the turn of the century in the window of 2026.
  EXPECT_FALSE(Run("{F6}{Down}{Down}{Down}{Enter}123199{Enter}010100{Enter}"));
  // The typed years go through the same century window as stored ones: 99 is read as 1999 and 00
  // as 2000, while 27 above is 2027.
  EXPECT_EQ(h_.Row(3), Centred("December 31, 1999 to January 1, 2000")) << Page();
  EXPECT_TRUE(Shows("Fri 12-31-99          Birthday  Cy Cole")) << Page();
  EXPECT_TRUE(Shows("Sat 01-01-00          Renewal   Cy Cole")) << Page();
}

TEST_F(AgendaTest, SpaceMarksTheClientInMaster) {
  AddClients();
  EXPECT_FALSE(Run("{F6}{Enter}{Down}{Space}"));
  // Index 79 is the last of the 80 columns.
  EXPECT_EQ(h_.RowBytes(6)[79], kMarkCharacter) << Page();
  shell_.reset();
  for (const KeyEntry& entry : Entries("MASTER")) {
    // Keys are stored last name first, so "Bob Baker" is found under "Baker". Ann and Cy must stay
    // at 0.
    EXPECT_EQ(entry.batch_flag, entry.key_text.starts_with("Baker") ? 1 : 0) << entry.key_text;
  }
  // The first run's mark is in the file by now, so the same keys take it off.
  EXPECT_FALSE(Run("{F6}{Enter}{Down}{Space}"));  // and off again
  shell_.reset();
  for (const KeyEntry& entry : Entries("MASTER")) EXPECT_EQ(entry.batch_flag, 0);
  ExpectSoundFiles();
}

// The client has no dates at all. The clients of AddClients would not do here, since Ann's overdue
// follow-up fills every span. The message names today twice because the span is one day.
TEST_F(AgendaTest, AnEmptySpanSaysSo) {
  Add("Zed Zero", {});
  shell_.reset();
  EXPECT_FALSE(Run("{F6}{Enter}"));
  EXPECT_TRUE(Shows("Nothing is due between December 28, 2026 and December 28, 2026.")) << Page();
}

TEST_F(AgendaTest, ADamagedStoreIsListedButNeverWritten) {
  AddClients();
  // freeCount 1 and nextRecord 1: a free chain into a record in use.
  {
    // Opening for both reading and writing keeps the rest of the file; writing alone would empty
    // it. The four bytes are two 16-bit values, low byte first, at offsets 2 and 4. The block
    // closes the stream, so the bytes are on disk before the file is read back.
    std::fstream file(home_.Path("MASTER.KEY"), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(2);
    file.write("\x01\x00\x01\x00", 4);
  }
  // Taken after the damage, so the comparison below also catches a silent repair of the header.
  const std::string key = home_.Read("MASTER.KEY");
  // The first [Enter] goes past the box that reports the damage.
  EXPECT_FALSE(Run("{Enter}{F6}{Enter}"));
  EXPECT_TRUE(Shows("Follow-up Bob Baker")) << Page();
  EXPECT_FALSE(Run("{Enter}{F6}{Enter}{Down}{Space}"));
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  shell_.reset();
  EXPECT_EQ(home_.Read("MASTER.KEY"), key);
  // The command reads it too, naming the damage on the standard error.
  EXPECT_EQ(Command({"--days", "1"}).first, 0);
}

TEST_F(AgendaTest, TheCommandPrintsTheSameLines) {
  AddClients();
  // The first day counts, so two days from today are December 28 and 29, and Ann's follow-up on
  // the 31st stays out.
  const auto [status, text] = Command({"--days", "2", "--kind", "follow-up,renewal"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text,
            "Mon 06-01-26  2:00 PM Follow-up Ann Able                       Call back\n"
            "Mon 12-28-26          Follow-up Bob Baker                      Drop by\n"
            "Tue 12-29-26          Renewal   Bob Baker                      Policy P2, Zenith Mutual\n");
  const auto [tsv_status, tsv] =
      Command({"--from", "2027-01-02", "--days", "1", "--kind", "birthday", "--tsv"});
  EXPECT_EQ(tsv_status, 0);
  // Columns without a value stay as empty fields: the third, for the time, is empty for a
  // birthday, as are the sixth and the eighth.
  EXPECT_EQ(tsv, "2027-01-02\tSaturday\t\tBirthday\tAnn Able\t\tclient, 67\t\n");
}

// The values fail in different ways: 2027-02-29 has the right form but is no real day, 99999999999
// does not fit a 32-bit int, and "renewal,,birthday" has an empty item. A --days without its
// number is reported as an unknown argument, as is --ical, which belongs to export.
TEST(AgendaCommandLine, WrongValuesAreRefused) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--from", "2027-02-29"}, "--from takes a date YYYY-MM-DD, not '2027-02-29'"},
      {{"--from", "12/28/2026"}, "--from takes a date YYYY-MM-DD, not '12/28/2026'"},
      {{"--days", "0"}, "--days takes a number of days from 1 to 3660"},
      {{"--days", "-3"}, "--days takes a number of days from 1 to 3660"},
      {{"--days", "99999999999"}, "--days takes a number of days from 1 to 3660"},
      {{"--kind", "renewal,,birthday"},
       "--kind takes follow-up, renewal and birthday, separated by commas"},
      {{"--kind", "anniversary"},
       "--kind takes follow-up, renewal and birthday, separated by commas"},
      {{"--days"}, "unknown argument '--days' for agenda (try --help)"},
      {{"--ical", "x.ics"}, "unknown argument '--ical' for agenda (try --help)"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseAgendaCommand("agenda", c.args, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(ParseAgendaCommand("export", {"--ical"}, error));
  EXPECT_EQ(error, "export --ical needs a FILE");
  EXPECT_FALSE(ParseAgendaCommand("export", {"--ical", "a.ics", "--tsv"}, error));
  // The accepted side of the limits: February 29 in a leap year, and 3660, the largest number of
  // days.
  const std::optional<AgendaCommand> good =
      ParseAgendaCommand("agenda", {"--from", "2028-02-29", "--days", "3660"}, error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(*good->from, (CivilDate{2028, 2, 29}));
  EXPECT_EQ(*good->days, 3660);
}

TEST_F(AgendaTest, TheCalendarFileKeepsItsUidsAndFoldsItsLines) {
  AddClients();
  const std::string path = home_.Path("agenda.ics");
  ASSERT_EQ(Command({"--ical", path}, "export").first, 0);
  const std::string first = home_.Read("agenda.ics");
  // Eight days on, the follow-ups of December 28 and 31 are past as well. The second export must
  // still hold the same events under the same UIDs, or a calendar importing both files would show
  // them twice.
  h_.clock.Set({2027, 1, 5, 12, 0, 0});
  ASSERT_EQ(Command({"--ical", path}, "export").first, 0);
  const std::string second = home_.Read("agenda.ics");
  const auto uids = [](const std::string& text) {
    std::vector<std::string> found;
    for (size_t at = text.find("UID:"); at != std::string::npos; at = text.find("UID:", at + 1)) {
      found.push_back(text.substr(at, text.find("\r\n", at) - at));
    }
    // Sorted so that only the set of UIDs counts, not the order in which the events are written.
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(uids(first), uids(second));
  EXPECT_EQ(uids(first).size(), 10u);  // 3 follow-ups, 3 policies, 4 birthdays
  // Day -1 is the last day of the month, so Tim's birthday repeats on February 28 or 29, as the
  // agenda lists it.
  EXPECT_NE(first.find("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1"), std::string::npos);
  // Without a Z or a time zone this is local time wherever the calendar is read: 10:30 stays
  // 10:30.
  EXPECT_NE(first.find("DTSTART:20261231T103000\r\n"), std::string::npos);
  EXPECT_NE(first.find("DTSTART;VALUE=DATE:19600102"), std::string::npos);

  // Every line ends in CR LF and holds at most 75 octets; a long value with
  // commas and semicolons is escaped and folded.
  AgendaEvent event;
  event.kind = AgendaKind::kFollowUp;
  event.date = event.origin = CivilDate{2027, 1, 4};
  event.name = "Smith; Jones, Ann";
  // Ninety characters in one value exceed the 75 octets of a line, so the summary has to be
  // folded.
  event.detail = std::string(90, 'x') + ", done";
  const std::string lines = ICalEvent(event, {2027, 1, 3, 10, 0, 0});
  size_t start = 0;
  for (size_t end = lines.find("\r\n"); end != std::string::npos;
       start = end + 2, end = lines.find("\r\n", start)) {
    // The length leaves out the CR LF, as the limit of 75 does.
    EXPECT_LE(end - start, 75u) << lines.substr(start, end - start);
  }
  // Start has moved past the last CR LF; if it equals the size, no text follows without a line
  // end.
  EXPECT_EQ(start, lines.size());
  std::string unfolded;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines.compare(i, 3, "\r\n ") == 0) {
      // Skips the CR LF and the space of a fold: two here and one by the loop's own step. The
      // summary is searched in the joined text because a fold can fall anywhere inside it.
      i += 2;
      continue;
    }
    unfolded += lines[i];
  }
  EXPECT_NE(unfolded.find("SUMMARY:Follow-up: Smith\\; Jones\\, Ann - " + std::string(90, 'x') +
                          "\\, done\r\n"),
            std::string::npos)
      << unfolded;
}

}  // namespace
}  // namespace clientdb
