#include "screens/client_record_rules.h"

#include <array>
#include <utility>

#include "dos/calendar.h"
#include "dos/dates.h"
#include "dos/text.h"
#include "ui/message_numbers.h"

namespace clientdb {

namespace {

constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Empty text passes, so callers check the length first.
bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The caller must have checked that both positions exist and hold digits: "07" gives 0 * 10 + 7 =
// 7.
int TwoDigits(std::string_view date, size_t at) {
  return (date[at] - '0') * 10 + (date[at + 1] - '0');
}

bool IsFullDate(std::string_view date) { return date.size() >= 6 && IsDigits(date.substr(0, 6)); }

// A name is recased just when the field was empty before the edit, so a later correction to
// "McDonald" stays; ProperCase would make it "Mcdonald".
void CapitaliseIfNew(RecordScreen& rs, int screen, int field, const std::string& before) {
  if (!before.empty()) return;
  std::string& value = rs.Value(screen, field);
  const std::string old = value;
  ProperCase(value);
  if (value != old) rs.Redraw(screen, field);
}

void Salutation(RecordScreen& rs, int screen, int field) {
  const std::string& name = rs.Value(screen, field);
  std::string& salutation = rs.Value(screen, field + 1);
  if (name.empty() || !salutation.empty()) return;
  // Only a text field can take a word (a policy's field after a name may be
  // a toggle, whose value must stay one of its options).
  if (rs.tables().Def(screen, field + 1).type() != kAlphanumeric) return;
  // "Mary Ann" gives "Mary"; a name without a blank is taken whole. A leading blank gives an empty
  // word, and the salutation then stays empty.
  std::string first_word = name.substr(0, name.find(' '));
  const int length = rs.tables().Def(screen, field + 1).length;
  if (static_cast<int>(first_word.size()) > length) first_word.resize(static_cast<size_t>(length));
  if (first_word.empty()) return;
  salutation = first_word;
  rs.Redraw(screen, field + 1);
}

void Capitals(RecordScreen& rs, int screen, int field) {
  std::string& value = rs.Value(screen, field);
  const std::string old = value;
  UpperCase(value);
  if (value != old) rs.Redraw(screen, field);
}

// Returns true when the date must be entered again.
bool FollowUpDate(RecordScreen& rs, int screen, int field) {
  const std::string& date = rs.Value(screen, field);
  // A rejected date returns before the weekday is touched, so the old weekday stays in its field
  // until a date is accepted.
  if (!date.empty() && FollowUpInPastYear(date, rs.year())) {
    rs.Message(kMsgFollowUpPastYear);
    return true;
  }
  std::string& day = rs.Value(screen, field + 4);
  // An emptied date, or six digits that are no calendar date, clears the weekday.
  const std::string weekday = date.empty() ? std::string() : FollowUpWeekday(date, rs.year());
  if (day != weekday) {
    day = weekday;
    rs.Redraw(screen, field + 4);
  }
  return false;
}

// A name as it is compared: in capitals, blanks at both ends dropped and
// runs of blanks inside taken as one.
std::string NameForMatching(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c == ' ' || c == '\0') {
      if (!text.empty() && text.back() != ' ') text += ' ';
      continue;
    }
    text += c;
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  UpperCase(text);
  return text;
}

// The insured or the beneficiary named like the client or the spouse (in
// any case and spacing) takes that person's name as the client screen has
// it; another name typed into the empty field is capitalised as the client
// screen does. Returns the client screen field of the person's date of
// birth, or 0.
int PolicyPersonName(RecordScreen& rs, int screen, int field, const std::string& before) {
  std::string& name = rs.Value(screen, field);
  const std::string wanted = NameForMatching(name);
  if (wanted.empty()) return 0;
  for (const auto& [name_field, birth_field] : {std::pair{1, 4}, std::pair{11, 14}}) {
    const std::string& person = rs.Value(kTwoScreenFirst, name_field);
    if (NameForMatching(person) != wanted) continue;
    const int length = rs.tables().Def(screen, field).length;
    if (name != person && static_cast<int>(person.size()) <= length) {
      name = person;
      rs.Redraw(screen, field);
    }
    return birth_field;
  }
  CapitaliseIfNew(rs, screen, field, before);
  return 0;
}

// The insured or the beneficiary takes the date of birth of the client or
// the spouse whose name was given. An empty name copies nothing: a date
// typed by hand beside it stays.
void PolicyBirthDate(RecordScreen& rs, int screen, int field, int birth_field) {
  if (birth_field == 0) return;
  std::string& birth = rs.Value(screen, field + 2);
  const std::string& source = rs.Value(kTwoScreenFirst, birth_field);
  if (birth == source) return;
  birth = source;
  rs.Redraw(screen, field + 2);
}

}  // namespace

void ProperCase(std::string& text) {
  char previous = 0;
  bool first = true;
  for (char& c : text) {
    const char original = c;
    // Other characters stay as they are but do not start a new word, as a blank does: "O'BRIEN"
    // becomes "O'brien".
    if (c >= 'a' && c <= 'z' && (first || previous == ' ')) {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z' && !first && previous != ' ') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    previous = original;
    first = false;
  }
}

std::string_view WeekdayName(int weekday) {
  if (weekday < 0 || weekday > 6) return {};
  return kWeekdayNames[static_cast<size_t>(weekday)];
}

std::string FollowUpWeekday(std::string_view date, int current_year) {
  if (!IsFullDate(date)) return {};
  const int year = FullYear(TwoDigits(date, 4), current_year);
  const std::optional<int> weekday = Weekday(year, TwoDigits(date, 0), TwoDigits(date, 2));
  return weekday ? std::string(WeekdayName(*weekday)) : std::string();
}

bool FollowUpInPastYear(std::string_view date, int current_year) {
  // Just the year digits are checked, so the month and day may still be wrong here.
  if (date.size() < 6 || !IsDigits(date.substr(4, 2))) return false;
  return FullYear(TwoDigits(date, 4), current_year) < current_year;
}

bool ApplyFieldRules(RecordScreen& rs, int screen, int field, const std::string& before) {
  const int offset = screen - rs.settings.first_screen;
  switch (rs.layout) {
    case RecordLayout::kMasterTwoScreen:
      if (offset == 0) {
        if (field == 1 || field == 11) {
          CapitaliseIfNew(rs, screen, field, before);
          Salutation(rs, screen, field);
        } else if (field == 23) {
          Capitals(rs, screen, field);
        } else if (field == 30 || field == 36) {
          return FollowUpDate(rs, screen, field);
        }
      } else if (offset == 1) {
        if (field == 4) Capitals(rs, screen, field);
        if (field == 11 || field == 15 || field == 19 || field == 23) {
          CapitaliseIfNew(rs, screen, field, before);
        }
      }
      return false;
    case RecordLayout::kMasterOneScreen:
      if (offset != 0) return false;
      if (field == 1 || field == 6) {
        CapitaliseIfNew(rs, screen, field, before);
        Salutation(rs, screen, field);
      } else if (field == 13) {
        Capitals(rs, screen, field);
      } else if (field == 20 || field == 26) {
        return FollowUpDate(rs, screen, field);
      }
      return false;
    case RecordLayout::kPolicy:
      // The insured and the beneficiary: their salutation follows the name,
      // their date of birth the salutation.
      if (offset == 0 && (field == 17 || field == 21)) {
        const int birth_field = PolicyPersonName(rs, screen, field, before);
        Salutation(rs, screen, field);
        PolicyBirthDate(rs, screen, field, birth_field);
      }
      return false;
    case RecordLayout::kAgent:
      if (field == 1) CapitaliseIfNew(rs, screen, field, before);
      if (field == 5) Capitals(rs, screen, field);
      return false;
    case RecordLayout::kOther:
      return false;
  }
  return false;
}

}  // namespace clientdb
