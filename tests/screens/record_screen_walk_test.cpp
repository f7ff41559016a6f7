// The walk over the record screens: leaving forward through the checks,
// leaving backward, the moves between fields and screens, [F8], and what is
// drawn when a screen is entered.
#include <gtest/gtest.h>

#include <functional>

#include "record_screen_fixture.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

// One way of leaving a screen. The change spoils or completes otherwise valid values, and the
// script then presses the keys that set off the checks.
struct LeavingCase {
  const char* name;
  int layout;  // 0 two-screen, 1 one-screen, 2 POLICY
  std::function<void(ScreenTables&)> change;
  const char* script;  // leaves the screen where the check fails
  int screen;          // that screen
  int message;         // 0: every check passes and the run ends
  int resume_field;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const LeavingCase& c, std::ostream* os) { *os << c.name; }

class LeavingCheckTest : public RecordScreenTest, public testing::WithParamInterface<LeavingCase> {
 protected:
  // Sets up the valid values of the chosen layout and then applies the case's change. The test
  // calls it once per walk, so the second walk starts from the same values as the first.
  void Prepare() {
    const LeavingCase& c = GetParam();
    // No proposal may move the cursor while the resumed field waits.
    edit_.propose = [](int& code, int, int, std::string&, bool&) { code = 0; };
    if (c.layout == 0) ValidClient();
    if (c.layout == 1) {
      UseOneScreen();
      ValidOneScreenClient();
    }
    if (c.layout == 2) {
      UsePolicy();
      ValidPolicy();
    }
    // Must come last, or the valid values would overwrite what the case changed.
    c.change(tables_);
  }
};

// A failing case is walked twice: once up to the message, and once with [Enter] added to see where
// the cursor lands. A passing case needs one walk that runs to its end.
TEST_P(LeavingCheckTest, FirstFailingCheckShowsItsMessageAndResumesAtItsField) {
  const LeavingCase& c = GetParam();
  Prepare();
  if (c.message == 0) {
    const Run run = Walk(c.script);
    ASSERT_TRUE(run.finished) << Screen();
    EXPECT_FALSE(run.result.cancelled);
    return;
  }
  // The message waits for [Enter] on top of the screen.
  EXPECT_FALSE(Walk(c.script).finished);
  EXPECT_TRUE(ScreenHas(MessageLine(c.message))) << Screen();

  // After it the cursor is on the field the check names.
  Prepare();
  // The run is still unfinished after [Enter], because a failed check returns to the screen
  // instead of leaving it.
  EXPECT_FALSE(Walk(std::string(c.script) + "{Enter}").finished);
  EXPECT_FALSE(ScreenHas(MessageLine(c.message)));
  EXPECT_EQ(EditingField(c.screen), c.resume_field);
}

// Writes straight into the table, past the field editor, so a case can hold values such as "n/a"
// in an amount field.
void Set(ScreenTables& t, int screen, int field, const char* value) {
  t.field_values[screen][field] = value;
}

constexpr int P = 6;  // the POLICY screen

// The last lambda turns the name into part of the test's name, so names must be unique and made of
// letters, digits and underscores. In the two-screen layout a case that gets past screen 4 needs a
// second {PgDn} to leave screen 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeavingCheckTest,
    testing::Values(
        LeavingCase{"EmptyName", 0, [](ScreenTables& t) { Set(t, 4, 1, ""); }, "{PgDn}", 4,
                    kMsgNameRequired, 1},
        LeavingCase{"BlankName", 0, [](ScreenTables& t) { Set(t, 4, 1, "   "); }, "{PgDn}", 4,
                    kMsgNameRequired, 1},
        LeavingCase{"NameCheckedBeforeAge", 0,
                    [](ScreenTables& t) {
                      // Name and age are both missing, so the message tells which check runs
                      // first: the name's, with the cursor on field 1 and not on 5.
                      Set(t, 4, 1, "");
                      Set(t, 4, 5, "");
                    },
                    "{PgDn}", 4, kMsgNameRequired, 1},
        LeavingCase{"MissingAge", 0, [](ScreenTables& t) { Set(t, 4, 5, ""); }, "{PgDn}", 4,
                    kMsgAgeRequired, 5},
        LeavingCase{"SpouseWithoutAge", 0, [](ScreenTables& t) { Set(t, 4, 11, "Mary Doe"); },
                    "{PgDn}", 4, kMsgSpouseAgeRequired, 15},
        LeavingCase{"SpouseWithAge", 0,
                    [](ScreenTables& t) {
                      // The same spouse as in the case before, now with the age in field 15, so
                      // both screens can be left and the run ends.
                      Set(t, 4, 11, "Mary Doe");
                      Set(t, 4, 15, "38");
                    },
                    "{PgDn}{PgDn}", 5, 0, 0},
        LeavingCase{"BadStateOnScreenOne", 0, [](ScreenTables& t) { Set(t, 4, 23, "XX"); },
                    "{PgDn}", 4, kMsgInvalidState, 23},
        LeavingCase{"EmptyStateOnScreenOne", 0, [](ScreenTables& t) { Set(t, 4, 23, ""); },
                    "{PgDn}", 4, kMsgInvalidState, 23},
        LeavingCase{"StateInSmallLettersPasses", 0, [](ScreenTables& t) { Set(t, 4, 23, "dc"); },
                    "{PgDn}{PgDn}", 5, 0, 0},
        LeavingCase{"EmptyStateOnScreenTwoPasses", 0, [](ScreenTables&) {}, "{PgDn}{PgDn}", 5, 0,
                    0},
        LeavingCase{"BadStateOnScreenTwo", 0, [](ScreenTables& t) { Set(t, 5, 4, "ZZ"); },
                    "{PgDn}{PgDn}", 5, kMsgInvalidState, 4},
        LeavingCase{"OneScreenEmptyName", 1, [](ScreenTables& t) { Set(t, 3, 1, ""); }, "{PgDn}", 3,
                    kMsgNameRequired, 1},
        LeavingCase{"OneScreenMissingAge", 1, [](ScreenTables& t) { Set(t, 3, 5, ""); }, "{PgDn}",
                    3, kMsgAgeRequired, 5},
        LeavingCase{"OneScreenSpouseWithoutAge", 1,
                    [](ScreenTables& t) { Set(t, 3, 6, "Mary Doe"); }, "{PgDn}", 3,
                    kMsgSpouseAgeRequired, 10},
        LeavingCase{"OneScreenBadState", 1, [](ScreenTables& t) { Set(t, 3, 13, "T"); }, "{PgDn}",
                    3, kMsgInvalidState, 13},
        LeavingCase{"OneScreenPasses", 1, [](ScreenTables&) {}, "{PgDn}", 3, 0, 0},
        LeavingCase{"PolicyNumber", 2, [](ScreenTables& t) { Set(t, P, 1, ""); }, "{PgDn}", P,
                    kMsgPolicyNumberRequired, 1},
        LeavingCase{"FaceAmountZero", 2, [](ScreenTables& t) { Set(t, P, 2, "0"); }, "{PgDn}", P,
                    kMsgFaceAmountZero, 2},
        LeavingCase{"FaceAmountEmpty", 2, [](ScreenTables& t) { Set(t, P, 2, ""); }, "{PgDn}", P,
                    kMsgFaceAmountZero, 2},
        LeavingCase{"FaceAmountNotANumber", 2, [](ScreenTables& t) { Set(t, P, 2, "n/a"); },
                    "{PgDn}", P, kMsgFaceAmountZero, 2},
        LeavingCase{"Company", 2, [](ScreenTables& t) { Set(t, P, 3, ""); }, "{PgDn}", P,
                    kMsgCompanyRequired, 3},
        LeavingCase{"Plan", 2, [](ScreenTables& t) { Set(t, P, 4, ""); }, "{PgDn}", P,
                    kMsgPlanRequired, 4},
        LeavingCase{"Insured", 2, [](ScreenTables& t) { Set(t, P, 17, ""); }, "{PgDn}", P,
                    kMsgInsuredRequired, 17},
        LeavingCase{"PolicyPasses", 2, [](ScreenTables&) {}, "{PgDn}", P, 0, 0}),
    [](const testing::TestParamInfo<LeavingCase>& info) { return info.param.name; });

// The checks guard the way forward only. Going back from the first screen cancels at once and
// shows no message about missing values.
TEST_F(RecordScreenTest, PgUpOnTheFirstScreenCancelsWithRequiredFieldsEmpty) {
  const Run run = Walk("{PgUp}");
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.result.cancelled);
  EXPECT_FALSE(run.result.load_requested);
}

// {PgDn} enters screen 5 at field 1, {Tab} moves to field 2, the first {S-Tab} returns to field 1
// and the second leaves the screen backward. The cursor then stands on field 1 of screen 4, not on
// its last field.
TEST_F(RecordScreenTest, ShiftTabOnTheFirstFieldOfScreenTwoEntersScreenOneAtItsFirstField) {
  ValidClient();
  const Run run = Walk("{PgDn}{Tab}{S-Tab}{S-Tab}");
  ASSERT_FALSE(run.finished);
  // Index 69 is column 70, and the 11 characters of the page text end exactly at column 80.
  EXPECT_EQ(h_.Row(2).substr(69), "Page 1 of 2");
  EXPECT_EQ(EditingField(4), 1);
}

// With no field and no screen before it, {S-Tab} has the same outcome as {PgUp}.
TEST_F(RecordScreenTest, ShiftTabOnTheFirstFieldOfTheFirstScreenCancels) {
  const Run run = Walk("{S-Tab}");
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.result.cancelled);
}

// Valid values are needed because moving on from the last field runs the same checks as {PgDn}.
TEST_F(RecordScreenTest, LeavingTheLastFieldForwardGoesToTheNextScreen) {
  ValidClient();
  // From field 1 to the last field 41 with [End]; [Enter] leaves the screen.
  const Run run = Walk("{End}{Enter}");
  ASSERT_FALSE(run.finished);
  EXPECT_EQ(h_.Row(2).substr(69), "Page 2 of 2");
  EXPECT_EQ(EditingField(5), 1);
}

// The keys lead from field 1 to 2, down to 3, on to 4 and 5, and down to 9. A move down by field
// number would end on 6.
TEST_F(RecordScreenTest, ArrowKeysFollowTheFieldsNamedInTheDefinition) {
  // Field 2 names field 3 below it; field 5 names field 9.
  const Run run = Walk("{Tab}{Down}{Tab}{Tab}{Down}");
  ASSERT_FALSE(run.finished);
  EXPECT_EQ(EditingField(4), 9);
}

TEST_F(RecordScreenTest, HomeAndEndGoToTheFirstAndLastField) {
  Walk("{Tab}{Tab}{End}");
  EXPECT_EQ(EditingField(4), 41);
  // The closing {Tab} lands on field 2, which shows that {Home} had put the cursor on field 1.
  Walk("{End}{Home}{Tab}");
  EXPECT_EQ(EditingField(4), 2);
}

// {PgUp} leaves from field 3 directly; it does not first go back to the start of screen 5.
TEST_F(RecordScreenTest, PgUpOnScreenTwoEntersScreenOneAtItsFirstField) {
  ValidClient();
  const Run run = Walk("{PgDn}{Tab}{Tab}{PgUp}");
  ASSERT_FALSE(run.finished);
  EXPECT_EQ(h_.Row(2).substr(69), "Page 1 of 2");
  EXPECT_EQ(EditingField(4), 1);
}

// One key ends the run from screen 4, without a visit to screen 5. The result must say that
// loading was asked for, since the run is not cancelled either.
TEST_F(RecordScreenTest, F8WithChecksPassingEndsAtOnceEvenBeforeTheLastScreen) {
  ValidClient();
  settings_.entered_from_companion = true;
  const Run run = Walk("{F8}");
  ASSERT_TRUE(run.finished);
  EXPECT_FALSE(run.result.cancelled);
  EXPECT_TRUE(run.result.load_requested);
}

// The setting is left off, so {F8} does nothing and both {PgDn} are still needed to finish. The
// status line must not offer the key either.
TEST_F(RecordScreenTest, F8IsIgnoredUnlessEnteredFromTheCompanion) {
  ValidClient();
  const Run run = Walk("{F8}{PgDn}{PgDn}");
  ASSERT_TRUE(run.finished);
  EXPECT_FALSE(run.result.load_requested);
  EXPECT_TRUE(ScreenHas("[F7]Notes"));
  EXPECT_FALSE(ScreenHas("[F8]Load"));
}

// The request made by {F8} is dropped when the check fails. The later {PgDn}{PgDn} finishes
// normally with load_requested false, so the user has to press {F8} again to load.
TEST_F(RecordScreenTest, AFailedCheckAfterF8CancelsTheLoadRequest) {
  ValidClient();
  SetValue(4, 1, "");
  settings_.entered_from_companion = true;
  // Message 12, then the name is typed and the screens are left forward.
  const Run run = Walk("{F8}{Enter}Ann Lee{PgDn}{PgDn}");
  ASSERT_TRUE(run.finished) << Screen();
  EXPECT_FALSE(run.result.cancelled);
  EXPECT_FALSE(run.result.load_requested);
  EXPECT_EQ(Value(4, 1), "Ann Lee");
}

TEST_F(RecordScreenTest, EnteringAScreenShowsTheInsurerAndTheLastUpdate) {
  ValidClient();
  settings_.show_insurer_name = true;
  settings_.last_update_shown = true;
  settings_.last_update_text = "06-05-87";
  Walk("");
  const std::string row = h_.Row(1);
  // The name's 26 characters fill indexes 26 to 51, which are columns 27 to 52.
  EXPECT_EQ(row.substr(26, 26), "Orvalle Mutual of Tarnwick");
  EXPECT_EQ(row.substr(57), "Last Update: 06-05-87");
  // Attr counts columns from 1 while substr counts from 0, so column 27 here is index 26 above,
  // and column 58 is index 57.
  EXPECT_EQ(h_.Attr(1, 27), h_.colors[1]);
  EXPECT_EQ(h_.Attr(1, 58), h_.colors[2]);
}

TEST_F(RecordScreenTest, WithoutTheSettingsRowOneHoldsOnlyTheTitle) {
  Walk("");
  // The title has 15 characters: (80 - 15) / 2 gives 32 blanks before it. Row returns the text
  // without the blanks after it.
  EXPECT_EQ(h_.Row(1), std::string(32, ' ') + "Client Database");
}

// The cursor starts on field 1 of screen 4, whose [F2] opens a letter, so the line holds that text
// next to the keys for notes and loading.
TEST_F(RecordScreenTest, StatusLineOfTheFieldIsShownOnRowTwentyFive) {
  settings_.entered_from_companion = true;
  Walk("");
  std::string expected(80, ' ');
  expected.replace(0, 8, "[F1]Help");
  expected.replace(9, 10, "[F2]Letter");
  expected.replace(59, 9, "[F7]Notes");
  expected.replace(69, 8, "[F8]Load");
  // RowBytes is compared over all 80 columns, so the gaps between the texts must be blank too.
  EXPECT_EQ(h_.RowBytes(25), expected);
}

// First and last screen are the same, so a single {PgDn} ends the run. {F7} must leave the notes
// alone, and {F9} must reach the map once.
TEST_F(RecordScreenTest, AnotherSystemHasOnlyHelpAndTheMap) {
  settings_.current_system = "AUTO";
  settings_.first_screen = kPolicyScreen;
  settings_.last_screen = kPolicyScreen;
  const Run run = Walk("{F7}{F9}{PgDn}");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(actions_.notes_edits, 0);
  EXPECT_EQ(actions_.map_places, std::vector<int>{9});
  EXPECT_FALSE(run.result.cancelled);
}

TEST_F(RecordScreenTest, ProposalCodesReachTheFieldEditor) {
  struct Call {
    int code, screen, field;
  };
  std::vector<Call> calls;
  // Records what the editor passes on and sets the code to 0, so no proposal is made and the walk
  // continues undisturbed.
  edit_.propose = [&](int& code, int screen, int field, std::string&, bool&) {
    calls.push_back({code, screen, field});
    code = 0;
  };
  // Age fields 4.5 and 5.13 propose ages.
  ValidClient();
  // Four tabs lead from field 1 to 5, and twelve lead from field 1 to 13 on the next screen. The
  // walk waits on both, and the fields it only passes add no calls.
  Walk(Tabs(4) + "{wait 1100}{PgDn}" + Tabs(12) + "{wait 1100}");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].code, 1);
  EXPECT_EQ(calls[0].screen, 4);
  EXPECT_EQ(calls[0].field, 5);
  EXPECT_EQ(calls[1].code, 1);
  EXPECT_EQ(calls[1].screen, 5);
  EXPECT_EQ(calls[1].field, 13);

  // POLICY: the insured proposes a name, the annual premium a premium.
  calls.clear();
  UsePolicy();
  Walk(Tabs(12) + "{wait 1100}" + Tabs(4) + "{wait 1100}");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].code, 4);
  EXPECT_EQ(calls[0].field, 13);
  EXPECT_EQ(calls[1].code, 3);
  EXPECT_EQ(calls[1].field, 17);
}

}  // namespace
}  // namespace clientdb
