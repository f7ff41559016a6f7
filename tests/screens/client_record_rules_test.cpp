// The rules applied after a field of the client record was edited.
#include "screens/client_record_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "record_screen_fixture.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

// Only a blank or the beginning of the text starts a word, so letters after a hyphen or an
// apostrophe are lowered as well. A digit uses up the word's start, which leaves the r of 3rd
// small. Blanks are neither trimmed nor merged.
TEST(ProperCaseTest, CapitalisesWordStartsAndLowersTheRest) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"mary ann SMITH-JONES", "Mary Ann Smith-jones"},
      {"john doe", "John Doe"},
      {"JOHN", "John"},
      {"o'BRIEN", "O'brien"},
      {"  john  doe ", "  John  Doe "},
      {"3rd STREET", "3rd Street"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    ProperCase(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Dates are MMDDYY, and the two-digit year falls in the hundred years ending ten years after the
// current one. With 2026 that is 1937 to 2036, so 36 reads as 2036 and 37 as 1937.
TEST(FollowUpDateTest, WeekdayAndPastYearByTheCenturyWindow) {
  EXPECT_EQ(FollowUpWeekday("030526", 2026), "Thursday");
  EXPECT_EQ(FollowUpWeekday("030590", 2026), "Monday");  // 1990
  EXPECT_EQ(FollowUpWeekday("010436", 2026), "Friday");  // 2036
  EXPECT_EQ(FollowUpWeekday("123", 2026), "");
  // Only the years are compared: January 1, 2026 passes throughout 2026, while December 31, 2025
  // already lies in a past year.
  EXPECT_FALSE(FollowUpInPastYear("010126", 2026));
  EXPECT_FALSE(FollowUpInPastYear("123136", 2026));
  EXPECT_TRUE(FollowUpInPastYear("123125", 2026));
  EXPECT_TRUE(FollowUpInPastYear("030590", 2026));
  EXPECT_TRUE(FollowUpInPastYear("010137", 2026));  // 1937, the window's first year
}

struct Expect {
  int screen;
  int field;
  const char* value;
};

// One scenario: before prepares the tables, then script is typed. Only the fields in expected are
// compared, so a field that a rule must leave alone has to be listed too.
struct RuleCase {
  const char* name;
  int layout;  // 0 two-screen, 1 one-screen, 2 POLICY
  std::function<void(ScreenTables&)> before;
  std::string script;
  std::vector<Expect> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name for a parameter
// instead of the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class FieldRuleTest : public RecordScreenTest, public testing::WithParamInterface<RuleCase> {};

TEST_P(FieldRuleTest, ValuesAfterEditing) {
  const RuleCase& c = GetParam();
  if (c.layout == 1) UseOneScreen();
  if (c.layout == 2) UsePolicy();
  c.before(tables_);
  const Run run = Walk(c.script);
  // The scripts stop while the record is still being edited, so an unfinished run is the expected
  // result here.
  ASSERT_FALSE(run.finished);
  EXPECT_FALSE(ScreenHas(MessageLine(kMsgFollowUpPastYear)));
  for (const Expect& e : c.expected) {
    EXPECT_EQ(Value(e.screen, e.field), e.value) << e.screen << "." << e.field;
  }
}

// Writes straight into the table, past the editor, so no rule runs and a case can start from text
// such as JOHN doe.
void Set(ScreenTables& t, int screen, int field, const char* value) {
  t.field_values[screen][field] = value;
}
// The test calls before in every case, and calling an empty std::function throws, so a case
// without preparation passes this.
void Nothing(ScreenTables&) {}
void Client(ScreenTables& t) {
  Set(t, 4, 1, "John Doe");
  Set(t, 4, 2, "John");
  Set(t, 4, 4, "061550");
  Set(t, 4, 5, "40");
  Set(t, 4, 11, "Mary Doe");
  Set(t, 4, 12, "Mary");
  Set(t, 4, 14, "031252");
  Set(t, 4, 15, "38");
  Set(t, 4, 23, "TX");
}
// A script starts on field 1, so n tabs reach field n + 1: Tabs(10) leads to field 11. An {Enter}
// moves on by one as well, so {Enter} in field 1 and then Tabs(4) lead to field 6.
std::string Tabs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "{Tab}";
  return keys;
}

constexpr int P = 6;  // the POLICY screen

// The last argument makes each case name part of a test name, so the names must be unique and hold
// only letters and digits. A weekday is stored four fields after its date: 30 and 34 on two
// screens, 20 and 24 on one.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldRuleTest,
    testing::Values(
        RuleCase{"NewNameCapitalisedAndSalutationTaken",
                 0,
                 Nothing,
                 "john doe{Enter}",
                 {{4, 1, "John Doe"}, {4, 2, "John"}}},
        RuleCase{"CorrectedNameKeepsTheCaseTyped",
                 0,
                 [](ScreenTables& t) {
                   // A stored name makes the typing a correction, which keeps its capitals; a new
                   // name would become John Doe. The {Esc} in the script empties the field first.
                   Set(t, 4, 1, "John Doe");
                   Set(t, 4, 2, "John");
                 },
                 "{Esc}John DOE{Enter}",
                 {{4, 1, "John DOE"}, {4, 2, "John"}}},
        RuleCase{"SalutationNeverOverwritten",
                 0,
                 [](ScreenTables& t) { Set(t, 4, 2, "Johnny"); },
                 "john doe{Enter}",
                 {{4, 1, "John Doe"}, {4, 2, "Johnny"}}},
        RuleCase{"SalutationOfAnExistingNameWhenEmpty",
                 0,
                 [](ScreenTables& t) { Set(t, 4, 1, "JOHN doe"); },
                 "{Enter}",
                 {{4, 1, "JOHN doe"}, {4, 2, "JOHN"}}},
        RuleCase{"SpouseName",
                 0,
                 Nothing,
                 Tabs(10) + "mary ann SMITH-JONES{Enter}",
                 {{4, 11, "Mary Ann Smith-jones"}, {4, 12, "Mary"}}},
        RuleCase{"HomeStateInCapitals", 0, Nothing, Tabs(22) + "tx{Enter}", {{4, 23, "TX"}}},
        RuleCase{"FollowUpWeekday",
                 0,
                 Nothing,
                 Tabs(29) + "030526{Enter}",
                 {{4, 30, "030526"}, {4, 34, "Thursday"}}},
        RuleCase{"SecondFollowUpWeekdayNextYear",
                 0,
                 Nothing,
                 Tabs(35) + "010427{Enter}",
                 {{4, 40, "Monday"}}},
        RuleCase{"ClearingTheDateClearsTheWeekday",
                 0,
                 [](ScreenTables& t) {
                   // The weekday is filled beforehand; otherwise finding it empty afterwards would
                   // prove nothing.
                   Set(t, 4, 30, "030527");
                   Set(t, 4, 34, "Friday");
                 },
                 Tabs(29) + "{Esc}{Enter}",
                 {{4, 30, ""}, {4, 34, ""}}},
        RuleCase{
            "OfficeStateInCapitals", 0, Client, "{PgDn}" + Tabs(3) + "ny{Enter}", {{5, 4, "NY"}}},
        RuleCase{"FurtherPersonCapitalisedWithoutSalutation",
                 0,
                 Client,
                 "{PgDn}" + Tabs(10) + "bob smith{Enter}",
                 {{5, 11, "Bob Smith"}, {5, 12, ""}}},
        RuleCase{"OneScreenNames",
                 1,
                 Nothing,
                 "john doe{Enter}" + Tabs(4) + "mary doe{Enter}",
                 {{3, 1, "John Doe"}, {3, 2, "John"}, {3, 6, "Mary Doe"}, {3, 7, "Mary"}}},
        RuleCase{"OneScreenStateAndFollowUps",
                 1,
                 Nothing,
                 Tabs(12) + "ca{Enter}" + Tabs(6) + "030527{Enter}" + Tabs(5) + "123126{Enter}",
                 {{3, 13, "CA"}, {3, 24, "Friday"}, {3, 30, "Thursday"}}},
        RuleCase{"PolicyInsuredTakesTheClientsBirthDate",
                 2,
                 Client,
                 Tabs(16) + "John Doe{Enter}",
                 {{P, 18, "John"}, {P, 19, "061550"}, {P, 24, "Male"}}},
        RuleCase{"PolicyBeneficiaryTakesTheSpousesBirthDate",
                 2,
                 Client,
                 Tabs(20) + "Mary Doe{Enter}",
                 {{P, 22, "Mary"}, {P, 23, "031252"}, {P, 25, ""}}},
        // Named like the client or the spouse in any case and spacing: the
        // name as the client screen has it, and its date of birth.
        RuleCase{"PolicyNamesMatchWithoutRegardToCaseAndSpacing",
                 2,
                 Client,
                 Tabs(16) + "john doe{Enter}" + Tabs(3) + " mary   DOE{Enter}",
                 {{P, 17, "John Doe"},
                  {P, 18, "John"},
                  {P, 19, "061550"},
                  {P, 21, "Mary Doe"},
                  {P, 22, "Mary"},
                  {P, 23, "031252"}}},
        RuleCase{"PolicyOtherNameCapitalisedAsTheClientScreenDoes",
                 2,
                 Client,
                 Tabs(20) + "ann lee{Enter}",
                 {{P, 21, "Ann Lee"}, {P, 22, "Ann"}, {P, 23, ""}}},
        RuleCase{"PolicyEmptyNameKeepsATypedBirthDate",
                 2,
                 [](ScreenTables& t) {
                   // With the spouse's name emptied, the empty beneficiary name equals it. Taking
                   // that for a match would copy the empty birth date over 010180.
                   Client(t);
                   Set(t, 4, 11, "");
                   Set(t, 4, 14, "");
                   Set(t, P, 23, "010180");
                 },
                 Tabs(20) + "{Enter}",
                 {{P, 23, "010180"}}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// Each Walk starts on field 1 again, so the same 29 tabs lead to field 30 every time.
TEST_F(RecordScreenTest, FollowUpInAPastYearIsRefusedAndEditedAgain) {
  // 030590 is March 5, 1990 by the century window.
  Walk(Tabs(29) + "030590{Enter}");
  EXPECT_TRUE(ScreenHas(MessageLine(kMsgFollowUpPastYear))) << Screen();
  EXPECT_EQ(Value(4, 34), "");

  // After the message the same field is edited; its exit key was ignored.
  Walk(Tabs(29) + "031525{Enter}{Enter}");
  // 031525 falls in 2025 and is refused as well; the second {Enter} answers the message.
  EXPECT_FALSE(ScreenHas(MessageLine(kMsgFollowUpPastYear)));
  EXPECT_EQ(EditingField(4), 30);
  EXPECT_EQ(Value(4, 34), "");

  // Corrected to this year, the weekday follows and editing goes on.
  const Run run = Walk(Tabs(29) + "{Esc}030526{Enter}{PgUp}{Enter}");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(Value(4, 34), "Thursday");
}

// Checks the page instead of the tables: a rule that stored the capitalised name, the salutation
// or the weekday without repainting the field would pass the value tests but fail here.
TEST_F(RecordScreenTest, ChangedFieldsAreRedrawn) {
  Walk("john doe{Enter}" + Tabs(28) + "030526{Enter}");
  EXPECT_EQ(h_.Row(4).substr(0, 16), " Name: John Doe ");
  EXPECT_NE(h_.Row(5).find("Salutation: John"), std::string::npos);
  EXPECT_NE(h_.Row(17).find("Day: Thursday"), std::string::npos) << Screen();
}

}  // namespace
}  // namespace clientdb
