/*
 * Runs random client operations on real data files and keeps a log from which a later check
 * decides whether the files hold what they must. StoreTrialCommand writes a begin line, runs the
 * operation through TrialStore::Run, applies the same change to an in-memory Model and then writes
 * a done line. StoreTrialVerifyCommand recovers the journals, checks the files, rebuilds a Model
 * from the log through the same Apply and compares it with TrialStore::Read. The order of begin,
 * Run and done carries the proof: an operation without a done line may be present or absent, one
 * with it must be there.
 */
#include "store_trial.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "dos/dos.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "platform/host_settings.h"
#include "screens/field_def.h"
#include "screens/record_layout.h"
#include "store/batch_marks.h"
#include "store/client_delete.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/notes_file.h"
#include "store/store_transaction.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {
namespace {

constexpr double kVersion = 3.4;
constexpr int kPolicyScreen = 6;
constexpr int kMaxOperations = 100000;
// With n counted from 0, the syncs follow operations n = 19, 39, 59 and so on, and each one's done
// line vouches for the operations before it too.
constexpr int kBulkSyncEvery = 20;

// One operation as the log writes it: "begin SEQ KIND NAME [ARG]".
struct Operation {
  int seq = 0;
  std::string kind;  // new replace rename delete mark policy import
  std::string name;  // the client's name, blanks written as '_'
  std::string
      arg;  // new: notes lines; replace: notes lines; rename: the new name; policy: its name
};

struct ClientModel {
  int value = 0;  // the seq of its last save, kept in field 2
  int flag = 0;
  int notes = 0;
  std::set<std::string> policies;
  // Compares value, flag, notes and policies, so comparing two Models finds a difference in any of
  // them as well as a missing or extra client.
  friend bool operator==(const ClientModel&, const ClientModel&) = default;
};
using Model = std::map<std::string, ClientModel>;  // by key text

std::string Spaced(std::string text) {
  for (char& c : text) c = c == '_' ? ' ' : c;
  return text;
}

// Must mirror what TrialStore::Run does to the files, kind by kind, because the verify command
// trusts this result. A key the model lacks is created by operator[] with zeros and no policies.
void Apply(const Operation& op, Model& model) {
  const std::string key = NameKeyText(Spaced(op.name));
  if (op.kind == "new") {
    model[key] = ClientModel{op.seq, 0, std::stoi(op.arg), {}};
  } else if (op.kind == "replace") {
    // Unlike "new", a replace leaves the flag and the policies as they were.
    model[key].value = op.seq;
    model[key].notes = std::stoi(op.arg);
  } else if (op.kind == "rename") {
    // The copy has to be taken before the erase. It carries flag, notes and policies over to the
    // new key; only the value changes.
    ClientModel moved = model[key];
    model.erase(key);
    moved.value = op.seq;
    model[NameKeyText(Spaced(op.arg))] = moved;
  } else if (op.kind == "delete") {
    model.erase(key);
  } else if (op.kind == "delete-marked") {
    std::erase_if(model, [](const auto& client) { return client.second.flag != 0; });
  } else if (op.kind == "mark") {
    model[key].flag ^= 1;
  } else if (op.kind == "policy") {
    model[key].policies.insert(op.arg);
  } else if (op.kind == "import") {
    ClientModel& client = model[key];
    client.value = op.seq;
    client.flag = 1;
  }
}

// A storage directory as drive C:, with small client and policy screens.
class TrialStore {
 public:
  explicit TrialStore(const std::string& directory)
      : drives(directory, HostSettings{}),
        terminal(clock, 16),
        video(terminal, false),
        sb(video),
        keyboard(video),
        ui{video, sb, keyboard},
        colors(DefaultColorSet(false)),
        dos(drives, clock),
        env{dos, ui, colors} {
    tables.screen_count = kPolicyScreen;
    Field(4, 1, kAlphanumeric, 30);
    Field(4, 2, kAlphanumeric, 10);
    Field(5, 1, kAlphanumeric, 10);
    Field(kPolicyScreen, 1, kAlphanumeric, 24);
    Field(kPolicyScreen, 2, kNumeric, 9);
  }

  // The screen range 4 to 5 given for MASTER is the one Read passes to SplitRecord, so the two
  // must change together. POLICY is not tried when MASTER fails.
  bool Open() {
    const std::string silent(1, kSilentOpen);
    return OpenDataFile(env, "C:", ".", silent + "MASTER", kVersion, 4, 5, tables, kNotesLinkLength,
                        master) &&
           OpenDataFile(env, "C:", ".", silent + "POLICY", kVersion, kPolicyScreen, kPolicyScreen,
                        tables, 0, policy);
  }
  // Entries count from 1, which leaves 0 free to mean that no entry has exactly this key; the
  // position FindKey returns without an equal key is dropped.
  int Index(const std::string& name) const {
    bool equal = false;
    const int index = master.FindKey(ClientKeyText(name), equal);
    return equal ? index : 0;
  }
  int Number(const std::string& name) const {
    KeyEntry entry;
    const int index = Index(name);
    return index != 0 && master.ReadEntry(index, entry) ? entry.record_number : 0;
  }

  // Carries out one operation through the store's own routines and returns true only when they
  // report success. The field values are filled in for every kind, though only the saving kinds
  // use them.
  bool Run(const Operation& op) {
    const std::string name = Spaced(op.name);
    tables.field_values[4][1] = name;
    // The sequence number travels in field 2 of the client record, where Read finds it again as
    // the model's value.
    tables.field_values[4][2] = std::to_string(op.seq);
    tables.field_values[5][1] = "x";
    SaveRequest request;
    std::vector<std::string> notes;
    int client = 0;
    if (op.kind == "new" || op.kind == "replace") {
      for (int i = 0; i < std::stoi(op.arg); ++i) notes.push_back("note " + std::to_string(i));
      request.notes = &notes;
      // Number has to find the client under its present key; 0 stands for a client not loaded from
      // the file.
      request.loaded_client = op.kind == "replace" ? Number(name) : 0;
      return SaveClient(env, master, tables, request, client) == SaveResult::kSaved;
    }
    if (op.kind == "rename") {
      request.loaded_client = Number(name);
      // The old name was needed for the lookup above, so the new one goes into the field only now,
      // just before the save.
      tables.field_values[4][1] = Spaced(op.arg);
      return SaveClient(env, master, tables, request, client) == SaveResult::kSaved;
    }
    if (op.kind == "import") {
      request.import = true;
      return SaveClient(env, master, tables, request, client) == SaveResult::kSaved;
    }
    if (op.kind == "delete") return DeleteClient(env, master, Index(name), kVersion).ok();
    if (op.kind == "delete-marked") {
      int deleted = 0;
      return DeleteMarkedClients(env, master, kVersion, deleted).ok();
    }
    if (op.kind == "mark") {
      KeyEntry entry;
      const int index = Index(name);
      // The flag is flipped from what the file holds, not from the model, and nothing is written
      // if the entry cannot be read.
      return master.ReadEntry(index, entry) && master.WriteBatchFlag(index, entry.batch_flag ^ 1);
    }
    if (op.kind == "policy") {
      tables.field_values[kPolicyScreen][1] = op.arg;
      tables.field_values[kPolicyScreen][2] = "100";
      return SaveScreenRecord(env, policy, tables, kPolicyScreen, kPolicyScreen, Number(name),
                              SaveRequest{}) == SaveResult::kSaved;
    }
    return false;
  }

  // What the files hold, in the terms of the model.
  Model Read() {
    Model model;
    std::vector<KeyEntry> entries;
    master.ReadEntries(1, master.entry_count(), entries);
    for (const KeyEntry& entry : entries) {
      std::string key = entry.key_text;
      TrimBoth(key);
      std::string record;
      master.ReadRecord(entry.record_number, record);
      // Splitting overwrites the field values in the shared tables. That does no harm to a later
      // Run, which sets the ones it needs first.
      SplitRecord(4, 5, record, tables);
      std::string value = tables.field_values[4][2];
      TrimBoth(value);
      ClientModel client;
      client.value = std::atoi(value.c_str());
      client.flag = entry.batch_flag;
      std::vector<std::string> lines;
      // A link of 0 means the client has no notes, and the count stays 0.
      if (GetNotesLink(record) != 0) {
        client.notes =
            ReadNotes(dos, master.location(), GetNotesLink(record), kMaxNoteLines, lines);
      }
      int count = 0;
      const int first = policy.FindClientRun(entry.record_number, count);
      for (int i = 0; i < count; ++i) {
        KeyEntry run;
        policy.ReadEntry(first + i, run);
        // The policy name begins after the first two characters of the key text; trimmed, it must
        // equal the op.arg that Apply put in the set.
        std::string policy_name = run.key_text.substr(2);
        TrimBoth(policy_name);
        client.policies.insert(policy_name);
      }
      model[key] = client;
    }
    return model;
  }

  // Members are built in this order, whatever the initializer list says, and each uses only ones
  // above it: terminal needs clock, env needs dos, ui and colors. The data files come last and so
  // are destroyed before dos.
  VirtualClock clock;
  DriveMap drives;
  HeadlessTerminal terminal;
  Video video;
  ScreenBuffer sb;
  Keyboard keyboard;
  Ui ui;
  ColorTable colors;
  Dos dos;
  StoreEnv env;
  ScreenTables tables;
  DataFile master;
  DataFile policy;

 private:
  // Sets field_count to the field just defined, so a screen's fields must be defined in ascending
  // order: after fields 1 and 2 of screen 4 the count is 2.
  void Field(int screen, int field, int type, int length) {
    FieldDef def;
    def.row = field;
    def.column = 1;
    def.type_code = type;
    def.length = length;
    def.maximum = 1e9;
    tables.field_defs[screen][field] = EncodeFieldDef(def);
    tables.screen_table[screen].field_count = field;
  }
};

std::string Letters(std::mt19937& random, int length) {
  std::string text(1, static_cast<char>('A' + random() % 26));
  for (int i = 1; i < length; ++i) text += static_cast<char>('a' + random() % 26);
  return text;
}

// The next operation on the clients the model holds.
Operation NextOperation(std::mt19937& random, const Model& model, int seq) {
  Operation op;
  op.seq = seq;
  // The roll from 0 to 99 sets the shares: 30 new, 15 replace, 10 rename, 6 delete-marked, 4
  // delete, 10 mark, 15 policy and 10 import. An empty model forces "new", which also keeps the
  // modulo by model.size() below from dividing by zero.
  const int roll = static_cast<int>(random() % 100);
  auto fresh_name = [&] { return Letters(random, 5) + "_" + Letters(random, 6); };
  if (model.empty() || roll < 30) {
    op.kind = "new";
    op.name = fresh_name();
    op.arg = std::to_string(random() % 4);
    // A drawn name whose key is already in use must not be logged as "new", since Apply would then
    // clear that client's flag and policies.
    if (model.count(NameKeyText(Spaced(op.name))) != 0) op.kind = "replace";
    return op;
  }
  auto it = model.begin();
  std::advance(it, static_cast<long>(random() % model.size()));
  // Key texts "Last, First" are names of their own ("Last," "First").
  op.name = it->first;
  for (char& c : op.name) c = c == ' ' ? '_' : c;
  if (roll < 45) {
    op.kind = "replace";
    op.arg = std::to_string(random() % 4);
  } else if (roll < 55) {
    op.kind = "rename";
    // Draws again until the key is unused; otherwise Apply would overwrite another client's model
    // entry.
    do {
      op.arg = fresh_name();
    } while (model.count(NameKeyText(Spaced(op.arg))) != 0);
  } else if (roll < 61) {
    // The name picked above is still logged, but neither Run nor Apply uses it for this kind.
    op.kind = "delete-marked";  // every marked client, in one batch
  } else if (roll < 65) {
    op.kind = "delete";
  } else if (roll < 75) {
    op.kind = "mark";
  } else if (roll < 90) {
    op.kind = "policy";
    op.arg = Letters(random, 6);
  } else {
    op.kind = "import";
  }
  return op;
}

// True only when the whole line, newline included, was written; a short write counts as a failure.
bool Log(HostFile& log, const std::string& line) {
  const std::string text = line + "\n";
  IoResult result = log.Append(text);
  return result.error == kDosOk && result.count == text.size();
}

}  // namespace

bool StoreTrialCommand(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.size() < 3 || arguments.size() > 4 ||
      (arguments.size() == 4 && arguments[3] != "--bulk")) {
    error = "usage: clientdb-install store-trial DIR SEED LOG [--bulk]";
    return false;
  }
  const bool bulk = arguments.size() == 4;
  TrialStore store(std::filesystem::absolute(arguments[0]).string());
  HostFile log;
  if (log.Open(arguments[2], HostFile::Mode::kAppend) != kDosOk) {
    error = arguments[2] + ": cannot be written";
    return false;
  }
  if (!store.Open()) {
    error = "the data files cannot be opened";
    return false;
  }
  std::optional<BulkWrites> writes;
  // Needs the opened master file. Being declared after store, writes is also destroyed before it.
  if (bulk) writes.emplace(store.master);
  std::mt19937 random(static_cast<unsigned>(std::stoul(arguments[1])));
  Model model = store.Read();
  int seq = 1;
  {
    // Go on after the operations of an earlier run in the same files.
    for (const auto& [key, client] : model) seq = std::max(seq, client.value + 1);
  }
  for (int n = 0; n < kMaxOperations; ++n, ++seq) {
    const Operation op = NextOperation(random, model, seq);
    // The begin line must be written before the files are touched, or the check could meet a
    // change it has no record of. An empty argument becomes "-" so that each line keeps the four
    // words the verify command reads after "begin".
    if (!Log(log, "begin " + std::to_string(op.seq) + " " + op.kind + " " + op.name + " " +
                      (op.arg.empty() ? "-" : op.arg))) {
      error = "the log cannot be written";
      return false;
    }
    if (!store.Run(op)) {
      error = "operation " + std::to_string(op.seq) + " (" + op.kind + ") failed";
      return false;
    }
    Apply(op, model);
    if (!bulk) {
      // The result can be ignored: without this line the check merely treats the operation as one
      // that may or may not be there.
      Log(log, "done " + std::to_string(op.seq));
    } else if (n % kBulkSyncEvery == kBulkSyncEvery - 1 && writes->Sync()) {
      Log(log, "done " + std::to_string(op.seq));
    }
  }
  return true;
}

bool StoreTrialVerifyCommand(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.size() != 2) {
    error = "usage: clientdb-install store-trial-verify DIR LOG";
    return false;
  }
  std::string text;
  if (ReadWholeFile(arguments[1], text) != kDosOk) {
    error = arguments[1] + ": cannot be read";
    return false;
  }
  TrialStore store(std::filesystem::absolute(arguments[0]).string());
  // Recovery comes before the check and before the files are opened, so both see the files with
  // the journals already dealt with. The result only affects the final message.
  const int recovered = store.dos.journals().Recover("C:");
  const DataCheckReport report = CheckDataFiles(store.dos, "C:", 0);
  if (!report.ok()) {
    error = "rejected: " + report.problems.front();
    return false;
  }
  std::istringstream lines(text);
  std::vector<Operation> begun;
  int done = 0;
  // -1 means the log has no "clients" line, so a reported count of 0 is still checked.
  int expected_clients = -1;
  std::string word;
  while (lines >> word) {
    if (word == "clients") {
      lines >> expected_clients;
    } else if (word == "begin") {
      Operation op;
      lines >> op.seq >> op.kind >> op.name >> op.arg;
      begun.push_back(op);
    } else if (word == "done") {
      lines >> done;
    }
  }
  // A log with a "clients" line is judged by the number of entries in MASTER alone; its begin and
  // done lines are not replayed.
  if (expected_clients >= 0) {
    DataFile master;
    if (master.Open(store.dos, "C:MASTER", DataFile::Access::kReadOnly, 0, 0) != kDosOk ||
        master.entry_count() != expected_clients) {
      error = "lost: " + std::to_string(expected_clients) + " clients were reported written";
      return false;
    }
    return true;
  }
  if (!store.Open()) {
    error = "the data files cannot be opened";
    return false;
  }
  const Model actual = store.Read();
  // The operations reported done are there; of those begun after them, the
  // files hold the first k for some k (each whole or absent).
  Model model;
  size_t i = 0;
  // The replay starts from an empty model, so the log must reach back to when the files had no
  // clients.
  for (; i < begun.size() && begun[i].seq <= done; ++i) Apply(begun[i], model);
  // With done at 20 and operations begun up to 33, the files are compared with the state after 20,
  // then 21, and so on to 33; the first match passes. Files that hold a later operation but lack
  // an earlier one match no state, unless the missing change leaves no trace.
  for (;; ++i) {
    if (model == actual) {
      std::printf(
          "sound: %zu operations reported done%s\n",
          static_cast<size_t>(std::count_if(begun.begin(), begun.end(),
                                            [&](const Operation& op) { return op.seq <= done; })),
          recovered > 0 ? ", the journal completed" : "");
      return true;
    }
    if (i >= begun.size()) break;
    Apply(begun[i], model);
  }
  error = "lost: the files do not hold the operations reported done (last done " +
          std::to_string(done) + ")";
  return false;
}

}  // namespace clientdb
