// The agenda of the next 30 days over 30,000 sample clients with their
// policies, in one run beside (a) SQLite 3 answering the same question over
// the same rows (a table of clients with their follow-up and birth dates, a
// table of policies with their anniversaries, no index) and (b) the key-word
// search over the same clients. The agenda is timed from [F6] to the drawn
// window: the span menu, "The next 30 days", the collection and the window.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "bench_sample.h"
#include "dos/dates.h"
#include "platform/host_clock.h"
#include "sample_data.h"
#include "screens/record_layout.h"
#include "search/agenda.h"
#include "search/search_run.h"
#include "shell/agenda_screen.h"
#include "shell/client_editing.h"
#include "shell/loading.h"
#include "shell/selection_loop.h"
#include "shell/shell.h"
#include "store/data_file_open.h"
#include "ui/default_tables.h"

namespace clientdb {
namespace {

constexpr int kClients = 30000;
constexpr DateTime kToday{2026, 12, 28, 9, 0, 0};
constexpr char kMissingWord[] = "Zanzibar";

std::string Iso(const CivilDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

class AgendaFixture {
 public:
  AgendaFixture() : dos_(drive_.drives, drive_.clock), shell_(drive_.ui, dos_) {
    drive_.clock.Set(kToday);
    WriteSampleHome(drive_.path, kClients);
    LoadSampleShell(shell_);
    WriteSqlite();
  }
  ~AgendaFixture() { sqlite3_close(db_); }

  // [F6], "The next 30 days": until the window waits for its first key.
  void F6(benchmark::State& state) {
    ShellClientEditor editor(shell_, kClientListOptions);
    for (auto _ : state) {
      drive_.terminal.PushKeys("{Down}{Down}{Enter}");
      try {
        RunAgenda(shell_, editor);
      } catch (const EmergencyExit&) {
        // the script ran out in the window's key wait: it is drawn
      }
    }
    AgendaQuery query;
    query.today = query.from = CivilDate{kToday.year, kToday.month, kToday.day};
    query.to = DateOfDayNumber(DayNumber(query.from) + 29);
    state.counters["events"] = static_cast<double>(
        CollectAgenda(FindAgendaPlaces(dos_, shell_.tables, shell_.master.location(),
                                       {{"POLICY", shell_.state.sub_system_first_screen[0],
                                         shell_.state.sub_system_last_screen[0]}}),
                      shell_.tables, shell_.master, nullptr, &policy_, query)
            .size());
  }

  // The collection alone, without the menu and the window; with the texts
  // of every event when state.range(0) is 1.
  void Collect(benchmark::State& state) {
    AgendaQuery query;
    query.today = query.from = CivilDate{kToday.year, kToday.month, kToday.day};
    query.to = DateOfDayNumber(DayNumber(query.from) + 29);
    query.text = state.range(0) != 0;
    const int first = shell_.state.sub_system_first_screen[0];
    const AgendaPlaces places =
        FindAgendaPlaces(dos_, shell_.tables, shell_.master.location(),
                         {{"POLICY", first, shell_.state.sub_system_last_screen[0]}});
    for (auto _ : state) {
      benchmark::DoNotOptimize(
          CollectAgenda(places, shell_.tables, shell_.master, nullptr, &policy_, query));
    }
  }

  // The same question in SQL: follow-ups in the span or overdue, birthdays
  // and anniversaries whose month and day fall in it, with the client's name
  // and telephone, in agenda order.
  void Sqlite(benchmark::State& state) {
    const std::string from = "2026-12-28";
    const std::string to = "2027-01-26";
    // The span crosses the year end: month-days from 12-28 on, or up to 01-26.
    const std::string in_span = "(substr(%1,6) >= '12-28' OR substr(%1,6) <= '01-26')";
    const auto span = [&](const std::string& column) {
      std::string text = in_span;
      for (size_t at; (at = text.find("%1")) != std::string::npos;) text.replace(at, 2, column);
      return text;
    };
    const std::string sql =
        "SELECT d, t, name, phone, kind, detail FROM ("
        " SELECT f.date AS d, f.time AS t, c.name, c.phone, 'Follow-up' AS kind, f.reason AS detail"
        "  FROM followups f JOIN clients c ON c.id = f.client"
        "  WHERE f.date <= '" + to + "'"
        " UNION ALL SELECT b.birth, '', c.name, c.phone, 'Birthday', b.who || ', ' ||"
        "   ((CASE WHEN substr(b.birth,6) >= '12-28' THEN 2026 ELSE 2027 END)"
        "    - CAST(substr(b.birth,1,4) AS INTEGER))"
        "  FROM births b JOIN clients c ON c.id = b.client WHERE " + span("b.birth") +
        " UNION ALL SELECT p.anniversary, '', c.name, c.phone, 'Renewal', p.number"
        "  FROM policies p JOIN clients c ON c.id = p.client WHERE " + span("p.anniversary") +
        ") ORDER BY d < '" + from + "' DESC,"
        " CASE WHEN d < '" + from + "' THEN d WHEN substr(d,6) >= '12-28' THEN '1' || substr(d,6)"
        "  ELSE '2' || substr(d,6) END, t, name";
    int rows = 0;
    for (auto _ : state) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
      rows = 0;
      while (sqlite3_step(statement) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(statement, 2));
        ++rows;
      }
      sqlite3_finalize(statement);
    }
    state.counters["events"] = rows;
  }

  void KeyWord(benchmark::State& state) {
    ConditionList list;
    list.conditions = {Condition{0, 0, 1, kConditionKeyWord, kMissingWord}};
    list.group_count = 1;
    const ScreenSets sets = MasterScreenSets(0);
    const DateWindow window = ShippedDateWindow(dos_.clock().Now().year, 0);
    const SearchPass pass{drive_.ui,
                          drive_.colors,
                          shell_.messages,
                          dos_,
                          shell_.tables,
                          shell_.master,
                          nullptr,
                          sets,
                          0,
                          list,
                          kQualifyEvery,
                          window,
                          kSearchRefreshMs,
                          AgeRule{dos_.clock().Now()}};
    for (auto _ : state) benchmark::DoNotOptimize(SearchClients(pass).matched);
  }

 private:
  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }

  // The rows of the agenda's question, from the same stored clients.
  void WriteSqlite() {
    if (sqlite3_open((drive_.path + "/agenda.db").c_str(), &db_) != SQLITE_OK) std::abort();
    Exec("CREATE TABLE clients(id INTEGER, name TEXT, phone TEXT)");
    Exec("CREATE TABLE followups(client INTEGER, date TEXT, time TEXT, reason TEXT)");
    Exec("CREATE TABLE births(client INTEGER, birth TEXT, who TEXT)");
    Exec("CREATE TABLE policies(client INTEGER, number TEXT, company TEXT, anniversary TEXT)");
    Exec("BEGIN");
    const int first = shell_.state.sub_system_first_screen[0];
    const int last = shell_.state.sub_system_last_screen[0];
    if (!OpenDataFile(shell_.store_env, "C:", ".", "POLICY", 3.4, first, last, shell_.tables, 0,
                      policy_)) {
      std::abort();
    }
    // Every event of every year (yearly, all follow-ups) gives the rows.
    AgendaQuery query;
    query.today = query.from = query.to = CivilDate{kToday.year, kToday.month, kToday.day};
    query.yearly = true;
    query.all_follow_ups = true;
    query.overdue = false;
    const AgendaPlaces places =
        FindAgendaPlaces(dos_, shell_.tables, shell_.master.location(), {{"POLICY", first, last}});
    const std::vector<AgendaEvent> events =
        CollectAgenda(places, shell_.tables, shell_.master, nullptr, &policy_, query);
    sqlite3_stmt* client = nullptr;
    sqlite3_stmt* followup = nullptr;
    sqlite3_stmt* birth = nullptr;
    sqlite3_stmt* policy = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO clients VALUES(?,?,?)", -1, &client, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO followups VALUES(?,?,?,?)", -1, &followup, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO births VALUES(?,?,?)", -1, &birth, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO policies VALUES(?,?,?,?)", -1, &policy, nullptr);
    const auto text = [](sqlite3_stmt* s, int column, const std::string& value) {
      sqlite3_bind_text(s, column, value.c_str(), -1, SQLITE_TRANSIENT);
    };
    const auto run = [](sqlite3_stmt* s) {
      if (sqlite3_step(s) != SQLITE_DONE) std::abort();
      sqlite3_reset(s);
    };
    std::vector<bool> stored(static_cast<size_t>(shell_.master.entry_count()) * 2 + 2);
    for (const AgendaEvent& e : events) {
      const size_t number = static_cast<size_t>(e.client_number);
      if (number >= stored.size()) stored.resize(number + 1);
      if (!stored[number]) {
        sqlite3_bind_int(client, 1, e.client_number);
        text(client, 2, e.name);
        text(client, 3, e.telephone);
        run(client);
        stored[number] = true;
      }
      sqlite3_stmt* s = e.kind == AgendaKind::kFollowUp  ? followup
                        : e.kind == AgendaKind::kBirthday ? birth
                                                          : policy;
      sqlite3_bind_int(s, 1, e.client_number);
      if (e.kind == AgendaKind::kFollowUp) {
        text(s, 2, Iso(e.date));
        text(s, 3, AgendaTimeText(e.minutes));
        text(s, 4, e.detail);
      } else if (e.kind == AgendaKind::kBirthday) {
        text(s, 2, Iso(e.origin));
        text(s, 3, e.who);
      } else {
        text(s, 2, e.detail);
        text(s, 3, "");
        text(s, 4, Iso(e.origin));
      }
      run(s);
    }
    for (sqlite3_stmt* s : {client, followup, birth, policy}) sqlite3_finalize(s);
    Exec("COMMIT");
  }

  BenchDrive drive_;
  Dos dos_;
  Shell shell_;
  DataFile policy_;
  sqlite3* db_ = nullptr;
};

AgendaFixture& Fixture() {
  static AgendaFixture fixture;
  return fixture;
}

void BM_AgendaNext30DaysFromF6(benchmark::State& state) { Fixture().F6(state); }
void BM_AgendaCollectionAlone(benchmark::State& state) { Fixture().Collect(state); }
void BM_SqliteAgendaNext30Days(benchmark::State& state) { Fixture().Sqlite(state); }
void BM_KeyWordSearch(benchmark::State& state) { Fixture().KeyWord(state); }

BENCHMARK(BM_AgendaNext30DaysFromF6)->Unit(benchmark::kMillisecond);
// Without the texts (as the window collects) and with them (as the command).
BENCHMARK(BM_AgendaCollectionAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteAgendaNext30Days)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyWordSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
