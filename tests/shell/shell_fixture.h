// The whole program on a headless terminal over a copy of the shipped
// installation (without its logos, so start-up does not wait), with helpers
// that put clients, records and agents on the storage drive through the
// store and read back what the program wrote:
//
//   AddClient("John Doe");
//   EXPECT_FALSE(Run("{PgDn}"));         // the script ran out in a key wait
//   EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION"));
//   ExpectSoundFiles();
#ifndef CLIENTDB_TESTS_SHELL_SHELL_FIXTURE_H_
#define CLIENTDB_TESTS_SHELL_SHELL_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "shell/agent_maintenance.h"
#include "shell/loading.h"
#include "shell/selection_loop.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/key_file.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/message_file.h"

namespace clientdb {

// Keys that create the client "John Doe" (age 45, California) on the two
// client screens: each leaving check names the next field to fill.
inline constexpr std::string_view kCreateJohnDoe =
    "John Doe{PgDn}{Enter}45{PgDn}{Enter}CA{PgDn}{PgDn}";

// The location of the storage drive's data files in the home (drive C:).
inline constexpr std::string_view kStorage = "C:.\\";

// A second, silent program on the same home that writes through the store.
class StoreSetup {
 public:
  explicit StoreSetup(DriveMap& drives) : dos_(drives, h_.clock), shell_(h_.ui, dos_) {
    shell_.shared.key_table = DefaultKeyTable();
    shell_.shared.color_table = DefaultColorSet(false);
    shell_.shared.storage_drive = "C:";
    EXPECT_TRUE(LoadMasterSystem(shell_));
    EXPECT_TRUE(OpenMaster(shell_));
    EXPECT_TRUE(LoadSubSystems(shell_));
  }

  Shell& shell() { return shell_; }

  // Saves a client of that name and returns its client number.
  int AddClient(std::string_view name) {
    ClearClientFields(shell_.tables);
    shell_.tables.field_values[4][1] = std::string(name);
    shell_.tables.field_values[4][5] = "45";
    shell_.tables.field_values[4][23] = "CA";
    int number = 0;
    EXPECT_EQ(SaveClient(shell_.store_env, shell_.master, shell_.tables, SaveRequest{}, number),
              SaveResult::kSaved);
    return number;
  }

  // Saves records of the named CLIENT.SUB system for a client, one per
  // record name (field 1 of the system's first screen). A POLICY record
  // gets what its leaving checks ask for.
  void AddRecords(std::string_view system, int client, const std::vector<std::string>& names) {
    int index = -1;
    for (int i = 0; i < shell_.state.sub_system_count; ++i) {
      if (shell_.state.sub_system_name[i] == system) index = i;
    }
    ASSERT_GE(index, 0) << system << " is not in CLIENT.SUB";
    const int first = shell_.state.sub_system_first_screen[index];
    const int last = shell_.state.sub_system_last_screen[index];
    DataFile file;
    ASSERT_TRUE(OpenDataFile(shell_.store_env, "C:", ".", system, 3.4, first, last, shell_.tables,
                             0, file));
    for (const std::string& name : names) {
      for (std::string& value : shell_.tables.field_values[first]) value.clear();
      shell_.tables.field_values[first][1] = name;
      if (system == "POLICY") {
        shell_.tables.field_values[first][2] = "100000";
        shell_.tables.field_values[first][3] = "Acme Life";
        shell_.tables.field_values[first][4] = "Term 20";
        shell_.tables.field_values[first][17] = "John Doe";
      }
      ASSERT_EQ(SaveScreenRecord(shell_.store_env, file, shell_.tables, first, last, client, {}),
                SaveResult::kSaved);
    }
  }

 private:
  HeadlessUi h_;
  Dos dos_;
  Shell shell_;
};

class ShellTest : public testing::Test {
 protected:
  explicit ShellTest(const HostSettings& settings = {})
      : drives_(home_.path(), settings), dos_(drives_, h_.clock) {}

  void SetUp() override {
    const std::filesystem::path share = CLIENTDB_SHARE_DIR;
    ASSERT_TRUE(std::filesystem::exists(share / "CLIENT.SCN"))
        << share << " holds no installation: build the installation target first";
    for (const auto& entry : std::filesystem::directory_iterator(share)) {
      const std::string name = entry.path().filename().string();
      if (name.find("LOGO") != std::string::npos) continue;
      std::filesystem::copy_file(entry.path(), std::filesystem::path(home_.path()) / name);
    }
  }

  // Runs start-up and the client file selection with the scripted keys on a
  // fresh shell. True when the program ended by itself; false when the
  // script ran out in a key wait (the page then shows where it waited).
  bool Run(std::string_view keys) { return RunWith(keys, false); }
  bool RunAgents(std::string_view keys) { return RunWith(keys, true); }

  // Puts clients and records on the storage drive before a run.
  int AddClient(std::string_view name) {
    shell_.reset();  // a program left in a key wait lets go of the files
    StoreSetup setup(drives_);
    return setup.AddClient(name);
  }

  // The whole page as text, one row a line, for failure messages.
  std::string Page() const { return h_.Screen(); }

  // The installation without its screen systems: the master system alone.
  void MasterOnly() { std::filesystem::remove(home_.Path("CLIENT.SUB")); }

  // The first text line of a message of the shipped message file, as stored
  // and with %1 given as name.
  std::string MessageLine(int number) {
    MessageFile messages;
    EXPECT_EQ(messages.OpenMessageFile(dos_, "CLIENT"), 0);
    const auto lines = messages.ReadMessage(number);
    return lines && !lines->empty() ? lines->front() : "(unreadable message)";
  }
  std::string MessageLine(int number, std::string_view name) {
    return FillPlaceholders(MessageLine(number), {std::string(name)});
  }
  // The text of a list row (from column 23, 34 characters, right-trimmed).
  std::string ListItem(int row) const {
    std::string text = h_.RowBytes(row).substr(22, 34);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  bool Shows(std::string_view text) const { return Page().find(text) != std::string::npos; }

  // A title as DrawTitles centres it.
  static std::string Centred(std::string_view title) {
    return std::string((80 - title.size()) / 2, ' ') + std::string(title);
  }

  // The entries of a data file of the home, in key order.
  std::vector<KeyEntry> Entries(std::string_view base) {
    DataFile file;
    std::vector<KeyEntry> entries;
    if (file.Open(dos_, std::string(kStorage) + std::string(base), DataFile::Access::kReadOnly, 0,
                  0) != kDosOk) {
      return entries;
    }
    file.ReadEntries(1, file.entry_count(), entries);
    return entries;
  }
  std::vector<std::string> Keys(std::string_view base) {
    std::vector<std::string> keys;
    for (const KeyEntry& entry : Entries(base)) {
      std::string key = entry.key_text;
      key.erase(key.find_last_not_of(' ') + 1);
      keys.push_back(key);
    }
    return keys;
  }

  // Makes the home's MASTER (of at least one client) hold entries entries:
  // the clients there, then "Zz 00002" and on with empty records, as a made
  // file: the key file written whole, the record file set to its length.
  void MakeMasterHold(int entries) {
    shell_.reset();
    std::string key = home_.Read("MASTER.KEY");
    const int held = GetWord(key, 0);
    const int record_length = GetWord(key, 10);
    ASSERT_GE(held, 1);
    key.resize(static_cast<size_t>(held + 1) * kKeyRecordLength);
    PutWord(key, 0, entries);
    PutWord(key, 2, 0);
    PutWord(key, 4, entries + 1);
    for (int i = held + 1; i <= entries; ++i) {
      std::string entry(kKeyRecordLength, '\0');
      std::string text = "Zz " + std::to_string(100000 + i).substr(1);
      text.resize(kKeyTextLength, ' ');
      entry.replace(0, text.size(), text);
      PutWord(entry, 26, i);
      key += entry;
    }
    home_.Write("MASTER.KEY", key);
    std::filesystem::resize_file(home_.Path("MASTER.DTA"),
                                 static_cast<uintmax_t>(entries) * record_length);
  }

  // Every check, the screens' included (each key text against its record).
  void ExpectSoundFiles() {
    const DataFileScreens screens = LoadDataFileScreens(dos_);
    const DataCheckReport report = CheckDataFiles(dos_, kStorage, 3.4, nullptr, &screens);
    for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
  }

  TempDirectory home_;
  HeadlessUi h_;
  DriveMap drives_;
  Dos dos_;
  std::unique_ptr<Shell> shell_;
  // Runs on each new shell before its start-up (to make a drive full, say).
  std::function<void(Shell&)> prepare_;

 private:
  bool RunWith(std::string_view keys, bool agents) {
    shell_.reset();
    shell_ = std::make_unique<Shell>(h_.ui, dos_);
    if (prepare_) prepare_(*shell_);
    h_.Keys(keys);
    try {
      if (RunStartup(h_.ui, dos_, h_.clock, shell_->shared, shell_->state) !=
          StartupOutcome::kContinue) {
        return true;
      }
      if (agents) {
        RunAgentMaintenance(*shell_);
      } else {
        RunClientDatabase(*shell_);
      }
    } catch (const EmergencyExit&) {
      return false;
    }
    return true;
  }
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SHELL_SHELL_FIXTURE_H_
