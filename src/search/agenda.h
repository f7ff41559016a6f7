// The agent's agenda: the follow-ups, policy anniversaries (renewals) and
// birthdays of a span of days, read from the stored client records and the
// records of the screen system that keeps policies.
//
// Fields are found by what they mean: their merge field names (CLIENT.PC and
// the system's .PCX: "Follow-Up 1 Date", "Spouse Birth Date", "Anniversary"
// ...), else the places of the shipped screens. Follow-up and policy dates
// take their year from the FullYear window, dates of birth from BirthYear; a
// birthday or anniversary on 29 February falls on 28 February in other years.
#ifndef CLIENTDB_SEARCH_AGENDA_H_
#define CLIENTDB_SEARCH_AGENDA_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dos/calendar.h"
#include "dos/dos.h"
#include "screens/screen_tables.h"
#include "search/key_word_scan.h"
#include "store/data_file_health.h"
#include "store/key_file.h"

namespace clientdb {

enum class AgendaKind { kFollowUp = 0, kRenewal = 1, kBirthday = 2 };
inline constexpr int AgendaKindBit(AgendaKind kind) { return 1 << static_cast<int>(kind); }
inline constexpr int kAllAgendaKinds = 7;

// "Follow-up", "Renewal", "Birthday".
std::string_view AgendaKindName(AgendaKind kind);

struct AgendaEvent {
  CivilDate date;     // the day it falls on (for a yearly listing, its first day)
  int day = 0;        // DayNumber(date)
  int minutes = -1;   // time of day of a follow-up with a time, else -1
  AgendaKind kind = AgendaKind::kFollowUp;
  bool overdue = false;  // a follow-up before today
  std::string name;       // the client's name (code page 437, as stored)
  std::string telephone;  // "(916) 555-0101", or empty
  std::string detail;     // the reason, "Policy 12345, Acme Life", "spouse Mark, 31"
  int entry_index = 0;    // the client's MASTER entry
  int client_number = 0;  // its MASTER record number
  bool marked = false;
  int screen = 0;  // the client screen that holds the event; 0: a policy record
  int slot = 0;    // which follow-up (1, 2), person (0 client, 1 spouse, 2-5 family), policy record
  // For the yearly calendar entries: the date of birth with its full year,
  // or the policy's anniversary.
  CivilDate origin;
  std::string who;  // birthdays: "spouse Mark" (no age)
  int age = -1;     // birthdays in a span: the age turned
  int policy_record = 0;  // renewals: the record number of the policy
  bool last_of_february = false;  // a 29 February date: the month's last day every year
  bool has_text = false;  // name, telephone, detail and who are filled in
};

// Where the agenda's fields are in the stored records.
struct AgendaPlaces {
  struct FollowUp {
    StoredPlace date, hour, minutes, ampm, reason;
    int pm_ordinal = 0;  // the stored option of "PM" in the AM/PM toggle
  };
  struct Person {
    StoredPlace name, birth, relationship;
    int screen = 0;
  };
  StoredPlace name;
  std::array<FollowUp, 2> follow_ups{};
  std::array<StoredPlace, 3> home_phone{};    // area code, exchange, number
  std::array<StoredPlace, 3> office_phone{};  // area code, exchange, number
  StoredPlace mobile_phone;
  std::array<Person, 6> persons{};  // the client, the spouse, four family members
  // The policy system: -1 when none is loaded.
  int system_first_screen = -1;
  std::string system_name;  // "POLICY"
  StoredPlace policy_number, company, anniversary, issue_date;
};

// The places of the client record (screens 4 and 5) and of the first loaded
// screen system of CLIENT.SUB whose fields name an anniversary or an issue
// date (systems: name, first screen and last screen of each).
struct AgendaSystem {
  std::string name;
  int first_screen = 0;
  int last_screen = 0;
};
AgendaPlaces FindAgendaPlaces(Dos& dos, const ScreenTables& tables, std::string_view location,
                              const std::vector<AgendaSystem>& systems);

struct AgendaQuery {
  CivilDate today;
  CivilDate from;  // first and last day of the span
  CivilDate to;
  int kinds = kAllAgendaKinds;
  // The follow-ups before today are listed first, wherever the span begins.
  bool overdue = true;
  // iCalendar: every birthday and anniversary once, as a yearly event from
  // its first day, whatever the span.
  bool yearly = false;
  // iCalendar without a span: every follow-up on record.
  bool all_follow_ups = false;
  // The texts of every event; without, FillAgendaText fills them one by one.
  bool text = true;
};

// The events of the query over every MASTER entry (and, with a policy
// system, its records in system_file), in agenda order. A record that
// cannot be read is skipped, and so is every entry of a damaged MASTER
// (master_health not ok) whose record cannot be trusted.
std::vector<AgendaEvent> CollectAgenda(const AgendaPlaces& places, const ScreenTables& tables,
                                       const DataFile& master, const DataFileHealth* master_health,
                                       const DataFile* system_file, const AgendaQuery& query);

// Fills the texts of an event collected without them (reading its client's
// and policy's records); an event that has them is left alone.
void FillAgendaText(const AgendaPlaces& places, const ScreenTables& tables, const DataFile& master,
                    const DataFile* system_file, AgendaEvent& event);

// The agenda order: overdue first, then date, time (untimed first), the
// client in key order (by name), kind.
void SortAgenda(std::vector<AgendaEvent>& events);

// The year a birthday or anniversary of month/day falls in the given year:
// 29 February becomes 28 February in a year without it.
CivilDate YearlyDate(int month, int day, int year);

// The full year of a date of birth MM/DD/yy seen from today: the latest year
// not after today's, a century earlier when that would put the birthday
// after today in today's own year (nobody is born in the future).
int BirthFullYear(int month, int day, int yy, const CivilDate& today);

// "Mon 01-04-27"; "9:05 AM" (empty without a time); "January 4, 2027".
std::string AgendaDateText(const CivilDate& date);
std::string AgendaTimeText(int minutes);
std::string LongDateText(const CivilDate& date);

inline constexpr size_t kAgendaLineWidth = 79;

// One line of the agenda window (code page 437, kAgendaLineWidth at most):
// date, time, kind, name, telephone, detail in columns.
std::string AgendaScreenLine(const AgendaEvent& event);
// The same line as UTF-8 text with the detail whole (the command's output), and
// its tab-separated form: ISO date, weekday, time, kind, name, telephone,
// detail, "overdue" or empty.
std::string AgendaTextLine(const AgendaEvent& event);
std::string AgendaTsvLine(const AgendaEvent& event);

// "December 28, 2026 to January 6, 2027" (one date for a single day).
std::string AgendaSpanText(const CivilDate& from, const CivilDate& to);

// The column heading over the agenda's lines.
std::string AgendaHeading();

// The printed agenda in pages of page_length lines (code page 437): each
// page begins with "AGENDA", the span and "Page N", the column heading and
// an empty line. page_length 0: one page of any length (the screen).
std::vector<std::vector<std::string>> AgendaPrintPages(const std::vector<AgendaEvent>& events,
                                                       const std::string& span, int page_length);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_AGENDA_H_
