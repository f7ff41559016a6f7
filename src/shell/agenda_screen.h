// [F6] on the client list: the agenda. A menu of spans (today, this week,
// the next 30 days, a range of dates), then the AGENDA window with one line
// per follow-up, renewal and birthday of the span, overdue follow-ups first
// in the highlight colour. [Enter] opens the client's record on the page of
// the event, [Space] marks the client, [F4] prints, [F1] help, [F9] map,
// [PgUp] back.
#ifndef CLIENTDB_SHELL_AGENDA_SCREEN_H_
#define CLIENTDB_SHELL_AGENDA_SCREEN_H_

#include <vector>

#include "search/agenda.h"
#include "shell/client_editing.h"
#include "shell/shell.h"

namespace clientdb {

// The span menu and the window, until [PgUp] on the menu.
void RunAgenda(Shell& shell, ShellClientEditor& editor);

// The AGENDA window over the span from..to, until [PgUp]. Returns at once
// after the box of an empty span.
void ShowAgendaWindow(Shell& shell, ShellClientEditor& editor, const CivilDate& from,
                      const CivilDate& to);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_AGENDA_SCREEN_H_
