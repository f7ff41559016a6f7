// The function keys of the record screen: the agent pick, the letter, the
// follow-up transfer, the defaults, dialing, the modem settings, the notes
// and the map.
#include "screens/record_screen_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_screen_fixture.h"
#include "screens/defaults_file.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// --- agent

TEST(AgentNameFromKeyTest, RebuildsFirstNameFirstFromTheLastComma) {
  // The split is at the last comma, so "Doe, Jr., John" gives "John" followed by "Doe, Jr.". With
  // nothing after the comma, as in "Doe,", the rest stands alone with no leading blank, and an
  // empty key stays empty.
  const struct {
    const char* key;
    const char* name;
  } cases[] = {
      {"Doe, John", "John Doe"}, {"Smith", "Smith"}, {"Doe, Jr., John", "John Doe, Jr."},
      {"Doe,John", "John Doe"},  // no letter is dropped
      {"Doe,", "Doe"},           {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentNameFromKey(c.key), c.name) << c.key;
}

// {PgDn} runs the leaving checks of screen 4, so these tests call ValidClient first; otherwise the
// script would not reach screen 5.
class AgentTest : public RecordScreenTest {
 protected:
  // From field 1 of screen 4 to the agent field 35 of screen 5.
  std::string ToAgent() { return "{PgDn}" + Tabs(34); }
};

// The script runs out in a key wait on the agent field, so the page still shows the key line and
// the stored name as the user would see them after the pick.
TEST_F(AgentTest, PickedKeyTextIsStoredFirstNameFirst) {
  ValidClient();
  actions_.agent_key = "Doe, John";
  Walk(ToAgent() + "{F2}");
  EXPECT_EQ(actions_.agent_picks, 1);
  EXPECT_EQ(Value(5, 35), "John Doe");
  EXPECT_EQ(h_.RowBytes(25).substr(9, 10), "[F2]Select");
  EXPECT_NE(h_.Row(23).find("John Doe"), std::string::npos);
}

// agent_key stays nullopt, so the fake returns false without touching the key text. Jane Roe must
// survive that path.
TEST_F(AgentTest, CancelledPickChangesNothing) {
  ValidClient();
  SetValue(5, 35, "Jane Roe");
  Walk(ToAgent() + "{F2}");
  EXPECT_EQ(actions_.agent_picks, 1);
  EXPECT_EQ(Value(5, 35), "Jane Roe");
}

// The x is not entered as text; it brings up a message pointing to [F2].
TEST_F(AgentTest, AgentFieldCannotBeTyped) {
  ValidClient();
  Walk(ToAgent() + "x");
  EXPECT_TRUE(ScreenHas("The agent must be selected with the [F2] key.")) << Screen();
}

// --- letter

TEST(LetterLinesTest, HomeAddressLines) {
  LetterAddress a;
  a.name = "John Doe";
  a.salutation = "John";
  a.street = "12 Main Street  ";
  a.city = "Fargo";
  a.state = "ND";
  a.zip = "58102";
  a.signature = "Jane Roe";
  const std::vector<std::string> lines = LetterLines(a, "December 22, 2026");
  ASSERT_EQ(lines.size(), 67u);
  std::vector<std::string> expected(67);
  expected[10] = "December 22, 2026";
  expected[13] = "John Doe";
  expected[14] = "12 Main Street";
  expected[15] = "Fargo, North Dakota   58102";  // the stored name ends in a blank
  expected[18] = "Dear John,";
  expected[23] = "Sincerely,";
  expected[27] = "Jane Roe";
  EXPECT_EQ(lines, expected);
}

TEST(LetterLinesTest, OfficeAddressHasTheCompanyAndMovesTheRestOneLineDown) {
  LetterAddress a;
  a.name = "John Doe";
  a.salutation = "Mr. Doe";
  a.office = true;
  a.company = "Acme Tools";
  a.street = "1 Plaza";
  a.city = "Austin";
  // The lookup is case sensitive. With no name found, the city line keeps its separators: a comma
  // and a blank, the empty name, then two blanks, which makes three blanks before the zip.
  a.state = "tx";  // not in the table as given: no state name
  a.zip = "78701";
  const std::vector<std::string> lines = LetterLines(a, "December 22, 2026");
  EXPECT_EQ(lines[13], "John Doe");
  EXPECT_EQ(lines[14], "Acme Tools");
  EXPECT_EQ(lines[15], "1 Plaza");
  EXPECT_EQ(lines[16], "Austin,   78701");
  EXPECT_EQ(lines[19], "Dear Mr. Doe,");
  EXPECT_EQ(lines[24], "Sincerely,");
  // No signature was set, so its line, now index 28 instead of 27, stays empty.
  EXPECT_EQ(lines[28], "");
}

class LetterTest : public RecordScreenTest {
 protected:
  // The base SetUp must come first, because it loads the screen tables and initializes the field
  // values that are filled here. The home state is not in the list below since ValidClient has
  // already set it to TX.
  void SetUp() override {
    RecordScreenTest::SetUp();
    ValidClient();
    SetValue(4, 11, "Mary Doe");
    SetValue(4, 12, "Mary");
    SetValue(4, 21, "12 Main Street");
    SetValue(4, 22, "Austin");
    SetValue(4, 24, "78701");
    SetValue(5, 1, "Acme Tools");
    SetValue(5, 2, "1 Plaza");
    SetValue(5, 3, "Dallas");
    SetValue(5, 4, "TX");
    SetValue(5, 5, "75201");
    SetValue(5, 35, "Jane Roe");
  }
  // Takes line numbers from 1, like letter_used_lines and letter_cursor_line, so Line(11) reads
  // index 10. If no letter was captured, at() throws instead of reading past the end.
  std::string Line(int n) const { return actions_.letter_lines.at(static_cast<size_t>(n - 1)); }
};

// The first run ends with the menu still open, so its text can be checked. The second starts again
// from field 1 with the same field values, and {Enter} takes the preselected home address.
TEST_F(LetterTest, ClientLetterAsksForTheAddressPreselectedByThePreferredAddress) {
  SetValue(4, 29, "Home");
  Walk("{F2}");
  EXPECT_TRUE(ScreenHas("Send the letter to:"));
  EXPECT_TRUE(ScreenHas("Home address"));
  EXPECT_TRUE(ScreenHas("Office address"));

  Walk("{F2}{Enter}");
  EXPECT_FALSE(ScreenHas("Send the letter to:"));
  ASSERT_EQ(actions_.letters, 1);
  EXPECT_EQ(actions_.letter_used_lines, 28);
  EXPECT_EQ(actions_.letter_cursor_line, 21);
  EXPECT_EQ(Line(11), "December 22, 2026");
  EXPECT_EQ(Line(14), "John Doe");
  EXPECT_EQ(Line(15), "12 Main Street");
  EXPECT_EQ(Line(16), "Austin, Texas  78701");
  EXPECT_EQ(Line(19), "Dear John,");
  EXPECT_EQ(Line(28), "Jane Roe");
}

TEST_F(LetterTest, OfficePreselectedUnlessHome) {
  SetValue(4, 29, "Office");
  // One {Tab} leads to field 2, where [F2] offers the same client letter as in field 1. {Enter}
  // without an arrow key shows which address was preselected.
  Walk("{Tab}{F2}{Enter}");
  ASSERT_EQ(actions_.letters, 1);
  EXPECT_EQ(actions_.letter_used_lines, 29);
  EXPECT_EQ(actions_.letter_cursor_line, 22);
  EXPECT_EQ(Line(14), "John Doe");
  EXPECT_EQ(Line(15), "Acme Tools");
  EXPECT_EQ(Line(16), "1 Plaza");
  EXPECT_EQ(Line(17), "Dallas, Texas  75201");
  EXPECT_EQ(Line(20), "Dear John,");
  EXPECT_EQ(Line(25), "Sincerely,");
  EXPECT_EQ(Line(29), "Jane Roe");
}

TEST_F(LetterTest, HelpRedrawsTheMenuAndPgUpCancels) {
  SetValue(4, 29, "Home");
  Walk("{F2}{F1}{Down}{Enter}");
  ASSERT_EQ(actions_.letters, 1);
  EXPECT_EQ(Line(15), "Acme Tools");

  Walk("{F2}{PgUp}");
  // The counter runs on across both runs of this test, so a value still at 1 means that the
  // cancelled menu produced no letter.
  EXPECT_EQ(actions_.letters, 1);
  EXPECT_FALSE(ScreenHas("Send the letter to:"));
}

// Field 12 belongs to the spouse. The script holds no key for a menu, so a letter can only be
// captured if none was opened.
TEST_F(LetterTest, SpouseLetterGoesHomeWithoutAMenu) {
  Walk(Tabs(11) + "{F2}");
  ASSERT_EQ(actions_.letters, 1);
  EXPECT_EQ(Line(14), "Mary Doe");
  EXPECT_EQ(Line(15), "12 Main Street");
  EXPECT_EQ(Line(19), "Dear Mary,");
  EXPECT_EQ(Line(28), "Jane Roe");
}

TEST_F(LetterTest, OneScreenLetterToTheSpouse) {
  UseOneScreen();
  ValidOneScreenClient();
  SetValue(3, 6, "Mary Doe");
  SetValue(3, 7, "Mary");
  SetValue(3, 11, "9 Elm Road");
  SetValue(3, 12, "Bismarck");
  // Replaces the TX set by ValidOneScreenClient. The stored name of North Dakota ends in a blank,
  // hence three blanks before the zip below, where Texas has two.
  SetValue(3, 13, "ND");
  SetValue(3, 14, "58501");
  SetValue(3, 32, "Jane Roe");
  Walk(Tabs(5) + "{F2}");
  ASSERT_EQ(actions_.letters, 1);
  EXPECT_EQ(actions_.letter_used_lines, 28);
  EXPECT_EQ(Line(14), "Mary Doe");
  EXPECT_EQ(Line(16), "Bismarck, North Dakota   58501");
  EXPECT_EQ(Line(19), "Dear Mary,");
  EXPECT_EQ(Line(28), "Jane Roe");
}

// --- follow-up transfer

class TransferTest : public RecordScreenTest {
 protected:
  // Fills six consecutive fields beginning at first: date, hour, minutes, AM or PM, weekday and
  // reason. The date is month, day, year, so 030527 is March 5, 2027. Screen 4 has two such
  // groups, at 30 and at 36.
  void FollowUp(int first, const char* hour, const char* minutes) {
    SetValue(4, first, "030527");
    SetValue(4, first + 1, hour);
    SetValue(4, first + 2, minutes);
    SetValue(4, first + 3, "PM");
    SetValue(4, first + 4, "Friday");
    SetValue(4, first + 5, "Review the policy");
  }
  static std::vector<std::string> Lines(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("note " + std::to_string(i));
    return lines;
  }
  // A transfer empties the group except for its fourth field, which returns to AM. FollowUp sets
  // PM there, so the reset is visible.
  void ExpectCleared(int first) {
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(Value(4, first + i), i == 3 ? "AM" : "") << first + i;
  }
};

TEST_F(TransferTest, AppendsTheAppointmentAfterAnEmptyLineWhenNotesExist) {
  // With 0 notes no separating line is added. 27 is the largest count accepted: 27 notes, one
  // empty line and two appointment lines make 30. The fields are filled again in each pass because
  // the transfer before has cleared them.
  for (int n : {0, 5, 27}) {
    SCOPED_TRACE(n);
    FollowUp(30, "9", "5");
    notes_ = Lines(n);
    const Run run = Walk(Tabs(29) + "{F2}{PgUp}{Enter}");
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.result.notes_changed);
    std::vector<std::string> expected = Lines(n);
    if (n > 0) expected.emplace_back();
    expected.push_back("Date: March 5, 2027  Time: 9:05 PM  Day of Week: Friday");
    expected.push_back("Reason: Review the policy");
    EXPECT_EQ(notes_, expected);
    ExpectCleared(30);
  }
}

TEST_F(TransferTest, FullNotesRefuseTheTransfer) {
  FollowUp(30, "9", "5");
  // 28 + 1 + 2 would be 31 lines. The refusal must leave both the notes and the follow-up fields
  // as they were, so that the appointment is not lost.
  notes_ = Lines(28);
  Walk(Tabs(29) + "{F2}");
  EXPECT_TRUE(ScreenHas(MessageLine(kMsgNotesFull))) << Screen();
  EXPECT_EQ(notes_, Lines(28));
  EXPECT_EQ(Value(4, 30), "030527");
  EXPECT_EQ(Value(4, 35), "Review the policy");
}

TEST_F(TransferTest, WithoutAnHourTheTimeIsEmpty) {
  FollowUp(36, "", "");
  const Run run = Walk(Tabs(35) + "{F2}{PgUp}{Enter}");
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(notes_.size(), 2u);
  // Without an hour the PM is left out too, although its field is set. Only the separators remain,
  // which gives three blanks after the colon.
  EXPECT_EQ(notes_[0], "Date: March 5, 2027  Time:   Day of Week: Friday");
  ExpectCleared(36);
}

TEST_F(TransferTest, EmptyMinutesAreWrittenAsZeros) {
  FollowUp(30, "10", "");
  Walk(Tabs(29) + "{F2}");
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_EQ(notes_[0], "Date: March 5, 2027  Time: 10:00 PM  Day of Week: Friday");
}

// The date alone decides whether there is an appointment. The AM checked at the end is the initial
// value of the field, not the result of a transfer.
TEST_F(TransferTest, EmptyDateDoesNothing) {
  notes_ = Lines(2);
  const Run run = Walk(Tabs(29) + "{F2}{PgUp}{Enter}");
  ASSERT_TRUE(run.finished);
  EXPECT_FALSE(run.result.notes_changed);
  EXPECT_EQ(notes_, Lines(2));
  EXPECT_EQ(Value(4, 33), "AM");
}

TEST_F(TransferTest, TrailingEmptyLinesAreNotCounted) {
  FollowUp(30, "9", "5");
  notes_ = Lines(3);
  // 3 + 26 stored lines would be 29, too many for a transfer if all were counted. Only the 3 used
  // ones count, and the empty tail is dropped: 3 + 1 + 2 = 6.
  notes_.insert(notes_.end(), 26, "");
  Walk(Tabs(29) + "{F2}");
  ASSERT_EQ(notes_.size(), 6u);
  EXPECT_EQ(notes_[3], "");
  EXPECT_EQ(notes_[5], "Reason: Review the policy");
}

// On this layout the group starts at field 26 of screen 3. The notes are empty, so no separating
// line comes first.
TEST_F(TransferTest, OneScreenFollowUp) {
  UseOneScreen();
  SetValue(3, 26, "123126");
  SetValue(3, 27, "11");
  SetValue(3, 28, "30");
  SetValue(3, 29, "AM");
  SetValue(3, 30, "Thursday");
  SetValue(3, 31, "Renewal");
  Walk(Tabs(25) + "{F2}");
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_EQ(notes_[0], "Date: December 31, 2026  Time: 11:30 AM  Day of Week: Thursday");
  EXPECT_EQ(notes_[1], "Reason: Renewal");
  EXPECT_EQ(Value(3, 26), "");
  EXPECT_EQ(Value(3, 29), "AM");
}

// --- defaults

class DefaultsKeyTest : public RecordScreenTest {
 protected:
  // The occupation, field 9 of screen 4, has saved defaults.
  void SetUp() override {
    RecordScreenTest::SetUp();
    // Screen, field and base name of the defaults file; the helpers below open the same file as
    // OCCUPATN.DEF.
    defaults_directory_ = {{4, 9, "OCCUPATN"}};
  }
  // Writes the file directly, without the record screen. A failed ASSERT here leaves only this
  // helper, not the calling test.
  void SaveDefaults(const std::vector<std::string>& values) {
    DefaultsFile file;
    ASSERT_EQ(file.Open(dos_, "OCCUPATN.DEF", 20, 0), 0);
    for (const std::string& value : values) ASSERT_TRUE(file.Save(value, ""));
    file.Close();
  }
  // Reads entries from number 1 until Read fails. Open is expected to succeed even when nothing
  // has been saved yet, as the [F4] test needs.
  std::vector<std::string> SavedDefaults() {
    DefaultsFile file;
    EXPECT_EQ(file.Open(dos_, "OCCUPATN.DEF", 20, 0), 0);
    std::vector<std::string> values;
    std::string value;
    std::string label;
    for (int i = 1; file.Read(i, value, label); ++i) values.push_back(value);
    return values;
  }
};

TEST_F(DefaultsKeyTest, FieldWithDefaultsShowsTheKeysAndProposesTheList) {
  // -1 tells a hook that was never called apart from one called with some code. The hook notes the
  // code passed for field 9 and then sets it to 0.
  int proposed = -1;
  edit_.propose = [&](int& code, int, int field, std::string&, bool&) {
    if (field == 9) proposed = code;
    code = 0;
  };
  Walk(Tabs(8) + "{wait 1100}");
  EXPECT_EQ(h_.RowBytes(25).substr(22, 17), "[F3]Menu [F4]Save");
  EXPECT_EQ(proposed, 2);
}

TEST_F(DefaultsKeyTest, EmptyFieldOffersItsDefaultsAfterAPause) {
  SaveDefaults({"Engineer", "Teacher"});
  // The list opens without a key once the pause is over. Taking an entry here moves on to field
  // 10, whereas a choice made through [F3] stays in field 9.
  Walk(Tabs(8) + "{wait 1100}{Down}{Enter}");
  EXPECT_EQ(Value(4, 9), "Teacher");
  EXPECT_EQ(EditingField(4), 10);
}

TEST_F(DefaultsKeyTest, F3TakesTheChosenDefault) {
  SaveDefaults({"Engineer", "Teacher"});
  SetValue(4, 9, "Pilot");
  Walk(Tabs(8) + "{F3}");
  EXPECT_TRUE(ScreenHas("Available Defaults:")) << Screen();
  // A new run starts at field 1 again, hence the repeated tabs. {Down} moves from Engineer to
  // Teacher, which replaces the Pilot already in the field.
  Walk(Tabs(8) + "{F3}{Down}{Enter}");
  EXPECT_EQ(Value(4, 9), "Teacher");
  EXPECT_FALSE(ScreenHas("Available Defaults:"));
  EXPECT_EQ(EditingField(4), 9);
}

TEST_F(DefaultsKeyTest, F3WithoutDefaultsShowsMessageTen) {
  SetValue(4, 9, "Teacher");
  Walk(Tabs(8) + "{F3}");
  EXPECT_TRUE(ScreenHas(MessageLine(kMsgNoDefaults))) << Screen();
  EXPECT_EQ(Value(4, 9), "Teacher");
}

TEST_F(DefaultsKeyTest, F3CancelledKeepsTheValue) {
  SaveDefaults({"Engineer"});
  SetValue(4, 9, "Teacher");
  Walk(Tabs(8) + "{F3}{PgUp}");
  EXPECT_FALSE(ScreenHas("Available Defaults:"));
  EXPECT_EQ(Value(4, 9), "Teacher");
}

TEST_F(DefaultsKeyTest, F4SavesTheValueButNotAnEmptyOne) {
  Walk(Tabs(8) + "{F4}");
  EXPECT_TRUE(ScreenHas(MessageLine(kMsgEmptyDefault))) << Screen();
  EXPECT_TRUE(SavedDefaults().empty());

  // [F4] is pressed while the field is still being edited, so it must save the text just typed and
  // leave the cursor in place.
  Walk(Tabs(8) + "Pilot{F4}");
  EXPECT_EQ(SavedDefaults(), std::vector<std::string>{"Pilot"});
  EXPECT_EQ(EditingField(4), 9);
}

TEST_F(DefaultsKeyTest, FieldsWithoutDefaultsIgnoreF3AndF4) {
  Walk("{F3}{F4}");
  EXPECT_FALSE(ScreenHas("Available Defaults:"));
  EXPECT_FALSE(ScreenHas(MessageLine(kMsgEmptyDefault)));
}

// 061550 is June 15, 1950. The birthday in 2026 has passed by December 22, so the age is 2026 -
// 1950 = 76. {Enter} accepts it and moves on to field 6.
TEST_F(RecordScreenTest, AgeIsProposedFromTheDateOfBirth) {
  // Today is December 22, 2026 on the test clock.
  SetValue(4, 4, "061550");
  Walk(Tabs(4) + "{wait 1100}");
  EXPECT_TRUE(ScreenHas("An age last birthday of 76 has been calculated.")) << Screen();
  Walk(Tabs(4) + "{wait 1100}{Enter}");
  EXPECT_EQ(Value(4, 5), "76");
  EXPECT_EQ(EditingField(4), 6);
}

// --- dialing, modem settings, notes, map

TEST_F(RecordScreenTest, F5DialsTheTelephoneOfTheField) {
  ValidClient();
  // The first two dials come from fields 26 and 27 and both use the telephone in field 25; the
  // third comes from field 7 of screen 5 and uses field 6. {PgDn} needs the valid client above.
  Walk(Tabs(25) + "{F5}{Tab}{F5}{PgDn}" + Tabs(6) + "{F5}");
  ASSERT_EQ(actions_.dials.size(), 3u);
  EXPECT_EQ(actions_.dials[0].screen, 4);
  EXPECT_EQ(actions_.dials[0].field, 25);
  EXPECT_EQ(actions_.dials[0].state, 0);
  EXPECT_EQ(actions_.dials[1].field, 25);
  EXPECT_EQ(actions_.dials[1].state, 1);  // the state word is kept between dials
  EXPECT_EQ(actions_.dials[2].screen, 5);
  EXPECT_EQ(actions_.dials[2].field, 6);
  EXPECT_EQ(dialer_state_, 1);
}

TEST_F(RecordScreenTest, F5OnTheOneScreenLayoutDialsFieldFifteen) {
  UseOneScreen();
  // [F5] is pressed in field 17, yet the number dialed is the one in field 15.
  Walk(Tabs(16) + "{F5}");
  ASSERT_EQ(actions_.dials.size(), 1u);
  EXPECT_EQ(actions_.dials[0].screen, 3);
  EXPECT_EQ(actions_.dials[0].field, 15);
}

TEST_F(RecordScreenTest, F5AndF6OnlyOnTelephoneFields) {
  Walk("{F5}{F6}");
  EXPECT_TRUE(actions_.dials.empty());
  EXPECT_EQ(actions_.modem_settings, 0);
}

TEST_F(RecordScreenTest, F6EditsTheModemSettingsAndRedrawsTheScreen) {
  settings_.show_insurer_name = true;
  settings_.last_update_shown = true;
  settings_.last_update_text = "06-05-87";
  dialer_state_ = 1;
  // Wipes the page during the settings call, so whatever is found on it afterwards must have been
  // drawn again. The insurer name comes back, but the last update text does not, although it was
  // switched on. The dialer state starts at 1 to show its reset.
  actions_.on_modem_settings = [this] { ClearScreen(h_.ui, h_.colors); };
  Walk(Tabs(24) + "{F6}");
  EXPECT_EQ(actions_.modem_settings, 1);
  EXPECT_EQ(dialer_state_, 0);
  EXPECT_EQ(h_.Row(2).substr(33, 13), "CLIENT RECORD");
  EXPECT_NE(h_.Row(1).find("Orvalle Mutual of Tarnwick"), std::string::npos);
  EXPECT_EQ(h_.Row(1).find("Last Update"), std::string::npos);
  EXPECT_EQ(EditingField(4), 25);
}

TEST_F(RecordScreenTest, F7EditsTheNotesAndReportsAChange) {
  notes_ = {"first"};
  const Run unchanged = Walk("{F7}{PgUp}");
  ASSERT_TRUE(unchanged.finished);
  EXPECT_EQ(actions_.notes_edits, 1);
  EXPECT_EQ(actions_.notes_seen, std::vector<std::string>{"first"});
  EXPECT_FALSE(unchanged.result.notes_changed);

  // From here the fake replaces the notes and sets its modified flag, which is what notes_changed
  // reports. In the run before it left both alone.
  actions_.notes_replacement = std::vector<std::string>{"first", "second"};
  const Run changed = Walk("{F7}{PgUp}{Enter}");
  ASSERT_TRUE(changed.finished);
  EXPECT_TRUE(changed.result.notes_changed);
  EXPECT_EQ(notes_, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RecordScreenTest, NotesAndLoadBelongToTheMasterOnly) {
  UsePolicy();
  settings_.entered_from_companion = true;
  Walk("{F7}{F8}");
  EXPECT_EQ(actions_.notes_edits, 0);
  // The line is 80 columns wide: 8 for the help key and 72 blanks, so neither [F7] nor [F8] is
  // offered.
  EXPECT_EQ(h_.RowBytes(25), "[F1]Help" + std::string(72, ' '));
}

TEST_F(RecordScreenTest, F9ShowsTheMapAtThePlaceOfTheSystem) {
  Walk("{F9}");
  UsePolicy();
  Walk("{F9}");
  // Both runs add to the same list: place 2 for the client screens, then 9 for POLICY.
  EXPECT_EQ(actions_.map_places, (std::vector<int>{2, 9}));
}

}  // namespace
}  // namespace clientdb
