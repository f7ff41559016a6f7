// A fuzzed storage drive: the data files MASTER, NOTES, AGENT, POLICY and
// AUTO of the home and the journal CLIENTDB.JNL that a killed program leaves
// (replayed when the files are opened), opened by the program over the shipped installation and
// listed, loaded, edited, saved or deleted along one of the tours below (the
// first part's first byte picks it), then checked as check-data checks them.
// Whatever the files hold, the program must neither crash nor read or write
// past what it owns; and files that pass the check before the tour must pass
// it after, whatever the tour saved or deleted (without a journal, whose
// replay may change them).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/checksum.h"
#include "fuzz_support.h"
#include "program_run.h"
#include "store/data_file_check.h"

namespace {

constexpr std::array<const char*, 10> kFiles = {
    "MASTER.KEY", "MASTER.DTA", "NOTES.DTA", "AGENT.KEY", "AGENT.DTA",
    "POLICY.KEY", "POLICY.DTA", "AUTO.KEY",  "AUTO.DTA",  "CLIENTDB.JNL"};

constexpr std::array<clientdb::fuzz::Tour, 10> kTours = {{
    {false, ""},                                 // the client list
    {false, "{Enter}{PgDn}{PgDn}{PgDn}{PgDn}"},  // the first client, every screen
    {false, "{Enter}{F7}{C-End}"},               // its notes
    {false, "{End}{Enter}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{Enter}"},  // the last, saved
    {false, "{PgDn}{Enter}{Enter}{PgDn}{PgDn}"},                         // its POLICY records
    {false, "{Down}{PgDn}{Down}{Enter}{End}{Enter}"},  // the second client's AUTO records
    {false, "{F3}{Enter}{Down}{F3}{Enter}"},           // two clients deleted
    {false, "{Space}{Down}{Space}{Down}{Enter}"},      // marks, the third client
    {true, "{End}{Enter}{PgDn}{PgDn}"},                // the agent file, the last agent
    {true, "{F3}{Enter}{Enter}"},                      // an agent deleted
}};

uint64_t Little(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}
void PutLittle(std::string& bytes, size_t at, int size, uint64_t value) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Puts the journal's checksums, epochs and sequence numbers right, so that
// its records are replayed: a hostile journal, not only a damaged one.
std::string MendJournal(std::string_view given) {
  std::string bytes(given);
  if (bytes.size() < 32) return bytes;
  PutLittle(bytes, 28, 4, clientdb::Crc32(std::string_view(bytes).substr(0, 28)));
  const uint64_t epoch = Little(bytes, 8, 8);
  size_t at = 32;
  for (uint64_t sequence = 1; at + 28 <= bytes.size(); ++sequence) {
    if (bytes.compare(at, 4, "CDBR") != 0) break;
    const uint64_t length = Little(bytes, at + 4, 4);
    if (length > bytes.size() - at - 28) break;
    PutLittle(bytes, at + 8, 8, epoch);
    PutLittle(bytes, at + 16, 8, sequence);
    const std::string covered = bytes.substr(at + 4, 20) + bytes.substr(at + 28, length);
    PutLittle(bytes, at + 24, 4, clientdb::Crc32(covered));
    at += 28 + length;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = clientdb::fuzz::SplitParts(data, size, kFiles.size() + 1);
  clientdb::fuzz::TempHome home;
  home.PutInstallation();
  for (size_t i = 0; i < kFiles.size(); ++i) home.Put(kFiles[i], parts[i + 1]);
  // With the tour byte's bit 7 set the journal's checksums are put right.
  const std::string_view tour = parts[0].value_or("");
  if (parts[kFiles.size()] && !tour.empty() && (static_cast<uint8_t>(tour[0]) & 0x80) != 0) {
    home.Write(kFiles.back(), MendJournal(*parts[kFiles.size()]));
  }
  bool sound_before = false;
  const bool journal = parts[kFiles.size()].has_value();
  if (!journal) {
    clientdb::fuzz::Rig rig(home.path());
    sound_before = clientdb::CheckDataFiles(rig.dos, "C:.\\", 0).ok();
  }
  {
    clientdb::fuzz::Rig rig(home.path());
    clientdb::fuzz::RunTour(rig, clientdb::fuzz::PickTour(kTours, parts[0].value_or("")));
  }
  clientdb::fuzz::Rig rig(home.path());
  const clientdb::DataCheckReport after = clientdb::CheckDataFiles(rig.dos, "C:.\\", 0);
  if (sound_before && !after.ok()) {
    for (const std::string& problem : after.problems) std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();  // the program made sound files unsound
  }
  return 0;
}
