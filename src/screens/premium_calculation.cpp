#include <cmath>
#include <string>

#include "dos/number_text.h"
#include "screens/proposals.h"

namespace clientdb {

namespace {

struct ModeFactor {
  std::string_view mode;
  int factor;
};
constexpr ModeFactor kModeFactors[] = {
    {"Annual", 1}, {"Semi-Annual", 2}, {"Quarterly", 4}, {"Monthly", 12}, {"Monthly C-O-M", 12},
};

// Where the premium's fields lie before the annualized premium.
constexpr int kModeFieldsBefore = 4;
constexpr int kPremiumFieldsBefore = 3;

// Beyond this the product has no room for millionths in a double.
constexpr double kExactLimit = 9e15;

}  // namespace

int PremiumModeFactor(std::string_view mode) {
  for (const ModeFactor& entry : kModeFactors) {
    if (entry.mode == mode) return entry.factor;
  }
  return 1;
}

float AnnualizedPremium(double premium, int factor) {
  const double annual = premium * factor;
  // Cut to whole cents. The product is first taken to the nearest millionth,
  // so that an amount of whole cents that a double holds a hair below its
  // value (0.29 is 0.28999...) keeps its last cent.
  const double millionths = std::round(annual * 1e6);
  const double cents =
      std::fabs(millionths) < kExactLimit ? std::floor(millionths / 1e4) : std::floor(annual * 100);
  return static_cast<float>(cents * 0.01);
}

std::string PremiumProposalLine(float amount) {
  return "An Annualized Premium of $" + NumberText(amount) + " has been calculated.";
}

void ProposePremium(const ProposalContext& context, int screen, int field, std::string& value,
                    bool& accepted) {
  if (field <= kModeFieldsBefore) return;
  const ScreenTables& tables = context.defaults.tables;
  const std::string& mode = tables.field_values[screen][field - kModeFieldsBefore];
  const std::string& premium = tables.field_values[screen][field - kPremiumFieldsBefore];
  if (mode.empty() || premium.empty()) return;
  const float amount = AnnualizedPremium(TextToNumber(premium), PremiumModeFactor(mode));
  if (static_cast<float>(TextToNumber(value)) == amount) return;
  FieldEditContext& edit = context.defaults.edit;
  if (!AcceptProposal(edit.ui, edit.colors, PremiumProposalLine(amount))) return;
  value = NumberText(amount);
  accepted = true;
}

}  // namespace clientdb
