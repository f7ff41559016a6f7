/*
 * Maps one parsed card onto client fields. CardMapper::Map sends each property it knows by name to
 * its handling, which stores text through Set or reports through Problem what a field cannot take.
 * Set's replace argument decides between keeping the first value and taking the last. The name
 * from N and the salutation wait until the loop is over, because they depend on whether an FN or a
 * given name was seen anywhere on the card.
 */
#include <algorithm>
#include <cstdio>
#include <optional>

#include "batch/vcard_import.h"
#include "dos/dates.h"
#include "dos/text.h"
#include "screens/proposals.h"
#include "screens/state_table.h"

namespace clientdb {
namespace {

// Fields of the client record: screen 4, then screen 5.
constexpr int kHome = 4, kOffice = 5;
constexpr int kNameField = 1, kSalutation = 2, kSex = 3, kBirth = 4, kAge = 5;
// The first of four consecutive address fields and the first of three telephone fields (area code,
// exchange, number). Address and Telephone reach the others by adding to these numbers, on screen
// 5 likewise.
constexpr int kHomeStreet = 21, kHomePhone = 25;
constexpr int kCompany = 1, kOfficeStreet = 2, kOfficePhone = 6, kExtension = 9, kPosition = 10;
constexpr int kEmail = 30, kMobile = 31;
constexpr int kStateOffset = 2;  // street, city, state, ZIP

std::string Trimmed(std::string text) {
  TrimBoth(text);
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    // Changes ASCII letters only, so UTF-8 octets stay intact and the length is the same, which
    // lets Telephone use a position found in the lowered text on the original.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool HasType(const VCardProperty& p, std::string_view type) {
  return std::find(p.types.begin(), p.types.end(), type) != p.types.end();
}

// Line breaks inside a value (a street of two lines) become ", ": every
// field holds one line.
std::string OneLine(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += ", ";
    } else {
      out += text[i];
    }
  }
  return Trimmed(out);
}

// Serves one card: Map moves the result out at the end. The card and today are held by reference
// and must outlive the mapper.
class CardMapper {
 public:
  CardMapper(const VCard& card, const DateTime& today, int age_nearest)
      : card_(card), today_(today), age_nearest_(age_nearest) {}

  MappedCard Map() {
    for (const VCardProperty& p : card_.properties) {
      if (p.name == "FN") {
        Set(kHome, kNameField, OneLine(VCardTextValue(p.value)), p.line, false);
      } else if (p.name == "N") {
        Names(p);
      } else if (p.name == "GENDER" || p.name == "X-GENDER" || p.name == "X-SEX") {
        Sex(p);
      } else if (p.name == "BDAY") {
        Birthday(p);
      } else if (p.name == "ADR") {
        Address(p);
      } else if (p.name == "TEL") {
        Telephone(p);
      } else if (p.name == "EMAIL") {
        Set(kOffice, kEmail, OneLine(VCardTextValue(p.value)), p.line, false);
      } else if (p.name == "ORG") {
        const std::vector<std::string> parts = VCardComponents(p.value);
        Set(kOffice, kCompany, OneLine(parts.empty() ? "" : parts[0]), p.line, false);
      } else if (p.name == "TITLE") {
        Set(kOffice, kPosition, OneLine(VCardTextValue(p.value)), p.line, false);
      }
    }
    if (!n_name_.empty()) Set(kHome, kNameField, n_name_, n_line_, false);  // without FN
    // The salutation as the record screen makes it from the name: its first
    // word; N's given name where the card has one.
    const std::string name = Value(kHome, kNameField);
    std::string salutation = n_given_;
    if (salutation.empty()) salutation = name;
    // Cuts at the first blank: "Mary Ann" gives "Mary". Without a blank, find returns npos and the
    // whole text stays.
    Set(kHome, kSalutation, salutation.substr(0, salutation.find(' ')), Line(kHome, kNameField),
        false);
    return std::move(mapped_);
  }

 private:
  // Sets a field unless a value came before (the first of its kind wins), or
  // always when replace.
  void Set(int screen, int field, std::string text, int line, bool replace) {
    // Empty text is never stored, not even with replace, so an empty property neither blocks a
    // later one nor clears an earlier one. Taken and the import's check for missing fields rely on
    // it.
    if (text.empty()) return;
    for (ClientValue& value : mapped_.values) {
      if (value.screen == screen && value.field == field) {
        if (replace) value = ClientValue{screen, field, std::move(text), line};
        return;
      }
    }
    mapped_.values.push_back(ClientValue{screen, field, std::move(text), line});
  }

  std::string Value(int screen, int field) const {
    for (const ClientValue& value : mapped_.values) {
      if (value.screen == screen && value.field == field) return value.utf8;
    }
    return {};
  }

  int Line(int screen, int field) const {
    for (const ClientValue& value : mapped_.values) {
      if (value.screen == screen && value.field == field) return value.line;
    }
    return card_.line;
  }

  bool Taken(int screen, int field) const { return !Value(screen, field).empty(); }

  void Problem(int line, std::string text) {
    mapped_.problems.push_back({line, 0, std::move(text)});
  }

  void Names(const VCardProperty& p) {
    const std::vector<std::string> parts = VCardComponents(p.value);
    auto part = [&parts](size_t i) { return i < parts.size() ? OneLine(parts[i]) : std::string(); };
    std::string name;
    // N holds family, given and additional names in that order: "Doe;John;Q" becomes "John Q Doe".
    for (const std::string& piece : {part(1), part(2), part(0)}) {
      if (!piece.empty()) name += (name.empty() ? "" : " ") + piece;
    }
    n_given_ = part(1);
    n_line_ = p.line;
    n_name_ = name;
  }

  void Sex(const VCardProperty& p) {
    const std::vector<std::string> parts = VCardComponents(p.value);
    // Only the first component counts, since GENDER may carry free text after it. A value other
    // than those below sets nothing and reports nothing, which leaves the sex blank.
    const std::string sex = Lower(Trimmed(parts.empty() ? "" : parts[0]));
    if (sex == "m" || sex == "male") {
      Set(kHome, kSex, "Male", p.line, false);
    } else if (sex == "f" || sex == "female") {
      Set(kHome, kSex, "Female", p.line, false);
    }
  }

  void Birthday(const VCardProperty& p) {
    std::string text = Trimmed(VCardTextValue(p.value));
    text = text.substr(0, text.find('T'));
    std::string digits;
    for (char c : text) {
      if (c >= '0' && c <= '9') digits += c;
    }
    // Month and day only: --MMDD (4.0), --MM-DD (3.0), or a year that
    // X-APPLE-OMIT-YEAR names as a stand-in. The date of birth then stays
    // blank, as for a card without BDAY.
    bool has_year = !text.starts_with("--");
    for (const auto& [name, value] : p.parameters) {
      // With the parameter 1604, the birthday 1604-06-15 has the digits 16040615, which start with
      // the parameter's value: the year counts as missing.
      if (name == "X-APPLE-OMIT-YEAR" && digits.size() == 8 && digits.starts_with(value)) {
        has_year = false;
      }
    }
    if (!has_year && (digits.size() == 4 || digits.size() == 8)) {
      mapped_.birthday_without_year = true;
      return;
    }
    // The character test keeps out forms such as 06/15/1987, whose eight digits would otherwise be
    // read as year 0615.
    if (!has_year || digits.size() != 8 ||
        text.find_first_not_of("0123456789-") != std::string::npos) {
      Problem(p.line, "Birth date: the birthday " + text +
                          (has_year ? " is not a date with a year, month and day"
                                    : " has no year, which the date of birth needs"));
      return;
    }
    const int year = std::stoi(digits.substr(0, 4));
    const int month = std::stoi(digits.substr(4, 2));
    const int day = std::stoi(digits.substr(6, 2));
    if (!IsValidDate(month, day, year)) {
      Problem(p.line, "Birth date: " + text + " is not a valid date");
      return;
    }
    // With today in 2026, 1987 gives 87, read back as 1987, and passes; 2030 gives 30, read back
    // as 1930, and is refused.
    if (BirthYear(year % 100, today_.year) != year) {
      // Two digits keep a birth year: 1920 would read as 2020.
      Problem(p.line, "Birth date: " + text + " is in the future or more than 99 years ago");
      return;
    }
    char mmddyy[8];
    std::snprintf(mmddyy, sizeof mmddyy, "%02d%02d%02d", month, day, year % 100);
    Set(kHome, kBirth, mmddyy, p.line, true);
    if (const std::optional<int> age = AgeOnDate(mmddyy, today_, age_nearest_ != 0)) {
      Set(kHome, kAge, std::to_string(*age), p.line, true);
    }
  }

  void Address(const VCardProperty& p) {
    int screen = 0;
    if (HasType(p, "home")) {
      screen = kHome;
    } else if (HasType(p, "work")) {
      screen = kOffice;
    } else {
      screen = !home_address_ ? kHome : !office_address_ ? kOffice : 0;
    }
    // With screen 0 this binds to the office flag, but the next line returns before it is changed.
    // Once a flag is set, further addresses for that screen are ignored, so parts of two addresses
    // never mix.
    bool& done = screen == kHome ? home_address_ : office_address_;
    if (screen == 0 || done) return;
    done = true;
    const int first = screen == kHome ? kHomeStreet : kOfficeStreet;
    const std::vector<std::string> parts = VCardComponents(p.value);
    auto part = [&parts](size_t i) { return i < parts.size() ? OneLine(parts[i]) : std::string(); };
    // ADR components run post office box, extended address, street, city, state, ZIP, country.
    // ";Apt 4;Elm St" gives the street "Elm St, Apt 4"; the country is not used.
    std::string street = part(2);
    for (const std::string& more : {part(1), part(0)}) {
      if (!more.empty()) street += (street.empty() ? "" : ", ") + more;
    }
    Set(screen, first, street, p.line, true);
    Set(screen, first + 1, part(3), p.line, true);
    Set(screen, first + kStateOffset, StateCode(part(4)), p.line, true);
    Set(screen, first + 3, part(5), p.line, true);
  }

  // "CA" and "California" alike give CA; anything else stays for the state
  // check to name.
  static std::string StateCode(std::string region) {
    for (const StateEntry& state : StateTable()) {
      std::string name(state.name);
      TrimBoth(name);
      if (Lower(name) == Lower(region)) return std::string(state.code);
    }
    UpperCase(region);
    return region;
  }

  void Telephone(const VCardProperty& p) {
    std::string text = Trimmed(VCardTextValue(p.value));
    std::string extension;
    if (Lower(text).starts_with("tel:")) {
      text.erase(0, 4);
      const size_t semicolon = text.find(';');
      // min keeps substr in range when there is no semicolon. "tel:+19165550101;ext=12" leaves
      // ";ext=12" here and gives the extension 12.
      const std::string parameters = Lower(text.substr(std::min(semicolon, text.size())));
      if (const size_t ext = parameters.find(";ext="); ext != std::string::npos) {
        extension = parameters.substr(ext + 5, parameters.find(';', ext + 1) - ext - 5);
      }
      text = text.substr(0, semicolon);
    } else {
      const std::string lower = Lower(text);
      // The last "ext" or, failing that, the last x may start an extension. "555-0101 ext. 12"
      // leaves ". 12", then 12 once the punctuation is passed.
      size_t at = lower.rfind("ext");
      size_t skip = 3;
      if (at == std::string::npos) {
        at = lower.rfind('x');
        skip = 1;
      }
      if (at != std::string::npos) {
        const std::string rest = Trimmed(lower.substr(at + skip));
        const std::string number = rest.substr(rest.find_first_not_of(".: ") == std::string::npos
                                                   ? rest.size()
                                                   : rest.find_first_not_of(".: "));
        // Only digits up to the end make an extension; otherwise the text stays uncut, so an x in
        // a trailing word does not shorten it.
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
          extension = number;
          text = Trimmed(text.substr(0, at));
        }
      }
    }
    if (HasType(p, "fax") || HasType(p, "pager")) return;
    std::string digits;
    for (char c : text) {
      if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
    // Tested before work and home, so a number typed both cell and work goes to the mobile field.
    if (HasType(p, "cell") || HasType(p, "mobile") || HasType(p, "iphone")) {
      // A North American number in the form the record shows it, which
      // fits the field; any other as written.
      if (digits.size() == 10 && text.find_first_of("+0123456789") == 0) {
        text = "(" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6);
      }
      Set(kOffice, kMobile, text, p.line, false);
      return;
    }
    int screen = HasType(p, "work") ? kOffice : HasType(p, "home") ? kHome : 0;
    // An untyped number is taken as the home telephone while that is free and is dropped
    // otherwise. The exchange field is the one tested, since a seven-digit number leaves the area
    // code blank.
    if (screen == 0) screen = !Taken(kHome, kHomePhone + 1) ? kHome : 0;
    const int first = screen == kHome ? kHomePhone : kOfficePhone;
    if (screen == 0 || Taken(screen, first + 1)) return;
    if (digits.size() != 7 && digits.size() != 10) {
      Problem(p.line, std::string(screen == kHome ? "Home" : "Office") + " telephone: " + text +
                          " is not a North American number of 7 or 10 digits");
      return;
    }
    if (digits.size() == 10) Set(screen, first, digits.substr(0, 3), p.line, true);
    // Counted from the end, so seven and ten digits work alike: 5550101 and 9165550101 both give
    // 555 and 0101.
    Set(screen, first + 1, digits.substr(digits.size() - 7, 3), p.line, true);
    Set(screen, first + 2, digits.substr(digits.size() - 4), p.line, true);
    // Only the office telephone has an extension field here; an extension on a home number is
    // dropped.
    if (screen == kOffice) Set(kOffice, kExtension, extension, p.line, true);
  }

  const VCard& card_;
  const DateTime& today_;
  int age_nearest_;
  MappedCard mapped_;
  std::string n_name_;
  std::string n_given_;
  int n_line_ = 0;
  bool home_address_ = false;
  bool office_address_ = false;
};

}  // namespace

MappedCard MapVCard(const VCard& card, const ScreenTables& /*tables*/, const DateTime& today,
                    int age_nearest) {
  // A new mapper for each card, so no name, flag or value carries over to the next.
  return CardMapper(card, today, age_nearest).Map();
}

}  // namespace clientdb
