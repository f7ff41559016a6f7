/*
 * Turns stored client and policy records into a dated list of follow-ups, renewals and birthdays,
 * and formats that list for the screen, for print and as text lines. FindAgendaPlaces must come
 * first: it resolves where the needed fields lie in a record. CollectAgenda then reads the clients
 * before the policies, because the client pass builds the map from record number to entry in which
 * the policy pass looks up its clients. Both passes append to the event list of one Collector,
 * which is sorted at the end. Texts can be left out while collecting and added event by event with
 * FillAgendaText.
 */
#include "search/agenda.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>

#include "dos/dates.h"
#include "dos/mbf.h"
#include "dos/text.h"
#include "output/merge_fields.h"
#include "platform/cp437.h"
#include "screens/client_record_rules.h"
#include "screens/record_layout.h"
#include "store/data_scan.h"

namespace clientdb {
namespace {

constexpr int kClientScreen = 4;  // the first screen of the stored client record

// A row of a fallback table. Client rows give the absolute screen number; policy rows count from
// the first screen of their system, so DefaultOf has to shift them.
struct NamedField {
  std::string_view name;
  int screen;
  int field;
};

// The places of the shipped client screens, for a CLIENT.PC that does not
// name a field.
constexpr NamedField kClientDefaults[] = {
    {"Name", 4, 1},
    {"Birth Date", 4, 4},
    {"Spouse Name", 4, 11},
    {"Spouse Birth Date", 4, 14},
    {"Home Area Code", 4, 25},
    {"Home Phone Exchange", 4, 26},
    {"Home Phone Number", 4, 27},
    {"Follow-Up 1 Date", 4, 30},
    {"Follow-Up 1 Hour", 4, 31},
    {"Follow-Up 1 Minutes", 4, 32},
    {"Follow-Up 1 AM/PM", 4, 33},
    {"Follow-Up 1 Reason", 4, 35},
    {"Follow-Up 2 Date", 4, 36},
    {"Follow-Up 2 Hour", 4, 37},
    {"Follow-Up 2 Minutes", 4, 38},
    {"Follow-Up 2 AM/PM", 4, 39},
    {"Follow-Up 2 Reason", 4, 41},
    {"Office Area Code", 5, 6},
    {"Office Phone Exchange", 5, 7},
    {"Office Phone Number", 5, 8},
    {"Mobile Phone", 5, 31},
    {"Person 1 Name", 5, 11},
    {"Person 1 Birth Date", 5, 12},
    {"Person 1 Relationship", 5, 14},
    {"Person 2 Name", 5, 15},
    {"Person 2 Birth Date", 5, 16},
    {"Person 2 Relationship", 5, 18},
    {"Person 3 Name", 5, 19},
    {"Person 3 Birth Date", 5, 20},
    {"Person 3 Relationship", 5, 22},
    {"Person 4 Name", 5, 23},
    {"Person 4 Birth Date", 5, 24},
    {"Person 4 Relationship", 5, 26},
};
// The POLICY screen of the shipped system, counted from the system's first screen.
constexpr NamedField kPolicyDefaults[] = {
    {"Policy Number", 1, 1}, {"Company", 1, 3}, {"Issue Date", 1, 5}, {"Anniversary", 1, 8}};

// The field types that can hold a stored date. The type alone is not enough for Find, which also
// asks for the size of three bytes.
bool IsDateType(int type) { return type == kDate || type == kDateOrAge || type == kDashedDate; }

// Resolves field names to byte places for records that begin at one given screen. It keeps
// references to both tables, so they must outlive the finder.
class PlaceFinder {
 public:
  PlaceFinder(const ScreenTables& tables, const MergeFieldTable& named, int first_screen)
      : tables_(tables), named_(named), first_screen_(first_screen) {}

  // The place of the field called name, in a record of screens first_screen
  // on; size 0 when it is not there (or a date place that is no date).
  StoredPlace Find(std::string_view name, std::optional<std::pair<int, int>> fallback,
                   bool date = false) const {
    // The first entry with the name wins. Entries on a screen before first_screen_ are passed
    // over, since the record begins there, and so are entries without a positive field number.
    std::optional<std::pair<int, int>> at;
    for (const MergeField& field : named_.fields) {
      if (field.screen >= first_screen_ && field.field > 0 && field.name == name) {
        at = std::pair{field.screen, field.field};
        break;
      }
    }
    // The fallback counts only when the name was not found at all, so a named field takes
    // precedence over the shipped place.
    if (!at) at = fallback;
    if (!at) return {};
    StoredPlace place = FieldPlaceInRecord(tables_, first_screen_, at->first, at->second);
    // DateAt reads exactly three bytes: month, day, year. A field found by name that is no such
    // date gives size 0; the fallback is not tried a second time.
    if (date && (!IsDateType(place.def.type()) || place.size != 3)) return {};
    return place;
  }

 private:
  const ScreenTables& tables_;
  const MergeFieldTable& named_;
  int first_screen_;
};

// Looks a name up in a fallback table. For a system whose first screen is 9 the caller passes a
// shift of 8, so the row {"Company", 1, 3} becomes screen 9, field 3.
std::optional<std::pair<int, int>> DefaultOf(std::string_view name,
                                             std::span<const NamedField> defaults,
                                             int screen_shift) {
  for (const NamedField& field : defaults) {
    if (field.name == name) return std::pair{field.screen + screen_shift, field.field};
  }
  return std::nullopt;
}

// The shift is 0 because the client rows already hold absolute screen numbers.
StoredPlace ClientPlace(const PlaceFinder& finder, std::string_view name, bool date = false) {
  return finder.Find(name, DefaultOf(name, kClientDefaults, 0), date);
}

// The bytes of a place in a record, empty when the record is too short.
std::string_view Bytes(std::string_view record, const StoredPlace& place) {
  // A field that was not found has size 0 and ends here as empty bytes, so the readers below treat
  // a missing field like an empty one.
  if (place.size <= 0 || static_cast<size_t>(place.offset + place.size) > record.size()) return {};
  return record.substr(static_cast<size_t>(place.offset), static_cast<size_t>(place.size));
}

// Decodes by the field's own type and trims, so that a field holding nothing but blanks counts as
// empty for the callers, which choose their wording by that.
std::string Text(std::string_view record, const StoredPlace& place, const ScreenTables& tables) {
  const std::string_view bytes = Bytes(record, place);
  if (bytes.empty()) return {};
  std::string value = DecodeField(place.def, bytes, tables.toggle_lists);
  TrimBoth(value);
  return value;
}

// A stored date's month, day and two-digit year; nullopt for an empty value,
// an age, or no date of the calendar (29 February only with a year divisible by 4).
struct StoredDate {
  int month, day, yy;
};
std::optional<StoredDate> DateAt(std::string_view record, const StoredPlace& place) {
  const std::string_view bytes = Bytes(record, place);
  if (bytes.size() != 3) return std::nullopt;
  // The bytes are read as unsigned: with a signed char a year byte above 127 would turn negative
  // and slip past the test for more than 99.
  const StoredDate date{static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
                        static_cast<unsigned char>(bytes[2])};
  // Most dates are empty (0 0 0): refused before the calendar is asked.
  if (date.month == 0 || date.yy > 99 || !IsValidDate(date.month, date.day, date.yy)) {
    return std::nullopt;
  }
  return date;
}

// A running day number makes spans, order and "before today" plain integer comparisons.
int DayOf(const CivilDate& date) { return DayNumber(date); }

// Without a blank, find gives npos and substr keeps the whole text. The text should be trimmed
// first, as a leading blank would give an empty word.
std::string FirstWord(std::string_view text) {
  const size_t end = text.find(' ');
  return std::string(text.substr(0, end));
}

// Changes A to Z only; code page 437 letters above 127 stay as they are.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// An area code alone counts as no telephone, so that FillText goes on to the next one. "212",
// "555", "0100" gives "212-555-0100"; without the exchange it is "212-0100".
std::string Telephone(const std::string& area, const std::string& exchange,
                      const std::string& number) {
  if (exchange.empty() && number.empty()) return {};
  std::string text = area.empty() ? "" : area + "-";
  return text + exchange + (exchange.empty() || number.empty() ? "" : "-") + number;
}

// Pads with blanks up to width; a longer text is shortened only when cut is set.
std::string Fit(std::string text, size_t width, bool cut) {
  if (cut && text.size() > width) text.resize(width);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The last two digits with a leading zero: 2005 gives "05". Adding 100 handles negative numbers,
// whose remainder is negative in C++: -1 gives "99".
std::string Digits2(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", ((n % 100) + 100) % 100);
  return text;
}

// The parts must be in the order area code, exchange, number, as FindAgendaPlaces fills them.
std::string PhoneOf(const std::array<StoredPlace, 3>& parts, std::string_view record,
                    const ScreenTables& tables) {
  return Telephone(Text(record, parts[0], tables), Text(record, parts[1], tables),
                   Text(record, parts[2], tables));
}

// The texts of an event from the client's record and, for a renewal, the
// policy's record.
void FillText(const AgendaPlaces& places, const ScreenTables& tables, std::string_view record,
              std::string_view policy, AgendaEvent& event) {
  event.name = Text(record, places.name, tables);
  event.telephone = PhoneOf(places.home_phone, record, tables);
  // The first telephone that is not empty wins: home, then office, then mobile.
  if (event.telephone.empty()) event.telephone = PhoneOf(places.office_phone, record, tables);
  if (event.telephone.empty()) event.telephone = Text(record, places.mobile_phone, tables);
  switch (event.kind) {
    case AgendaKind::kFollowUp:
      // Follow-up slots count from 1, while the array counts from 0; any other slot leaves the
      // detail as it was.
      if (event.slot >= 1 && event.slot <= 2) {
        event.detail =
            Text(record, places.follow_ups[static_cast<size_t>(event.slot - 1)].reason, tables);
      }
      break;
    case AgendaKind::kRenewal: {
      const std::string number = Text(policy, places.policy_number, tables);
      const std::string company = Text(policy, places.company, tables);
      event.detail = number.empty() ? "Policy" : "Policy " + number;
      if (!company.empty()) event.detail += ", " + company;
      break;
    }
    case AgendaKind::kBirthday: {
      // Slot 0 is the client, 1 the spouse, and 2 to 5 are persons 1 to 4 of the record. This must
      // agree with the order in which FindAgendaPlaces fills persons.
      const size_t p = static_cast<size_t>(event.slot);
      std::string who = "client";
      if (p > 0 && p < places.persons.size()) {
        const AgendaPlaces::Person& person = places.persons[p];
        const std::string name = FirstWord(Text(record, person.name, tables));
        if (p == 1) {
          who = name.empty() ? "spouse" : "spouse " + name;
        } else {
          const std::string relation = Lower(Text(record, person.relationship, tables));
          // With both texts the result is like "daughter Anna"; with one of them that one stands
          // alone, and with neither the word "family" takes their place.
          who = relation.empty() ? name : name.empty() ? relation : relation + " " + name;
          if (who.empty()) who = "family";
        }
      }
      event.who = who;
      // An age that is not negative is added, as in "spouse Anna, 45"; otherwise the detail is the
      // person alone.
      event.detail = event.age >= 0 ? who + ", " + std::to_string(event.age) : who;
      break;
    }
  }
  // Set even when the records gave empty texts, so FillAgendaText will not read them again for
  // this event.
  event.has_text = true;
}

// A stored number's value (hour, minutes), or -1 when empty.
int NumberAt(std::string_view record, const StoredPlace& place) {
  const std::string_view bytes = Bytes(record, place);
  // Four FF bytes are the empty value and are sorted out before the number is decoded.
  if (bytes.size() != 4 || bytes == std::string_view("\xFF\xFF\xFF\xFF", 4)) return -1;
  const double value = MbfValue(bytes);
  // The range is tested in the negated form so that a value that compares false with everything is
  // refused too. The upper bound also keeps the conversion to int within range.
  if (!(value >= 0 && value < 10000)) return -1;
  // Rounds to the nearest whole number, so that a value stored as 8.9999 reads as 9 and not as 8.
  return static_cast<int>(value + 0.5);
}

// The ordinal of the chosen option, counted from 1. A missing field gives 0, which matches no
// option.
int ToggleAt(std::string_view record, const StoredPlace& place) {
  const std::string_view bytes = Bytes(record, place);
  return bytes.size() == 1 ? static_cast<unsigned char>(bytes[0]) : 0;
}

// What the agenda needs of a MASTER entry.
struct ClientEntry {
  int record_number = 0;
  int batch_flag = 0;
};

// Builds the events of both passes in one list. It holds references to places, tables and query,
// which must outlive it. Each public call appends its events first and then lets Finish complete
// just those.
class Collector {
 public:
  Collector(const AgendaPlaces& places, const ScreenTables& tables, const AgendaQuery& query)
      : places_(places),
        tables_(tables),
        query_(query),
        today_(DayOf(query.today)),
        from_(DayOf(query.from)),
        to_(DayOf(query.to)) {
    // A span of at most 365 days holds each month and day once: the day it
    // falls on is looked up (29 February on 28 February in a year without it).
    if (to_ - from_ < 365 && to_ >= from_) {
      // In a longer span a month and day can occur twice, and one slot could not hold both. The
      // table then stays unset and EachYearly goes through the years instead.
      yearly_.emplace();
      yearly_->fill(kNoDay);
      for (int day = from_; day <= to_; ++day) {
        const CivilDate date = DateOfDayNumber(day);
        (*yearly_)[Slot(date.month, date.day)] = day;
        // For a span from 20 February to 5 March 2023, the slots of 28 and 29 February both get
        // the day number of 28 February. In 2024 the loop reaches 29 February itself and fills its
        // slot then.
        if (date.month == 2 && date.day == 28 && !IsCalendarDate(date.year, 2, 29)) {
          (*yearly_)[Slot(2, 29)] = day;
        }
      }
    }
  }

  // The follow-ups and birthdays of one client.
  void Client(int index, const ClientEntry& entry, std::string_view record) {
    // Remembers where this client's events begin, since the list already holds those of earlier
    // clients.
    const size_t first = events_.size();
    if (Wants(AgendaKind::kFollowUp)) FollowUps(record);
    if (Wants(AgendaKind::kBirthday)) Birthdays(record);
    Finish(first, index, entry, record, {});
  }

  // The renewals of one policy (the slot-th of its client) of the client.
  void Policy(int index, const ClientEntry& entry, std::string_view record, int slot,
              uint32_t policy_number, std::string_view policy) {
    // Checked before anything is decoded. The client's record may be passed empty; the texts are
    // then left for later.
    if (!Wants(AgendaKind::kRenewal)) return;
    const size_t first = events_.size();
    Renewals(policy, static_cast<size_t>(slot), policy_number);
    Finish(first, index, entry, record, policy);
  }

  std::vector<AgendaEvent>& events() { return events_; }

 private:
  // Fills in what the kinds have in common, from the event at first to the end of the list. The
  // day number is derived from event.date, so the date must be set before this runs.
  void Finish(size_t first, int index, const ClientEntry& entry, std::string_view record,
              std::string_view policy) {
    for (size_t i = first; i < events_.size(); ++i) {
      AgendaEvent& event = events_[i];
      event.entry_index = index;
      event.client_number = entry.record_number;
      event.marked = entry.batch_flag != 0;
      event.day = DayOf(event.date);
      // An empty client record postpones the texts. CollectAgenda passes one with each policy,
      // because the policy pass does not have the client's record at hand.
      if (query_.text && !record.empty()) FillText(places_, tables_, record, policy, event);
    }
  }

  // Marks a month and day that the span does not contain. It is the smallest int and not 0, so
  // that it is not confused with a day number.
  static constexpr int kNoDay = std::numeric_limits<int>::min();
  // With 32 slots to a month no two dates share one: 29 February is 2 * 32 + 29 = 93. The highest,
  // 31 December, is 415, which just fits the 13 * 32 = 416 slots of the table.
  static size_t Slot(int month, int day) { return static_cast<size_t>(month * 32 + day); }

  // Calls add(date) for each day of the span that month/day falls on.
  template <typename Add>
  void EachYearly(int month, int day, const Add& add) const {
    // In a short span the date occurs at most once, so one lookup replaces the loop over the
    // years.
    if (yearly_) {
      const int found = (*yearly_)[Slot(month, day)];
      if (found != kNoDay) add(DateOfDayNumber(found), found);
      return;
    }
    // The date in the first or last year can lie outside the span, so each one is tested. A span
    // that ends before it begins also comes this way and gives nothing, since no day passes
    // InSpan.
    for (int year = query_.from.year; year <= query_.to.year; ++year) {
      const CivilDate date = YearlyDate(month, day, year);
      const int number = DayOf(date);
      if (InSpan(number)) add(date, number);
    }
  }

  // kinds is a set of bits, one for each kind asked for.
  bool Wants(AgendaKind kind) const { return (query_.kinds & AgendaKindBit(kind)) != 0; }
  // Both ends of the span belong to it.
  bool InSpan(int day) const { return day >= from_ && day <= to_; }

  // Unlike birthdays and renewals, a follow-up happens once, on its stored date, and gives at most
  // one event per follow-up field group.
  void FollowUps(std::string_view record) {
    for (size_t k = 0; k < places_.follow_ups.size(); ++k) {
      const AgendaPlaces::FollowUp& places = places_.follow_ups[k];
      const std::optional<StoredDate> stored = DateAt(record, places.date);
      if (!stored) continue;
      const CivilDate date{FullYear(stored->yy, query_.today.year), stored->month, stored->day};
      const int day = DayOf(date);
      // Measured against today, not against the span: a past day inside the span is overdue as
      // well, and today itself is not.
      const bool overdue = day < today_;
      // An overdue follow-up is taken even when it lies before the span, provided the query asks
      // for overdue ones. all_follow_ups sets the span aside altogether.
      if (!(query_.all_follow_ups || InSpan(day) || (overdue && query_.overdue))) continue;
      AgendaEvent& event = events_.emplace_back();
      event.kind = AgendaKind::kFollowUp;
      event.date = date;
      event.origin = date;
      event.overdue = overdue;
      event.screen = kClientScreen;
      event.slot = static_cast<int>(k) + 1;
      event.minutes = Minutes(record, places);
    }
  }

  // Minutes since midnight, or -1 without an hour from 1 to 12. The hour 12 counts as 0 before PM
  // adds its 12: 12:30 AM is 30, 12:30 PM is 750 and 3:05 PM is 905.
  static int Minutes(std::string_view record, const AgendaPlaces::FollowUp& places) {
    const int h = NumberAt(record, places.hour);
    if (h < 1 || h > 12) return -1;
    // An empty minutes field reads as -1 and is clamped to 0, so an hour alone means the full
    // hour.
    const int m = std::clamp(NumberAt(record, places.minutes), 0, 59);
    // A pm_ordinal of 0 means that no PM option is known. Without the first test an empty toggle,
    // which also reads as 0, would match it and turn the hour into PM.
    const bool pm = places.pm_ordinal > 0 && ToggleAt(record, places.ampm) == places.pm_ordinal;
    return ((h % 12) + (pm ? 12 : 0)) * 60 + m;
  }

  void Birthdays(std::string_view record) {
    for (size_t p = 0; p < places_.persons.size(); ++p) {
      const AgendaPlaces::Person& person = places_.persons[p];
      const std::optional<StoredDate> stored = DateAt(record, person.birth);
      if (!stored) continue;
      // The two-digit year is completed once per person; both the origin and the age are reckoned
      // from it.
      const int birth_year = BirthFullYear(stored->month, stored->day, stored->yy, query_.today);
      // The returned reference points into events_ and is valid only until the next event is
      // appended, so the age has to be set at once.
      const auto add = [&](const CivilDate& date) -> AgendaEvent& {
        AgendaEvent& event = events_.emplace_back();
        event.kind = AgendaKind::kBirthday;
        event.date = date;
        event.origin = CivilDate{birth_year, stored->month, stored->day};
        // Kept separately because the event's date may already have been moved to 28 February.
        event.last_of_february = stored->month == 2 && stored->day == 29;
        event.screen = person.screen;
        event.slot = static_cast<int>(p);
        return event;
      };
      // A yearly query gets a single event on the date of birth itself, whatever the span, and no
      // age is set.
      if (query_.yearly) {
        add(CivilDate{birth_year, stored->month, stored->day});
        continue;
      }
      EachYearly(stored->month, stored->day, [&](const CivilDate& date, int) {
        // The year must be later than the year of birth, so the day of birth is not a birthday and
        // no age is below 1. Born in 1960, the event of 2025 gets the age 65.
        if (date.year > birth_year) add(date).age = date.year - birth_year;
      });
    }
  }

  // The renewals of one policy. Here record is the policy's record, not the client's, and index is
  // the policy's place among those of its client.
  void Renewals(std::string_view record, size_t index, uint32_t record_number) {
    const std::optional<StoredDate> anniversary = DateAt(record, places_.anniversary);
    const std::optional<StoredDate> issue = DateAt(record, places_.issue_date);
    if (!anniversary && !issue) return;
    // The anniversary decides the month and day when it is given; the issue date stands in for it
    // otherwise, and in both cases limits how early a renewal can be.
    const StoredDate base = anniversary ? *anniversary : *issue;
    // The day of issue (none: every year counts).
    const int issued =
        issue ? DayOf(CivilDate{FullYear(issue->yy, query_.today.year), issue->month, issue->day})
              : std::numeric_limits<int>::min();
    const auto add = [&](const CivilDate& date) {
      AgendaEvent& event = events_.emplace_back();
      event.kind = AgendaKind::kRenewal;
      event.slot = static_cast<int>(index);
      event.policy_record = static_cast<int>(record_number);
      event.last_of_february = base.month == 2 && base.day == 29;
      event.date = date;
      event.origin = date;
    };
    if (query_.yearly) {
      // From the anniversary given, or the first one after the issue.
      const int base_year = FullYear(base.yy, query_.today.year);
      // Without an anniversary, a policy issued on 29 February 2024 gets its first one on 28
      // February 2025, which is why YearlyDate is used here.
      add(anniversary ? CivilDate{base_year, base.month, base.day}
                      : YearlyDate(base.month, base.day, base_year + 1));
      return;
    }
    EachYearly(base.month, base.day, [&](const CivilDate& date, int day) {
      // Strictly after the day of issue: neither that day nor an anniversary in an earlier year is
      // a renewal.
      if (day > issued) add(date);
    });
  }

  const AgendaPlaces& places_;
  const ScreenTables& tables_;
  const AgendaQuery& query_;
  int today_, from_, to_;
  // Day number by month and day, indexed with Slot; set only for a span of at most 365 days.
  // Months count from 1, so the first 32 entries stay unused.
  std::optional<std::array<int, 13 * 32>> yearly_;
  std::vector<AgendaEvent> events_;
};

}  // namespace

std::string_view AgendaKindName(AgendaKind kind) {
  switch (kind) {
    case AgendaKind::kFollowUp:
      return "Follow-up";
    case AgendaKind::kRenewal:
      return "Renewal";
    case AgendaKind::kBirthday:
      return "Birthday";
  }
  return "";
}

// Finds the client's fields first, then those of the policy system. A field found neither by name
// nor by fallback keeps size 0, and whatever depends on it is simply absent from the agenda.
AgendaPlaces FindAgendaPlaces(Dos& dos, const ScreenTables& tables, std::string_view location,
                              const std::vector<AgendaSystem>& systems) {
  AgendaPlaces places;
  MergeFieldTable named;
  LoadMergeFields(dos, location, "", 0, named);  // on failure: the shipped places
  const PlaceFinder client(tables, named, kClientScreen);
  places.name = ClientPlace(client, "Name");
  for (int k = 0; k < 2; ++k) {
    const std::string prefix = "Follow-Up " + std::to_string(k + 1) + " ";
    AgendaPlaces::FollowUp& f = places.follow_ups[static_cast<size_t>(k)];
    f.date = ClientPlace(client, prefix + "Date", true);
    f.hour = ClientPlace(client, prefix + "Hour");
    f.minutes = ClientPlace(client, prefix + "Minutes");
    f.ampm = ClientPlace(client, prefix + "AM/PM");
    f.reason = ClientPlace(client, prefix + "Reason");
    if (f.ampm.def.type() == kToggle) {
      // For a toggle field it is def.length that selects the list of options.
      const std::vector<std::string> options =
          ToggleOptions(tables.toggle_lists, f.ampm.def.length);
      for (size_t o = 0; o < options.size(); ++o) {
        // Counted from 1 like the stored toggle byte: in a list of AM and PM, PM is 2. The text
        // must be exactly "PM".
        if (options[o] == "PM") f.pm_ordinal = static_cast<int>(o) + 1;
      }
    }
  }
  places.home_phone = {ClientPlace(client, "Home Area Code"),
                       ClientPlace(client, "Home Phone Exchange"),
                       ClientPlace(client, "Home Phone Number")};
  places.office_phone = {ClientPlace(client, "Office Area Code"),
                         ClientPlace(client, "Office Phone Exchange"),
                         ClientPlace(client, "Office Phone Number")};
  places.mobile_phone = ClientPlace(client, "Mobile Phone");
  // An empty relationship name means that the person has no such field, as for client and spouse.
  // The screen is told from the offset of the birth date: at or past the size of screen 4, the
  // date is on the following screen.
  const auto person = [&](const std::string& name, const std::string& birth,
                          const std::string& relationship) {
    AgendaPlaces::Person p;
    p.name = ClientPlace(client, name);
    p.birth = ClientPlace(client, birth, true);
    if (!relationship.empty()) p.relationship = ClientPlace(client, relationship);
    // The page of the client record that holds the date.
    p.screen = kClientScreen + (p.birth.offset >= RecordSize(4, 4, tables) ? 1 : 0);
    return p;
  };
  // The positions in persons become the slots of the birthday events, and FillText words them by
  // that number, so the order must not change.
  places.persons[0] = person("Name", "Birth Date", "");
  places.persons[1] = person("Spouse Name", "Spouse Birth Date", "");
  for (int n = 1; n <= 4; ++n) {
    const std::string prefix = "Person " + std::to_string(n) + " ";
    // Persons 1 to 4 go to positions 2 to 5, behind the client and the spouse.
    places.persons[static_cast<size_t>(n + 1)] =
        person(prefix + "Name", prefix + "Birth Date", prefix + "Relationship");
  }

  // The first system in the list that has a usable date supplies the renewals; those after it are
  // not looked at.
  for (const AgendaSystem& system : systems) {
    MergeFieldTable system_named;
    LoadMergeFields(dos, location, system.name, system.first_screen, system_named);
    // The shipped places apply to the system named POLICY alone. In another system the same
    // position could hold a different field, so there a name must come from the system's own
    // table.
    const bool shipped_policy = system.name == "POLICY";
    const int shift = system.first_screen - 1;
    const PlaceFinder finder(tables, system_named, system.first_screen);
    const auto find = [&](std::string_view name, bool date) {
      return finder.Find(
          name, shipped_policy ? DefaultOf(name, kPolicyDefaults, shift) : std::nullopt, date);
    };
    const StoredPlace anniversary = find("Anniversary", true);
    const StoredPlace issue = find("Issue Date", true);
    // One of the two dates is enough, since Renewals can work from either. A system with neither
    // cannot give a renewal.
    if (anniversary.size == 0 && issue.size == 0) continue;
    // CollectAgenda reads policies only when this number is above 0, so it is set only once a
    // system has qualified.
    places.system_first_screen = system.first_screen;
    places.system_name = system.name;
    places.anniversary = anniversary;
    places.issue_date = issue;
    places.policy_number = find("Policy Number", false);
    places.company = find("Company", false);
    break;
  }
  return places;
}

namespace {

// One mebibyte: with records of 1000 bytes a block holds 1048 of them.
constexpr size_t kScanBlockBytes = size_t{1} << 20;

// Visits the records of a record file whose numbers are in wanted (in
// ascending order of their first member), reading the file in blocks of
// about kScanBlockBytes into one buffer: visit(item, record bytes), the
// bytes valid for the call; a record cut by the end of the file is filled
// up with NUL bytes, one past it is skipped.
template <typename Item, typename Visit>
void ScanRecords(const DataFile& data_file, const std::vector<Item>& wanted, Visit visit) {
  const int record_length = data_file.record_length();
  if (record_length <= 0 || wanted.empty()) return;
  if (data_file.storage() != nullptr) {
    // A database drive's records come in one read.
    RecordFileImage image;
    if (!image.Load(data_file)) return;
    for (const Item& item : wanted) {
      const std::string_view record = image.Record(static_cast<uint32_t>(item.first));
      if (!record.empty()) visit(item, record);
    }
    return;
  }
  const JournalHandle& file = data_file.record_file();
  const uint64_t length = static_cast<uint64_t>(record_length);
  // A record longer than the block size still gets a block of its own, so per_block is never 0.
  const uint64_t per_block = std::max<uint64_t>(1, kScanBlockBytes / length);
  std::string block;
  // A cut record is filled up in this buffer and not in block, whose size must go on showing how
  // much was read.
  std::string cut;
  uint64_t block_first = 0;  // the first record number of the block read, 0: none
  for (const Item& item : wanted) {
    const uint64_t number = item.first;
    // Records count from 1 and the file position is taken from number - 1, which would wrap around
    // for 0.
    if (number == 0) continue;
    // A block starts at the record wanted, not at a fixed multiple, so gaps are not read. With
    // 1000 records to a block and 5, 900 and 2000 wanted, the first read covers 5 to 1004 and the
    // second starts at 2000. The ascending order also keeps number - block_first from wrapping
    // below zero.
    if (block_first == 0 || number >= block_first + per_block) {
      block_first = number;
      // Brought back to full size before each read, as a read at the end of the file may have
      // shortened it.
      block.resize(static_cast<size_t>(per_block * length));
      file.ReadAt((number - 1) * length, block);  // cut at the end of the file
    }
    const uint64_t offset = (number - block_first) * length;
    if (offset >= block.size()) continue;
    std::string_view record = std::string_view(block).substr(static_cast<size_t>(offset));
    if (record.size() < length) {
      cut.assign(record);
      cut.resize(static_cast<size_t>(length), '\0');
      record = cut;
    } else {
      record = record.substr(0, static_cast<size_t>(length));
    }
    visit(item, record);
  }
}

}  // namespace

// Collects, completes and sorts the events of a query. Without master_health no entry is checked
// for damage; without an open system_file there are no renewals.
std::vector<AgendaEvent> CollectAgenda(const AgendaPlaces& places, const ScreenTables& tables,
                                       const DataFile& master, const DataFileHealth* master_health,
                                       const DataFile* system_file, const AgendaQuery& query) {
  const bool damaged = master_health != nullptr && !master_health->ok();
  Collector collector(places, tables, query);
  // The clients in the order of their records, each with its entry.
  std::vector<ClientEntry> entries(static_cast<size_t>(std::max(master.entry_count(), 0)));
  // The file counts its entries from 1 and the vector from 0, hence the + 1 here and the - 1
  // wherever an entry index is used below.
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = {master.RecordNumberAt(static_cast<int>(i) + 1),
                  master.BatchFlagAt(static_cast<int>(i) + 1)};
  }
  std::vector<std::pair<uint32_t, int>> clients;  // record number, entry index
  clients.reserve(entries.size());
  // Entry index by client record number, grown to the highest number seen; 0 means that no usable
  // entry has this number.
  std::vector<int> entry_of_client;
  collector.events().reserve(entries.size() * 2);
  for (size_t i = 0; i < entries.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (entries[i].record_number <= 0) continue;
    // Single entries are examined only when the file as a whole is reported damaged. An entry left
    // out here gets no place in entry_of_client through this loop, so it brings no policies in
    // either.
    if (damaged && !EntryFault(master, *master_health, index).empty()) continue;
    const size_t number = static_cast<size_t>(entries[i].record_number);
    if (number >= entry_of_client.size()) entry_of_client.resize(number + 1, 0);
    // If two entries share a record number, the later one gets the policies, while both stay in
    // clients.
    entry_of_client[number] = index;
    clients.emplace_back(static_cast<uint32_t>(number), index);
  }
  // ScanRecords needs ascending record numbers; this also makes it read the file from front to
  // back.
  std::sort(clients.begin(), clients.end());
  ScanRecords(
      master, clients, [&](const std::pair<uint32_t, int>& client, std::string_view record) {
        collector.Client(client.second, entries[static_cast<size_t>(client.second - 1)], record);
      });

  const bool renewals = (query.kinds & AgendaKindBit(AgendaKind::kRenewal)) != 0;
  if (renewals && system_file != nullptr && system_file->is_open() &&
      places.system_first_screen > 0) {
    // The policies in the order of their records: record number, then the
    // client's entry and the policy's place among the client's (the
    // records of one client follow each other in the key file).
    const int system_count = system_file->entry_count();
    std::vector<std::pair<uint32_t, std::pair<int, int>>> policies;
    policies.reserve(static_cast<size_t>(std::max(system_count, 0)));
    int last_client = -1;
    int slot = 0;
    for (int j = 1; j <= system_count; ++j) {
      const int client = KeyClientNumber(system_file->KeyTextAt(j));
      const int record_number = system_file->RecordNumberAt(j);
      // Counted before the checks that skip a policy, so a skipped one still uses up its place: if
      // the second of three has no record, the others keep the slots 1 and 3.
      slot = client == last_client ? slot + 1 : 1;
      last_client = client;
      // The client number from the key is a MASTER record number, hence the index into
      // entry_of_client. Policies whose client is unknown there are dropped.
      if (client <= 0 || static_cast<size_t>(client) >= entry_of_client.size()) continue;
      const int index = entry_of_client[static_cast<size_t>(client)];
      if (index == 0 || record_number <= 0) continue;
      policies.emplace_back(static_cast<uint32_t>(record_number), std::pair{index, slot});
    }
    // Sorted by record number for ScanRecords, for the same reason as the clients; the entry index
    // and slot travel along.
    std::sort(policies.begin(), policies.end());
    ScanRecords(
        *system_file, policies,
        [&](const std::pair<uint32_t, std::pair<int, int>>& policy, std::string_view record) {
          const int index = policy.second.first;
          collector.Policy(index, entries[static_cast<size_t>(index - 1)], {}, policy.second.second,
                           policy.first, record);
        });
  }
  std::vector<AgendaEvent> events = std::move(collector.events());
  if (query.text) {
    // A renewal's texts need its client's record as well.
    for (AgendaEvent& event : events) {
      if (event.kind == AgendaKind::kRenewal) {
        // FillAgendaText returns at once when the flag is set, so it is cleared to have the texts
        // built from both records.
        event.has_text = false;
        FillAgendaText(places, tables, master, system_file, event);
      }
    }
  }
  // Comes last because the events stand in record order until now, with the clients' events ahead
  // of the renewals.
  SortAgenda(events);
  return events;
}

// Adds the texts to an event collected without them, reading its records again by number. A record
// that cannot be read counts as empty: the texts from it stay empty, and a renewal's detail is
// then just "Policy". A second call for the same event does nothing.
void FillAgendaText(const AgendaPlaces& places, const ScreenTables& tables, const DataFile& master,
                    const DataFile* system_file, AgendaEvent& event) {
  if (event.has_text) return;
  std::string record;
  std::string policy;
  if (!master.ReadRecord(event.client_number, record)) record.clear();
  if (event.policy_record > 0 && system_file != nullptr && system_file->is_open() &&
      !system_file->ReadRecord(event.policy_record, policy)) {
    policy.clear();
  }
  FillText(places, tables, record, policy, event);
}

void SortAgenda(std::vector<AgendaEvent>& events) {
  // Sorted by compact keys, then moved into place once.
  struct Key {
    int64_t primary;  // overdue first, day, time
    int entry;        // the client in key order, which is the order of names
    int rest;         // kind, slot
    uint32_t position;
  };
  std::vector<Key> keys;
  keys.reserve(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const AgendaEvent& e = events[i];
    // Packs three parts into one number: the overdue flag from bit 48, the day from bit 12, the
    // time below. Adding 2^30 keeps a negative day number from reaching into the flag. minutes + 1
    // runs from 0 for no time to 1440 for 11:59 PM and so fits into 12 bits; an event without a
    // time comes first on its day.
    const int64_t primary = (static_cast<int64_t>(e.overdue ? 0 : 1) << 48) +
                            ((static_cast<int64_t>(e.day) + (int64_t{1} << 30)) << 12) +
                            (e.minutes + 1);
    // The factor lets the kind outweigh the slot as long as slots stay below 65536.
    keys.push_back(Key{primary, e.entry_index, static_cast<int>(e.kind) * 65536 + e.slot,
                       static_cast<uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    // The position comes last so that no two keys are equal: std::sort does not by itself keep
    // equal elements in their order.
    return std::tie(a.primary, a.entry, a.rest, a.position) <
           std::tie(b.primary, b.entry, b.rest, b.position);
  });
  std::vector<AgendaEvent> sorted;
  sorted.reserve(events.size());
  // Each position occurs in exactly one key, so no event is moved from twice.
  for (const Key& key : keys) sorted.push_back(std::move(events[key.position]));
  events = std::move(sorted);
}

// The day a yearly date falls on: 29 February gives 28 February in 2025 but stays 29 February in
// 2024.
CivilDate YearlyDate(int month, int day, int year) {
  if (month == 2 && day == 29 && !IsCalendarDate(year, 2, 29)) return CivilDate{year, 2, 28};
  return CivilDate{year, month, day};
}

// Keeps a birth date from lying in the future. On 10 May 2025, if BirthYear completes 25 to 2025,
// then 1 March stays in 2025 while 1 June becomes 1925. A birth date equal to today is kept.
int BirthFullYear(int month, int day, int yy, const CivilDate& today) {
  int year = BirthYear(yy, today.year);
  if (year == today.year && (month > today.month || (month == today.month && day > today.day))) {
    year -= 100;
  }
  return year;
}

// Twelve characters, the width of the Date column, as in "Sat 03-01-25". Three blanks replace the
// weekday when there is none, so the columns still line up.
std::string AgendaDateText(const CivilDate& date) {
  const std::optional<int> weekday = Weekday(date.year, date.month, date.day);
  const std::string name(weekday ? WeekdayName(*weekday).substr(0, 3) : "   ");
  return name + " " + Digits2(date.month) + "-" + Digits2(date.day) + "-" + Digits2(date.year);
}

// The reverse of the Collector's Minutes: 0 gives "12:00 AM", 750 gives "12:30 PM". A negative
// number means no time and gives an empty text.
std::string AgendaTimeText(int minutes) {
  if (minutes < 0) return {};
  const int hour = minutes / 60;
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return std::to_string(h12) + ":" + Digits2(minutes % 60) + (hour < 12 ? " AM" : " PM");
}

std::string LongDateText(const CivilDate& date) {
  return TodayText(date.month, date.day, date.year);
}

namespace {

// The columns of a line, each cut to its width; the line is cut to the
// window's width when cut.
std::string Columns(const AgendaEvent& event, bool cut) {
  std::string time = AgendaTimeText(event.minutes);
  // Times are aligned to the right: "9:05 AM" gets one blank in front, and an event without a time
  // gets eight.
  if (time.size() < 8) time.insert(0, 8 - time.size(), ' ');
  // The columns before the detail take 63 characters with their blanks, so the detail begins at
  // the 64th. AgendaHeading repeats these widths and must be changed together with them.
  std::string line = AgendaDateText(event.date) + " " + time + " " +
                     Fit(std::string(AgendaKindName(event.kind)), 9, true) + " " +
                     Fit(event.name, 17, true) + " " + Fit(event.telephone, 12, true) + " " +
                     event.detail;
  // Done before the trailing blanks are removed, so that blanks left at the cut edge go too.
  if (cut && line.size() > kAgendaLineWidth) line.resize(kAgendaLineWidth);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string AgendaScreenLine(const AgendaEvent& event) { return Columns(event, true); }

// The widths match those in Columns, so that each title stands above its column.
std::string AgendaHeading() {
  return Fit("Date", 12, true) + " " + Fit("Time", 8, true) + " " + Fit("Kind", 9, true) + " " +
         Fit("Name", 17, true) + " " + Fit("Telephone", 12, true) + " Detail";
}

// A span of one day is written as a single date.
std::string AgendaSpanText(const CivilDate& from, const CivilDate& to) {
  if (from == to) return LongDateText(from);
  return LongDateText(from) + " to " + LongDateText(to);
}

// Splits the events into pages of lines, each page with its own title, column heading and blank
// line.
std::vector<std::vector<std::string>> AgendaPrintPages(const std::vector<AgendaEvent>& events,
                                                       const std::string& span, int page_length) {
  constexpr int kHeadingLines = 4;
  constexpr size_t kWidth = kAgendaLineWidth;
  // A page length of 60 leaves 56 lines for events. With 0 or less everything goes on one page,
  // and the + 1 keeps body above 0 for an empty list.
  const int body = page_length <= 0 ? static_cast<int>(events.size()) + 1
                                    : std::max(1, page_length - kHeadingLines);
  std::vector<std::vector<std::string>> pages;
  size_t next = 0;
  // The body runs at least once, so an empty agenda still gives a page with its headings.
  do {
    std::vector<std::string> page;
    const std::string number = "Page " + std::to_string(pages.size() + 1);
    std::string title = "AGENDA  " + span;
    // Pads the title so that the page number ends at the right edge. When the two do not fit into
    // the width, two blanks part them and the line grows longer.
    if (title.size() + number.size() + 1 < kWidth)
      title.resize(kWidth - number.size(), ' ');
    else
      title += "  ";
    page.push_back(title + number);
    page.push_back(AgendaHeading());
    page.emplace_back();
    for (int n = 0; n < body && next < events.size(); ++n) {
      page.push_back(AgendaScreenLine(events[next++]));
    }
    pages.push_back(std::move(page));
  } while (next < events.size());
  return pages;
}

// Converted only after the columns are laid out: in code page 437 a character is one byte, so the
// widths count characters, which would not hold in UTF-8. The detail keeps its full length here.
std::string AgendaTextLine(const AgendaEvent& event) { return Cp437ToUtf8(Columns(event, false)); }

std::string AgendaTsvLine(const AgendaEvent& event) {
  // A tab or line end inside a value would add a column or a row, so each becomes a blank.
  const auto clean = [](std::string text) {
    for (char& c : text) {
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return Cp437ToUtf8(text);
  };
  const std::optional<int> weekday = Weekday(event.date.year, event.date.month, event.date.day);
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", event.date.year, event.date.month,
                event.date.day);
  // Eight columns in a fixed order. An empty value keeps its tab, so the columns after it do not
  // shift.
  return std::string(iso) + "\t" + std::string(weekday ? WeekdayName(*weekday) : "") + "\t" +
         AgendaTimeText(event.minutes) + "\t" + std::string(AgendaKindName(event.kind)) + "\t" +
         clean(event.name) + "\t" + clean(event.telephone) + "\t" + clean(event.detail) + "\t" +
         (event.overdue ? "overdue" : "");
}

}  // namespace clientdb
