// The key-word search over 30,000 sample clients on a database drive beside
// the same search on the files, in the same run: the sample home's client
// files copied into the database (copy-drive), and the program loaded on
// each. (a) a key word in no field and no notes line, so every value is
// looked at; (b) a key word that matches a share of the clients, so that
// the marks are written too (this agent's, in one operation), and cleared
// again outside the timing. A search on the database reads MASTER's records
// and NOTES.DTA's chains in one query each, and later searches only the rows
// written since; with range(1) another agent changes a client and its notes
// before each search (outside the timing), so each reads those rows.
//
// Needs a server ($CLIENTDB_BENCH_PG, see bench_pg.h); without it the
// database's benchmarks are skipped and the files' run alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_pg.h"
#include "search/search_run.h"
#include "shell/shell.h"
#include "store/batch_marks.h"
#include "ui/default_tables.h"

namespace clientdb {
namespace {

constexpr int kClients = 30000;
constexpr char kMissingWord[] = "Zanzibar";  // in no field and no notes line
constexpr char kMatchingWord[] = "Omaha";  // a city of the sample's addresses

BenchDatabase& Database() {
  static BenchDatabase database("search");  // dropped at exit, after the home
  return database;
}

PgSampleHome& Home() {
  static PgSampleHome home(Database(), kClients);  // its directory removed at exit
  return home;
}

// Another agent's save of a client with its notes, as the tables see it.
void AnotherAgentsSave() {
  SqlConnection& sql = *Database().sql();
  if (!sql.Execute("UPDATE clientdb.records SET change_count = change_count + 1 "
                   "WHERE record_number = 1 AND file_id = (SELECT file_id FROM "
                   "clientdb.data_files WHERE base_name = 'MASTER')")
           .ok() ||
      !sql.Execute("UPDATE clientdb.notes SET data = data WHERE record_number = 1").ok()) {
    std::abort();
  }
}

void Search(benchmark::State& state, Shell& shell, const char* word, bool changed = false) {
  ConditionList list;
  list.conditions = {Condition{0, 0, 1, kConditionKeyWord, word}};
  list.group_count = 1;
  Dos& dos = shell.dos;
  BenchDrive& drive = Home().drive();
  const SearchPass pass{drive.ui,
                        drive.colors,
                        shell.messages,
                        dos,
                        shell.tables,
                        shell.master,
                        nullptr,
                        MasterScreenSets(0),
                        0,
                        list,
                        kQualifyEvery,
                        ShippedDateWindow(dos.clock().Now().year, 0),
                        kSearchRefreshMs,
                        AgeRule{dos.clock().Now(), shell.shared.age_nearest != 0}};
  int matched = 0;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      AnotherAgentsSave();
      state.ResumeTiming();
    }
    matched = SearchClients(pass).matched;
    state.PauseTiming();
    // The marks set cleared again, so that each pass writes them.
    if (matched > 0 && !ChangeAllMarks(dos, shell.master, MarkChange::kClear)) std::abort();
    state.ResumeTiming();
  }
  state.counters["matched"] = matched;
}

void BM_KeyWordOnTheFiles(benchmark::State& state) {
  Search(state, Home().files(), state.range(0) != 0 ? kMatchingWord : kMissingWord);
}
void BM_KeyWordOnTheDatabase(benchmark::State& state) {
  PgSampleHome& home = Home();
  if (!home.ready()) {
    state.SkipWithError("no bench server: set CLIENTDB_BENCH_PG");
    return;
  }
  Search(state, home.database(), state.range(0) != 0 ? kMatchingWord : kMissingWord,
         state.range(1) != 0);
}
BENCHMARK(BM_KeyWordOnTheFiles)->ArgName("matching")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyWordOnTheDatabase)
    ->ArgNames({"matching", "changed"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
