/*
 * Gathers agenda events from the MASTER file the shell holds open and, if there is a usable one,
 * from the policy system's data file. The constructor finds the places and opens the policy file
 * read-only, and both collecting and filling texts pass that file on, or null when it is not open.
 */
#include "shell/agenda_source.h"

#include "store/data_file_health.h"
#include "store/data_file_open.h"

namespace clientdb {

std::vector<AgendaSystem> LoadedSystems(const Shell& shell) {
  std::vector<AgendaSystem> systems;
  for (int i = 0; i < shell.state.sub_system_count; ++i) {
    systems.push_back(AgendaSystem{shell.state.sub_system_name[static_cast<size_t>(i)],
                                   shell.state.sub_system_first_screen[static_cast<size_t>(i)],
                                   shell.state.sub_system_last_screen[static_cast<size_t>(i)]});
  }
  return systems;
}

AgendaSource::AgendaSource(Shell& shell)
    : shell_(shell),
      places_(FindAgendaPlaces(shell.dos, shell.tables, shell.master.location(),
                               LoadedSystems(shell))) {
  if (places_.system_first_screen <= 0) return;
  if (policies_.Open(shell.dos, shell.master.location() + places_.system_name,
                     DataFile::Access::kReadOnly, 0, 0) != kDosOk) {
    return;
  }
  if (!VersionMatches(policies_.header().file_version, shell.shared.file_version) ||
      !CheckOpenedDataFile(policies_).ok()) {
    // Being open is the only sign that the file may be used, so a rejected one has to be closed
    // here.
    policies_.Close();
  }
}

std::vector<AgendaEvent> AgendaSource::Collect(const AgendaQuery& query) const {
  return CollectAgenda(places_, shell_.tables, shell_.master, &shell_.master_health,
                       policies_.is_open() ? &policies_ : nullptr, query);
}

void AgendaSource::Fill(AgendaEvent& event) const {
  FillAgendaText(places_, shell_.tables, shell_.master, policies_.is_open() ? &policies_ : nullptr,
                 event);
}

std::vector<AgendaEvent> ShellAgenda(Shell& shell, const AgendaQuery& query) {
  const AgendaSource source(shell);
  return source.Collect(query);
}

AgendaQuery SpanQuery(const CivilDate& today, const CivilDate& from, int days) {
  AgendaQuery query;
  query.today = today;
  query.from = from;
  // Both ends count: 7 days from the 1st end on the 7th. A days value below 1 is taken as one day.
  query.to = DateOfDayNumber(DayNumber(from) + (days < 1 ? 0 : days - 1));
  return query;
}

}  // namespace clientdb
