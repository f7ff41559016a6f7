// A home (drive C:) and a removable drive A: in a temporary directory, a
// headless screen, small screen tables for the client record (screens 4-5),
// the agent (screen 2) and a policy system (screen 6), and a data file check
// that the tests run after every operation that writes.
#ifndef CLIENTDB_TESTS_STORE_STORE_FIXTURE_H_
#define CLIENTDB_TESTS_STORE_STORE_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "screens/field_def.h"
#include "screens/record_layout.h"
#include "screens/screen_tables.h"
#include "store/client_save.h"
#include "store/data_file_check.h"
#include "store/data_file_open.h"
#include "store/key_file.h"
#include "store/store_env.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {

inline constexpr double kVersion = 3.4;
inline constexpr int kPolicyScreen = 6;
inline constexpr char kHome[] = "C:.\\";

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : drives_(Home(root_), Settings(root_)) {}

  static std::string Home(const TempDirectory& root) {
    root.MakeDirectory("home");
    return root.Path("home");
  }
  // A: is a removable drive whose directory the tests create or remove.
  static HostSettings Settings(const TempDirectory& root) {
    HostSettings settings;
    settings.drives[0] = DriveSetting{root.Path("usb"), false};
    return settings;
  }

  static void SetField(ScreenTables& tables, int screen, int field, int type, int length,
                       int decimals = 0) {
    FieldDef def;
    def.row = field;
    def.column = 10;
    def.type_code = type;
    def.length = length;
    def.decimals = decimals;
    def.minimum = -1e9;
    def.maximum = 1e9;
    tables.field_defs[screen][field] = EncodeFieldDef(def);
    tables.screen_table[screen].field_count =
        std::max(tables.screen_table[screen].field_count, field);
  }
  static ScreenTables MakeTables() {
    ScreenTables tables;
    tables.screen_count = kPolicyScreen;
    SetField(tables, 2, 1, kAlphanumeric, 30);  // agent name
    SetField(tables, 2, 2, kAlphanumeric, 20);  // agent company
    SetField(tables, 4, 1, kAlphanumeric, 30);  // client name
    SetField(tables, 4, 2, kNumeric, 7, 2);
    SetField(tables, 4, 3, kDashedDate, 8);
    SetField(tables, 5, 1, kAlphanumeric, 20);
    SetField(tables, kPolicyScreen, 1, kAlphanumeric, 24);  // policy name
    SetField(tables, kPolicyScreen, 2, kNumeric, 9, 2);
    return tables;
  }

  int MasterLength() const {
    return RecordSize(kClientFirstScreen, kClientLastScreen, tables_) + kNotesLinkLength;
  }
  void OpenMaster(DataFile& master, std::string_view drive = "C:") {
    ASSERT_TRUE(OpenDataFile(env_, drive, ".", "MASTER", kVersion, kClientFirstScreen,
                             kClientLastScreen, tables_, kNotesLinkLength, master));
  }
  void OpenPolicy(DataFile& policy) {
    ASSERT_TRUE(OpenDataFile(env_, "C:", ".", "POLICY", kVersion, kPolicyScreen, kPolicyScreen,
                             tables_, 0, policy));
  }

  // Saves a client of that name (and optional notes) as a new client that
  // replaces one of the same name (the same-name question answered with
  // [Enter]); returns its number.
  int SaveNamed(DataFile& master, std::string_view name,
                const std::vector<std::string>* notes = nullptr,
                SaveResult expected = SaveResult::kSaved) {
    tables_.field_values[4][1] = std::string(name);
    tables_.field_values[4][2] = "12.5";
    tables_.field_values[5][1] = "spouse of " + std::string(name).substr(0, 10);
    SaveRequest request;
    request.notes = notes;
    request.replace_existing = true;
    int client = 0;
    EXPECT_EQ(SaveClient(env_, master, tables_, request, client), expected) << name;
    ExpectFilesSound();
    return client;
  }
  void SavePolicy(DataFile& policy, int client, std::string_view name) {
    tables_.field_values[kPolicyScreen][1] = std::string(name);
    tables_.field_values[kPolicyScreen][2] = "100";
    EXPECT_EQ(SaveScreenRecord(env_, policy, tables_, kPolicyScreen, kPolicyScreen, client,
                               SaveRequest{.replace_existing = true}),
              SaveResult::kSaved);
    ExpectFilesSound();
  }

  std::vector<std::string> Problems(std::string_view location = kHome) {
    return CheckDataFiles(dos_, location, kVersion).problems;
  }
  void ExpectFilesSound(std::string_view location = kHome) {
    EXPECT_EQ(Problems(location), std::vector<std::string>{});
  }

  // The key texts of a data file's entries, blanks removed on the right.
  static std::vector<std::string> Keys(const DataFile& file) {
    std::vector<KeyEntry> entries;
    file.ReadEntries(1, file.entry_count(), entries);
    std::vector<std::string> keys;
    for (const KeyEntry& entry : entries) {
      std::string key = entry.key_text;
      key.erase(key.find_last_not_of(' ') + 1);
      keys.push_back(key);
    }
    return keys;
  }

  // True when a row of what the terminal last showed contains text.
  bool Shown(std::string_view text) const {
    for (int row = 1; row <= 25; ++row) {
      if (h_.terminal.RowUtf8(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  TempDirectory root_;
  DriveMap drives_;
  HeadlessUi h_;
  Dos dos_{drives_, h_.clock};
  StoreEnv env_{dos_, h_.ui, h_.colors};
  ScreenTables tables_ = MakeTables();
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_STORE_STORE_FIXTURE_H_
