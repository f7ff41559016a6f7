/*
 * Works out how a record field is to be edited from its layout, screen and field number, and
 * paints the texts of row 1. SetUpField collects the field's roles in a MasterSetup, taken from
 * the tables of TwoScreenSetup or OneScreenSetup, and turns them into proposal code, read-only
 * reason, status line, allowed keys and edit flags. Other layouts keep a MasterSetup without
 * roles, so only their own rules and the general ones apply. Where two rules set the proposal
 * code, the later one wins.
 */
#include "screens/record_screen_setup.h"

#include <algorithm>
#include <initializer_list>

#include "screens/field_editor.h"
#include "screens/proposals.h"

namespace clientdb {

namespace {

// One field of the master setup: the screen counted from S1 (0 or 1) and
// the field number.
struct Place {
  int offset;
  int field;
};

bool Holds(std::initializer_list<Place> places, int offset, int field) {
  return std::any_of(places.begin(), places.end(),
                     [&](const Place& p) { return p.offset == offset && p.field == field; });
}

// The roles the master setup gives a field.
struct MasterSetup {
  bool age = false;
  bool follow_up_day = false;  // read-only: set by the follow-up date
  bool agent = false;
  bool letter = false;
  bool dial = false;
  bool transfer = false;
  bool auto_accept = false;
};

MasterSetup TwoScreenSetup(int screen, int offset, int field) {
  MasterSetup m;
  m.age = Holds({{0, 5}, {0, 15}, {1, 13}, {1, 17}, {1, 21}, {1, 25}}, offset, field);
  m.follow_up_day = Holds({{0, 34}, {0, 40}}, offset, field);
  m.agent = Holds({{1, 35}}, offset, field);
  m.letter = Holds({{0, 1}, {0, 2}, {0, 11}, {0, 12}}, offset, field);
  m.dial = Holds({{0, 25}, {0, 26}, {0, 27}, {1, 6}, {1, 7}, {1, 8}}, offset, field);
  m.transfer = Holds({{0, 30}, {0, 36}}, offset, field);
  // The auto-accept fields are named by their absolute screens.
  if (screen == kTwoScreenFirst) {
    // With offset 0 on both sides only the field number is compared, whatever first_screen is:
    // screen 5 opened as the first screen still uses the list for screen 5.
    m.auto_accept = Holds(
        {{0, 6}, {0, 7}, {0, 16}, {0, 17}, {0, 25}, {0, 26}, {0, 31}, {0, 32}, {0, 37}, {0, 38}}, 0,
        field);
  } else if (screen == kTwoScreenSecond) {
    m.auto_accept = Holds({{0, 6}, {0, 7}}, 0, field);
  }
  return m;
}

MasterSetup OneScreenSetup(int offset, int field) {
  MasterSetup m;
  if (offset != 0) return m;
  m.age = Holds({{0, 5}, {0, 10}}, 0, field);
  m.follow_up_day = Holds({{0, 24}, {0, 30}}, 0, field);
  m.agent = Holds({{0, 32}}, 0, field);
  m.letter = Holds({{0, 1}, {0, 2}, {0, 6}, {0, 7}}, 0, field);
  m.dial = Holds({{0, 15}, {0, 16}, {0, 17}}, 0, field);
  m.transfer = Holds({{0, 20}, {0, 26}}, 0, field);
  m.auto_accept = Holds({{0, 15}, {0, 16}, {0, 21}, {0, 22}, {0, 27}, {0, 28}}, 0, field);
  return m;
}

void Write(std::string& line, int column, std::string_view text) {
  // Replaces as many characters as it writes, so the line keeps its length. The text must end
  // within the line; column counts from 1.
  line.replace(static_cast<size_t>(column - 1), text.size(), text);
}

}  // namespace

RecordLayout RecordLayoutOf(std::string_view current_system, int db_mode) {
  if (current_system == "MASTER") {
    // Any db_mode but 1 means two screens.
    return db_mode == 1 ? RecordLayout::kMasterOneScreen : RecordLayout::kMasterTwoScreen;
  }
  if (current_system == "POLICY") return RecordLayout::kPolicy;
  if (current_system == "AGENT") return RecordLayout::kAgent;
  return RecordLayout::kOther;
}

FieldSetup SetUpField(const FieldSetupInput& in) {
  FieldSetup setup;
  const bool master = IsMasterLayout(in.layout);
  const int offset = in.screen - in.first_screen;
  MasterSetup m;
  if (in.layout == RecordLayout::kMasterTwoScreen) m = TwoScreenSetup(in.screen, offset, in.field);
  if (in.layout == RecordLayout::kMasterOneScreen) m = OneScreenSetup(offset, in.field);

  setup.calc_code = in.has_defaults ? kCalcDefaults : kCalcNone;
  // Replaces kCalcDefaults, but the [F3] and [F4] keys below depend on has_defaults alone and stay
  // available.
  if (m.age) setup.calc_code = kCalcAge;
  if (in.layout == RecordLayout::kPolicy && offset == 0) {
    if (in.field == 16 || in.field == 17 || in.field == 21) setup.calc_code = kCalcName;
    if (in.field == 13) setup.calc_code = kCalcPremium;
  }

  if (m.follow_up_day) setup.read_only_reason = kFollowUpReadOnlyReason;
  if (m.agent) setup.read_only_reason = kAgentReadOnlyReason;

  // The status texts in their fixed order; each names the keys it allows.
  std::string& line = setup.status_text;
  // The texts have fixed columns that do not overlap: the longest [F2] text fills 10 to 21, the
  // defaults 23 to 39, dialing 41 to 58, notes 60 to 68 and load 70 to 77.
  line.assign(kScreenCols, ' ');
  Write(line, 1, "[F1]Help");
  setup.function_keys = FieldFunctionKey(9);
  if (in.has_defaults) {
    Write(line, 23, "[F3]Menu [F4]Save");
    setup.function_keys |= FieldFunctionKey(3) | FieldFunctionKey(4);
  }
  if (master) {
    Write(line, 60, "[F7]Notes");
    setup.function_keys |= FieldFunctionKey(7);
  }
  if (master && in.entered_from_companion) {
    Write(line, 70, "[F8]Load");
    setup.function_keys |= FieldFunctionKey(8);
  }
  // Letter, agent and transfer share column 10 and f2_mode; this works because the tables give no
  // field more than one of these roles.
  if (m.letter) {
    Write(line, 10, "[F2]Letter");
    setup.function_keys |= FieldFunctionKey(2);
    setup.f2_mode = kF2Letter;
  }
  if (m.dial) {
    Write(line, 41, "[F5]Dial [F6]Modem");
    setup.function_keys |= FieldFunctionKey(5) | FieldFunctionKey(6);
  }
  if (m.agent) {
    Write(line, 10, "[F2]Select");
    setup.function_keys |= FieldFunctionKey(2);
    setup.f2_mode = kF2SelectAgent;
  }
  if (m.transfer) {
    Write(line, 10, "[F2]Transfer");
    setup.function_keys |= FieldFunctionKey(2);
    setup.f2_mode = kF2Transfer;
  }

  setup.edit_flags = in.upper_case_entry ? kEditUpperCase : 0;
  if (m.auto_accept) setup.edit_flags |= kEditAutoAccept;
  // The agent's telephone: area code and exchange move on when full, as
  // the client's do.
  if (in.layout == RecordLayout::kAgent && (in.field == 7 || in.field == 8)) {
    setup.edit_flags |= kEditAutoAccept;
  }
  return setup;
}

void DrawInsurerName(Ui& ui, const ColorTable& colors) {
  const int length = static_cast<int>(kInsurerName.size());
  // The 26 characters of the name start at column 27 and end at 52.
  ui.video.Locate(1, 40 - length / 2);
  ui.video.PutText(kInsurerName, 0, Attr(colors, 1));
}

void DrawLastUpdate(Ui& ui, const ColorTable& colors, std::string_view last_update_text) {
  std::string text = "Last Update: ";
  text += last_update_text;
  // Cuts the text at column 80: 23 characters fit from column 58, 13 of them the heading, leaving
  // 10 for the date. The min keeps resize from lengthening a shorter text.
  text.resize(std::min<size_t>(text.size(), kScreenCols - 58 + 1));
  ui.video.Locate(1, 58);
  ui.video.PutText(text, 0, Attr(colors, 2));
}

}  // namespace clientdb
