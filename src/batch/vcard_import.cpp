#include "batch/vcard_import.h"

#include <algorithm>
#include <map>

#include "batch/transfer_line.h"
#include "dos/text.h"
#include "store/client_save.h"
#include "store/store_transaction.h"

namespace clientdb {
namespace {

constexpr int kHome = 4, kOffice = 5;
constexpr int kNameField = 1, kSalutation = 2, kSex = 3, kAge = 5, kHomeState = 23, kOfficeState = 4;
constexpr int kRequiredFields[] = {kNameField, kSex, kAge, kHomeState};

std::string Trimmed(std::string text) {
  TrimBoth(text);
  return text;
}

std::string Label(const std::vector<CsvColumn>& columns, int screen, int field) {
  for (const CsvColumn& column : columns) {
    if (column.screen == screen && column.field == field) return column.name;
  }
  return "Field " + std::to_string(screen - kHome + 1) + "." + std::to_string(field);
}

}  // namespace

VCardImportResult VCardClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                                    const std::vector<CsvColumn>& columns, std::string_view text,
                                    WriteMode mode, bool check_only, const DateTime& today,
                                    int age_nearest) {
  VCardImportResult result;
  std::vector<VCard> cards;
  std::vector<VCardProblem> read_problems;
  ReadVCards(text, cards, read_problems);
  for (const VCardProblem& problem : read_problems) {
    result.problems.push_back({problem.line, 0, problem.text});
  }
  result.refused = static_cast<int>(read_problems.size());
  BulkWrites bulk(master);
  ScreenTables work = tables;
  SaveRequest request;
  request.import = true;
  request.never_replace = mode == WriteMode::kNever;
  std::map<std::string, int> cards_by_key;  // the line of each client's card
  for (const VCard& card : cards) {
    if (result.failed) break;
    MappedCard mapped = MapVCard(card, tables, today, age_nearest);
    for (int screen = kHome; screen <= kOffice; ++screen) work.field_values[screen].fill({});
    std::vector<CsvProblem>& problems = mapped.problems;
    for (const ClientValue& value : mapped.values) {
      const FieldDef def = work.Def(value.screen, value.field);
      const std::string label = Label(columns, value.screen, value.field);
      std::string cp437;
      std::string checked;
      const bool text_field = def.type() == kAlphanumeric || def.type() == kConcealed;
      const bool fits = CsvImportValue(def, value.utf8, cp437);
      if (value.screen == kHome && value.field == kSalutation) {
        cp437 = cp437.substr(0, static_cast<size_t>(def.length));  // cut, as the record screen does
      }
      if (!fits) {
        problems.push_back({value.line, 0, label + ": a character the program cannot store"});
      } else if (text_field && static_cast<int>(Trimmed(cp437).size()) > def.length) {
        // Cut, a name or a number would be stored wrong without a word.
        problems.push_back({value.line, 0,
                            label + ": " + value.utf8 + " is longer than the field's " +
                                std::to_string(def.length) + " characters"});
      } else if (!ParseTransferValue(def, work.toggle_lists, cp437, false, checked)) {
        problems.push_back({value.line, 0, label + ": " + value.utf8 + " is not accepted"});
      } else {
        work.field_values[value.screen][value.field] = checked;
      }
    }
    if (problems.empty()) {
      for (int field : kRequiredFields) {
        if (Trimmed(work.field_values[kHome][field]).empty()) {
          std::string text = Label(columns, kHome, field) + ": a value is required";
          if (field == kSex) text += " (the card has no GENDER)";
          if (field == kAge) text += " (the card has no BDAY)";
          if (field == kHomeState) text += " (the card has no home address with a state)";
          problems.push_back({card.line, 0, text});
        }
      }
    }
    if (problems.empty()) {
      std::string key = ClientKeyText(work.field_values[kHome][kNameField]);
      TrimBoth(key);
      UpperCase(key);
      const auto [first, added] = cards_by_key.try_emplace(key, card.line);
      if (!added) {
        problems.push_back({card.line, 0,
                            Label(columns, kHome, kNameField) +
                                ": the same client as the card on line " +
                                std::to_string(first->second)});
      }
    }
    if (!problems.empty()) {
      ++result.refused;
      result.problems.insert(result.problems.end(), problems.begin(), problems.end());
      continue;
    }
    ++result.good;
    if (check_only) continue;
    UpperCase(work.field_values[kHome][kHomeState]);
    UpperCase(work.field_values[kOffice][kOfficeState]);
    int number = 0;
    const SaveResult saved = SaveClient(env, master, work, request, number);
    if (SaveFailed(saved)) {
      result.failed = true;
    } else if (saved == SaveResult::kKept) {
      ++result.kept;
    } else {
      ++result.saved;
    }
  }
  if (!bulk.Finish()) result.failed = true;
  return result;
}

}  // namespace clientdb
