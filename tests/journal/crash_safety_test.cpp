// Every store operation walked over each of its writes: a crash after any
// number of writes, a failed write (I/O error, disk full, short write) or
// sync at any place, and a power cut at any point that loses any of the
// writes not yet synced. After the next open the data-file check is green
// and the operation is in the files whole or not at all; an operation
// reported done is there. Bulk writers are walked the same way: what they
// reported done is there, and the rest is a whole prefix of their work.
#include <filesystem>
#include <functional>
#include <map>

#include "store/batch_marks.h"
#include "store/client_delete.h"
#include "store/notes_file.h"
#include "store/record_store.h"
#include "store/store_fixture.h"
#include "store/store_transaction.h"
#include "support/fault_file_io.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;
using Fault = FaultyFileIo::Fault;
using Loss = PowerLossFileIo::Loss;

// The losses of unsynced writes each power cut is tried with.
struct LossCase {
  Loss loss;
  uint64_t seed;
};
constexpr LossCase kLosses[] = {
    {Loss::kNone, 0},   {Loss::kAllUnsynced, 0}, {Loss::kUnsyncedJournal, 0},
    {Loss::kRandom, 1}, {Loss::kRandom, 2},      {Loss::kRandom, 3},
};

class CrashSafetyTest : public StoreTest {
 protected:
  using Files = std::map<std::string, std::string>;
  // An operation on the open MASTER and POLICY files; true when reported done.
  using Operation = std::function<bool(DataFile& master, DataFile& policy)>;

  // Ann Lee with notes and two policies, Bob Stone with notes, Cy Young,
  // and a freed record from a deleted client.
  void SetUpClients() {
    DataFile master;
    DataFile policy;
    OpenMaster(master);
    OpenPolicy(policy);
    const std::vector<std::string> ann_notes = {"first line", "second line", "third"};
    const std::vector<std::string> bob_notes = {"call in May"};
    ann_ = SaveNamed(master, "Ann Lee", &ann_notes);
    SaveNamed(master, "Bob Stone", &bob_notes);
    SaveNamed(master, "Dan Gone");
    SaveNamed(master, "Cy Young");
    SavePolicy(policy, ann_, "Home");
    SavePolicy(policy, ann_, "Life");
    bool equal = false;
    ASSERT_TRUE(
        DeleteClient(env_, master, master.FindKey(ClientKeyText("Dan Gone"), equal), kVersion));
  }

  Files Snapshot() const {
    Files files;
    for (const auto& item : fs::directory_iterator(root_.Path("home"))) {
      files[item.path().filename().string()] =
          root_.Read("home/" + item.path().filename().string());
    }
    return files;
  }
  void Restore(const Files& files) const {
    for (const auto& item : fs::directory_iterator(root_.Path("home"))) fs::remove(item.path());
    for (const auto& [name, bytes] : files) root_.Write("home/" + name, bytes);
  }

  // What the client files hold: headers, entries and records of MASTER and
  // POLICY, and each client's notes.
  std::string State() {
    DataFile master;
    DataFile policy;
    if (!OpenDataFile(env_, "C:", ".", "MASTER", kVersion, kClientFirstScreen, kClientLastScreen,
                      tables_, kNotesLinkLength, master) ||
        !OpenDataFile(env_, "C:", ".", "POLICY", kVersion, kPolicyScreen, kPolicyScreen, tables_, 0,
                      policy)) {
      return "cannot be opened";
    }
    std::string state;
    for (DataFile* file : {&master, &policy}) {
      state += EncodeKeyHeader(file->header()) + "|";
      std::vector<KeyEntry> entries;
      file->ReadEntries(1, file->entry_count(), entries);
      for (const KeyEntry& entry : entries) {
        std::string record;
        file->ReadRecord(entry.record_number, record);
        state += EncodeKeyEntry(entry) + record;
        if (file == &master && GetNotesLink(record) != 0) {
          std::vector<std::string> lines;
          ReadNotes(dos_, kHome, GetNotesLink(record), kMaxNoteLines, lines);
          for (const std::string& line : lines) state += line + "/";
        }
        state += "|";
      }
    }
    return state;
  }

  // Runs the operation with io in place, as a process that ends after it
  // (its files closed); false when the files could not be opened.
  bool Run(FileIo* io, const Operation& operation) {
    dos_.set_file_io(io);
    bool done = false;
    {
      DataFile master;
      DataFile policy;
      // Silent: a failed open shows no window.
      if (OpenDataFile(env_, "C:", ".", std::string(1, kSilentOpen) + "MASTER", kVersion,
                       kClientFirstScreen, kClientLastScreen, tables_, kNotesLinkLength, master) &&
          OpenDataFile(env_, "C:", ".", std::string(1, kSilentOpen) + "POLICY", kVersion,
                       kPolicyScreen, kPolicyScreen, tables_, 0, policy)) {
        done = operation(master, policy);
      }
    }
    dos_.set_file_io(nullptr);
    return done;
  }

  // The next program opens the files: the check is green and the operation
  // is whole or absent (whole when it was reported done).
  void ExpectWholeOrAbsent(const std::string& before, const std::string& after, bool done,
                           const std::string& what) {
    dos_.journals().Recover(kHome);
    EXPECT_EQ(Problems(), std::vector<std::string>{}) << what;
    const std::string state = State();
    if (done) {
      EXPECT_TRUE(state == after) << what << ": reported done but not in the files";
    } else {
      EXPECT_TRUE(state == before || state == after) << what << ": neither before nor after";
    }
  }

  void Walk(const Operation& operation) {
    SetUpClients();
    const Files base = Snapshot();
    const std::string before = State();
    CountingFileIo counter;
    ASSERT_TRUE(Run(&counter, operation));
    const std::string after = State();
    ASSERT_NE(before, after);
    ASSERT_GT(counter.writes(), 0);

    PowerLossWalk(base, before, after, operation);
    for (int keep = 0; keep <= counter.writes(); ++keep) {
      Restore(base);
      CrashFileIo crash(keep);
      const bool done = Run(&crash, operation);
      ExpectWholeOrAbsent(before, after, done && !crash.crashed(),
                          "crash after " + std::to_string(keep) + " writes");
    }
    for (Fault fault : {Fault::kIoError, Fault::kDiskFull, Fault::kShortWrite, Fault::kSyncError}) {
      const int calls = fault == Fault::kSyncError ? counter.syncs() : counter.writes();
      for (int at = 1; at <= calls; ++at) {
        Restore(base);
        FaultyFileIo faulty(fault, at);
        const bool done = Run(&faulty, operation);
        ExpectWholeOrAbsent(
            before, after, done,
            "fault " + std::to_string(static_cast<int>(fault)) + " at call " + std::to_string(at));
      }
    }
  }

  // A power cut after every recorded event of the operation, each with every
  // way of losing the unsynced writes.
  void PowerLossWalk(const Files& base, const std::string& before, const std::string& after,
                     const Operation& operation) {
    Restore(base);
    PowerLossFileIo recorder;
    size_t done_at = SIZE_MAX;
    ASSERT_TRUE(Run(&recorder, [&](DataFile& master, DataFile& policy) {
      const bool done = operation(master, policy);
      if (done) done_at = recorder.events();
      return done;
    }));
    for (size_t cut = 0; cut <= recorder.events(); ++cut) {
      for (const LossCase& loss : kLosses) {
        Restore(recorder.DiskAt(cut, base, loss.loss, loss.seed));
        ExpectWholeOrAbsent(before, after, cut >= done_at,
                            "power cut after " + std::to_string(cut) + " events, loss " +
                                std::to_string(static_cast<int>(loss.loss)) + "/" +
                                std::to_string(loss.seed));
      }
    }
  }

  // A bulk operation that does at most limit units of work (clients saved
  // or deleted), calling reported(n) once the first n are reported done.
  using BulkOperation = std::function<bool(DataFile& master, DataFile& policy, int limit,
                                           const std::function<void(int)>& reported)>;

  // Walks a bulk operation of units units over power cuts: after recovery the
  // check is green, the files hold the first k units for some k, and k is at
  // least what was reported done before the cut.
  void BulkPowerLossWalk(int units, const BulkOperation& operation,
                         const Operation& prepare = nullptr) {
    SetUpClients();
    if (prepare) {
      ASSERT_TRUE(Run(nullptr, prepare));
    }
    const Files base = Snapshot();
    const auto no_report = [](int) {};
    std::vector<std::string> states;
    for (int k = 0; k <= units; ++k) {
      Restore(base);
      ASSERT_TRUE(Run(nullptr, [&](DataFile& master, DataFile& policy) {
        return operation(master, policy, k, no_report);
      }));
      states.push_back(State());
    }
    Restore(base);
    PowerLossFileIo recorder;
    std::vector<std::pair<size_t, int>> reports;  // (events before it, units)
    ASSERT_TRUE(Run(&recorder, [&](DataFile& master, DataFile& policy) {
      return operation(master, policy, units,
                       [&](int n) { reports.emplace_back(recorder.events(), n); });
    }));
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports.back().second, units);
    for (size_t cut = 0; cut <= recorder.events(); ++cut) {
      int reported = 0;
      for (const auto& [at, n] : reports) {
        if (at <= cut) reported = n;
      }
      for (const LossCase& loss : kLosses) {
        Restore(recorder.DiskAt(cut, base, loss.loss, loss.seed));
        const std::string what = "power cut after " + std::to_string(cut) + " events, loss " +
                                 std::to_string(static_cast<int>(loss.loss)) + "/" +
                                 std::to_string(loss.seed);
        dos_.journals().Recover(kHome);
        EXPECT_EQ(Problems(), std::vector<std::string>{}) << what;
        const std::string state = State();
        const auto held = std::find(states.begin(), states.end(), state);
        ASSERT_TRUE(held != states.end()) << what << ": not a prefix of the work";
        EXPECT_GE(held - states.begin(), reported) << what << ": reported done but lost";
      }
    }
  }

  // Journals of the walked bulk writers sync every few operations and start
  // a new epoch every few kilobytes, so that the walks cross both.
  static void SmallGroups(const DataFile& file) {
    file.journal()->set_group_limits(1u << 30, 3);
    file.journal()->set_checkpoint_bytes(6000);
  }

  int Index(const DataFile& master, std::string_view name) {
    bool equal = false;
    const int index = master.FindKey(ClientKeyText(name), equal);
    return equal ? index : 0;
  }
  SaveResult Save(DataFile& master, std::string_view name, const SaveRequest& request) {
    tables_.field_values[4][1] = std::string(name);
    tables_.field_values[4][2] = "7.25";
    tables_.field_values[5][1] = "changed";
    int client = 0;
    return SaveClient(env_, master, tables_, request, client);
  }

  int ann_ = 0;
};

TEST_F(CrashSafetyTest, NewClientWithNotes) {
  const std::vector<std::string> notes = {"new one", "two"};
  Walk([&](DataFile& master, DataFile&) {
    SaveRequest request;
    request.notes = &notes;
    return Save(master, "Zoe Adams", request) == SaveResult::kSaved;
  });
}

TEST_F(CrashSafetyTest, ReplacedClientWithNewNotes) {
  const std::vector<std::string> notes = {"replaced", "notes", "here", "and more"};
  Walk([&](DataFile& master, DataFile&) {
    SaveRequest request;
    request.notes = &notes;
    request.loaded_client = ann_;
    return Save(master, "Ann Lee", request) == SaveResult::kSaved;
  });
}

TEST_F(CrashSafetyTest, RenamedClient) {
  Walk([&](DataFile& master, DataFile&) {
    SaveRequest request;
    request.loaded_client = ann_;
    return Save(master, "Ann Zimmer", request) == SaveResult::kSaved;
  });
}

TEST_F(CrashSafetyTest, DeletedClientWithNotesAndPolicies) {
  Walk([&](DataFile& master, DataFile&) {
    return DeleteClient(env_, master, Index(master, "Ann Lee"), kVersion).ok();
  });
}

// The batch deletion's operation: two clients (one with notes and policies)
// in one compaction of each key file.
TEST_F(CrashSafetyTest, ClientsDeletedTogether) {
  Walk([&](DataFile& master, DataFile&) {
    return DeleteClients(env_, master, {Index(master, "Ann Lee"), Index(master, "Cy Young")},
                         kVersion)
        .ok();
  });
}

TEST_F(CrashSafetyTest, Mark) {
  Walk([&](DataFile& master, DataFile&) {
    return master.WriteBatchFlag(Index(master, "Bob Stone"), 1).ok();
  });
}

TEST_F(CrashSafetyTest, ImportedClientWithItsPolicy) {
  Walk([&](DataFile& master, DataFile& policy) {
    StoreTransaction transaction(master);
    SaveRequest request;
    request.import = true;
    tables_.field_values[4][1] = "Eve Import";
    int client = 0;
    bool ok = SaveClient(env_, master, tables_, request, client) == SaveResult::kSaved;
    tables_.field_values[kPolicyScreen][1] = "Car";
    tables_.field_values[kPolicyScreen][2] = "300";
    ok = ok && SaveScreenRecord(env_, policy, tables_, kPolicyScreen, kPolicyScreen, client,
                                request) == SaveResult::kSaved;
    return transaction.Commit(ok ? Status::Ok() : Status::Aborted("the import failed")).ok();
  });
}

// An import: clients with notes saved under one bulk scope, reported done
// every four.
TEST_F(CrashSafetyTest, BulkImportOfClientsWithNotes) {
  const std::vector<std::string> notes = {"imported", "with two lines"};
  BulkPowerLossWalk(9, [&](DataFile& master, DataFile&, int limit, const auto& reported) {
    BulkWrites bulk(master);
    SmallGroups(master);
    for (int i = 0; i < limit; ++i) {
      SaveRequest request;
      request.import = true;
      request.notes = i % 2 == 0 ? &notes : nullptr;
      if (Save(master, "Bulk " + std::string(1, static_cast<char>('A' + i)), request) !=
          SaveResult::kSaved) {
        return false;
      }
      if (i % 4 == 3 && bulk.Sync()) reported(i + 1);
    }
    if (!bulk.Finish()) return false;
    reported(limit);
    return true;
  });
}

// The batch deletion of the marked clients; its first k deletions are
// those of DeleteClient, one by one, in key order.
TEST_F(CrashSafetyTest, BulkDeletionOfMarkedClients) {
  const char* names[] = {"Ann Lee", "Bob Stone", "Cy Young"};
  const Operation mark_all = [&](DataFile& master, DataFile&) {
    bool ok = true;
    for (const char* name : names) ok = ok && master.WriteBatchFlag(Index(master, name), 1);
    return ok;
  };
  BulkPowerLossWalk(
      3,
      [&](DataFile& master, DataFile&, int limit, const auto& reported) {
        if (limit < 3) {
          for (int i = 0; i < limit; ++i) {
            if (!DeleteClient(env_, master, Index(master, names[i]), kVersion)) return false;
          }
          return true;
        }
        SmallGroups(master);
        int deleted = 0;
        if (!DeleteMarkedClients(env_, master, kVersion, deleted) || deleted != 3) return false;
        reported(3);
        return true;
      },
      mark_all);
}

// Marks cleared on every file of the store at once.
TEST_F(CrashSafetyTest, BulkClearingOfMarks) {
  const Operation mark_some = [&](DataFile& master, DataFile& policy) {
    return master.WriteBatchFlag(Index(master, "Ann Lee"), 1) &&
           master.WriteBatchFlag(Index(master, "Cy Young"), 1) && policy.WriteBatchFlag(1, 1);
  };
  BulkPowerLossWalk(
      1,
      [&](DataFile& master, DataFile&, int limit, const auto& reported) {
        if (limit == 0) return true;
        SmallGroups(master);
        if (!ChangeAllMarks(dos_, master, MarkChange::kClear)) return false;
        reported(1);
        return true;
      },
      mark_some);
}

// A failed operation leaves the open files as they were: the program goes on
// with what it had, and its next save is whole.
TEST_F(CrashSafetyTest, AFailedSaveIsUndoneInTheOpenFiles) {
  SetUpClients();
  const std::string before = State();
  DataFile master;
  OpenMaster(master);
  FaultyFileIo faulty(Fault::kSyncError, 1);
  dos_.set_file_io(&faulty);
  SaveRequest request;
  EXPECT_EQ(Save(master, "Zoe Adams", request), SaveResult::kFailed);
  dos_.set_file_io(nullptr);
  EXPECT_EQ(Index(master, "Zoe Adams"), 0);
  EXPECT_EQ(Keys(master), (std::vector<std::string>{"Lee, Ann", "Stone, Bob", "Young, Cy"}));
  EXPECT_EQ(Save(master, "Zoe Adams", request), SaveResult::kSaved);
  master.Close();
  ExpectFilesSound();
  EXPECT_NE(State(), before);
}

}  // namespace
}  // namespace clientdb
