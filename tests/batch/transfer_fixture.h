// The shipped screen systems (CLIENT with POLICY and AUTO appended) and
// messages over a home (drive C:) and removable drives A: and B: in a
// temporary directory, with helpers that put clients on a storage place
// through the store and read back what a transfer wrote.
#ifndef CLIENTDB_TESTS_BATCH_TRANSFER_FIXTURE_H_
#define CLIENTDB_TESTS_BATCH_TRANSFER_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/transfer_clients.h"
#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/key_file.h"
#include "store/notes_file.h"
#include "store/record_store.h"
#include "store/store_env.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/keyboard.h"
#include "ui/message_file.h"

namespace clientdb {

// Used wherever the fixture opens a file to write, stores an agent or checks a place; Dump alone
// opens with 0.
inline constexpr double kTransferVersion = 3.4;

// Holds a whole store in a temporary directory for one test. The helpers dereference dos_ and
// env_, which stay null until SetUp has run. AddClient and AddAgent put their values into the
// shared tables_ and leave them there, so a test can go on from the client saved last.
class TransferTest : public testing::Test {
 protected:
  // drives: how many removable drives are mapped (A:, then B:).
  explicit TransferTest(int drives = 1) : drives_count_(drives) {}

  void SetUp() override {
    const std::filesystem::path share = CLIENTDB_SHARE_DIR;
    ASSERT_TRUE(std::filesystem::exists(share / "CLIENT.SCN")) << "build the installation first";
    root_.MakeDirectory("home");
    root_.MakeDirectory("usb");
    root_.MakeDirectory("usb2");
    for (const auto& entry : std::filesystem::directory_iterator(share)) {
      const std::string name = entry.path().filename().string();
      if (name.find("LOGO") != std::string::npos) continue;
      std::filesystem::copy_file(entry.path(), std::filesystem::path(root_.Path("home")) / name);
    }
    HostSettings settings;
    if (drives_count_ >= 1) settings.drives[0] = DriveSetting{root_.Path("usb"), false};
    if (drives_count_ >= 2) settings.drives[1] = DriveSetting{root_.Path("usb2"), false};
    // The order matters: Dos is built from the drive map and StoreEnv from Dos, so each step
    // dereferences the pointer set just before.
    drives_ = std::make_unique<DriveMap>(root_.Path("home"), settings);
    dos_ = std::make_unique<Dos>(*drives_, h_.clock);
    env_ = std::make_unique<StoreEnv>(StoreEnv{*dos_, h_.ui, h_.colors});

    std::string error;
    ASSERT_EQ(LoadScreenSystem(*dos_, h_.sb, kLoadFresh, "CLIENT", tables_, false, nullptr, &error),
              kLoadOk)
        << error;
    for (const char* name : {"POLICY", "AUTO"}) {
      // Taken before the load, because appended screens follow those already there: with 5 screens
      // loaded, a system of 2 gets 6 and 7, and screen_count is then its last screen.
      const int first = tables_.screen_count + 1;
      ASSERT_EQ(LoadScreenSystem(*dos_, h_.sb, kLoadAppend, name, tables_, false, nullptr, &error),
                kLoadOk)
          << error;
      systems_.push_back(TransferSystem{name, first, tables_.screen_count});
    }
    ASSERT_EQ(messages_.OpenMessageFile(*dos_, "CLIENT"), 0);
    OpenStorage();
  }

  // MASTER of the storage drive (C: unless told).
  void OpenStorage(std::string_view drive = "C:") {
    // The drive and the open MASTER change together, so that a Context made later names the place
    // its file is on. The record length comes from tables_, which must be loaded by now.
    storage_drive_ = std::string(drive);
    master_.Close();
    ASSERT_EQ(master_.Open(*dos_, Location(drive) + "MASTER", DataFile::Access::kReadWrite,
                           kTransferVersion, MasterLength()),
              kDosOk);
  }
  static std::string Location(std::string_view drive) {
    return drive == "C:" ? "C:.\\" : std::string(drive);
  }
  // The link to the notes stands after the fields of the client screens; Dump relies on this when
  // it cuts the link off.
  int MasterLength() const {
    return RecordSize(kClientFirstScreen, kClientLastScreen, tables_) + kNotesLinkLength;
  }

  TransferContext Context() {
    return TransferContext{*env_,          h_.keys,          messages_, tables_,  master_,
                           storage_drive_, kTransferVersion, systems_,  unloaded_};
  }

  // Runs TransferClients with the keys; false when the script ran out in a
  // key wait (the page then shows where it waited).
  bool Transfer(TransferDirection direction, std::string_view keys, bool* cancelled = nullptr) {
    h_.Keys(keys);
    TransferContext context = Context();
    bool was_cancelled = false;
    try {
      TransferClients(context, direction, was_cancelled);
    } catch (const EmergencyExit&) {
      return false;
    }
    // Set only when the transfer came back. If the keys ran out, the caller's variable keeps its
    // old value, so look at the return value first.
    if (cancelled != nullptr) *cancelled = was_cancelled;
    return true;
  }

  std::string Page() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += h_.Row(row) + "\n";
    return text;
  }
  bool Shows(std::string_view text) const { return Page().find(text) != std::string::npos; }

  // An unknown name gets the first system, POLICY. SetUp must have filled systems_, since front()
  // of an empty vector is undefined.
  const TransferSystem& System(std::string_view name) const {
    for (const TransferSystem& system : systems_) {
      if (system.name == name) return system;
    }
    return systems_.front();
  }

  // A client on a storage place with what the import requires (name, sex,
  // age, state), some more values, notes, an agent and policies.
  int AddClient(DataFile& master, std::string_view name, bool marked = true,
                const std::vector<std::string>& notes = {},
                const std::vector<std::string>& policies = {}) {
    // tables_ may still hold an earlier client, whose values must not pass into this one.
    ClearClientFields(tables_);
    auto& client = tables_.field_values[4];
    client[1] = std::string(name);
    client[2] = "Mr. Doe";
    client[3] = "Male";
    client[4] = "061587";
    client[5] = "39";
    client[10] = "55000";
    client[22] = "Sacramento";
    client[23] = "CA";
    client[25] = "916";
    client[28] = "Single";
    client[30] = "010227";
    tables_.field_values[5][1] = "Acme, Inc.";
    tables_.field_values[5][35] = agent_;
    SaveRequest request;
    request.notes = &notes;
    int number = 0;
    // GoogleTest's fatal ASSERT macros need a function returning void, so the checks here are
    // EXPECT and the method runs on after a failure.
    EXPECT_EQ(SaveClient(*env_, master, tables_, request, number), SaveResult::kSaved);
    bool equal = false;
    // The mark is written apart from the save, to the key entry. That entry exists only now and is
    // addressed by its position in the key file, not by the client number.
    const int index = master.FindKey(ClientKeyText(name), equal);
    EXPECT_TRUE(master.WriteBatchFlag(index, marked ? 1 : 0));
    if (!policies.empty()) {
      const TransferSystem& policy = System("POLICY");
      DataFile file;
      EXPECT_EQ(
          file.Open(*dos_, master.location() + "POLICY", DataFile::Access::kReadWrite,
                    kTransferVersion, RecordSize(policy.first_screen, policy.last_screen, tables_)),
          kDosOk);
      for (const std::string& policy_name : policies) {
        // Each policy starts from initial values, or the one before would show through. The
        // client's number, passed to the save below, ties the record to its client; the name goes
        // into field 17 as well.
        InitFieldValues(tables_, policy.first_screen, policy.last_screen);
        auto& values = tables_.field_values[policy.first_screen];
        values[1] = policy_name;
        values[2] = "100000";
        values[3] = "Acme Life";
        values[4] = "Term 20";
        values[17] = std::string(name);
        EXPECT_EQ(SaveScreenRecord(*env_, file, tables_, policy.first_screen, policy.last_screen,
                                   number, {}),
                  SaveResult::kSaved);
      }
    }
    return number;
  }
  // The agent record is screen 2 alone, keyed by the name. Its stamp is fixed at January 2, 1999,
  // 03:04:05 and not read from the clock, so agents added to two places carry equal stamps.
  void AddAgent(std::string_view location, std::string_view name, std::string_view company) {
    tables_.field_values[2][1] = std::string(name);
    tables_.field_values[2][2] = std::string(company);
    ASSERT_EQ(StoreRecord(*env_, location, "AGENT", NameKeyText(name), WriteMode::kAlways,
                          Stamp{1, 2, 99, 3, 4, 5}, kTransferVersion, 2, 2, tables_),
              StoreResult::kStored);
  }

  // Every entry of every data file of a place with its record (notes
  // resolved to their lines instead of the link), for comparing two places.
  std::string Dump(std::string_view location) {
    // Each key entry becomes one row, such as MASTER|key|1|first/second/|record for a marked
    // client with two lines of notes.
    std::vector<std::string> rows;
    std::vector<FoundFile> keys;
    dos_->FindAll(std::string(location) + "*.KEY", kAttrArchive, keys);
    for (const FoundFile& key : keys) {
      const std::string base = key.name.substr(0, key.name.find('.'));
      DataFile file;
      // A file that does not open adds no rows and raises no failure here; it shows only as a
      // difference between two dumps.
      if (file.Open(*dos_, std::string(location) + base, DataFile::Access::kReadOnly, 0, 0) !=
          kDosOk) {
        continue;
      }
      std::vector<KeyEntry> entries;
      file.ReadEntries(1, file.entry_count(), entries);
      for (const KeyEntry& entry : entries) {
        std::string record;
        file.ReadRecord(entry.record_number, record);
        std::string key_text = entry.key_text;
        // The first two characters hold the client number, which may differ between places for the
        // same client. MASTER and AGENT are keyed by name and keep the whole text.
        if (base != "MASTER" && base != "AGENT") key_text = key_text.substr(2);  // the number
        std::string text = base + "|" + key_text + "|" + std::to_string(entry.batch_flag) + "|";
        if (base == "MASTER") {
          // The link has a meaning only on its own place, so the lines it leads to go into the row
          // and the link is cut from the record's end. A link of 0 means no notes.
          const int link = GetNotesLink(record);
          std::vector<std::string> lines;
          if (link != 0) ReadNotes(*dos_, location, link, kMaxNoteLines, lines);
          record.resize(record.size() - kNotesLinkLength);
          for (const std::string& line : lines) text += line + "/";
        }
        rows.push_back(text + "|" + record + "\n");
      }
    }
    // Screen-system entries stand in client-number order, which two places
    // need not share.
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (const std::string& row : rows) text += row;
    return text;
  }
  void ExpectSound(std::string_view location) {
    for (const std::string& problem : CheckDataFiles(*dos_, location, kTransferVersion).problems) {
      ADD_FAILURE() << location << ": " << problem;
    }
  }
  std::vector<std::string> Keys(const DataFile& file) {
    std::vector<KeyEntry> entries;
    file.ReadEntries(1, file.entry_count(), entries);
    std::vector<std::string> keys;
    for (const KeyEntry& entry : entries) {
      std::string key = entry.key_text;
      // Cuts the padding: in AB and three blanks the last other character is at 1, so the erase
      // starts at 2. For blanks alone the search gives npos, and npos + 1 wraps to 0, which
      // empties the key.
      key.erase(key.find_last_not_of(' ') + 1);
      keys.push_back(key);
    }
    return keys;
  }

  int drives_count_;
  // Members are destroyed in reverse order, so master_ goes before dos_, dos_ before drives_, and
  // the directory outlives them. Keep root_ ahead of whatever has files open in it.
  TempDirectory root_;
  HeadlessUi h_;
  std::unique_ptr<DriveMap> drives_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<StoreEnv> env_;
  ScreenTables tables_;
  std::vector<TransferSystem> systems_;
  MessageFile messages_;
  DataFile master_;
  std::string storage_drive_ = "C:";
  std::string agent_;
  std::vector<std::string> unloaded_;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_BATCH_TRANSFER_FIXTURE_H_
