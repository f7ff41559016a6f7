#include "shell/settings_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "platform/drives.h"
#include "screens/screen_loader.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

constexpr char kShippedModem[] = "COM1:\r\n2400\r\nATZ\r\n\r\n\r\n\r\n\r\n\r\nATDT\r\n";

// The shipped CLIENT screen system, loaded from the built installation; its
// screen 1 is MODEM SETTINGS.
class SettingsScreenTest : public testing::Test {
 protected:
  SettingsScreenTest() : drives_(home_.path(), HostSettings{}), dos_(drives_, h_.clock) {
    for (const char* name : {"CLIENT.SCN", "CLIENT.FLD", "CLIENT.TOG", "CLIENT.HLP"}) {
      std::filesystem::copy_file(std::string(CLIENTDB_SHARE_DIR) + "/" + name, home_.Path(name));
    }
    std::string error;
    EXPECT_EQ(LoadScreenSystem(dos_, h_.sb, kLoadFresh, "CLIENT", tables_, true, &help_, &error),
              kLoadOk)
        << error;
    home_.Write("MODEM.DAT", kShippedModem);
  }

  SettingsOutcome Edit(const char* keys) {
    h_.Keys(keys);
    FieldEditContext context(h_.ui, h_.keys, h_.colors, h_.clock.Now().year);
    context.help = &help_;
    LocationMapSource map{dos_, summary_, kLocationFileName, ""};
    SettingsOutcome outcome = EditSettingsFile(context, dos_, tables_, 1, "MODEM.DAT", auto_help_,
                                               map, kPlaceModemSettings);
    EXPECT_EQ(h_.terminal.keys_left(), 0u) << keys;
    EXPECT_FALSE(h_.terminal.script_overrun()) << keys;
    return outcome;
  }

  TempDirectory home_;
  HeadlessUi h_;
  DriveMap drives_;
  Dos dos_;
  ScreenTables tables_;
  HelpFile help_;
  ClientSummary summary_;
  int auto_help_ = 0;
};

TEST_F(SettingsScreenTest, ModemSettingsEditedAndSaved) {
  // COM2:, 9600, the first command replaced, a second one added.
  EXPECT_EQ(Edit("{Space}{Enter}{Space}{Enter}{Esc}AT&F{Enter}ATM0{PgDn}"),
            SettingsOutcome::kSaved);
  EXPECT_EQ(home_.Read("MODEM.DAT"), "COM2:\r\n9600\r\nAT&F\r\nATM0\r\n\r\n\r\n\r\n\r\nATDT\r\n");
  EXPECT_FALSE(home_.Exists("MODEM.$$$"));
  EXPECT_EQ(h_.Row(2), std::string(33, ' ') + "MODEM SETTINGS");
  EXPECT_EQ(h_.Row(25), "[F1]Help" + std::string(45, ' ') + "[F9]Location  [PgUp] [PgDn]");
  EXPECT_EQ(h_.Attr(25, 1), h_.colors[7]);
}

TEST_F(SettingsScreenTest, EveryExitKeyHasItsRule) {
  struct Case {
    const char* keys;
    SettingsOutcome outcome;
    const char* dial_command;  // field 9 as the file then holds it
  };
  const Case cases[] = {
      {"{End}{C-End}P{PgUp}", SettingsOutcome::kNotSaved, "ATDT"},
      {"{S-Tab}", SettingsOutcome::kNotSaved, "ATDT"},  // on field 1
      {"{End}{C-End}W{S-Tab}{S-Tab}{PgUp}", SettingsOutcome::kNotSaved, "ATDT"},
      {"{End}{C-End}P{Enter}", SettingsOutcome::kSaved, "ATDTP"},  // leaving the last field
      {"{End}{Home}{End}{C-End}W{Tab}", SettingsOutcome::kSaved, "ATDTW"},
      // [Shift-Tab] goes back a field: from 9 to 8, where [End] leads to 9 again.
      {"{End}{S-Tab}{End}{C-End},{PgDn}", SettingsOutcome::kSaved, "ATDT,"},
      {"{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{C-End}9{Enter}",
       SettingsOutcome::kSaved, "ATDT9"},
      // [F9] without CLIENT.LOC shows nothing and editing goes on in the field.
      {"{End}{F9}{C-End}T{PgDn}", SettingsOutcome::kSaved, "ATDTT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    home_.Write("MODEM.DAT", kShippedModem);
    EXPECT_EQ(Edit(c.keys), c.outcome);
    EXPECT_EQ(home_.Read("MODEM.DAT"), "COM1:\r\n2400\r\nATZ\r\n\r\n\r\n\r\n\r\n\r\n" +
                                           std::string(c.dial_command) + "\r\n");
  }
}

TEST_F(SettingsScreenTest, ArrowKeysFollowTheFieldDefinitions) {
  // The fields stand one below the other: down and right lead to the next
  // field, up and left to the one before; field 1 has none above.
  struct Case {
    const char* keys;
    const char* file;
  };
  const Case cases[] = {
      {"{Down}{Down}{Esc}AT{PgDn}", "COM1:\r\n2400\r\nAT\r\n\r\n\r\n\r\n\r\n\r\nATDT\r\n"},
      {"{End}{Up}X{PgDn}", "COM1:\r\n2400\r\nATZ\r\n\r\n\r\n\r\n\r\nX\r\nATDT\r\n"},
      {"{Down}{Right}{Right}Q{Left}R{PgDn}",
       "COM1:\r\n2400\r\nRTZ\r\nQ\r\n\r\n\r\n\r\n\r\nATDT\r\n"},
      {"{Up}{Space}{PgDn}", "COM2:\r\n2400\r\nATZ\r\n\r\n\r\n\r\n\r\n\r\nATDT\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    home_.Write("MODEM.DAT", kShippedModem);
    EXPECT_EQ(Edit(c.keys), SettingsOutcome::kSaved);
    EXPECT_EQ(home_.Read("MODEM.DAT"), c.file);
  }
}

TEST_F(SettingsScreenTest, MapOverTheScreenAndBackToTheField) {
  home_.Write("CLIENT.LOC", "1\nMODEM SETTINGS,1,40,10\n0\n");
  // The key after [F9] closes the map; were it typed, the dial command would change.
  EXPECT_EQ(Edit("{End}{F9}x{C-End}T{PgDn}"), SettingsOutcome::kSaved);
  EXPECT_EQ(home_.Read("MODEM.DAT"), "COM1:\r\n2400\r\nATZ\r\n\r\n\r\n\r\n\r\n\r\nATDTT\r\n");
  EXPECT_EQ(h_.Row(2), std::string(33, ' ') + "MODEM SETTINGS");  // the screen came back
  EXPECT_EQ(h_.sb.open_popups(), 0);
}

TEST_F(SettingsScreenTest, MissingFileIsMadeFromTheEmptyScreen) {
  std::filesystem::remove(home_.Path("MODEM.DAT"));
  EXPECT_EQ(Edit("{PgUp}"), SettingsOutcome::kNotSaved);
  EXPECT_FALSE(home_.Exists("MODEM.DAT"));  // nothing written when leaving
  EXPECT_EQ(Edit("{PgDn}"), SettingsOutcome::kSaved);
  EXPECT_EQ(home_.Read("MODEM.DAT"), "COM1:\r\n300\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(SettingsScreenTest, FailedSaveIsNamedAndTheFileStays) {
  chmod(home_.Path("MODEM.DAT").c_str(), 0444);
  // [Enter] tries again (it fails again), [Esc] gives up.
  EXPECT_EQ(Edit("{Space}{PgDn}{Enter}{Esc}"), SettingsOutcome::kSaveFailed);
  EXPECT_EQ(home_.Read("MODEM.DAT"), kShippedModem);
  std::string shown;
  for (int row = 1; row <= kScreenRows; ++row) shown += h_.terminal.RowUtf8(row) + "\n";
  EXPECT_NE(shown.find("The settings could not be saved in MODEM.DAT"), std::string::npos) << shown;
  EXPECT_NE(shown.find("(access denied). The file is as it was."), std::string::npos) << shown;
}

}  // namespace
}  // namespace clientdb
