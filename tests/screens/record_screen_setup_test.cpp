// The setup of each field of the record screens: proposal codes, read-only
// reasons, status texts with their keys, the meaning of [F2], edit flags.
#include "screens/record_screen_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/field_editor.h"
#include "screens/proposals.h"

namespace clientdb {
namespace {

using L = RecordLayout;

// Gives the mask of one function key. Masks are joined with |, so F(7) | F(9) stands for both keys
// at once.
constexpr int F(int n) { return FieldFunctionKey(n); }
constexpr int kHelp = F(9);
// Keys that the master layouts expect on each field in the table; fields with [F2] or the dial
// keys add their own masks to it.
constexpr int kMaster = F(7) | F(9);

// One row of the table. The members up to field are the input of SetUpField and the rest is what
// it must return. A calc_code of 0 means no proposal, and an empty reason means that no read-only
// text is expected.
struct SetupCase {
  L layout;
  int first_screen;
  int screen;
  int field;
  int calc_code;
  const char* reason;
  int function_keys;
  int f2_mode;
  int edit_flags;
  const char* status;  // the texts after "[F1]Help", as column:text pairs
};

// Expected at two places, field 40 of the two-screen layout and field 24 of the one-screen layout,
// so both must give the same wording.
constexpr const char* kDay = "This field is automatically set by the Follow Up Date.";
constexpr const char* kAgent = "The agent must be selected with the [F2] key.";

// Builds the 80-column line a field should show. "10:[F2]Letter|60:[F7]Notes" puts [F2]Letter at
// index 9 and [F7]Notes at index 59, behind the help text at index 0. An empty string skips the
// loop and leaves the help text alone.
std::string StatusLine(const std::string& texts) {
  std::string line(80, ' ');
  line.replace(0, 8, "[F1]Help");
  size_t at = 0;
  while (at < texts.size()) {
    const size_t colon = texts.find(':', at);
    // The search starts at the colon after the column number, so a text may hold further colons
    // but no '|', which would end it early.
    const size_t end = texts.find('|', colon);
    const int column = std::stoi(texts.substr(at, colon - at));
    const std::string text =
        texts.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
    // Columns count from 1 and string indexes from 0. Replacing as many characters as the text has
    // keeps the line at 80, provided the text ends by column 80.
    line.replace(static_cast<size_t>(column - 1), text.size(), text);
    // After the last pair there is no '|', so the position moves to the end of the string and
    // stops the loop.
    at = end == std::string::npos ? texts.size() : end + 1;
  }
  return line;
}

// Runs SetUpField with no optional setting switched on, so the rows show what comes from layout,
// screen and field alone. A new field with a setup of its own needs a row here.
TEST(RecordScreenSetupTest, FieldsOfTheSetupTables) {
  const SetupCase cases[] = {
      // Two-screen layout, screen 4.
      {L::kMasterTwoScreen, 4, 4, 1, 0, "", kMaster | F(2), kF2Letter, 0,
       "10:[F2]Letter|60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 12, 0, "", kMaster | F(2), kF2Letter, 0,
       "10:[F2]Letter|60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 3, 0, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 5, kCalcAge, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 15, kCalcAge, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 6, 0, "", kMaster, kF2None, kEditAutoAccept, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 8, 0, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 25, 0, "", kMaster | F(5) | F(6), kF2None, kEditAutoAccept,
       "41:[F5]Dial [F6]Modem|60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 27, 0, "", kMaster | F(5) | F(6), kF2None, 0,
       "41:[F5]Dial [F6]Modem|60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 30, 0, "", kMaster | F(2), kF2Transfer, 0,
       "10:[F2]Transfer|60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 32, 0, "", kMaster, kF2None, kEditAutoAccept, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 4, 40, 0, kDay, kMaster, kF2None, 0, "60:[F7]Notes"},
      // Two-screen layout, screen 5.
      {L::kMasterTwoScreen, 4, 5, 1, 0, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 5, 7, 0, "", kMaster | F(5) | F(6), kF2None, kEditAutoAccept,
       "41:[F5]Dial [F6]Modem|60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 5, 8, 0, "", kMaster | F(5) | F(6), kF2None, 0,
       "41:[F5]Dial [F6]Modem|60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 5, 25, kCalcAge, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterTwoScreen, 4, 5, 35, 0, kAgent, kMaster | F(2), kF2SelectAgent, 0,
       "10:[F2]Select|60:[F7]Notes"},
      // One-screen layout.
      {L::kMasterOneScreen, 3, 3, 7, 0, "", kMaster | F(2), kF2Letter, 0,
       "10:[F2]Letter|60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 10, kCalcAge, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 15, 0, "", kMaster | F(5) | F(6), kF2None, kEditAutoAccept,
       "41:[F5]Dial [F6]Modem|60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 17, 0, "", kMaster | F(5) | F(6), kF2None, 0,
       "41:[F5]Dial [F6]Modem|60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 26, 0, "", kMaster | F(2), kF2Transfer, 0,
       "10:[F2]Transfer|60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 28, 0, "", kMaster, kF2None, kEditAutoAccept, "60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 24, 0, kDay, kMaster, kF2None, 0, "60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 32, 0, kAgent, kMaster | F(2), kF2SelectAgent, 0,
       "10:[F2]Select|60:[F7]Notes"},
      {L::kMasterOneScreen, 3, 3, 35, 0, "", kMaster, kF2None, 0, "60:[F7]Notes"},
      // POLICY, appended after the five master screens.
      {L::kPolicy, 6, 6, 13, kCalcPremium, "", kHelp, kF2None, 0, ""},
      {L::kPolicy, 6, 6, 16, kCalcName, "", kHelp, kF2None, 0, ""},
      {L::kPolicy, 6, 6, 21, kCalcName, "", kHelp, kF2None, 0, ""},
      {L::kPolicy, 6, 6, 1, 0, "", kHelp, kF2None, 0, ""},
      {L::kPolicy, 6, 7, 13, 0, "", kHelp, kF2None, 0, ""},
      // Other systems: nothing of their own.
      {L::kOther, 6, 6, 13, 0, "", kHelp, kF2None, 0, ""},
  };
  for (const SetupCase& c : cases) {
    // Names the failing row as layout number, then screen.field, because the expectations below
    // are shared by the whole table.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.layout)) + " " + std::to_string(c.screen) + "." +
                 std::to_string(c.field));
    // A new input for each row keeps the optional settings at their defaults, which is why no row
    // expects [F3], [F4] or [F8].
    FieldSetupInput in;
    in.layout = c.layout;
    in.first_screen = c.first_screen;
    in.screen = c.screen;
    in.field = c.field;
    const FieldSetup s = SetUpField(in);
    EXPECT_EQ(s.calc_code, c.calc_code);
    EXPECT_EQ(s.read_only_reason, c.reason);
    // The mask is compared as a whole, so a key too many fails just like a missing one.
    EXPECT_EQ(s.function_keys, c.function_keys);
    EXPECT_EQ(s.f2_mode, c.f2_mode);
    EXPECT_EQ(s.edit_flags, c.edit_flags);
    EXPECT_EQ(s.status_text, StatusLine(c.status));
  }
}

// Switches on the three optional settings for a field that already has dial keys and auto accept,
// to show that they add to a field's own setup instead of replacing it.
TEST(RecordScreenSetupTest, DefaultsLoadAndUpperCaseAddToAnyField) {
  FieldSetupInput in;
  in.layout = RecordLayout::kMasterTwoScreen;
  in.first_screen = 4;
  in.screen = 4;
  in.field = 25;
  in.has_defaults = true;
  in.entered_from_companion = true;
  in.upper_case_entry = true;
  const FieldSetup s = SetUpField(in);
  EXPECT_EQ(s.status_text,
            StatusLine("23:[F3]Menu [F4]Save|41:[F5]Dial [F6]Modem|60:[F7]Notes|70:[F8]Load"));
  // [F2] is absent because field 25 has no [F2] meaning in the table above.
  EXPECT_EQ(s.function_keys, F(3) | F(4) | F(5) | F(6) | F(7) | F(8) | F(9));
  EXPECT_EQ(s.edit_flags, kEditUpperCase | kEditAutoAccept);
  // Field 25 has no proposal of its own, so the defaults fill the gap.
  EXPECT_EQ(s.calc_code, kCalcDefaults);

  // An age field keeps its own proposal; POLICY has no [F7] or [F8].
  in.field = 5;
  // The same input with only the field changed: field 5 has an age proposal, and that one wins
  // over the defaults.
  EXPECT_EQ(SetUpField(in).calc_code, kCalcAge);
  in.layout = RecordLayout::kPolicy;
  // Both screen numbers move to 6, since the layout counts as starting there. The three settings
  // stay on from above.
  in.first_screen = in.screen = 6;
  in.field = 2;
  const FieldSetup p = SetUpField(in);
  // The companion setting is still true here, yet neither [F7] nor [F8] may appear in this layout.
  EXPECT_EQ(p.status_text, StatusLine("23:[F3]Menu [F4]Save"));
  EXPECT_EQ(p.function_keys, F(3) | F(4) | F(9));
  EXPECT_EQ(p.edit_flags, kEditUpperCase);
  EXPECT_EQ(p.calc_code, kCalcDefaults);
}

TEST(RecordScreenSetupTest, LayoutBySystemAndMode) {
  EXPECT_EQ(RecordLayoutOf("MASTER", 0), RecordLayout::kMasterTwoScreen);
  // The second argument chooses between the two master layouts. For "POLICY" a 1 does not lead to
  // a one-screen master layout.
  EXPECT_EQ(RecordLayoutOf("MASTER", 1), RecordLayout::kMasterOneScreen);
  EXPECT_EQ(RecordLayoutOf("POLICY", 1), RecordLayout::kPolicy);
  EXPECT_EQ(RecordLayoutOf("AUTO", 0), RecordLayout::kOther);
}

}  // namespace
}  // namespace clientdb
