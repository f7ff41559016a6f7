// The agenda as an iCalendar file (RFC 5545) that calendar programs import:
// each follow-up a VEVENT (at its time for an hour, else all day), each
// birthday and policy anniversary a yearly all-day VEVENT with an RRULE.
// UTF-8, CR LF lines folded at 75 octets, text values escaped. A UID is made
// from the client's record number, the kind, the slot and the first date,
// so the same event keeps its UID across exports.
#ifndef CLIENTDB_BATCH_ICAL_EXPORT_H_
#define CLIENTDB_BATCH_ICAL_EXPORT_H_

#include <string>
#include <vector>

#include "platform/clock.h"
#include "search/agenda.h"

namespace clientdb {

// The whole VCALENDAR of events (from CollectAgenda with a yearly query);
// stamp is the DTSTAMP of every event.
std::string ICalendar(const std::vector<AgendaEvent>& events, const DateTime& stamp);

// The VEVENT of one event (its lines, folded, each ended by CR LF).
std::string ICalEvent(const AgendaEvent& event, const DateTime& stamp);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_ICAL_EXPORT_H_
