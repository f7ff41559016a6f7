// Merge printing of 1,000 one-page letters onto a PDF printer (LPT1: =
// pdf:FILE, the job laid out and drawn with cairo), beside the same letters
// onto the disk file port in the same run: docs/testing.md gives the ratio.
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

const std::vector<std::string> kLetter = {
    "\x10L:Left:9:72\x11\xAE"
    "Date\xAF",
    "",
    "\xAEName\xAF",
    "\xAEMail Street\xAF",
    "\xAEMail City\xAF, \xAEMail State\xAF \xAEMail ZIP\xAF",
    "",
    "Dear \xAE"
    "Bold+\xAF\xAESalutation\xAF\xAE"
    "Bold-\xAF,",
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

// The shipped CONTROL.FIL's Epson codes on both printers, a form feed on the
// disk file.
PrinterCodes Codes() {
  PrinterCodes codes{};
  for (int port : {kPortPrimary, kPortSecondary}) {
    codes[port][kCodeInitialise] = "\x1b@";
    codes[port][kCodePitch10] = "\x12\x1bP";
    codes[port][kCodePitch17] = "\x0f";
    codes[port][kCodePageEject] = "\f";
    codes[port][kCodeLetterQualityOff] = std::string("\x1bx\0", 3);
    codes[port][kCodeLetterQualityOn] = "\x1bx\x01";
    codes[port][kCodeBoldOn] = "\x1b" "E";
    codes[port][kCodeBoldOff] = "\x1b" "F";
    codes[port][kCodeUnderlineOn] = "\x1b-\x01";
    codes[port][kCodeUnderlineOff] = std::string("\x1b-\0", 3);
  }
  codes[kPortDiskFile][kCodePageEject] = "\f";
  return codes;
}

// Prints the letters to port_index of devices (the disk file OUTPUT.FIL or
// LPT1:) once per iteration.
void MergeLetters(benchmark::State& state, int port_index) {
  BenchDrive drive;
  WriteTextFileWhole(drive.dos, "LETTER.MRG", JoinTextLines(kLetter));
  HostSettings settings;
  settings.printers[0] = "pdf:" + drive.path + "/LETTERS.PDF";
  const DriveMap drives(drive.path, settings);
  const PrinterCodes codes = Codes();
  const PrintDevices devices{drives, ProcessEnvironment(), &codes};
  const MergeFieldTable fields = LetterFields();
  const MergeValueTable values = LetterValues();
  const std::vector<std::string> notes;
  const int letters = static_cast<int>(state.range(0));
  for (auto _ : state) {
    OutputPort port;
    port.port_index = port_index;
    port.device_name = port_index == kPortDiskFile ? "OUTPUT.FIL" : "LPT1:";
    port.page_length = 66;
    if (OpenPortDevice(port, devices, drive.video, 0) != 0) std::abort();
    PortWrite(port, codes[port_index][kCodeInitialise]);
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

void BM_LettersToDiskFile(benchmark::State& state) { MergeLetters(state, kPortDiskFile); }
void BM_LettersToPdfPrinter(benchmark::State& state) { MergeLetters(state, kPortPrimary); }

BENCHMARK(BM_LettersToDiskFile)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LettersToPdfPrinter)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clientdb
