// The agenda over what the shell has loaded: the client record's places,
// the policy system among the CLIENT.SUB systems appended, MASTER as the
// shell holds it open and the policy system's data file beside it.
#ifndef CLIENTDB_SHELL_AGENDA_SOURCE_H_
#define CLIENTDB_SHELL_AGENDA_SOURCE_H_

#include <vector>

#include "search/agenda.h"
#include "shell/shell.h"

namespace clientdb {

// The CLIENT.SUB systems appended to the master system.
std::vector<AgendaSystem> LoadedSystems(const Shell& shell);

class AgendaSource {
 public:
  // Finds the places and opens the policy system's data file for reading.
  // A policy data file that is missing, of another version or fails its
  // opening checks gives no renewals.
  explicit AgendaSource(Shell& shell);
  AgendaSource(const AgendaSource&) = delete;
  AgendaSource& operator=(const AgendaSource&) = delete;

  std::vector<AgendaEvent> Collect(const AgendaQuery& query) const;
  // The texts of an event collected without them.
  void Fill(AgendaEvent& event) const;

 private:
  Shell& shell_;
  AgendaPlaces places_;
  DataFile policies_;
};

// The events of query, with their texts.
std::vector<AgendaEvent> ShellAgenda(Shell& shell, const AgendaQuery& query);

// today and the span of days from it (days >= 1) as a query.
AgendaQuery SpanQuery(const CivilDate& today, const CivilDate& from, int days);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_AGENDA_SOURCE_H_
