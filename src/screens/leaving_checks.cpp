/*
 * Checks a record screen when the user leaves it and names the message to show and the field to
 * return to. CheckLeavingScreen picks a list of rules by record layout and by the screen's
 * position within the record, then runs them against the stored field values. The first rule that
 * fails is the one reported, so the order of each list decides what the user is told first.
 */
#include "screens/leaving_checks.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dos/number_text.h"
#include "dos/text.h"
#include "screens/state_table.h"
#include "ui/message_numbers.h"

namespace clientdb {

namespace {

using Values = std::array<std::string, kMaxFields + 1>;

struct Check {
  // Returns true when the value is wrong, not when it is right.
  std::function<bool(const Values&)> fails;
  int message;
  int resume_field;
};

bool Empty(const Values& v, int field) { return v[field].empty(); }
// Text made of spaces counts as blank here, while Empty looks at the length alone and lets it
// pass.
bool Blank(const Values& v, int field) { return FirstNonBlank(v[field]) == 0; }

// offset is the screen's distance from the record's first screen, 0 for the first. Field numbers
// are those of that screen, so the two master layouts hold the same rules under different numbers,
// such as state in 23 or 13.
std::vector<Check> ChecksOf(RecordLayout layout, int offset) {
  switch (layout) {
    case RecordLayout::kMasterTwoScreen:
      if (offset == 0) {
        return {
            {[](const Values& v) { return Blank(v, 1); }, kMsgNameRequired, 1},
            {[](const Values& v) { return Empty(v, 5); }, kMsgAgeRequired, 5},
            {[](const Values& v) { return !Empty(v, 11) && Empty(v, 15); }, kMsgSpouseAgeRequired,
             15},
            {[](const Values& v) { return !IsStateCode(v[23]); }, kMsgInvalidState, 23},
        };
      }
      if (offset == 1) {
        // An empty state is allowed here, unlike on the first screen, where the code is tested
        // whatever the field holds.
        return {{[](const Values& v) { return !Empty(v, 4) && !IsStateCode(v[4]); },
                 kMsgInvalidState, 4}};
      }
      return {};
    case RecordLayout::kMasterOneScreen:
      if (offset != 0) return {};
      return {
          {[](const Values& v) { return Blank(v, 1); }, kMsgNameRequired, 1},
          {[](const Values& v) { return Empty(v, 5); }, kMsgAgeRequired, 5},
          {[](const Values& v) { return !Empty(v, 6) && Empty(v, 10); }, kMsgSpouseAgeRequired, 10},
          {[](const Values& v) { return !IsStateCode(v[13]); }, kMsgInvalidState, 13},
      };
    case RecordLayout::kPolicy:
      if (offset != 0) return {};
      return {
          {[](const Values& v) { return Empty(v, 1); }, kMsgPolicyNumberRequired, 1},
          {[](const Values& v) { return TextToNumber(v[2]) == 0; }, kMsgFaceAmountZero, 2},
          {[](const Values& v) { return Empty(v, 3); }, kMsgCompanyRequired, 3},
          {[](const Values& v) { return Empty(v, 4); }, kMsgPlanRequired, 4},
          {[](const Values& v) { return Empty(v, 17); }, kMsgInsuredRequired, 17},
      };
    case RecordLayout::kAgent:
      // offset is not consulted, so this rule applies to any screen checked with this layout.
      return {{[](const Values& v) { return !Empty(v, 5) && !IsStateCode(v[5]); }, kMsgInvalidState,
               5}};
    case RecordLayout::kOther:
      return {};
  }
  return {};
}

}  // namespace

std::optional<LeavingCheckFailure> CheckLeavingScreen(RecordLayout layout, int first_screen,
                                                      int screen, const ScreenTables& tables) {
  // Guards the array index below; a screen out of range passes as having no failure.
  if (screen < 1 || screen > kMaxScreens) return std::nullopt;
  const Values& values = tables.field_values[screen];
  for (const Check& check : ChecksOf(layout, screen - first_screen)) {
    if (check.fails(values)) return LeavingCheckFailure{check.message, check.resume_field};
  }
  return std::nullopt;
}

}  // namespace clientdb
