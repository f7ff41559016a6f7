// What the client record screen gives each field before it is edited: the
// proposal code, the read-only reason, the status line with the function
// keys it allows, the meaning of [F2], and the edit flags. The master
// system's fields and the first POLICY screen have their own setup, bound
// to the field numbers of the shipped definitions.
#ifndef CLIENTDB_SCREENS_RECORD_SCREEN_SETUP_H_
#define CLIENTDB_SCREENS_RECORD_SCREEN_SETUP_H_

#include <string>
#include <string_view>

#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// Which record the screens show, and so which field rules apply.
enum class RecordLayout {
  kMasterTwoScreen,  // the client on screens 4 and 5
  kMasterOneScreen,  // the client on screen 3
  kPolicy,           // the POLICY system of CLIENT.SUB
  kAgent,            // an agent of the AGENT data file on screen 2 (clientdb agents)
  kOther,            // any other system: generic editing only
};

// current_system: "MASTER" for the client's master data, else the data file
// name of the CLIENT.SUB system ("POLICY"), or "AGENT" for the agent file.
// db_mode 1 puts the master data on one screen.
RecordLayout RecordLayoutOf(std::string_view current_system, int db_mode);
inline bool IsMasterLayout(RecordLayout layout) {
  return layout == RecordLayout::kMasterTwoScreen || layout == RecordLayout::kMasterOneScreen;
}

// The screens of the master layouts.
inline constexpr int kOneScreenClient = 3;
inline constexpr int kTwoScreenFirst = 4;
inline constexpr int kTwoScreenSecond = 5;

// What [F2] does on a field.
inline constexpr int kF2None = -1;
inline constexpr int kF2SelectAgent = 0;
inline constexpr int kF2Letter = 1;
inline constexpr int kF2Transfer = 2;

inline constexpr std::string_view kFollowUpReadOnlyReason =
    "This field is automatically set by the Follow Up Date.";
inline constexpr std::string_view kAgentReadOnlyReason =
    "The agent must be selected with the [F2] key.";

struct FieldSetupInput {
  RecordLayout layout = RecordLayout::kOther;
  int first_screen = 0;  // S1, the first screen of the run
  int screen = 0;
  int field = 0;
  bool has_defaults = false;  // the field has a defaults file
  bool entered_from_companion = false;
  bool upper_case_entry = false;
};

struct FieldSetup {
  int calc_code = 0;  // kCalcNone or a proposal code of screens/proposals.h
  std::string read_only_reason;
  std::string status_text;  // always 80 characters
  int function_keys = 0;    // FieldFunctionKey bits
  int f2_mode = kF2None;
  int edit_flags = 0;
};

FieldSetup SetUpField(const FieldSetupInput& input);

// The insurer's name shown on row 1 of every record screen when the
// installation asks for it.
inline constexpr std::string_view kInsurerName = "Orvalle Mutual of Tarnwick";

// Row 1 of a record screen just drawn: the insurer's name centred on the
// row (colour slot 1); "Last Update: " and the date from column 58 (slot 2).
void DrawInsurerName(Ui& ui, const ColorTable& colors);
void DrawLastUpdate(Ui& ui, const ColorTable& colors, std::string_view last_update_text);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_RECORD_SCREEN_SETUP_H_
