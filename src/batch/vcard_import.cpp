/*
 * Runs the cards of a vCard text through ClientImport, one row for a card. ReadVCards yields cards
 * and unreadable parts, which are merged back into line order; MapVCard turns a card into field
 * values and problems, and ImportCard hands both to the row. Reasons for incomplete clients are
 * gathered on the way and matched to the result's list by position at the end.
 */
#include "batch/vcard_import.h"

#include <algorithm>
#include <limits>

namespace clientdb {
namespace {

constexpr int kHome = 4;
constexpr int kSalutation = 2, kSex = 3, kAge = 5, kHomeState = 23;

std::string NameOf(const std::vector<ImportField>& fields, int screen, int field) {
  for (const ImportField& f : fields) {
    if (f.screen == screen && f.field == field) return f.name;
  }
  // Fallback when the list has no such field: screen 5, field 31 reads "Field 2.31".
  return "Field " + std::to_string(screen - kHome + 1) + "." + std::to_string(field);
}

bool Gives(const MappedCard& mapped, int screen, int field) {
  return std::any_of(mapped.values.begin(), mapped.values.end(),
                     [&](const ClientValue& v) { return v.screen == screen && v.field == field; });
}

// The first count characters of a UTF-8 text.
std::string FirstCharacters(const std::string& utf8, int count) {
  size_t end = 0;
  for (int taken = 0; end < utf8.size(); ++end) {
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) continue;
    // The cut falls where the character after the last wanted one starts, so a character of
    // several octets stays whole: 3 characters of "Zoë B" are the 4 octets of "Zoë".
    if (taken++ == count) break;
  }
  return utf8.substr(0, end);
}

// What the card lacks that would give the blank fields of an incomplete
// client: "no GENDER, no BDAY with a year".
std::string MissingProperties(const MappedCard& mapped) {
  std::string why;
  auto add = [&why](const char* text) { why += (why.empty() ? "the card has " : ", ") + std::string(text); };
  if (!Gives(mapped, kHome, kSex)) add("no GENDER of M or F");
  if (!Gives(mapped, kHome, kAge)) {
    add(mapped.birthday_without_year ? "a BDAY without a year" : "no BDAY");
  }
  if (!Gives(mapped, kHome, kHomeState)) add("no home address with a state");
  return why;
}

void ImportCard(ClientImport& import, const VCard& card, const ScreenTables& tables,
                const std::vector<ImportField>& fields, const DateTime& today, int age_nearest,
                std::vector<std::string>& reasons) {
  const MappedCard mapped = MapVCard(card, tables, today, age_nearest);
  import.BeginRow(card.line);
  for (const CsvProblem& problem : mapped.problems) import.RefuseRow(0, problem.text);
  for (const ClientValue& value : mapped.values) {
    std::string text = value.utf8;
    if (value.screen == kHome && value.field == kSalutation) {
      // Cut as the record screen cuts the salutation it makes from a name.
      text = FirstCharacters(text, tables.Def(kHome, kSalutation).length);
    }
    import.SetText(value.screen, value.field, text, 0, NameOf(fields, value.screen, value.field));
  }
  // Whether the client is incomplete shows only after EndRow, by the list growing. One reason is
  // then added, which keeps reasons[i] in step with incomplete[i].
  const size_t incomplete = import.result().incomplete.size();
  import.EndRow();
  if (import.result().incomplete.size() > incomplete) reasons.push_back(MissingProperties(mapped));
}

}  // namespace

ImportResult VCardClientImport(StoreEnv& env, DataFile& master, const ScreenTables& tables,
                               const std::vector<ImportField>& fields, std::string_view text,
                               const ImportOptions& options, const DateTime& today,
                               int age_nearest) {
  std::vector<VCard> cards;
  std::vector<VCardProblem> unreadable;
  ReadVCards(text, cards, unreadable);
  ImportOptions card_options = options;
  card_options.incomplete_allowed = true;
  ClientImport import(env, master, tables, fields, card_options);
  std::vector<std::string> reasons;  // of each incomplete client
  // The cards and the parts that cannot be read, in the order of the file.
  size_t next_problem = 0;
  // next_problem lives outside the lambda, so a part is reported once over all calls. The walk
  // stops at the first part not before line, which relies on unreadable being sorted by line.
  auto refuse_unreadable_before = [&](int line) {
    for (; next_problem < unreadable.size() && unreadable[next_problem].line < line;
         ++next_problem) {
      import.BeginRow(unreadable[next_problem].line);
      import.RefuseRow(0, unreadable[next_problem].text);
      import.EndRow();
    }
  };
  for (const VCard& card : cards) {
    if (import.stopped()) break;
    refuse_unreadable_before(card.line);
    ImportCard(import, card, tables, fields, today, age_nearest, reasons);
  }
  // Parts after the last card have no card to trigger them; the largest int as the limit brings
  // them out.
  if (!import.stopped()) refuse_unreadable_before(std::numeric_limits<int>::max());
  import.Finish();
  // A copy, so that the reasons can be written into it.
  ImportResult result = import.result();
  for (size_t i = 0; i < result.incomplete.size() && i < reasons.size(); ++i) {
    result.incomplete[i].why = reasons[i];
  }
  return result;
}

}  // namespace clientdb
