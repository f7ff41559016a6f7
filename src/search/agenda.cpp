#include "search/agenda.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>

#include "dos/dates.h"
#include "dos/text.h"
#include "output/merge_fields.h"
#include "platform/cp437.h"
#include "screens/client_record_rules.h"
#include "screens/record_layout.h"
#include "store/data_scan.h"

namespace clientdb {
namespace {

constexpr int kClientScreen = 4;  // the first screen of the stored client record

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

bool IsDateType(int type) { return type == kDate || type == kDateOrAge || type == kDashedDate; }

class PlaceFinder {
 public:
  PlaceFinder(const ScreenTables& tables, const MergeFieldTable& named, int first_screen)
      : tables_(tables), named_(named), first_screen_(first_screen) {}

  // The place of the field called name, in a record of screens first_screen
  // on; size 0 when it is not there (or a date place that is no date).
  StoredPlace Find(std::string_view name, std::optional<std::pair<int, int>> fallback,
                   bool date = false) const {
    std::optional<std::pair<int, int>> at;
    for (const MergeField& field : named_.fields) {
      if (field.screen >= first_screen_ && field.field > 0 && field.name == name) {
        at = std::pair{field.screen, field.field};
        break;
      }
    }
    if (!at) at = fallback;
    if (!at) return {};
    StoredPlace place = FieldPlaceInRecord(tables_, first_screen_, at->first, at->second);
    if (date && (!IsDateType(place.def.type()) || place.size != 3)) return {};
    return place;
  }

 private:
  const ScreenTables& tables_;
  const MergeFieldTable& named_;
  int first_screen_;
};

std::optional<std::pair<int, int>> DefaultOf(std::string_view name,
                                             std::span<const NamedField> defaults,
                                             int screen_shift) {
  for (const NamedField& field : defaults) {
    if (field.name == name) return std::pair{field.screen + screen_shift, field.field};
  }
  return std::nullopt;
}

StoredPlace ClientPlace(const PlaceFinder& finder, std::string_view name, bool date = false) {
  return finder.Find(name, DefaultOf(name, kClientDefaults, 0), date);
}

// The bytes of a place in a record, empty when the record is too short.
std::string_view Bytes(std::string_view record, const StoredPlace& place) {
  if (place.size <= 0 || static_cast<size_t>(place.offset + place.size) > record.size()) return {};
  return record.substr(static_cast<size_t>(place.offset), static_cast<size_t>(place.size));
}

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
  const StoredDate date{static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
                        static_cast<unsigned char>(bytes[2])};
  if (date.yy > 99 || !IsValidDate(date.month, date.day, date.yy)) return std::nullopt;
  return date;
}

int DayOf(const CivilDate& date) { return DayNumber(date); }

std::string FirstWord(std::string_view text) {
  const size_t end = text.find(' ');
  return std::string(text.substr(0, end));
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Telephone(const std::string& area, const std::string& exchange,
                      const std::string& number) {
  if (exchange.empty() && number.empty()) return {};
  std::string text = area.empty() ? "" : area + "-";
  return text + exchange + (exchange.empty() || number.empty() ? "" : "-") + number;
}

std::string Fit(std::string text, size_t width, bool cut) {
  if (cut && text.size() > width) text.resize(width);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string Digits2(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", ((n % 100) + 100) % 100);
  return text;
}

// The client's values the events of one client share, read once.
class ClientView {
 public:
  ClientView(const AgendaPlaces& places, const ScreenTables& tables, std::string_view record)
      : places_(places), tables_(tables), record_(record) {}

  const std::string& name() {
    if (!name_) name_ = Text(record_, places_.name, tables_);
    return *name_;
  }
  const std::string& telephone() {
    if (!telephone_) {
      telephone_ = PhoneOf(places_.home_phone);
      if (telephone_->empty()) telephone_ = PhoneOf(places_.office_phone);
      if (telephone_->empty()) telephone_ = Text(record_, places_.mobile_phone, tables_);
    }
    return *telephone_;
  }
  std::string Value(const StoredPlace& place) const { return Text(record_, place, tables_); }

 private:
  std::string PhoneOf(const std::array<StoredPlace, 3>& parts) const {
    return Telephone(Value(parts[0]), Value(parts[1]), Value(parts[2]));
  }

  const AgendaPlaces& places_;
  const ScreenTables& tables_;
  std::string_view record_;
  std::optional<std::string> name_;
  std::optional<std::string> telephone_;
};

class Collector {
 public:
  Collector(const AgendaPlaces& places, const ScreenTables& tables, const AgendaQuery& query)
      : places_(places),
        tables_(tables),
        query_(query),
        today_(DayOf(query.today)),
        from_(DayOf(query.from)),
        to_(DayOf(query.to)) {}

  void Client(int index, const KeyEntry& entry, std::string_view record,
              const std::vector<std::string_view>& policies) {
    ClientView view(places_, tables_, record);
    const auto add = [&](AgendaEvent event) {
      event.name = view.name();
      event.telephone = view.telephone();
      event.entry_index = index;
      event.client_number = entry.record_number;
      event.marked = entry.batch_flag != 0;
      events_.push_back(std::move(event));
    };
    if (Wants(AgendaKind::kFollowUp)) FollowUps(view, record, add);
    if (Wants(AgendaKind::kBirthday)) Birthdays(view, record, add);
    if (Wants(AgendaKind::kRenewal)) {
      for (size_t p = 0; p < policies.size(); ++p) Renewals(policies[p], p, add);
    }
  }

  std::vector<AgendaEvent>& events() { return events_; }

 private:
  bool Wants(AgendaKind kind) const { return (query_.kinds & AgendaKindBit(kind)) != 0; }
  bool InSpan(int day) const { return day >= from_ && day <= to_; }

  template <typename Add>
  void FollowUps(const ClientView& view, std::string_view record, const Add& add) {
    for (size_t k = 0; k < places_.follow_ups.size(); ++k) {
      const AgendaPlaces::FollowUp& places = places_.follow_ups[k];
      const std::optional<StoredDate> stored = DateAt(record, places.date);
      if (!stored) continue;
      const CivilDate date{FullYear(stored->yy, query_.today.year), stored->month, stored->day};
      const int day = DayOf(date);
      const bool overdue = day < today_;
      if (!(query_.all_follow_ups || InSpan(day) || (overdue && query_.overdue))) continue;
      AgendaEvent event;
      event.kind = AgendaKind::kFollowUp;
      event.date = date;
      event.origin = date;
      event.overdue = overdue;
      event.screen = places.date.size > 0 ? kClientScreen : 0;
      event.slot = static_cast<int>(k) + 1;
      event.minutes = Minutes(view, places);
      event.detail = view.Value(places.reason);
      add(std::move(event));
    }
  }

  static int Minutes(const ClientView& view, const AgendaPlaces::FollowUp& places) {
    const std::string hour = view.Value(places.hour);
    if (hour.empty()) return -1;
    const int h = std::atoi(hour.c_str());
    if (h < 1 || h > 12) return -1;
    const int m = std::clamp(std::atoi(view.Value(places.minutes).c_str()), 0, 59);
    const bool pm = view.Value(places.ampm) == "PM";
    return ((h % 12) + (pm ? 12 : 0)) * 60 + m;
  }

  template <typename Add>
  void Birthdays(const ClientView& view, std::string_view record, const Add& add) {
    for (size_t p = 0; p < places_.persons.size(); ++p) {
      const AgendaPlaces::Person& person = places_.persons[p];
      const std::optional<StoredDate> stored = DateAt(record, person.birth);
      if (!stored) continue;
      std::string who = "client";
      if (p > 0) {
        const std::string name = FirstWord(view.Value(person.name));
        if (p == 1) {
          who = name.empty() ? "spouse" : "spouse " + name;
        } else {
          const std::string relation = Lower(view.Value(person.relationship));
          who = relation.empty() ? name : name.empty() ? relation : relation + " " + name;
          if (who.empty()) who = "family";
        }
      }
      const int birth_year = BirthFullYear(stored->month, stored->day, stored->yy, query_.today);
      AgendaEvent event;
      event.kind = AgendaKind::kBirthday;
      event.origin = CivilDate{birth_year, stored->month, stored->day};
      event.last_of_february = stored->month == 2 && stored->day == 29;
      event.screen = person.screen;
      event.slot = static_cast<int>(p);
      event.who = who;
      if (query_.yearly) {
        event.date = event.origin;
        event.detail = who;
        add(std::move(event));
        continue;
      }
      for (int year = query_.from.year; year <= query_.to.year; ++year) {
        const CivilDate date = YearlyDate(stored->month, stored->day, year);
        if (!InSpan(DayOf(date)) || year <= birth_year) continue;
        AgendaEvent once = event;
        once.date = date;
        once.detail = who + ", " + std::to_string(year - birth_year);
        add(std::move(once));
      }
    }
  }

  template <typename Add>
  void Renewals(std::string_view record, size_t index, const Add& add) {
    const std::optional<StoredDate> anniversary = DateAt(record, places_.anniversary);
    const std::optional<StoredDate> issue = DateAt(record, places_.issue_date);
    if (!anniversary && !issue) return;
    const StoredDate base = anniversary ? *anniversary : *issue;
    // The day of issue (none: every year counts).
    const int issued =
        issue ? DayOf(CivilDate{FullYear(issue->yy, query_.today.year), issue->month, issue->day})
              : std::numeric_limits<int>::min();
    std::string detail;
    {
      const std::string number = Text(record, places_.policy_number, tables_);
      const std::string company = Text(record, places_.company, tables_);
      detail = number.empty() ? "Policy" : "Policy " + number;
      if (!company.empty()) detail += ", " + company;
    }
    AgendaEvent event;
    event.kind = AgendaKind::kRenewal;
    event.detail = detail;
    event.slot = static_cast<int>(index) + 1;
    event.last_of_february = base.month == 2 && base.day == 29;
    const int base_year = FullYear(base.yy, query_.today.year);
    if (query_.yearly) {
      // From the anniversary given, or the first one after the issue.
      event.origin = anniversary ? CivilDate{base_year, base.month, base.day}
                                 : YearlyDate(base.month, base.day, base_year + 1);
      event.date = event.origin;
      add(std::move(event));
      return;
    }
    for (int year = query_.from.year; year <= query_.to.year; ++year) {
      const CivilDate date = YearlyDate(base.month, base.day, year);
      const int day = DayOf(date);
      if (!InSpan(day) || day <= issued) continue;
      AgendaEvent once = event;
      once.date = date;
      once.origin = date;
      add(std::move(once));
    }
  }

  const AgendaPlaces& places_;
  const ScreenTables& tables_;
  const AgendaQuery& query_;
  int today_, from_, to_;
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
  }
  places.home_phone = {ClientPlace(client, "Home Area Code"),
                       ClientPlace(client, "Home Phone Exchange"),
                       ClientPlace(client, "Home Phone Number")};
  places.office_phone = {ClientPlace(client, "Office Area Code"),
                         ClientPlace(client, "Office Phone Exchange"),
                         ClientPlace(client, "Office Phone Number")};
  places.mobile_phone = ClientPlace(client, "Mobile Phone");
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
  places.persons[0] = person("Name", "Birth Date", "");
  places.persons[1] = person("Spouse Name", "Spouse Birth Date", "");
  for (int n = 1; n <= 4; ++n) {
    const std::string prefix = "Person " + std::to_string(n) + " ";
    places.persons[static_cast<size_t>(n + 1)] =
        person(prefix + "Name", prefix + "Birth Date", prefix + "Relationship");
  }

  for (const AgendaSystem& system : systems) {
    MergeFieldTable system_named;
    LoadMergeFields(dos, location, system.name, system.first_screen, system_named);
    const bool shipped_policy = system.name == "POLICY";
    const int shift = system.first_screen - 1;
    const PlaceFinder finder(tables, system_named, system.first_screen);
    const auto find = [&](std::string_view name, bool date) {
      return finder.Find(name,
                         shipped_policy ? DefaultOf(name, kPolicyDefaults, shift) : std::nullopt,
                         date);
    };
    const StoredPlace anniversary = find("Anniversary", true);
    const StoredPlace issue = find("Issue Date", true);
    if (anniversary.size == 0 && issue.size == 0) continue;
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

std::vector<AgendaEvent> CollectAgenda(const AgendaPlaces& places, const ScreenTables& tables,
                                       const DataFile& master, const DataFileHealth* master_health,
                                       const DataFile* system_file, const AgendaQuery& query) {
  const bool damaged = master_health != nullptr && !master_health->ok();
  Collector collector(places, tables, query);
  // The policies of each client, read in one pass over the system's file.
  RecordFileImage system_records;
  std::unordered_map<int, std::vector<uint32_t>> policies;
  const bool renewals = (query.kinds & AgendaKindBit(AgendaKind::kRenewal)) != 0;
  if (renewals && system_file != nullptr && system_file->is_open() &&
      places.system_first_screen > 0) {
    std::vector<KeyEntry> entries;
    system_file->ReadEntries(1, system_file->entry_count(), entries);
    for (const KeyEntry& entry : entries) {
      policies[KeyClientNumber(entry.key_text)].push_back(
          static_cast<uint32_t>(entry.record_number));
    }
    if (!policies.empty()) {
      system_records.Load(system_file->record_file(), system_file->record_length());
    }
  }
  RecordFileImage master_records;
  master_records.Load(master.record_file(), master.record_length());
  KeyEntryScan scan(master);
  std::vector<std::string> policy_copies;
  std::vector<std::string_view> policy_views;
  const int count = master.entry_count();
  for (int i = 1; i <= count; ++i) {
    const KeyEntry* read = scan.Read(i);
    if (read == nullptr) break;
    const KeyEntry entry = *read;
    if (damaged && !EntryFault(master, *master_health, i).empty()) continue;
    const std::string_view record =
        master_records.Record(static_cast<uint32_t>(entry.record_number));
    if (record.empty()) continue;
    policy_copies.clear();
    policy_views.clear();
    if (const auto found = policies.find(entry.record_number); found != policies.end()) {
      for (const uint32_t number : found->second) {
        policy_copies.emplace_back(system_records.Record(number));
      }
      for (const std::string& copy : policy_copies) policy_views.emplace_back(copy);
    }
    collector.Client(i, entry, record, policy_views);
  }
  std::vector<AgendaEvent> events = std::move(collector.events());
  SortAgenda(events);
  return events;
}

void SortAgenda(std::vector<AgendaEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
    const auto key = [](const AgendaEvent& e) {
      return std::tuple(!e.overdue, DayNumber(e.date), e.minutes, std::string_view(e.name),
                        static_cast<int>(e.kind), e.slot);
    };
    return key(a) < key(b);
  });
}

CivilDate YearlyDate(int month, int day, int year) {
  if (month == 2 && day == 29 && !IsCalendarDate(year, 2, 29)) return CivilDate{year, 2, 28};
  return CivilDate{year, month, day};
}

int BirthFullYear(int month, int day, int yy, const CivilDate& today) {
  int year = BirthYear(yy, today.year);
  if (year == today.year && (month > today.month || (month == today.month && day > today.day))) {
    year -= 100;
  }
  return year;
}

std::string AgendaDateText(const CivilDate& date) {
  const std::optional<int> weekday = Weekday(date.year, date.month, date.day);
  const std::string name(weekday ? WeekdayName(*weekday).substr(0, 3) : "   ");
  return name + " " + Digits2(date.month) + "-" + Digits2(date.day) + "-" + Digits2(date.year);
}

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
  if (time.size() < 8) time.insert(0, 8 - time.size(), ' ');
  std::string line = AgendaDateText(event.date) + " " + time + " " +
                     Fit(std::string(AgendaKindName(event.kind)), 9, true) + " " +
                     Fit(event.name, 17, true) + " " + Fit(event.telephone, 12, true) + " " +
                     event.detail;
  if (cut && line.size() > kAgendaLineWidth) line.resize(kAgendaLineWidth);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string AgendaScreenLine(const AgendaEvent& event) { return Columns(event, true); }

std::string AgendaHeading() {
  return Fit("Date", 12, true) + " " + Fit("Time", 8, true) + " " + Fit("Kind", 9, true) + " " +
         Fit("Name", 17, true) + " " + Fit("Telephone", 12, true) + " Detail";
}

std::string AgendaSpanText(const CivilDate& from, const CivilDate& to) {
  if (from == to) return LongDateText(from);
  return LongDateText(from) + " to " + LongDateText(to);
}

std::vector<std::vector<std::string>> AgendaPrintPages(const std::vector<AgendaEvent>& events,
                                                       const std::string& span, int page_length) {
  constexpr int kHeadingLines = 4;
  constexpr size_t kWidth = kAgendaLineWidth;
  const int body = page_length <= 0 ? static_cast<int>(events.size()) + 1
                                    : std::max(1, page_length - kHeadingLines);
  std::vector<std::vector<std::string>> pages;
  size_t next = 0;
  do {
    std::vector<std::string> page;
    const std::string number = "Page " + std::to_string(pages.size() + 1);
    std::string title = "AGENDA  " + span;
    if (title.size() + number.size() + 1 < kWidth) title.resize(kWidth - number.size(), ' ');
    else title += "  ";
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

std::string AgendaTextLine(const AgendaEvent& event) {
  return Cp437ToUtf8(Columns(event, false));
}

std::string AgendaTsvLine(const AgendaEvent& event) {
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
  return std::string(iso) + "\t" + std::string(weekday ? WeekdayName(*weekday) : "") + "\t" +
         AgendaTimeText(event.minutes) + "\t" + std::string(AgendaKindName(event.kind)) + "\t" +
         clean(event.name) + "\t" + clean(event.telephone) + "\t" + clean(event.detail) + "\t" +
         (event.overdue ? "overdue" : "");
}

}  // namespace clientdb
