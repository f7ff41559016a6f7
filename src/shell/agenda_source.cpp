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

std::vector<AgendaEvent> ShellAgenda(Shell& shell, const AgendaQuery& query) {
  const AgendaPlaces places =
      FindAgendaPlaces(shell.dos, shell.tables, shell.master.location(), LoadedSystems(shell));
  DataFile policies;
  if (places.system_first_screen > 0 &&
      (query.kinds & AgendaKindBit(AgendaKind::kRenewal)) != 0) {
    std::string base = places.system_name;
    if (policies.Open(shell.dos, shell.master.location() + base, DataFile::Access::kReadOnly, 0,
                      0) == kDosOk) {
      const bool usable = VersionMatches(policies.header().file_version, shell.shared.file_version) &&
                          CheckOpenedDataFile(policies).ok();
      if (!usable) policies.Close();
    }
  }
  return CollectAgenda(places, shell.tables, shell.master, &shell.master_health,
                       policies.is_open() ? &policies : nullptr, query);
}

AgendaQuery SpanQuery(const CivilDate& today, const CivilDate& from, int days) {
  AgendaQuery query;
  query.today = today;
  query.from = from;
  query.to = DateOfDayNumber(DayNumber(from) + (days < 1 ? 0 : days - 1));
  return query;
}

}  // namespace clientdb
