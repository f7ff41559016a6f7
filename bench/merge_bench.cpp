// Merge printing of a one-page letter for many clients onto a disk file, as
// the print run drives the engine: the document read, the fields replaced,
// each paragraph wrapped and justified, a page end after every letter.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_drive.h"
#include "bench_letter.h"
#include "output/document_text.h"
#include "output/merge_engine.h"
#include "output/merge_fields.h"
#include "output/output_port.h"

namespace clientdb {
namespace {

// A job's bytes counted and dropped: the cost of a device left out.
class CountingChannel : public OutputChannel {
 public:
  explicit CountingChannel(size_t& bytes) : bytes_(bytes) {}
  bool Write(std::string_view bytes) override {
    bytes_ += bytes.size();
    return true;
  }
  bool Close() override { return true; }
  void Abort() override {}

 private:
  size_t& bytes_;
};

// Measures how fast one letter text is merged and written to a disk file for a fixed client. The
// lines are joined and stored once as LETTER.MRG, and the field and value tables are filled once,
// before timing starts. Each timed pass then opens the port, merges and ends a page per letter,
// and closes the port. A literal is split after a hex escape where the next letter is itself a hex
// digit, as in Date, Agent and C:, because the escape would otherwise swallow it.
const std::vector<std::string> kLetter = {
    "\x10L:Left:9:72\x11\xAE"
    "Date\xAF",
    "",
    "\xAEName\xAF",
    "\xAEMail Street\xAF",
    "\xAEMail City\xAF, \xAEMail State\xAF \xAEMail ZIP\xAF",
    "",
    "Dear \xAESalutation\xAF,",
    "",
    "\x10T:Full:9:72\x11Happy birthday!  I hope the day brings you time with the people who matter "
    "most to you, and a moment to enjoy all that the past year has given you.",
    "",
    "Birthdays are also a good time to make sure that your insurance still fits your life.  If "
    "your family, your work or your home has changed this year, I would be glad to look over "
    "your coverage with you.  It takes about half an hour, costs you nothing, and often turns up "
    "savings as well as gaps.",
    "",
    "\x10"
    "C:Left:9:72\x11Sincerely,",
    "",
    "\xAE"
    "Agent\xAF",
};

void BM_MergeLetters(benchmark::State& state) {
  BenchDrive drive;
  WriteTextFileWhole(drive.dos, "LETTER.MRG", JoinTextLines(kLetter));
  const MergeFieldTable fields = LetterFields();
  const MergeValueTable values = LetterValues();
  const std::vector<std::string> notes;
  PrinterCodes codes{};
  codes[kPortDiskFile][kCodePageEject].assign(1, '\f');
  const int letters = static_cast<int>(state.range(0));
  for (auto _ : state) {
    OutputPort port;
    port.port_index = kPortDiskFile;
    port.device_name = "OUTPUT.FIL";
    port.page_length = 66;
    if (OpenPortDevice(port, PrintDevices{drive.drives}, drive.video, 0) != 0) std::abort();
    MergeRun run{fields, codes, "December 22, 2026",
                 9,      5,     [](OutputPort& p, int&) { PortFlush(p); }};
    int abort = 0;
    for (int n = 0; n < letters; ++n) {
      MergeDocument(drive.dos, "LETTER.MRG", port, run, MergeClient{values, notes}, abort);
      EndPage(port, codes);
    }
    if (!ClosePortDevice(port)) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * letters);
}
BENCHMARK(BM_MergeLetters)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same letters as the print run merges them: the document read once and
// held for the run, the bytes dropped (the engine's own cost).
void BM_MergeHeldLetters(benchmark::State& state) {
  const MergeFieldTable fields = LetterFields();
  const MergeValueTable values = LetterValues();
  const std::vector<std::string> notes;
  PrinterCodes codes{};
  codes[kPortDiskFile][kCodePageEject].assign(1, '\f');
  const int letters = static_cast<int>(state.range(0));
  for (auto _ : state) {
    size_t bytes = 0;
    OutputPort port;
    port.port_index = kPortDiskFile;
    port.page_length = 66;
    port.channel = std::make_unique<CountingChannel>(bytes);
    MergeRun run{fields, codes, "December 22, 2026", 9, 5, [](OutputPort&, int&) {}};
    run.document = &kLetter;
    int abort = 0;
    for (int n = 0; n < letters; ++n) {
      MergeLines(kLetter, port, run, MergeClient{values, notes}, abort);
      EndPage(port, codes);
    }
    PortFlush(port);
    if (bytes == 0) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * letters);
}
BENCHMARK(BM_MergeHeldLetters)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
