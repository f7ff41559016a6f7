/*
 * Works out the texts a print run merges for one item, by two routes that must agree. The Derive
 * functions rewrite unpacked screen tables in place: long dates first, then the composed fields of
 * screen 0. StoredPrintValues leaves the tables alone and decodes single fields from the stored
 * records on demand. Its constructor fixes where each field lies, Set switches to the next item,
 * and Value or AppendValue go through Ref to Zero for screen 0 or to Printed for a record field,
 * each with a cache. A rule changed on one route has to change on the other.
 */
#include "printing/print_values.h"

#include <algorithm>

#include "dos/dates.h"
#include "screens/current_age.h"
#include "screens/field_def.h"
#include "screens/state_table.h"

namespace clientdb {
namespace {

constexpr int kFirst = 4;   // the client's first screen
constexpr int kSecond = 5;  // its second screen

// Clamping keeps the result at exactly two characters: 5 gives "05", 120 gives "99" and a negative
// number "00".
std::string TwoDigits(int n) {
  n = std::clamp(n, 0, 99);
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// True for an empty text as well, so a caller that goes on to convert the digits has to check the
// length first.
bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "a-b-c" of three fields of screen 4 when the first is not empty.
std::string Joined(const ScreenTables& tables, int screen, int a, int b, int c,
                   const std::string& first_gap, const std::string& second_gap) {
  const auto& values = tables.field_values[screen];
  // Only the first field decides whether anything is printed. "10", "30", "AM" with the gaps ":"
  // and " " give "10:30 AM"; if just the later two are empty, the gaps still appear.
  if (values[a].empty()) return {};
  return values[a] + first_gap + values[b] + second_gap + values[c];
}

// Reads three neighbouring fields from area on: area code, then the two parts of the number.
// "212", "555", "0100" give "(212) 555-0100", and without the area code "555-0100".
std::string Telephone(const ScreenTables& tables, int screen, int area) {
  const auto& values = tables.field_values[screen];
  if (values[area + 1].empty()) return {};
  std::string text;
  if (!values[area].empty()) text = "(" + values[area] + ") ";
  return text + values[area + 1] + "-" + values[area + 2];
}

void WriteStateName(std::string& value) {
  if (!IsStateCode(value)) return;
  std::string code = value;
  // The code is put into capitals for the StateName lookup, on a copy because value receives the
  // name.
  std::transform(code.begin(), code.end(), code.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  value = std::string(StateName(code));
}

}  // namespace

std::string StampDateText(const Stamp& stamp) {
  return TwoDigits(stamp.month) + "-" + TwoDigits(stamp.day) + "-" + TwoDigits(stamp.year);
}

std::string PrintLongDate(const std::string& value, bool birth_date, int current_year) {
  // Six digits exactly, so the conversions below cannot throw. A date already in its long form
  // fails this test and comes back unchanged, which makes a second pass harmless.
  if (value.size() != 6 || !AllDigits(value)) return value;
  const int month = std::stoi(value.substr(0, 2));
  const int day = std::stoi(value.substr(2, 2));
  const int yy = std::stoi(value.substr(4, 2));
  if (month < 1 || month > 12) return value;
  const int year = birth_date ? BirthYear(yy, current_year) : FullYear(yy, current_year);
  return TodayText(month, day, year);
}

void LongDates(ScreenTables& tables, int first_screen, int last_screen, const DateKeyRule& rule) {
  // The bounds are cut to the real screens, so screen 0 with its composed fields is never
  // converted and an empty range does nothing.
  for (int screen = std::max(first_screen, 1); screen <= std::min(last_screen, kMaxScreens);
       ++screen) {
    const int count = std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      const int type = tables.Def(screen, field).type();
      std::string& value = tables.field_values[screen][field];
      // A date-or-age holding an age (one or two digits) prints as it is.
      if (value.empty() || (type != kDate && !(type == kDateOrAge && value.size() == 6))) {
        continue;
      }
      value = PrintLongDate(value, rule.birth_dates[screen].test(field), rule.current_year);
    }
  }
}

// The steps depend on each other: screen 0 is cleared before it is filled, and the state names are
// written out before the mailing address copies one of them. The clearing also removes field 5, so
// DeriveSystemPrintValues has to run after this function.
void DeriveClientPrintValues(ScreenTables& tables, const Stamp& updated, const DateKeyRule& rule) {
  LongDates(tables, kFirst, kSecond, rule);
  auto& zero = tables.field_values[0];
  for (std::string& value : zero) value.clear();
  zero[1] = StampDateText(updated);
  zero[10] = Joined(tables, kFirst, 6, 7, 8, "-", "-");
  zero[11] = Joined(tables, kFirst, 16, 17, 18, "-", "-");
  zero[12] = Telephone(tables, kFirst, 25);
  zero[13] = Telephone(tables, kSecond, 6);
  zero[14] = Joined(tables, kFirst, 31, 32, 33, ":", " ");
  zero[15] = Joined(tables, kFirst, 37, 38, 39, ":", " ");
  WriteStateName(tables.field_values[kFirst][23]);
  WriteStateName(tables.field_values[kSecond][4]);
  const auto& home = tables.field_values[kFirst];
  const auto& office = tables.field_values[kSecond];
  if (home[29] == "Home") {
    zero[20] = home[21];
    zero[21] = home[22];
    zero[22] = home[23];
    zero[23] = home[24];
    // Copies a telephone composed above, so fields 12 and 13 must be set before this choice.
    zero[24] = zero[12];
  } else {
    zero[20] = office[2];
    zero[21] = office[3];
    zero[22] = office[4];
    zero[23] = office[5];
    zero[24] = zero[13];
  }
}

namespace {

// StampDateText into the room of value.
void StampDateInto(const Stamp& stamp, std::string& value) {
  // Picks one decimal digit of a part clamped to 0-99: for 87, unit 10 gives 87 / 10 % 10 = 8 and
  // unit 1 gives 7.
  auto digit = [](int part, int unit) {
    return static_cast<char>('0' + std::clamp(part, 0, 99) / unit % 10);
  };
  const char text[8] = {digit(stamp.month, 10), digit(stamp.month, 1), '-',
                        digit(stamp.day, 10),   digit(stamp.day, 1),   '-',
                        digit(stamp.year, 10),  digit(stamp.year, 1)};
  // The length is passed because text has no terminating zero.
  value.assign(text, sizeof text);
}

// Each screen takes kMaxFields + 1 slots, field 0 included, so the last field of one screen never
// meets the first of the next.
size_t PlaceIndex(int screen, int field) {
  return static_cast<size_t>(screen) * (kMaxFields + 1) + static_cast<size_t>(field);
}

}  // namespace

// Keeps a reference to tables, which must outlive this object. Without a screen system the system
// range becomes 0 to -1, which is empty. The cache marks start at 0 and generation_ at 1, so no
// slot counts as filled.
StoredPrintValues::StoredPrintValues(const ScreenTables& tables, const DateKeyRule& rule,
                                     int master_first, int master_last, int system_first,
                                     int system_last)
    : tables_(tables),
      rule_(rule),
      master_first_(std::max(master_first, 1)),
      master_last_(std::min(master_last, kMaxScreens)),
      system_first_(system_first > 0 ? std::max(system_first, 1) : 0),
      system_last_(system_first > 0 ? std::min(system_last, kMaxScreens) : -1),
      places_((kMaxScreens + 1) * (kMaxFields + 1)),
      cache_(places_.size()),
      cached_at_(places_.size(), 0),
      zero_cache_(kMaxFields + 1),
      zero_cached_at_(kMaxFields + 1, 0) {
  // Each range is laid out as SplitRecord reads it: its screens' fields in
  // order, one after the other.
  auto lay_out = [&](int first, int last, bool in_system) {
    // Starts at 0 for each range because the MASTER and the system record are separate byte
    // strings. Fields stored in 20 and 8 bytes lie at 0 and 20, and the next one at 28.
    size_t position = 0;
    for (int screen = first; screen <= last; ++screen) {
      const int count = std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
      for (int field = 1; field <= kMaxFields; ++field) {
        Place& place = places_[PlaceIndex(screen, field)];
        place.in_system = in_system;
        // Set for unused field numbers too: with size 0 they read empty, whereas an unknown place
        // falls back to the screen tables.
        place.known = true;
        if (field > count) continue;  // cleared by SplitRecord: reads empty
        place.def = tables.Def(screen, field);
        place.position = position;
        place.size = static_cast<size_t>(FieldStoredSize(place.def));
        position += place.size;
        const int type = place.def.type();
        place.long_date = type == kDate || type == kDateOrAge;
        place.birth_date = rule.birth_dates[screen].test(field);
        place.state =
            !in_system && ((screen == kFirst && field == 23) || (screen == kSecond && field == 4));
      }
    }
  };
  lay_out(master_first_, master_last_, false);
  if (system_first_ > 0) lay_out(system_first_, system_last_, true);
  // An age beside a date of birth is the age today, not the one stored.
  for (int screen = master_first_; screen <= master_last_; ++screen) {
    // Runs after both layouts, since PlaceOf finds only places already marked known. An age whose
    // date of birth lies outside the ranges keeps its stored value.
    for (int field = 1; field <= kMaxFields; ++field) {
      const std::optional<FieldPlace> birth = BirthFieldOfAge(screen, field);
      if (!birth || PlaceOf(birth->screen, birth->field) == nullptr) continue;
      places_[PlaceIndex(screen, field)].birth_of_age =
          static_cast<int>(PlaceIndex(birth->screen, birth->field));
    }
  }
}

// Keeps views, not copies, of the two records. Raising generation_ makes every cached text stale
// at once while the strings keep their room.
void StoredPrintValues::Set(std::string_view master_record, const Stamp& master_updated,
                            std::string_view system_record, const Stamp& system_updated) {
  master_ = master_record;
  system_ = system_record;
  master_updated_ = master_updated;
  system_updated_ = system_updated;
  // When the counter wraps to 0, old marks could match new generations, so all are reset and
  // counting resumes at 1; 0 stays the mark for never filled.
  if (++generation_ == 0) {
    std::fill(cached_at_.begin(), cached_at_.end(), 0);
    std::fill(zero_cached_at_.begin(), zero_cached_at_.end(), 0);
    generation_ = 1;
  }
}

const StoredPrintValues::Place* StoredPrintValues::PlaceOf(int screen, int field) const {
  if (screen < 1 || screen > kMaxScreens || field < 1 || field > kMaxFields) return nullptr;
  const Place& place = places_[PlaceIndex(screen, field)];
  return place.known ? &place : nullptr;
}

void StoredPrintValues::Decode(const Place& place, std::string& value) const {
  value.clear();
  if (place.size == 0) return;
  const std::string_view record = place.in_system ? system_ : master_;
  // A record shorter than the layout yields an empty or cut field here, as substr would throw for
  // a start beyond the end.
  const std::string_view bytes =
      place.position >= record.size() ? std::string_view() : record.substr(place.position, place.size);
  DecodeFieldInto(place.def, bytes, tables_.toggle_lists, value);
}

const std::string& StoredPrintValues::Printed(int screen, int field) const {
  return Printed(PlaceIndex(screen, field));
}

// Fills the slot on first use in a generation and returns a reference into cache_, whose text may
// change after the next Set. Being const does not make it fit for sharing between threads, since
// it writes the caches and birth_.
const std::string& StoredPrintValues::Printed(size_t index) const {
  std::string& value = cache_[index];
  if (cached_at_[index] == generation_) return value;
  cached_at_[index] = generation_;
  const Place& place = places_[index];
  Decode(place, value);
  if (place.size == 0) return value;
  if (place.birth_of_age >= 0) {
    // The date of birth is decoded again in its stored form, because its own cache slot may
    // already hold the long date.
    Decode(places_[static_cast<size_t>(place.birth_of_age)], birth_);
    value = CurrentAgeText(value, birth_, rule_.ages);
  }
  // A date-or-age holding an age (one or two digits) prints as it is.
  if (place.long_date && !value.empty() && (place.def.type() == kDate || value.size() == 6)) {
    value = PrintLongDate(value, place.birth_date, rule_.current_year);
  }
  // The length test guards the two character reads. "tx" becomes "TX" and then "Texas"; two
  // letters with no state name stay as typed.
  if (place.state && value.size() == 2) {
    auto capital = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const char code[2] = {capital(value[0]), capital(value[1])};
    const std::string_view name = StateName(std::string_view(code, 2));
    if (!name.empty()) value.assign(name);  // a state code
  }
  return value;
}

void StoredPrintValues::Joined(int screen, int a, int b, int c, char first_gap, char second_gap,
                               std::string& value) const {
  value.clear();
  if (Printed(screen, a).empty()) return;
  value += Printed(screen, a);
  value += first_gap;
  value += Printed(screen, b);
  value += second_gap;
  value += Printed(screen, c);
}

void StoredPrintValues::Telephone(int screen, int area, std::string& value) const {
  value.clear();
  if (Printed(screen, area + 1).empty()) return;
  if (!Printed(screen, area).empty()) {
    value += '(';
    value += Printed(screen, area);
    value += ") ";
  }
  value += Printed(screen, area + 1);
  value += '-';
  value += Printed(screen, area + 2);
}

void StoredPrintValues::Zero(int field, std::string& value) const {
  // Field 4.29 is looked at only for the mailing address, so other fields do not cause it to be
  // decoded.
  const bool home = field >= 20 && field <= 24 && Printed(kFirst, 29) == "Home";
  switch (field) {
    case 1:
      StampDateInto(master_updated_, value);
      return;
    case 5:
      if (system_first_ > 0) {
        StampDateInto(system_updated_, value);
      } else {
        value.clear();
      }
      return;
    case 10:
      return Joined(kFirst, 6, 7, 8, '-', '-', value);
    case 11:
      return Joined(kFirst, 16, 17, 18, '-', '-', value);
    case 12:
      return Telephone(kFirst, 25, value);
    case 13:
      return Telephone(kSecond, 6, value);
    case 14:
      return Joined(kFirst, 31, 32, 33, ':', ' ', value);
    case 15:
      return Joined(kFirst, 37, 38, 39, ':', ' ', value);
    case 20:
      value = home ? Printed(kFirst, 21) : Printed(kSecond, 2);
      return;
    case 21:
      value = home ? Printed(kFirst, 22) : Printed(kSecond, 3);
      return;
    case 22:
      // Printed has already written the state out in full, matching the order of steps in
      // DeriveClientPrintValues.
      value = home ? Printed(kFirst, 23) : Printed(kSecond, 4);
      return;
    case 23:
      value = home ? Printed(kFirst, 24) : Printed(kSecond, 5);
      return;
    case 24:
      // Composed anew from the record fields, so it does not depend on field 12 or 13 having been
      // asked for.
      return home ? Telephone(kFirst, 25, value) : Telephone(kSecond, 6, value);
    default:
      value.clear();
      return;
  }
}

// The returned reference points into a cache, the screen tables or the static empty string, so
// numbers out of range read empty.
const std::string& StoredPrintValues::Ref(int screen, int field) const {
  static const std::string kEmpty;
  if (screen < 0 || screen > kMaxScreens || field < 0 || field > kMaxFields) return kEmpty;
  if (screen == 0) {
    const size_t at = static_cast<size_t>(field);
    if (zero_cached_at_[at] != generation_) {
      Zero(field, zero_cache_[at]);
      zero_cached_at_[at] = generation_;
    }
    return zero_cache_[at];
  }
  if (field == 0 || PlaceOf(screen, field) == nullptr) {
    // Read directly and not cached, so later changes to the tables show at once.
    return tables_.field_values[static_cast<size_t>(screen)][static_cast<size_t>(field)];
  }
  return Printed(screen, field);
}

std::string StoredPrintValues::Value(int screen, int field) const { return Ref(screen, field); }

// Appends straight from the cached text, without the temporary string that Value would return.
void StoredPrintValues::AppendValue(int screen, int field, std::string& out) const {
  out += Ref(screen, field);
}

void DeriveSystemPrintValues(ScreenTables& tables, int first_screen, int last_screen,
                             const Stamp& updated, const DateKeyRule& rule) {
  LongDates(tables, first_screen, last_screen, rule);
  // Written after DeriveClientPrintValues has cleared screen 0, otherwise this date would be lost.
  tables.field_values[0][5] = StampDateText(updated);
}

}  // namespace clientdb
