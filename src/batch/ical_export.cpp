/*
 * Turns agenda events into iCalendar text. ICalendar puts a fixed calendar header and footer
 * around the ICalEvent output of the events, in the order given. ICalEvent builds an event line by
 * line and passes each line through FoldVCardLine, which also ends it. Nothing is kept between
 * calls, so the same events and stamp give the same text.
 */
#include "batch/ical_export.h"

#include <cstdio>

#include "batch/vcard_export.h"
#include "platform/cp437.h"

namespace clientdb {
namespace {

constexpr int kFollowUpMinutes = 60;  // a timed follow-up's length

// 5 March 2024 gives 20240305. The UID holds this form too, so a change here would make calendar
// programs see known events as new ones.
std::string DateValue(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

// Takes minutes since midnight: 570 gives T093000. The value must be below 1440, as no day is
// carried here.
std::string TimeValue(int minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "T%02d%02d00", minutes / 60, minutes % 60);
  return text;
}

// The closing Z marks the time as UTC and nothing is converted here, so the caller must pass t in
// UTC.
std::string StampValue(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::string Text(const std::string& cp437) { return VCardText(Cp437ToUtf8(cp437)); }

// These words are part of the UID and must stay as they are, whatever the displayed kind names
// become.
std::string KindWord(AgendaKind kind) {
  switch (kind) {
    case AgendaKind::kFollowUp:
      return "followup";
    case AgendaKind::kRenewal:
      return "renewal";
    case AgendaKind::kBirthday:
      return "birthday";
  }
  return "event";
}

std::string Summary(const AgendaEvent& event) {
  switch (event.kind) {
    case AgendaKind::kFollowUp:
      return "Follow-up: " + Text(event.name) + (event.detail.empty() ? "" : " - " + Text(event.detail));
    case AgendaKind::kRenewal:
      return "Renewal: " + Text(event.name) + " - " + Text(event.detail);
    case AgendaKind::kBirthday:
      return "Birthday: " + Text(event.name) + (event.who == "client" ? "" : " (" + Text(event.who) + ")");
  }
  return {};
}

// The "\\n" pieces are a backslash and an n, the format's mark for a line break inside a value.
// They are added outside Text, which would escape their backslash; a real line break would end the
// property.
std::string Description(const AgendaEvent& event) {
  std::string text = Text(event.name);
  if (!event.telephone.empty()) text += "\\nTelephone: " + Text(event.telephone);
  if (event.kind == AgendaKind::kBirthday) {
    text += "\\nBorn " + std::to_string(event.origin.year);
  } else if (!event.detail.empty()) {
    text += "\\n" + Text(event.detail);
  }
  return text;
}

}  // namespace

std::string ICalEvent(const AgendaEvent& event, const DateTime& stamp) {
  std::string out;
  const auto add = [&out](const std::string& line) { out += FoldVCardLine(line); };
  add("BEGIN:VEVENT");
  add("UID:" + KindWord(event.kind) + "-" + std::to_string(event.client_number) + "-" +
      // a policy by its record, which stays when others are added or removed
      std::to_string(event.kind == AgendaKind::kRenewal ? event.policy_record : event.slot) + "-" +
      DateValue(event.origin) + "@clientdb");
  add("DTSTAMP:" + StampValue(stamp));
  const CivilDate next = DateOfDayNumber(DayNumber(event.date) + 1);
  if (event.kind == AgendaKind::kFollowUp && event.minutes >= 0) {
    // Floating local time: the agent's own clock.
    const int end = event.minutes + kFollowUpMinutes;
    // A follow-up at 23:30 ends at 1410 + 60 = 1470 minutes, so it takes the next day and 1470 %
    // 1440 = 30, T003000.
    const CivilDate end_day = end >= 24 * 60 ? next : event.date;
    add("DTSTART:" + DateValue(event.date) + TimeValue(event.minutes));
    add("DTEND:" + DateValue(end_day) + TimeValue(end % (24 * 60)));
  } else {
    add("DTSTART;VALUE=DATE:" + DateValue(event.date));
    // The end date is exclusive, so a one-day event ends on the following day.
    add("DTEND;VALUE=DATE:" + DateValue(next));
  }
  if (event.kind != AgendaKind::kFollowUp) {
    // 29 February: the last day of February every year.
    add(event.last_of_february ? "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1" : "RRULE:FREQ=YEARLY");
  }
  add("SUMMARY:" + Summary(event));
  add("DESCRIPTION:" + Description(event));
  add("CATEGORIES:" + std::string(AgendaKindName(event.kind)));
  add("TRANSP:TRANSPARENT");
  add("END:VEVENT");
  return out;
}

std::string ICalendar(const std::vector<AgendaEvent>& events, const DateTime& stamp) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//clientdb//Client Database " +
                    std::string("agenda//EN") + "\r\nCALSCALE:GREGORIAN\r\n";
  for (const AgendaEvent& event : events) out += ICalEvent(event, stamp);
  out += "END:VCALENDAR\r\n";
  return out;
}

}  // namespace clientdb
