// The search over 30,000 sample clients, each beside grep -c over the same
// clients written out as text (one line per client: its fields, then its
// notes), in the same run: (a) an age range (each age computed from the
// date of birth, grep reading the stored one, both for the same day), (b) a key
// word that must look through every field and every notes line, (c) data
// mode POLICY with a range on a policy field.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "bench_sample.h"
#include "platform/headless_terminal.h"
#include "sample_data.h"
#include "screens/record_layout.h"
#include "search/search_run.h"
#include "shell/loading.h"
#include "shell/shell.h"
#include "store/batch_marks.h"
#include "store/data_file_open.h"
#include "store/notes_file.h"
#include "ui/default_tables.h"

namespace clientdb {
namespace {

constexpr int kClients = 30000;
constexpr char kMissingWord[] = "Zanzibar";  // in no field and no notes line

// A home with the shipped installation and the sample clients, loaded as
// the program loads it, and the clients written out as text; built once.
class SearchFixture {
 public:
  SearchFixture() : dos_(drive_.drives, clock_), shell_(drive_.ui, dos_) {
    WriteSampleHome(drive_.path, kClients);
    LoadSampleShell(shell_);
    WriteText();
  }

  // Runs one pass with the conditions, data mode 0 or POLICY (1). With
  // unmark, the marks it set are cleared again outside the timing, so each
  // pass writes them; otherwise the passes after the first find the
  // matching clients marked already and write nothing.
  void Search(benchmark::State& state, const ConditionList& list, int data_mode,
              bool unmark = true) {
    ScreenSets sets = MasterScreenSets(0);
    DataFile policy;
    if (data_mode == 1) {
      sets.data_mode = 1;
      sets.system = ScreenRange(shell_.state.sub_system_first_screen[0],
                                shell_.state.sub_system_last_screen[0]);
      if (!OpenDataFile(shell_.store_env, "C:", ".", "POLICY", 3.4, sets.system.front(),
                        sets.system.back(), shell_.tables, 0, policy)) {
        std::abort();
      }
    }
    const DateWindow window =
        ShippedDateWindow(dos_.clock().Now().year, data_mode == 1 ? sets.system.front() : 0);
    const SearchPass pass{drive_.ui,
                          drive_.colors,
                          shell_.messages,
                          dos_,
                          shell_.tables,
                          shell_.master,
                          data_mode == 1 ? &policy : nullptr,
                          sets,
                          0,
                          list,
                          kQualifyEvery,
                          window,
                          kSearchRefreshMs,
                          AgeRule{dos_.clock().Now(), shell_.shared.age_nearest != 0}};
    int matched = 0;
    for (auto _ : state) {
      matched = SearchClients(pass).matched;
      if (!unmark) continue;
      state.PauseTiming();
      // Every mark of MASTER and the screen systems cleared in one operation.
      if (!ChangeAllMarks(dos_, shell_.master, MarkChange::kClear)) std::abort();
      state.ResumeTiming();
    }
    state.counters["matched"] = matched;
  }

  // grep -c over the text form of the clients (or of their policies).
  void Grep(benchmark::State& state, const std::string& options, const std::string& pattern,
            bool policies = false) {
    const std::string command = "grep -c " + options + " '" + pattern + "' '" +
                                (policies ? policy_text_path_ : text_path_) + "'";
    int count = 0;
    for (auto _ : state) {
      FILE* pipe = popen(command.c_str(), "r");
      if (pipe == nullptr || std::fscanf(pipe, "%d", &count) != 1) std::abort();
      pclose(pipe);
    }
    state.counters["matched"] = count;
  }

  int policy_first() const { return shell_.state.sub_system_first_screen[0]; }

 private:
  // One line per client: the unpacked fields of screens 4 and 5 and the
  // notes lines, separated by tabs.
  void WriteText() {
    text_path_ = drive_.path + "/clients.txt";
    std::ofstream out(text_path_, std::ios::binary);
    DataFile& master = shell_.master;
    std::vector<KeyEntry> entries;
    master.ReadEntries(1, master.entry_count(), entries);
    std::string record;
    std::vector<std::string> notes;
    for (const KeyEntry& entry : entries) {
      master.ReadRecord(entry.record_number, record);
      SplitRecord(4, 5, record, shell_.tables);
      std::string line;
      for (int screen = 4; screen <= 5; ++screen) {
        for (int field = 1; field <= shell_.tables.screen_table[screen].field_count; ++field) {
          line += shell_.tables.field_values[screen][field] + "\t";
        }
      }
      if (GetNotesLink(record) != 0) {
        ReadNotes(dos_, master.location(), GetNotesLink(record), kMaxNoteLines, notes);
        for (const std::string& note : notes) line += note + "\t";
      }
      out << line << "\n";
    }
    WritePolicyText();
  }

  // One line per client with policies: the annualized premium (field 13)
  // of each of its policies between tabs, so that grep -c counts the clients
  // a POLICY search on the premium marks.
  void WritePolicyText() {
    policy_text_path_ = drive_.path + "/policies.txt";
    std::ofstream out(policy_text_path_, std::ios::binary);
    const int first = policy_first();
    DataFile policy;
    if (!OpenDataFile(shell_.store_env, "C:", ".", "POLICY", 3.4, first,
                      shell_.state.sub_system_last_screen[0], shell_.tables, 0, policy)) {
      std::abort();
    }
    std::vector<KeyEntry> entries;
    policy.ReadEntries(1, policy.entry_count(), entries);
    std::string record;
    int client = 0;
    std::string line;
    for (const KeyEntry& entry : entries) {
      const int owner = KeyClientNumber(entry.key_text);
      if (owner != client && !line.empty()) out << line << "\n";
      if (owner != client) line = "\t";
      client = owner;
      policy.ReadRecord(entry.record_number, record);
      SplitRecord(first, shell_.state.sub_system_last_screen[0], record, shell_.tables);
      line += shell_.tables.field_values[first][13] + "\t";
    }
    if (!line.empty()) out << line << "\n";
  }

  BenchDrive drive_;
  // The day the sample's stored ages are for: the search computes each age
  // from its date of birth on this day, and grep reads the stored ones.
  VirtualClock clock_{kSampleToday};
  Dos dos_;
  Shell shell_;
  std::string text_path_;
  std::string policy_text_path_;
};

// Built on first use; destroyed at exit, which removes its directory.
SearchFixture& Fixture() {
  static SearchFixture fixture;
  return fixture;
}

ConditionList OneCondition(Condition condition) {
  ConditionList list;
  list.conditions = {std::move(condition)};
  list.group_count = 1;
  return list;
}

// (a) Age 30 to 40 (screen 4 field 5).
void BM_SearchAgeRange(benchmark::State& state) {
  Fixture().Search(state, OneCondition({4, 5, 1, kConditionRange, RangeText("30", "40")}), 0);
}
void BM_SearchAgeRangeMarkedAlready(benchmark::State& state) {
  Fixture().Search(state, OneCondition({4, 5, 1, kConditionRange, RangeText("30", "40")}), 0,
                   false);
}
void BM_GrepAgeRange(benchmark::State& state) {
  // The age is the fifth field of a line: the one stored, for the day of
  // the fixture's clock.
  Fixture().Grep(state, "-E", "^([^\t]*\t){4}(3[0-9]|40)\t");
}

// (b) A key word in no field and no notes line: every value is looked at.
void BM_SearchKeyWord(benchmark::State& state) {
  Fixture().Search(state, OneCondition({0, 0, 1, kConditionKeyWord, kMissingWord}), 0);
}
void BM_GrepKeyWord(benchmark::State& state) { Fixture().Grep(state, "-i", kMissingWord); }

// (c) POLICY, annualized premium 1,000 to 2,000.
void BM_SearchPolicyPremium(benchmark::State& state) {
  SearchFixture& fixture = Fixture();
  fixture.Search(
      state,
      OneCondition({fixture.policy_first(), 13, 1, kConditionRange, RangeText("1000", "2000")}), 1);
}
void BM_SearchPolicyPremiumMarkedAlready(benchmark::State& state) {
  SearchFixture& fixture = Fixture();
  fixture.Search(
      state,
      OneCondition({fixture.policy_first(), 13, 1, kConditionRange, RangeText("1000", "2000")}), 1,
      false);
}
void BM_GrepPolicyPremium(benchmark::State& state) {
  // The same question: the clients with a policy whose premium is 1,000 to
  // 2,000, over one line of premiums per client.
  Fixture().Grep(state, "-E", "\t(1[0-9]{3}(\\.[0-9]*)?|2000(\\.0*)?)\t", true);
}

BENCHMARK(BM_SearchAgeRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAgeRangeMarkedAlready)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepAgeRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeyWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepKeyWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPolicyPremium)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPolicyPremiumMarkedAlready)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepPolicyPremium)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
