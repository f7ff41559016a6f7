// The cost of the client file store as the number of clients grows: saving
// 30,000 new clients one by one through SaveClient (the key file kept in
// order on every insert), and deleting 1,000 clients from such a file.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_drive.h"
#include "bench_fields.h"
#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "store/client_delete.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/store_env.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {
namespace {

constexpr double kVersion = 3.4;

// A storage drive in a fresh temporary directory, removed at the end.
class Storage {
 public:
  Storage() : env_{drive_.dos, drive_.ui, drive_.colors} {
    tables_.screen_count = 6;
    // The client record on screens 4 and 5, a policy record on screen 6.
    ClientRecordFields(tables_);
    DefineField(tables_, 6, 1, kAlphanumeric, 24);
    DefineField(tables_, 6, 2, kNumeric, 9);
  }
  ~Storage() { master_.Close(); }

  void OpenMaster() {
    if (!OpenDataFile(env_, "C:", ".", "MASTER", kVersion, 4, 5, tables_, kNotesLinkLength,
                      master_)) {
      std::abort();
    }
  }
  // Client i of count: names whose key texts come in a scattered order.
  static std::string Name(int i, int count) {
    const int scattered = static_cast<int>((static_cast<long long>(i) * 7919) % count);
    return "First" + Letters(i) + " Last" + Letters(scattered);
  }
  void SaveClientNamed(const std::string& name) {
    tables_.field_values[4][1] = name;
    for (int f = 2; f <= 11; ++f) tables_.field_values[4][f] = "Text " + std::to_string(f);
    for (int f = 12; f <= 16; ++f) tables_.field_values[4][f] = std::to_string(f * 100);
    int client = 0;
    if (SaveClient(env_, master_, tables_, SaveRequest{}, client) != SaveResult::kSaved) {
      std::abort();
    }
  }
  void SavePolicies(int every) {
    DataFile policy;
    if (!OpenDataFile(env_, "C:", ".", "POLICY", kVersion, 6, 6, tables_, 0, policy)) std::abort();
    std::vector<KeyEntry> entries;
    master_.ReadEntries(1, master_.entry_count(), entries);
    for (size_t i = 0; i < entries.size(); i += static_cast<size_t>(every)) {
      tables_.field_values[6][1] = "Auto";
      tables_.field_values[6][2] = "1200";
      if (SaveScreenRecord(env_, policy, tables_, 6, 6, entries[i].record_number, SaveRequest{}) !=
          SaveResult::kSaved) {
        std::abort();
      }
    }
  }
  bool Sound() { return CheckDataFiles(drive_.dos, "C:", kVersion).ok(); }

  StoreEnv& env() { return env_; }
  DataFile& master() { return master_; }

 private:
  static std::string Letters(int n) {
    std::string text;
    for (int k = 0; k < 4; ++k, n /= 26) text.insert(text.begin(), static_cast<char>('a' + n % 26));
    return text;
  }
  BenchDrive drive_;
  StoreEnv env_;
  ScreenTables tables_;
  DataFile master_;
};

void BM_SaveNewClients(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Storage storage;
    storage.OpenMaster();
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) storage.SaveClientNamed(Storage::Name(i, count));
    state.PauseTiming();
    if (storage.master().entry_count() != count || !storage.Sound()) {
      state.SkipWithError("the data files are not sound");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SaveNewClients)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeleteClients(benchmark::State& state) {
  const int count = 30000;
  const int deletions = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Storage storage;
    storage.OpenMaster();
    for (int i = 0; i < count; ++i) storage.SaveClientNamed(Storage::Name(i, count));
    storage.SavePolicies(3);  // a policy for every third client
    state.ResumeTiming();
    for (int i = 0; i < deletions; ++i) {
      // Scattered positions over the whole list.
      const int entries = storage.master().entry_count();
      const int index = static_cast<int>((static_cast<long long>(i) * 7919) % entries) + 1;
      if (!DeleteClient(storage.env(), storage.master(), index, kVersion)) {
        state.SkipWithError("DeleteClient failed");
        break;
      }
    }
    state.PauseTiming();
    if (storage.master().entry_count() != count - deletions || !storage.Sound()) {
      state.SkipWithError("the data files are not sound");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * deletions);
}
BENCHMARK(BM_DeleteClients)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
