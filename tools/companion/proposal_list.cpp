/*
 * Finds the clients marked in MASTER, those whose key entry has a nonzero batch_flag, and gives
 * them as plain names or as formatted lines with a policy count and a premium total. Both results
 * come from the same scan of the master entries and so keep the same order. The premiums need the
 * POLICY screen tables as well as the POLICY data file, because a field is picked out of a record
 * with the help of the tables.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "companion.h"
#include "dos/text.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"

namespace clientdb {
namespace {

constexpr int kPolicyScreen = 1;
constexpr int kAnnualizedPremiumField = 13;

std::string Trimmed(std::string text) {
  TrimBoth(text);
  return text;
}

// The name is joined to the drive's current directory: with a storage drive of "D:", MASTER is
// opened as "D:.\MASTER".
bool OpenReadOnly(Dos& dos, const std::string& storage_drive, const char* name, DataFile& file) {
  return file.Open(dos, storage_drive + ".\\" + name, DataFile::Access::kReadOnly, 0, 0) == 0;
}

std::vector<KeyEntry> MarkedEntries(const DataFile& master) {
  std::vector<KeyEntry> entries;
  std::vector<KeyEntry> marked;
  if (master.ReadEntries(1, master.entry_count(), entries)) {
    for (const KeyEntry& entry : entries) {
      if (entry.batch_flag != 0) marked.push_back(entry);
    }
  }
  return marked;
}

}  // namespace

std::vector<std::string> MarkedClientNames(Dos& dos, const std::string& storage_drive) {
  DataFile master;
  std::vector<std::string> names;
  if (!OpenReadOnly(dos, storage_drive, "MASTER", master)) return names;
  for (const KeyEntry& entry : MarkedEntries(master)) names.push_back(Trimmed(entry.key_text));
  return names;
}

std::vector<std::string> ProposalLines(Dos& dos, ScreenBuffer& sb, const std::string& storage_drive,
                                       std::string& error) {
  DataFile master;
  if (!OpenReadOnly(dos, storage_drive, "MASTER", master)) {
    error = "The client files cannot be read on the Client Storage drive.";
    return {};
  }
  // The POLICY records give the premiums, when that system is installed.
  ScreenTables tables;
  DataFile policies;
  // When either part is missing the marked clients are still listed, with a count and a premium of
  // zero.
  const bool with_policies =
      LoadScreenSystem(dos, sb, kLoadFresh, "POLICY", tables, false, nullptr, nullptr) == kLoadOk &&
      OpenReadOnly(dos, storage_drive, "POLICY", policies);

  std::vector<std::string> lines;
  for (const KeyEntry& entry : MarkedEntries(master)) {
    int count = 0;
    double premium = 0;
    if (with_policies) {
      const int first = policies.FindClientRun(entry.record_number, count);
      // The client's policies are neighbours in the key file: first 5 and count 3 read the entries
      // 5, 6 and 7. A count of 0 ends the loop before first is used as a position.
      for (int i = first; count > 0 && i < first + count; ++i) {
        KeyEntry policy;
        if (!policies.ReadEntry(i, policy)) continue;
        std::string record;
        if (!policies.ReadRecord(policy.record_number, record)) continue;
        GetRecordField(record, kPolicyScreen, kPolicyScreen, kAnnualizedPremiumField, tables);
        premium += std::strtod(tables.field_values[kPolicyScreen][kAnnualizedPremiumField].c_str(),
                               nullptr);
      }
    }
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", premium);
    char line[96];
    // The columns and the blanks between them make 60 characters (30 + 3 + 8 + 16 and 3 blanks); a
    // longer name widens the line, and snprintf cuts it at 95.
    std::snprintf(line, sizeof line, "%-30s %3d %-8s %16s", Trimmed(entry.key_text).c_str(), count,
                  count == 1 ? "policy" : "policies", FormatNumber(amount, true, false, 2).c_str());
    lines.push_back(line);
  }
  return lines;
}

}  // namespace clientdb
