// The client record screen on a headless terminal over the shipped CLIENT
// system with POLICY appended (screens 1-5 and 6), the shipped message file,
// and a fake for the actions that live above the screen system:
//
//   SetValue(4, 1, "John Doe");
//   const Run run = Walk("{PgDn}{PgDn}");   // scripted keys
//   EXPECT_TRUE(run.finished);              // else the script ran out in a key wait
//   EXPECT_EQ(EditingField(4), 5);          // the field waiting for a key
#ifndef CLIENTDB_TESTS_SCREENS_RECORD_SCREEN_FIXTURE_H_
#define CLIENTDB_TESTS_SCREENS_RECORD_SCREEN_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "screens/client_record_screen.h"
#include "screens/defaults_list.h"
#include "screens/field_input_rules.h"
#include "screens/record_screen_actions.h"
#include "screens/record_screen_context.h"
#include "screens/screen_loader.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/message_file.h"

namespace clientdb {

// Records what the record screen asked of the layers above it.
class FakeRecordScreenActions : public RecordScreenActions {
 public:
  bool PickAgent(std::string& key_text) override {
    ++agent_picks;
    if (!agent_key) return false;
    key_text = *agent_key;
    return true;
  }
  void EditNotes(std::vector<std::string>& notes, int& modified) override {
    ++notes_edits;
    notes_seen = notes;
    if (notes_replacement) {
      notes = *notes_replacement;
      modified = 1;
    }
  }
  void EditLetter(std::vector<std::string>& lines, int used_lines, int cursor_line) override {
    ++letters;
    letter_lines = lines;
    letter_used_lines = used_lines;
    letter_cursor_line = cursor_line;
  }
  void Dial(int screen, int telephone_field, int& dialer_state) override {
    dials.push_back({screen, telephone_field, dialer_state});
    dialer_state = 1;
  }
  void EditModemSettings() override {
    ++modem_settings;
    if (on_modem_settings) on_modem_settings();
  }
  void ShowLocationMap(int place) override { map_places.push_back(place); }

  struct DialCall {
    int screen;
    int field;
    int state;
  };

  std::optional<std::string> agent_key;                       // nullopt: the pick is cancelled
  std::optional<std::vector<std::string>> notes_replacement;  // set: the user changes the notes
  std::function<void()> on_modem_settings;  // what the settings screen does to the page
  int agent_picks = 0;
  int notes_edits = 0;
  std::vector<std::string> notes_seen;
  int letters = 0;
  std::vector<std::string> letter_lines;
  int letter_used_lines = 0;
  int letter_cursor_line = 0;
  std::vector<DialCall> dials;
  int modem_settings = 0;
  std::vector<int> map_places;
};

class RecordScreenTest : public testing::Test {
 protected:
  static constexpr int kPolicyScreen = 6;

  struct Run {
    bool finished = false;  // EditClientRecord returned
    ClientRecordResult result;
  };

  RecordScreenTest()
      : drives_(dir_.path(), HostSettings{}),
        dos_(drives_, h_.clock),
        edit_(h_.ui, h_.keys, h_.colors, h_.clock.Now().year),
        defaults_{edit_, dos_, h_.clock, tables_, defaults_directory_},
        services_(edit_, tables_, defaults_, messages_, actions_, auto_help_, dialer_state_) {}

  void SetUp() override {
    const std::filesystem::path share = CLIENTDB_SHARE_DIR;
    for (const char* name : {"CLIENT.SCN", "CLIENT.FLD", "CLIENT.TOG", "CLIENT.HLP", "CLIENT.MSG",
                             "POLICY.SCN", "POLICY.FLD", "POLICY.TOG", "POLICY.HLP"}) {
      ASSERT_TRUE(std::filesystem::exists(share / name))
          << (share / name) << " is missing: build the installation target first";
      std::filesystem::copy_file(share / name, std::filesystem::path(dir_.path()) / name);
    }
    std::string error;
    ASSERT_EQ(LoadScreenSystem(dos_, h_.sb, kLoadFresh, "CLIENT", tables_, true, &help_, &error),
              kLoadOk)
        << error;
    ASSERT_EQ(LoadScreenSystem(dos_, h_.sb, kLoadAppend, "POLICY", tables_, false, nullptr, &error),
              kLoadOk)
        << error;
    ASSERT_EQ(tables_.screen_count, kPolicyScreen);
    ASSERT_EQ(messages_.OpenMessageFile(dos_, "CLIENT"), 0);
    InitFieldValues(tables_);
    edit_.help = &help_;
    settings_.today_text = "December 22, 2026";
  }

  void UseOneScreen() {
    settings_.db_mode = 1;
    settings_.first_screen = 3;
    settings_.last_screen = 3;
  }
  void UsePolicy() {
    settings_.current_system = "POLICY";
    settings_.first_screen = kPolicyScreen;
    settings_.last_screen = kPolicyScreen;
  }

  void SetValue(int screen, int field, std::string value) {
    tables_.field_values[screen][field] = std::move(value);
  }
  const std::string& Value(int screen, int field) const {
    return tables_.field_values[screen][field];
  }

  // A client whose screens pass every leaving check.
  void ValidClient() {
    SetValue(4, 1, "John Doe");
    SetValue(4, 2, "John");
    SetValue(4, 5, "40");
    SetValue(4, 23, "TX");
  }
  void ValidOneScreenClient() {
    SetValue(3, 1, "John Doe");
    SetValue(3, 5, "40");
    SetValue(3, 13, "TX");
  }
  void ValidPolicy() {
    SetValue(kPolicyScreen, 1, "P-100");
    SetValue(kPolicyScreen, 2, "100000");
    SetValue(kPolicyScreen, 3, "Orvalle Mutual");
    SetValue(kPolicyScreen, 4, "Whole Life");
    SetValue(kPolicyScreen, 17, "John Doe");
  }

  // Runs the record screen with the keys of script. When the script runs out
  // inside a key wait the run ends there (finished false) and the page shows
  // what the user would see.
  Run Walk(std::string_view script) {
    h_.Keys(script);
    Run run;
    try {
      run.result = EditClientRecord(services_, settings_, notes_);
      run.finished = true;
    } catch (const EmergencyExit&) {
    }
    return run;
  }

  // "{Tab}" n times: from field 1 to field n + 1.
  static std::string Tabs(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "{Tab}";
    return keys;
  }

  // The field of screen whose edit area holds the cursor; 0 for none.
  int EditingField(int screen) const {
    const int row = h_.video.CursorRow();
    const int col = h_.video.CursorCol();
    for (int f = 1; f <= tables_.screen_table[screen].field_count; ++f) {
      const FieldDef def = tables_.Def(screen, f);
      const int width = EditWidth(def, tables_.toggle_lists);
      const int start = def.alignment() == 1 ? def.column : def.column - width + 1;
      if (def.row == row && col >= start && col <= start + width) return f;
    }
    return 0;
  }

  bool ScreenHas(std::string_view text) const { return h_.ScreenHas(text); }
  std::string Screen() const { return h_.Screen(); }
  // The first line of message number of the shipped message file.
  std::string MessageLine(int number) const {
    const auto lines = messages_.ReadMessage(number);
    return lines && !lines->empty() ? lines->front() : "(message " + std::to_string(number) + ")";
  }

  HeadlessUi h_;
  TempDirectory dir_;
  DriveMap drives_;
  Dos dos_;
  ScreenTables tables_;
  HelpFile help_;
  MessageFile messages_;
  FieldEditContext edit_;
  std::vector<OptionEntry> defaults_directory_;  // no field has defaults unless a test adds one
  DefaultsContext defaults_;
  FakeRecordScreenActions actions_;
  int auto_help_ = 0;
  int dialer_state_ = 0;
  RecordScreenServices services_;
  RecordScreenSettings settings_;
  std::vector<std::string> notes_;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SCREENS_RECORD_SCREEN_FIXTURE_H_
