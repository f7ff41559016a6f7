/*
 * Fills an empty installation with invented agents, clients, policies and cars by driving the
 * store's own save calls under a clock set by hand. WriteSampleData wraps WriteSampleFiles, which
 * reads the settings, loads the screen systems, takes the storage lock and refuses a home that
 * already holds entries, in that order. Agents and clients go first, because the number SaveClient
 * gives a client keys its policy and car records, which are collected meanwhile and written after
 * MASTER is closed. Values reach the store through the shared ScreenTables, so each save must be
 * preceded by filling its screens. An EmergencyExit thrown on the way is turned into an ordinary
 * error from the text left on the off-screen page.
 */
#include "sample_data.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "dos/dos.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "sample_records.h"
#include "screens/screen_loader.h"
#include "shell/control_file.h"
#include "store/capacity.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/key_file.h"
#include "store/notes_file.h"
#include "store/record_store.h"
#include "store/start_files.h"
#include "store/storage_lock.h"
#include "store/store_env.h"
#include "store/store_transaction.h"
#include "tool_files.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/shared_state.h"
#include "ui/video.h"

namespace clientdb {

namespace {

namespace fs = std::filesystem;

// The drive is used for the lock and for opening the data files, and ReadSettings accepts no other
// drive from CONTROL.FIL, so all three have to agree.
constexpr char kStorageDrive[] = "C:";
constexpr char kStorageDirectory[] = ".";
// AGENT records cover just this one screen, so it is passed to StoreRecord as both the first and
// the last screen.
constexpr int kAgentScreen = 2;
// The data files are created this long before the sample's today.
constexpr int kCreatedDaysBefore = 600;

// The whole program's environment over the home: drives, a clock that the
// writer sets for every stamp, and an off-screen page for the store's boxes.
struct SampleEnvironment {
  // Members are built in the order of their declaration, not of this list. Each takes only members
  // declared above it (dos needs drives and clock, env needs dos, ui and colors), so moving a
  // declaration can hand a constructor an object that does not exist yet.
  explicit SampleEnvironment(const fs::path& home)
      : drives(home.string(), HostSettings{}),
        clock(kSampleToday),
        dos(drives, clock),
        terminal(clock),
        video(terminal, false),
        sb(video),
        keyboard(video),
        ui{video, sb, keyboard},
        colors(DefaultColorSet(false)),
        env{dos, ui, colors} {}

  DriveMap drives;
  // Shared by dos and terminal; setting it before an open or a save decides the time the store
  // sees for that step.
  VirtualClock clock;
  Dos dos;
  HeadlessTerminal terminal;
  Video video;
  ScreenBuffer sb;
  Keyboard keyboard;
  Ui ui;
  ColorTable colors;
  StoreEnv env;
};

// A listed screen system and the inclusive range of screen numbers it received in the shared
// tables.
struct LoadedSystem {
  std::string name;
  int first_screen = 0;
  int last_screen = 0;
};

// A policy or car waiting to be written: collected while the clients are saved, then thinned by
// FitInOneFile and sorted by WriteScreenRecords.
struct ScreenRecord {
  // The number SaveClient returned for the owner; it forms the first part of the record's key.
  int client_number = 0;
  DateTime updated;
  SampleValues values;
  int ordinal = 0;  // 0 for the client's first record of the system, 1 for the second ...
};

// A data file holds at most kMaxRecordNumber records: when there are more,
// the clients' last records are left out first, and a client keeps its first
// record unless keep_first is false.
int FitInOneFile(std::vector<ScreenRecord>& records, bool keep_first) {
  // The sizes are unsigned, so the comparison comes first: subtracting from a shorter list would
  // wrap round to a huge surplus.
  size_t surplus = records.size() > static_cast<size_t>(kMaxRecordNumber)
                       ? records.size() - static_cast<size_t>(kMaxRecordNumber)
                       : 0;
  std::vector<bool> dropped(records.size(), false);
  // Third records go first, then second ones, and first ones only without keep_first. Each pass
  // runs from the end of the list, which must still be in client order so that the last clients
  // lose theirs. With 32,770 records the surplus is 3: if only two clients have a third record,
  // both are dropped, and then the last second record.
  for (int ordinal = 2; ordinal >= (keep_first ? 1 : 0) && surplus > 0; --ordinal) {
    for (size_t i = records.size(); i-- > 0 && surplus > 0;) {
      if (records[i].ordinal == ordinal) {
        dropped[i] = true;
        --surplus;
      }
    }
  }
  size_t kept = 0;
  // Closes the gaps in place, keeping the order. The kept != i test avoids moving a record onto
  // itself.
  for (size_t i = 0; i < records.size(); ++i) {
    if (dropped[i]) continue;
    if (kept != i) records[kept] = std::move(records[i]);
    ++kept;
  }
  const int left_out = static_cast<int>(records.size() - kept);
  records.resize(kept);
  return left_out;
}

// The text of the box on the page when the store stopped at a question or a
// message (no one is there to answer it): its non-blank rows.
std::string BoxText(const HeadlessTerminal& terminal) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (char c : terminal.RowText(row)) {
      // Bytes above 127 fail this test whether char is signed (negative, below the blank) or
      // unsigned (above the tilde).
      if (c >= ' ' && c <= '~') line += c;  // the frame's glyphs are left out
    }
    TrimBoth(line);
    if (line.empty()) continue;
    if (!text.empty()) text += " ";
    text += line;
  }
  return text;
}

// Puts the kSilentOpen character in front of a file name; both OpenDataFile calls here pass their
// names through it.
std::string Silent(std::string_view name) {
  return std::string(1, kSilentOpen) + std::string(name);
}

// The data file version and the storage drive from CONTROL.FIL; the samples
// go to the home, so a storage drive elsewhere is refused.
bool ReadSettings(const fs::path& home, double& version, std::string& error) {
  SharedState settings;
  std::error_code ignored;
  const fs::path control = home / "CONTROL.FIL";
  // Without a CONTROL.FIL the version stays the one a new SharedState starts with, and the drive
  // is not checked.
  if (fs::exists(control, ignored)) {
    const std::optional<std::string> text = ReadHostFile(control, error);
    if (!text) return false;
    std::string storage = ReadControlFile(*text, settings).storage_text;
    // Capitals first, so that "c:" or "Default" in the file also passes the comparison below.
    UpperCase(storage);
    if (!storage.empty() && storage != "DEFAULT" && storage != kStorageDrive) {
      error = control.string() + ": the Client Storage drive is " + storage +
              "; sample data is written only to the home directory (Default or C:)";
      return false;
    }
  }
  version = settings.file_version;
  return true;
}

// Loads CLIENT fresh, then appends each system of the sub-system list to the same tables, so the
// screen numbers run on from one system to the next.
bool LoadSystems(SampleEnvironment& e, ScreenTables& tables, std::vector<LoadedSystem>& systems,
                 std::string& error) {
  std::string detail;
  if (LoadScreenSystem(e.dos, e.sb, kLoadFresh, "CLIENT", tables, false, nullptr, &detail) !=
      kLoadOk) {
    error = "the CLIENT screen system cannot be loaded" + (detail.empty() ? "" : ": " + detail);
    return false;
  }
  for (const ListedSystem& listed : ReadSubSystemList(e.dos)) {
    // The first screen has to be worked out before the load raises screen_count. With 5 screens
    // loaded, a system of 3 more gets 6 here and 8 as its last screen below.
    LoadedSystem system{listed.name, tables.screen_count + 1, 0};
    if (LoadScreenSystem(e.dos, e.sb, kLoadAppend, listed.name, tables, false, nullptr, &detail) !=
        kLoadOk) {
      error = "the " + listed.name + " screen system cannot be loaded" +
              (detail.empty() ? "" : ": " + detail);
      return false;
    }
    system.last_screen = tables.screen_count;
    systems.push_back(system);
  }
  return true;
}

// Samples are written only where no client exists yet.
bool CheckNoClients(SampleEnvironment& e, const std::vector<LoadedSystem>& systems,
                    std::string& error) {
  std::vector<std::string> names = {"MASTER", "AGENT"};
  for (const LoadedSystem& system : systems) names.push_back(system.name);
  for (const std::string& name : names) {
    DataFile file;
    // A file that does not open counts as having no entries, which lets a new home without data
    // files pass.
    if (file.Open(e.dos, name, DataFile::Access::kReadOnly, 0, 0) == kDosOk &&
        file.entry_count() > 0) {
      error =
          "the home already holds " + name + " entries; sample data needs a home without clients";
      return false;
    }
  }
  return true;
}

// Replaces the whole value array of the screen, so nothing of the record before it is left in
// fields the new one leaves empty.
void PutValues(ScreenTables& tables, int screen, const SampleValues& values) {
  tables.field_values[screen] = values;
}

// Stores each agent under the key of its name, field 1, and counts it only once stored, so the
// count is right after a failure too.
bool WriteAgents(SampleEnvironment& e, ScreenTables& tables, std::string_view location,
                 double version, const Stamp& stamp, int& count, std::string& error) {
  for (const SampleValues& agent : SampleAgents()) {
    PutValues(tables, kAgentScreen, agent);
    if (StoreRecord(e.env, location, "AGENT", NameKeyText(agent[1]), WriteMode::kAlways, stamp,
                    version, kAgentScreen, kAgentScreen, tables) != StoreResult::kStored) {
      error = "the agent " + agent[1] + " cannot be stored";
      return false;
    }
    ++count;
  }
  // Empties the agent screen, so that the last agent's values do not stay in the tables while the
  // clients are saved.
  PutValues(tables, kAgentScreen, SampleValues{});
  return true;
}

// The clients in the order of their MASTER keys, each name used once.
std::vector<SampleClient> MakeClients(int count, uint64_t seed) {
  SampleRandom random(seed);
  std::vector<std::string> agents;
  for (const SampleValues& agent : SampleAgents()) agents.push_back(agent[1]);
  std::vector<std::pair<std::string, SampleClient>> keyed;
  std::set<std::string> keys;
  // Runs until count different keys are found, not count draws. A repeated name is thrown away,
  // but it has advanced the generator, so the next draw differs and one seed still gives one list.
  while (static_cast<int>(keyed.size()) < count) {
    SampleClient client = MakeSampleClient(random, kSampleToday, agents);
    std::string key = NormalizedKey(ClientKeyText(client.home[kClientNameField]), KeyOrder::kName);
    // The key is copied into the set here, before the next line moves it away.
    if (!keys.insert(key).second) continue;
    keyed.emplace_back(std::move(key), std::move(client));
  }
  // The keys are unique, so the order is fully determined even though std::sort does not keep
  // equal elements in place.
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SampleClient> clients;
  clients.reserve(keyed.size());
  for (auto& [key, client] : keyed) clients.push_back(std::move(client));
  return clients;
}

// Writes the records of one screen system in key order, so that every new
// entry goes to the end of the key file; as many as the file can hold.
bool WriteScreenRecords(SampleEnvironment& e, ScreenTables& tables, const LoadedSystem& system,
                        std::vector<ScreenRecord> records, double version, const DateTime& created,
                        int& count, std::string& error) {
  auto key = [](const ScreenRecord& r) {
    return NormalizedKey(ClientRecordKey(r.client_number, r.values[1]), KeyOrder::kClientRecord);
  };
  std::sort(records.begin(), records.end(),
            [&](const ScreenRecord& a, const ScreenRecord& b) { return key(a) < key(b); });
  // Set before the open, so that a file created by it sees the creation day and not the time of
  // the last client save.
  e.clock.Set(created);
  DataFile file;
  if (!OpenDataFile(e.env, kStorageDrive, kStorageDirectory, Silent(system.name), version,
                    system.first_screen, system.last_screen, tables, 0, file)) {
    error = "the " + system.name + " data file cannot be opened";
    return false;
  }
  BulkWrites bulk(file);  // synced once, below
  for (const ScreenRecord& record : records) {
    // Only the system's first screen carries sample values. The others are blanked again for each
    // record, since SaveScreenRecord takes the whole range from the tables.
    for (int screen = system.first_screen; screen <= system.last_screen; ++screen) {
      PutValues(tables, screen, screen == system.first_screen ? record.values : SampleValues{});
    }
    e.clock.Set(record.updated);
    if (SaveScreenRecord(e.env, file, tables, system.first_screen, system.last_screen,
                         record.client_number, SaveRequest{}) != SaveResult::kSaved) {
      error = "a " + system.name + " record of client " + std::to_string(record.client_number) +
              " cannot be stored";
      return false;
    }
    ++count;
  }
  // Finish reports whether the collected writes succeeded; until it returns true, the records
  // counted above are not confirmed.
  if (!bulk.Finish()) {
    error = "the " + system.name + " data file cannot be written";
    return false;
  }
  return true;
}

// The environment is handed out through the caller's pointer so that it outlives this function:
// when an exception unwinds it, the lock and files go first and the terminal page can still be
// read.
bool WriteSampleFiles(const fs::path& home, int client_count, uint64_t seed,
                      SampleDataCounts& counts, std::string& error,
                      std::unique_ptr<SampleEnvironment>& environment) {
  counts = SampleDataCounts{};
  std::error_code failure;
  const fs::path root = fs::absolute(home, failure);
  if (failure || !fs::is_directory(root, failure)) {
    error = home.string() + ": not a directory";
    return false;
  }
  // Client numbers are record numbers of MASTER. The upper limit also means that the first
  // policies, at most one per client, fit in one file, as FitInOneFile needs with keep_first.
  if (client_count < 1 || client_count > kMaxRecordNumber) {
    error = "the number of clients must be 1 to " + std::to_string(kMaxRecordNumber);
    return false;
  }
  double version = 0;
  if (!ReadSettings(root, version, error)) return false;

  environment = std::make_unique<SampleEnvironment>(root);
  SampleEnvironment& e = *environment;
  ScreenTables tables;
  std::vector<LoadedSystem> systems;
  if (!LoadSystems(e, tables, systems, error)) return false;
  // One writer per storage drive: a running program would write over the
  // samples with what it holds in memory.
  StorageLock lock;
  if (lock.AcquireCreating(e.dos, kStorageDrive) != StorageLock::Result::kHeld) {
    error = root.string() + ": the client files are in use by another Client Database program";
    return false;
  }
  // Done with the lock held, so that another program that honours it cannot add clients between
  // this check and the writing.
  if (!CheckNoClients(e, systems, error)) return false;
  counts.recovered = !e.dos.journals().TakeRecoveryNotices().empty();

  // 600 days before 1 June 2026 is 9 October 2024; the hour is set to 8.
  const DateTime created = [] {
    DateTime when = AddDays(kSampleToday, -kCreatedDaysBefore);
    when.hour = 8;
    return when;
  }();
  e.clock.Set(created);
  DataFile master;
  if (!OpenDataFile(e.env, kStorageDrive, kStorageDirectory, Silent("MASTER"), version,
                    kClientFirstScreen, kClientLastScreen, tables, kNotesLinkLength, master)) {
    error = "the MASTER data file cannot be opened";
    return false;
  }
  // A copy, because the final check still needs the location after master is closed.
  const std::string location = master.location();
  BulkWrites bulk(master);  // synced once, before the clients are reported
  if (!WriteAgents(e, tables, location, version, StampFromDateTime(created), counts.agents,
                   error)) {
    return false;
  }

  std::vector<ScreenRecord> policies;
  std::vector<ScreenRecord> autos;
  // Each notes line takes a record of NOTES.DTA, which numbers at most
  // 32,767 of them.
  int notes_records_left = kMaxRecordNumber;
  for (const SampleClient& client : MakeClients(client_count, seed)) {
    PutValues(tables, kClientFirstScreen, client.home);
    PutValues(tables, kClientLastScreen, client.office);
    SaveRequest request;
    const int notes_lines = static_cast<int>(client.notes.size());
    // Notes are written whole or not at all. With 4 records left, a client with 6 lines loses its
    // notes, while a later one with 3 still gets them and leaves 1. A client without notes has 0
    // lines, so it fits and is not counted as left out.
    const bool notes_fit = notes_lines <= notes_records_left;
    if (notes_fit) notes_records_left -= notes_lines;
    if (!notes_fit) ++counts.notes_left_out;
    // Points into the client of this loop pass, which outlives the save below; null stands for no
    // notes to write.
    request.notes = client.notes.empty() || !notes_fit ? nullptr : &client.notes;
    e.clock.Set(client.updated);
    int number = 0;
    if (SaveClient(e.env, master, tables, request, number) != SaveResult::kSaved) {
      error = "the client " + client.home[kClientNameField] + " cannot be stored";
      return false;
    }
    ++counts.clients;
    if (request.notes != nullptr) ++counts.clients_with_notes;
    for (size_t i = 0; i < client.policies.size(); ++i) {
      // The list position becomes the ordinal by which FitInOneFile chooses what to drop.
      policies.push_back({number, client.updated, client.policies[i], static_cast<int>(i)});
    }
    for (size_t i = 0; i < client.autos.size(); ++i) {
      autos.push_back({number, client.updated, client.autos[i], static_cast<int>(i)});
    }
  }
  if (!bulk.Finish()) {
    error = "the MASTER data file cannot be written";
    return false;
  }
  master.Close();
  counts.policies_left_out = FitInOneFile(policies, true);
  // Unlike policies, a client's only car may be left out, as first records are dropped too once
  // the third and second ones are used up.
  counts.autos_left_out = FitInOneFile(autos, false);

  // Only POLICY and AUTO get records; other listed systems were loaded and checked for entries but
  // are passed over here.
  for (const LoadedSystem& system : systems) {
    if (system.name == "POLICY" && !WriteScreenRecords(e, tables, system, policies, version,
                                                       created, counts.policies, error)) {
      return false;
    }
    if (system.name == "AUTO" &&
        !WriteScreenRecords(e, tables, system, autos, version, created, counts.autos, error)) {
      return false;
    }
  }

  // Runs after all files are written and while the lock is still held; only the first problem
  // found is reported.
  const DataCheckReport report = CheckDataFiles(e.dos, location, version);
  if (!report.ok()) {
    error = "the written files do not pass the check: " + report.problems.front();
    return false;
  }
  return true;
}

}  // namespace

bool WriteSampleData(const fs::path& home, int client_count, uint64_t seed,
                     SampleDataCounts& counts, std::string& error) {
  // Declared outside the try block, so the page survives the unwinding for BoxText. It is still
  // null if the exit came before the environment was built.
  std::unique_ptr<SampleEnvironment> environment;
  try {
    return WriteSampleFiles(home, client_count, seed, counts, error, environment);
  } catch (const EmergencyExit&) {
    // A box of the store waited for an answer (nobody is there to give
    // one): what it said is the error; the clients written before stay.
    error = "stopped after " + std::to_string(counts.clients) + " clients: " +
            (environment ? BoxText(environment->terminal) : std::string("a message box"));
    return false;
  }
}

bool SampleDataCommand(const fs::path& home, const fs::path& count, std::string& error) {
  const std::string text = count.string();
  int clients = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), clients);
  // The whole text must be a number: "12x" stops early, and an empty text or one too large for an
  // int sets the status. "-3" gets through here and is refused by the range check in
  // WriteSampleFiles.
  if (status != std::errc() || end != text.data() + text.size()) {
    error = "\"" + text + "\" is not a number of clients";
    return false;
  }
  SampleDataCounts counts;
  const bool written = WriteSampleData(home, clients, kSampleSeed, counts, error);
  // The notices come before the test of written, because completed changes and left-out records
  // are worth reporting even when a later step failed.
  if (counts.recovered) {
    std::printf("%s: unfinished changes to the client files were completed\n",
                home.string().c_str());
  }
  if (counts.notes_left_out > 0) {
    std::fprintf(stderr, "clientdb-install: %s; %d clients were written without their notes\n",
                 FileFullText(kNotesFileName).c_str(), counts.notes_left_out);
  }
  if (counts.policies_left_out > 0) {
    std::fprintf(stderr, "clientdb-install: %s; %d policies were left out\n",
                 FileFullText("POLICY").c_str(), counts.policies_left_out);
  }
  if (counts.autos_left_out > 0) {
    std::fprintf(stderr, "clientdb-install: %s; %d cars were left out\n",
                 FileFullText("AUTO").c_str(), counts.autos_left_out);
  }
  if (!written) return false;
  std::printf("%s: %d clients (%d with notes), %d agents, %d policies, %d cars\n",
              home.string().c_str(), counts.clients, counts.clients_with_notes, counts.agents,
              counts.policies, counts.autos);
  return true;
}

}  // namespace clientdb
