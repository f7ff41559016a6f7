// Proposed values: the age from a date of birth, saved defaults, the name
// menu and the annualized premium, alone and through the field editor's
// one-second pause.
#include "screens/proposals.h"

#include <gtest/gtest.h>

#include <string>

#include "defaults_fixture.h"
#include "dos/number_text.h"

namespace clientdb {
namespace {

// The last age counts birthdays already reached, and the nearest age moves up by one when the
// coming birthday is at most 182 days ahead. For 031599 on 22 December 2026 the 27th birthday lies
// 282 days back and the 28th is 83 days ahead, which gives 27 and 28.
TEST(AgeOnDateTest, BothBasesAcrossTheCentury) {
  struct Case {
    DateTime today;
    const char* birth;
    int last;
    int nearest;
  };
  const Case cases[] = {
      {{1987, 6, 15}, "061550", 37, 37},
      {{1987, 6, 15}, "120150", 36, 37},  // the birthday 169 days ahead
      {{1987, 6, 14}, "061550", 36, 37},  // the birthday tomorrow
      {{2026, 6, 15}, "061550", 76, 76},
      {{2026, 6, 15}, "120150", 75, 76},
      {{2026, 6, 14}, "061550", 75, 76},
      {{2026, 12, 22}, "071245", 81, 81},
      {{2026, 12, 22}, "031599", 27, 28},
      {{2026, 12, 22}, "031501", 25, 26},
      {{2026, 3, 14}, "031526", 99, 100},  // "26" a day ahead of today is 1926
      {{2026, 3, 15}, "031526", 0, 0},     // born today
      {{2026, 1, 10}, "031525", 0, 1},
      // 182 days apart changes nothing, 183 does.
      {{2026, 1, 1}, "070250", 75, 76},
      {{2026, 1, 1}, "070350", 75, 75},
      {{2026, 12, 31}, "070250", 76, 76},
      {{2026, 12, 31}, "070150", 76, 77},
      {{2026, 6, 15}, "06-15-50", 76, 76},  // a dashed date reads the same
      // The window moves with the year of today: in 2027, "27" after today is 1927.
      {{2027, 1, 3}, "010327", 0, 0},
      {{2027, 1, 3}, "010427", 99, 100},
      {{2027, 1, 3}, "070128", 98, 99},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.birth) + " on " + std::to_string(c.today.year) + "-" +
                             std::to_string(c.today.month) + "-" + std::to_string(c.today.day);
    // The third argument picks the basis: false for age last birthday, true for age nearest
    // birthday.
    EXPECT_EQ(AgeOnDate(c.birth, c.today, false), c.last) << what;
    EXPECT_EQ(AgeOnDate(c.birth, c.today, true), c.nearest) << what;
  }
  // An age instead of a date, no date, or no month: nothing to compute.
  for (const char* birth : {"", "7", "65", "001550", "131550"}) {
    EXPECT_EQ(AgeOnDate(birth, {2026, 6, 15}, false), std::nullopt) << birth;
  }
}

TEST(AnnualizedPremiumTest, FactorsAndWholeCents) {
  struct Case {
    double premium;
    const char* mode;
    const char* text;
  };
  // The amount is multiplied first and cut to cents afterwards: 33.339 times 4 is 133.356, which
  // becomes 133.35, while cutting first would give 133.32. The text form drops trailing zeros and
  // a leading zero, so 1481.40 reads "1481.4". In binary, .29 times 100 falls just below 29, so a
  // plain cut would lose a cent; the .29 row guards against that.
  const Case cases[] = {
      {123.45, "Monthly", "1481.4"},    {123.45, "Quarterly", "493.8"},
      {123.45, "Semi-Annual", "246.9"}, {100, "Monthly C-O-M", "1200"},
      {1200, "Annual", "1200"},         {123.45, "Single", "123.45"},  // not in the table: factor 1
      {123.45, "monthly", "123.45"},                                   // the comparison is exact
      {10.005, "Annual", "10"},                                        // cut, not rounded
      {33.339, "Quarterly", "133.35"},  {.29, "Annual", ".29"},        // whole cents stay whole
      {19.99, "Monthly", "239.88"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(AnnualizedPremium(c.premium, PremiumModeFactor(c.mode))), c.text)
        << c.premium << " " << c.mode;
  }
}

class ProposalTest : public DefaultsTest {
 protected:
  ProposalTest() {
    // The expected ages depend on this date: born 071245, the client is 81 on 22 December 2026.
    // Moving the clock changes the texts and values checked below.
    h_.clock.Set({2026, 12, 22, 9, 0, 0});
    FieldDef age;
    age.row = 8;
    age.column = 8;
    age.type_code = kNumeric;
    age.length = 3;
    age.maximum = 120;
    Define(4, 5, age);
    FieldDef date;
    date.type_code = kDate;
    Define(4, 4, date);
  }

  // What one popup call left behind. When returned is false the script ran out while a box was
  // still waiting, so the box is on the screen to be examined.
  struct Proposed {
    bool returned = false;
    std::string value;
    bool accepted = false;
    int calc_code = -1;
  };
  // Runs CalcPopup once with scripted keys. The value, the accepted flag and the calc code go in
  // as fields of out, so the result shows what the call changed in them.
  Proposed Propose(int code, int screen, int field, std::string value, std::string_view keys) {
    Proposed out;
    out.value = std::move(value);
    out.calc_code = code;
    out.returned = RunKeys(
        keys, [&] { CalcPopup(proposal_, out.calc_code, screen, field, out.value, out.accepted); });
    return out;
  }

  // Starts on the age last birthday basis; a test sets age_nearest to switch the question and the
  // age to nearest birthday.
  ProposalContext proposal_{context_, 0};
};

TEST_F(ProposalTest, AgeQuestionAndAnswers) {
  tables_->field_values[4][4] = "071245";
  // With no keys the question stays open, which lets its wording be read from the screen.
  Proposed out = Propose(kCalcAge, 4, 5, "", "");
  ASSERT_FALSE(out.returned);
  EXPECT_TRUE(ScreenHas("An age last birthday of 81 has been calculated.")) << Screen();
  EXPECT_TRUE(ScreenHas("Press the [Enter] key to accept this default."));
  EXPECT_TRUE(ScreenHas("Press the [Esc] key to abort."));

  out = Propose(kCalcAge, 4, 5, "", "{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "81");
  EXPECT_TRUE(out.accepted);
  EXPECT_EQ(out.calc_code, kCalcNone);

  // Declining keeps the typed 79 but still clears the calc code, just as accepting does.
  out = Propose(kCalcAge, 4, 5, "79", "{Esc}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "79");
  EXPECT_FALSE(out.accepted);
  EXPECT_EQ(out.calc_code, kCalcNone);

  proposal_.age_nearest = 1;
  tables_->field_values[4][4] = "031599";
  out = Propose(kCalcAge, 4, 5, "", "");
  EXPECT_TRUE(ScreenHas("An age nearest birthday of 28 has been calculated.")) << Screen();
}

// An empty script makes returned the proof here: had a question appeared, the call would have run
// out of keys. The calc code is cleared even though nothing was asked.
TEST_F(ProposalTest, NoAgeQuestion) {
  struct Case {
    const char* birth;
    const char* value;
  };
  const Case cases[] = {
      {"071245", "81"},  // the field already holds the age
      {"", ""},          // no date of birth
      {"65", ""},        // an age where the date of birth would be
  };
  for (const Case& c : cases) {
    tables_->field_values[4][4] = c.birth;
    const Proposed out = Propose(kCalcAge, 4, 5, c.value, "");
    EXPECT_TRUE(out.returned) << c.birth << ": a box waited for a key";
    EXPECT_EQ(out.value, c.value);
    EXPECT_FALSE(out.accepted);
    EXPECT_EQ(out.calc_code, kCalcNone);
  }
}

// The editor proposes the age one second into the wait on an empty field.
TEST_F(ProposalTest, AgeProposedByTheFieldEditor) {
  tables_->field_values[4][4] = "071245";
  // The hook connects the editor's pause to the same popup that the other tests call directly.
  edit_.propose = MakeProposalHook(proposal_);
  FieldInfo info;
  info.def = tables_->Def(4, 5);
  int calc_code = kCalcAge;
  int auto_help = 0;
  int code = -1;
  // The wait ends one millisecond past the one-second pause, so Enter meets the open question.
  // That single Enter accepts 81 and also ends the edit with kExitEnter.
  ASSERT_TRUE(RunKeys("{wait 1001}{Enter}", [&] {
    code = EditField(edit_, info, *tables_, 4, 5, FieldEditOptions{}, calc_code, auto_help);
  }));
  EXPECT_EQ(code, kExitEnter);
  EXPECT_EQ(tables_->field_values[4][5], "81");
  EXPECT_EQ(calc_code, kCalcNone);
  // The scripted wait accounts for all the time on the clock.
  EXPECT_EQ(h_.clock.MonotonicMs(), 1001);
}

class PremiumProposalTest : public ProposalTest {
 protected:
  PremiumProposalTest() {
    tables_->field_values[1][9] = "Monthly";
    tables_->field_values[1][10] = "123.45";
  }
};

TEST_F(PremiumProposalTest, QuestionAndAnswer) {
  Proposed out = Propose(kCalcPremium, 1, 13, "", "");
  ASSERT_FALSE(out.returned);
  EXPECT_TRUE(ScreenHas("An Annualized Premium of $1481.4 has been calculated.")) << Screen();
  EXPECT_TRUE(ScreenHas("Press the [Enter] key to accept this default."));

  // A field that already holds a different amount is still asked about, unlike the name and
  // defaults lists, which stay away from a filled field.
  out = Propose(kCalcPremium, 1, 13, "1400", "{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "1481.4");
  EXPECT_TRUE(out.accepted);
  EXPECT_EQ(out.calc_code, kCalcNone);

  out = Propose(kCalcPremium, 1, 13, "1400", "{Esc}");
  EXPECT_EQ(out.value, "1400");
  EXPECT_FALSE(out.accepted);
}

TEST_F(PremiumProposalTest, NoQuestion) {
  struct Case {
    const char* mode;
    const char* premium;
    const char* value;
  };
  // The held value is compared as a number, so "1481.40" matches 1481.4. A blank mode suppresses
  // the question, although PremiumModeFactor gives factor 1 for a mode it does not know.
  const Case cases[] = {
      {"Monthly", "123.45", "1481.4"},   // already the amount
      {"Monthly", "123.45", "1481.40"},  // the same number
      {"", "123.45", ""},
      {"Monthly", "", ""},
  };
  for (const Case& c : cases) {
    tables_->field_values[1][9] = c.mode;
    tables_->field_values[1][10] = c.premium;
    const Proposed out = Propose(kCalcPremium, 1, 13, c.value, "");
    EXPECT_TRUE(out.returned) << c.mode << " " << c.premium << " " << c.value;
    EXPECT_FALSE(out.accepted);
    EXPECT_EQ(out.calc_code, kCalcNone);
  }
}

// The target field takes 10 characters, exactly the length of "John Smith", while the 20-character
// spouse name has to be cut to "Mary Eliza".
class NameProposalTest : public ProposalTest {
 protected:
  NameProposalTest() {
    DefineText(1, 17, 10);
    tables_->field_values[4][1] = "John Smith";
    tables_->field_values[4][11] = "Mary Elizabeth Smith";
  }
};

TEST_F(NameProposalTest, ClientAndSpouse) {
  Proposed out = Propose(kCalcName, 1, 17, "", "{Down}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Mary Eliza") << "cut to the field's length";
  EXPECT_TRUE(out.accepted);
  EXPECT_EQ(out.calc_code, kCalcNone);

  // F1 neither picks nor closes the menu; PgDn then accepts the highlighted client name as Enter
  // would.
  out = Propose(kCalcName, 1, 17, "", "{F1}{PgDn}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "John Smith");
  EXPECT_TRUE(out.accepted);

  // PgUp cancels: the value stays empty, and the popup must be closed and its text gone from the
  // page.
  out = Propose(kCalcName, 1, 17, "", "{PgUp}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "");
  EXPECT_FALSE(out.accepted);
  EXPECT_EQ(h_.ui.sb.open_popups(), 0);
  EXPECT_FALSE(ScreenHas("John Smith")) << "the menu is removed";

  out = Propose(kCalcName, 1, 17, "", "");
  ASSERT_FALSE(out.returned);
  // 0xDA is the upper left corner of a single-line box in the DOS character set, so this pins the
  // menu's position.
  EXPECT_EQ(h_.Char(8, 25), 0xDA) << Screen();
  EXPECT_TRUE(ScreenHas("Client and Spouse Names"));
  EXPECT_EQ(h_.RowBytes(11).substr(26, 10), "John Smith");
  EXPECT_EQ(h_.RowBytes(12).substr(26, 20), "Mary Elizabeth Smith");
}

// Without a spouse the title changes to the singular and the menu has one entry, so Down leaves
// the client name selected.
TEST_F(NameProposalTest, ClientAlone) {
  tables_->field_values[4][11].clear();
  Proposed out = Propose(kCalcName, 1, 17, "", "");
  EXPECT_TRUE(ScreenHas("Client Name")) << Screen();
  EXPECT_FALSE(ScreenHas("Spouse"));
  out = Propose(kCalcName, 1, 17, "", "{Down}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "John Smith");

  out = Propose(kCalcName, 1, 17, "Jim", "");
  EXPECT_TRUE(out.returned) << "a name field with a value shows no menu";
  EXPECT_EQ(out.value, "Jim");
  EXPECT_EQ(out.calc_code, kCalcNone);
}

TEST_F(ProposalTest, SavedDefaultsOnAnEmptyField) {
  DefineText(4, 22, 20);
  // Ties the field to the CITY list, whose entries are written to CITY.DEF below with the field's
  // own length of 20.
  AddDirectory(4, 22, "CITY");
  WriteDefaults("CITY.DEF", 20, 0, {{"Albany", ""}, {"Boston", ""}});
  Proposed out = Propose(kCalcDefaults, 4, 22, "", "");
  ASSERT_FALSE(out.returned);
  EXPECT_TRUE(ScreenHas("Available Defaults")) << Screen();
  EXPECT_FALSE(ScreenHas("Other"));

  // The first entry starts highlighted, so one Down reaches Boston.
  out = Propose(kCalcDefaults, 4, 22, "", "{Down}{Enter}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.value, "Boston");
  EXPECT_TRUE(out.accepted);
  EXPECT_EQ(out.calc_code, kCalcNone);

  out = Propose(kCalcDefaults, 4, 22, "", "{Esc}");
  EXPECT_EQ(out.value, "");
  EXPECT_FALSE(out.accepted);

  out = Propose(kCalcDefaults, 4, 22, "Troy", "");
  EXPECT_TRUE(out.returned) << "a field with a value shows no list";
  EXPECT_EQ(out.calc_code, kCalcNone);
}

}  // namespace
}  // namespace clientdb
