// Every store operation walked over each of its writes: a crash after any
// number of writes, and a failed write (I/O error, disk full, short write) or
// sync at any place. After the next open the data-file check is green and
// the operation is in the files whole or not at all; an operation reported
// done is there.
#include <filesystem>
#include <functional>
#include <map>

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
    return DeleteClient(env_, master, Index(master, "Ann Lee"), kVersion);
  });
}

// The batch deletion's operation: two clients (one with notes and policies)
// in one compaction of each key file.
TEST_F(CrashSafetyTest, ClientsDeletedTogether) {
  Walk([&](DataFile& master, DataFile&) {
    return DeleteClients(env_, master, {Index(master, "Ann Lee"), Index(master, "Cy Young")},
                         kVersion);
  });
}

TEST_F(CrashSafetyTest, Mark) {
  Walk([&](DataFile& master, DataFile&) {
    return master.WriteBatchFlag(Index(master, "Bob Stone"), 1);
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
    return transaction.Commit(ok);
  });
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
