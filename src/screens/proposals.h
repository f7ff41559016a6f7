// Values the record screens propose while the user pauses on a field: an
// age from the date of birth in the field before, a saved default, the
// client's or spouse's name, or an annualized premium from the premium and
// its payment mode. The field editor runs the proposal of a field's code one
// second into a key wait (FieldEditContext::propose).
#ifndef CLIENTDB_SCREENS_PROPOSALS_H_
#define CLIENTDB_SCREENS_PROPOSALS_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "screens/defaults_list.h"
#include "screens/field_editor.h"

namespace clientdb {

// Proposal codes besides kCalcNone.
inline constexpr int kCalcAge = 1;       // age from the date of birth in field - 1
inline constexpr int kCalcDefaults = 2;  // the field's saved defaults, on an empty field
inline constexpr int kCalcName = 3;      // the client's or spouse's name, on an empty field
inline constexpr int kCalcPremium = 4;   // mode in field - 4 times premium in field - 3

// Where the names of the client and the spouse are: the master record's
// first client screen.
inline constexpr int kMasterNameScreen = 4;
inline constexpr int kClientNameField = 1;
inline constexpr int kSpouseNameField = 11;

struct ProposalContext {
  const DefaultsContext& defaults;  // terminal, files, clock and the screen tables
  int age_nearest = 0;              // 0: age at last birthday; else at nearest birthday
};

// Runs the proposal of calc_code for field of screen. value is the field's
// text and receives a proposal the user took; accepted tells the editor to
// end the field as if [Enter] had been pressed. calc_code is kCalcNone on
// return, whatever happened.
void CalcPopup(const ProposalContext& context, int& calc_code, int screen, int field,
               std::string& value, bool& accepted);

// The hook for FieldEditContext::propose; context must outlive it.
ProposalHook MakeProposalHook(const ProposalContext& context);

// --- each proposal (CalcPopup runs the one of the code)

void ProposeAge(const ProposalContext& context, int screen, int field, std::string& value,
                bool& accepted);
void ProposeDefault(const ProposalContext& context, int screen, int field, std::string& value,
                    bool& accepted);
void ProposeName(const ProposalContext& context, int screen, int field, std::string& value,
                 bool& accepted);
void ProposePremium(const ProposalContext& context, int screen, int field, std::string& value,
                    bool& accepted);

// The centred question box of a calculated proposal: line, an empty line
// and the [Enter]/[Esc] lines. True when the user pressed [Enter].
bool AcceptProposal(Ui& ui, const ColorTable& colors, const std::string& line);

// --- the calculations, without the screen

// The age of a person born on birth (MMDDYY, or MM-DD-YY) on today's date:
// at the last birthday, or at the nearest one (a birthday more than 182
// days away, counted in days of a year without 29 February, moves the age
// by one). The birth year is the latest year ending in YY that does not put
// the birth after today. nullopt when birth is empty or holds an age (one
// or two characters).
std::optional<int> AgeOnDate(std::string_view birth, const DateTime& today, bool nearest);

// Payments per year of a premium mode text (exact match): Annual 1,
// Semi-Annual 2, Quarterly 4, Monthly and Monthly C-O-M 12, anything else 1.
int PremiumModeFactor(std::string_view mode);

// premium x factor, cut (not rounded) to whole cents, as a single.
float AnnualizedPremium(double premium, int factor);

// The question lines of the two calculated proposals.
std::string AgeProposalLine(int age, bool nearest);
std::string PremiumProposalLine(float amount);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_PROPOSALS_H_
