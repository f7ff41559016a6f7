// The client list over a MASTER of 30,000 clients: opening the data file and
// drawing the first view (at the top, and reopened on the last client by its
// position text), and first-letter jumps across the whole list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "store/data_file_health.h"
#include "store/key_file.h"
#include "store/key_list.h"
#include "store/key_search.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {
namespace {

constexpr int kClients = 30000;
constexpr int kRecordLength = 450;

// "Aaron" ... for index i: letters that spread the names over the alphabet.
std::string Word(int i, int length) {
  std::string word(1, static_cast<char>('A' + i % 26));
  for (int k = 1; k < length; ++k) {
    i = i / 26 + i * 7 + k;
    word += static_cast<char>('a' + i % 26);
  }
  return word;
}

// A storage drive holding a MASTER of kClients entries, built once.
class ListFixture {
 public:
  ListFixture() {
    std::vector<std::string> names;
    std::set<std::string> keys;
    for (int i = 0; names.size() < static_cast<size_t>(kClients); ++i) {
      std::string name = Word(i * 31 + 5, 7) + ", " + Word(i, 5) + " " + Word(i / 26, 1) + ".";
      if (keys.insert(NormalizedKey(name, KeyOrder::kName)).second) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return CompareKeys(a, b, KeyOrder::kName) < 0;
    });
    DataFile master;
    if (master.Open(drive_.dos, "MASTER", DataFile::Access::kReadWrite, 3.4, kRecordLength) != 0) {
      std::abort();
    }
    const std::string record(kRecordLength, 'x');
    for (const std::string& name : names) {
      KeyEntry entry;
      entry.key_text = PaddedKeyText(name);
      entry.batch_flag = name.size() % 3 == 0 ? 1 : 0;
      if (!master.InsertEntry(master.entry_count() + 1, entry) ||
          !master.WriteRecord(entry.record_number, record)) {
        std::abort();
      }
    }
    KeyEntry last;
    master.ReadEntry(master.entry_count(), last);
    last_position_text_ = PositionText(KeyListRowText(last, true));
    count_ = master.entry_count();
    if (count_ != kClients) std::abort();
  }

  void OpenMaster(DataFile& master) {
    if (master.Open(drive_.dos, "MASTER", DataFile::Access::kReadWrite, 3.4, kRecordLength) != 0) {
      std::abort();
    }
  }
  void Draw(DataFile& master, KeyListState& state) {
    int result = 0;
    KeyList(drive_.ui, master, "Clients Available:", drive_.keys, drive_.colors, kOptions,
            kKeyListDrawOnly, result, state);
  }
  int TakeKeys(DataFile& master, KeyListState& state, std::string_view script) {
    drive_.terminal.PushKeys(script);
    int result = 0;
    KeyList(drive_.ui, master, "Clients Available:", drive_.keys, drive_.colors, kOptions,
            kKeyListTakeKeys, result, state);
    return result;
  }

  const std::string& last_position_text() const { return last_position_text_; }
  int count() const { return count_; }

 private:
  static constexpr int kOptions = 0x851E;

  BenchDrive drive_;
  std::string last_position_text_;
  int count_ = 0;
};

ListFixture& Fixture() {
  static ListFixture fixture;
  return fixture;
}

void BM_OpenMasterAndDrawFirstView(benchmark::State& state) {
  ListFixture& f = Fixture();
  for (auto _ : state) {
    DataFile master;
    f.OpenMaster(master);
    KeyListState list;
    f.Draw(master, list);
    benchmark::DoNotOptimize(list.row_records[1]);
  }
}
BENCHMARK(BM_OpenMasterAndDrawFirstView)->Unit(benchmark::kMillisecond);

void BM_OpenMasterAndReopenOnTheLastClient(benchmark::State& state) {
  ListFixture& f = Fixture();
  for (auto _ : state) {
    DataFile master;
    f.OpenMaster(master);
    KeyListState list;
    list.position_text = f.last_position_text();
    f.Draw(master, list);
    if (list.current != f.count()) state.SkipWithError("the last client was not found");
  }
}
BENCHMARK(BM_OpenMasterAndReopenOnTheLastClient)->Unit(benchmark::kMillisecond);

// The checks made when MASTER is opened: the header against every entry
// (one read of the key file) and the sizes of both files.
void BM_OpeningChecksOf30000Entries(benchmark::State& state) {
  ListFixture& f = Fixture();
  DataFile master;
  f.OpenMaster(master);
  for (auto _ : state) {
    const DataFileHealth health = CheckOpenedDataFile(master);
    if (!health.ok()) state.SkipWithError("the sound file failed its checks");
  }
}
BENCHMARK(BM_OpeningChecksOf30000Entries)->Unit(benchmark::kMillisecond);

// One key that jumps from the first client to the first one under a letter
// far down the list, the view refilled and redrawn.
void BM_FirstLetterJumpThroughTheList(benchmark::State& state) {
  ListFixture& f = Fixture();
  DataFile master;
  f.OpenMaster(master);
  KeyListState list;
  f.Draw(master, list);
  for (auto _ : state) {
    list.current = 1;
    list.window_row = 1;
    f.TakeKeys(master, list, "y{Enter}");
    if (list.current <= 1) state.SkipWithError("no jump");
  }
}
BENCHMARK(BM_FirstLetterJumpThroughTheList)->Unit(benchmark::kMillisecond);

// The search alone, for a letter no client begins with (the worst case).
void BM_FirstLetterSearchWithoutMatch(benchmark::State& state) {
  ListFixture& f = Fixture();
  DataFile master;
  f.OpenMaster(master);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindFirstLetterEntry(master, '9', f.count() / 2));
  }
}
BENCHMARK(BM_FirstLetterSearchWithoutMatch)->Unit(benchmark::kMicrosecond);

// A blank key text start can stand anywhere in the key order: the search
// reads every entry, in blocks.
void BM_FirstLetterScanOfEveryEntry(benchmark::State& state) {
  ListFixture& f = Fixture();
  DataFile master;
  f.OpenMaster(master);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindFirstLetterEntry(master, ' ', 1));
  }
}
BENCHMARK(BM_FirstLetterScanOfEveryEntry)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
