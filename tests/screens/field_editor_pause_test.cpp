// What happens one second into a key wait: the automatic help of the field
// and the proposal of its calculation code.
#include <gtest/gtest.h>

#include "field_editor_fixture.h"

namespace clientdb {
namespace {

// Checks what a second without a key does inside a field: it opens the field's help, or runs the
// proposal for its calculation code. The constructor gives the field two help lines. Tests set the
// help switch, the code or the proposal hook before Run, and scripts state their pauses in
// milliseconds. The editor writes back to the switch and the code, so their values afterwards are
// part of what is tested.
class PauseTest : public FieldEditorTest {
 protected:
  PauseTest() {
    // Comes before the help range is set, because Define resets info_.
    Define(kAlphanumeric, 10);
    info_.def.help_first = 1;
    info_.def.help_last = 2;
    UseHelpFile({"Type the client's last name.", "Use capitals where the client does."});
  }
  bool HelpShown() const { return ScreenHas("Type the client's last name."); }
};

TEST_F(PauseTest, AutomaticHelpOpensAtTheFirstPause) {
  auto_help_ = 1;
  EXPECT_FALSE(Run("{wait 1000}").left);  // the script ends inside the help window
  EXPECT_TRUE(HelpShown()) << Screen();
  EXPECT_TRUE(ScreenHas("ALPHA NUMERIC FIELD:  Enter a maximum of 10 characters."));
}

TEST_F(PauseTest, AutomaticHelpOnlyOncePerField) {
  auto_help_ = 1;
  // Help opens at 1000 ms, F1 closes it, and the five-second pause after the x must not open it
  // again.
  EXPECT_FALSE(Run("{wait 1500}{F1}x{wait 5000}").left);
  EXPECT_FALSE(HelpShown()) << Screen();
}

TEST_F(PauseTest, NoHelpWhileTheUserTypes) {
  auto_help_ = 1;
  // The waits add up to 2700 ms, but each key starts the second afresh and no single wait reaches
  // 1000.
  const Outcome out = Run("{wait 900}a{wait 900}b{wait 900}{Enter}");
  ASSERT_TRUE(out.left) << "a help window would have waited for [F1]";
  EXPECT_EQ(out.value, "ab");
}

TEST_F(PauseTest, NoAutomaticHelpWhenOff) {
  EXPECT_FALSE(Run("{wait 3000}").left);
  EXPECT_FALSE(HelpShown());
}

TEST_F(PauseTest, AltF1SwitchesTheSettingForTheNextField) {
  EXPECT_FALSE(Run("{A-F1}{wait 2000}").left);
  EXPECT_EQ(auto_help_, 1);
  EXPECT_FALSE(HelpShown()) << "the field in hand keeps the setting it started with";

  // The reverse case: the field starts with help on, so the pause still opens it although Alt+F1
  // has already set the switch to 0.
  auto_help_ = 1;
  EXPECT_FALSE(Run("{A-F1}{wait 2000}").left);
  EXPECT_EQ(auto_help_, 0);
  EXPECT_TRUE(HelpShown());
}

TEST_F(PauseTest, F1ShowsTheHelpAndItsTypeLine) {
  EXPECT_FALSE(Run("{F1}").left);
  EXPECT_TRUE(HelpShown());
  // The first F1 opens the help and the second closes it, so "ok" reaches the field.
  const Outcome out = Run("{F1}{F1}ok{Enter}");
  ASSERT_TRUE(out.left);
  EXPECT_EQ(out.value, "ok");
}

// The proposal runs once, one second into a wait, whatever the user does after.
TEST_F(PauseTest, ProposalRunsOnceOneSecondIntoAWait) {
  std::vector<int64_t> calls;
  int seen_code = 0;
  context_.propose = [&](int& code, int screen, int field, std::string& value, bool& accepted) {
    calls.push_back(h_.clock.MonotonicMs());
    seen_code = code;
    EXPECT_EQ(screen, 1);
    EXPECT_EQ(field, 1);
    EXPECT_EQ(value, "ab");
    accepted = false;
    // Clearing the code spends the proposal, so the later pauses do not call the hook again.
    code = 0;
  };
  calc_code_ = 1;
  const Outcome out = Run("a{wait 900}b{wait 2500}{wait 2000}{Enter}");
  ASSERT_TRUE(out.left);
  ASSERT_EQ(calls.size(), 1u);
  // The b at 900 ms restarts the second, which is then up at 1900.
  EXPECT_EQ(calls[0], 900 + 1000);
  EXPECT_EQ(seen_code, 1);
  EXPECT_EQ(calc_code_, 0);
}

// A key that comes just as the second is up is taken first.
TEST_F(PauseTest, ProposalNotRunWithoutAPause) {
  int calls = 0;
  context_.propose = [&](int&, int, int, std::string&, bool&) { ++calls; };
  calc_code_ = 2;
  // The x comes 1 ms early. Enter comes exactly when the second is up and is still taken first, so
  // the code stays 2.
  ASSERT_TRUE(Run("{wait 999}x{wait 1000}{Enter}").left);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(calc_code_, 2);
}

TEST_F(PauseTest, AcceptedProposalEndsTheField) {
  Define(kNumeric, 3, 0, 0, 120);
  context_.propose = [&](int& code, int, int, std::string& value, bool& accepted) {
    value = "42";
    accepted = true;
    code = 0;
  };
  calc_code_ = 1;
  // No Enter in the script: accepting the proposal is what leaves the field, with kExitEnter.
  const Outcome out = Run("{wait 1000}");
  ASSERT_TRUE(out.left);
  EXPECT_EQ(out.code, kExitEnter);
  EXPECT_EQ(out.value, "42");
  EXPECT_EQ(h_.Row(kRow), std::string(kColumn - 2, ' ') + "42");
}

TEST_F(PauseTest, DeclinedProposalStillShowsItsValue) {
  Define(kNumeric, 3, 0, 0, 120);
  context_.propose = [&](int& code, int, int, std::string& value, bool& accepted) {
    value = "42";
    accepted = false;
    code = 0;
  };
  calc_code_ = 1;
  EXPECT_FALSE(Run("{wait 1000}").left);
  // Still in edit form: "42" starts at column 38, the left of the three-column area, whereas the
  // accepted value above ends at column 40.
  EXPECT_EQ(h_.Row(kRow), std::string(kColumn - 3, ' ') + "42");
  EXPECT_EQ(h_.Attr(kRow, kColumn - 2), h_.colors[6]);
}

TEST_F(PauseTest, ProposalWithoutAHookIsSpent) {
  calc_code_ = 1;
  ASSERT_TRUE(Run("{wait 1500}{Enter}").left);
  // With no hook installed the pause still sets the code to 0.
  EXPECT_EQ(calc_code_, 0);
}

}  // namespace
}  // namespace clientdb
