/*
 * Drives the choice of an output port, the opening and closing of its device, the pause keys and
 * the problem boxes on a headless terminal, then whole print runs onto a disk file. Keys come from
 * a script; when a dialog wants a key and the script is empty, EmergencyExit is thrown and the
 * screen stays as it was, which is how many tests look at a box or prompt. A job passes from
 * OpenOutput through the port's buffer and CheckPause to CloseOutput, whose result tells whether
 * it was delivered whole. The tests share one fixture whose port_ and context_ keep their values
 * between calls within a test.
 */
#include "output/output_port.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "output/merge_engine.h"
#include "output/merge_problems.h"
#include "output/output_port_dialogs.h"
#include "output/merge_test_support.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/message_file.h"

namespace clientdb {
namespace {

// The port dialogs on a headless terminal over a temporary home with the
// shipped message file.
class OutputPortTest : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list. Settings() already
  // reads spool_, and dos_ and edit_ take parts of h_, so home_, spool_ and h_ have to stay
  // declared ahead of them.
  OutputPortTest()
      : drives_(home_.path(), Settings()),
        dos_(drives_, h_.clock),
        edit_(h_.ui, h_.keys, h_.colors, h_.clock.Now().year),
        devices_{drives_, TableEnvironment({{"PATH", "/nonexistent"}})},
        context_{edit_, messages_, devices_, codes_, {"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"},
                 "",    "\x18\x19"} {}

  HostSettings Settings() {
    HostSettings settings;
    // The first printer's command stores its input where a test can read it back. The second reads
    // everything and then exits with 2, a failure that shows only once the command has ended.
    settings.printers[0] = "|cat > '" + spool_.Path("lpt1.out") + "'";
    settings.printers[1] = "|cat > /dev/null; exit 2";
    return settings;
  }

  void SetUp() override {
    const std::filesystem::path share = CLIENTDB_SHARE_DIR;
    // The message file is opened through dos_, which sees the temporary home as its drive, so the
    // copy has to be there first.
    std::filesystem::copy_file(share / "CLIENT.MSG",
                               std::filesystem::path(home_.path()) / "CLIENT.MSG");
    ASSERT_EQ(messages_.OpenMessageFile(dos_, "CLIENT"), 0);
  }

  // Runs the dialog over script; nullopt when the script ran out inside it.
  std::optional<bool> Select(std::string_view script) {
    h_.Keys(script);
    try {
      return SelectOutputPort(context_, port_);
    } catch (const EmergencyExit&) {
      return std::nullopt;
    }
  }

  bool ScreenHas(std::string_view text) const { return h_.ScreenHas(text); }

  TempDirectory home_;
  TempDirectory spool_;
  HeadlessUi h_;
  DriveMap drives_;
  Dos dos_;
  FieldEditContext edit_;
  MessageFile messages_;
  PrinterCodes codes_{};
  PrintDevices devices_;
  PrintContext context_;
  OutputPort port_;
};

TEST_F(OutputPortTest, TheDialogsScreenAndItsWaysBack) {
  EXPECT_EQ(Select(""), std::nullopt);
  // The title has 15 characters in a row of 80: (80 - 15) / 2 gives 32, counted from 0.
  EXPECT_EQ(h_.Row(1).find("Client Database"), 32u);
  EXPECT_NE(h_.Row(2).find("OUTPUT PORT SELECTION"), std::string::npos);
  // The row is filled exactly: 8 columns of help, 48 blanks and 24 columns of key names make 80.
  EXPECT_EQ(h_.Row(25), "[F1]Help" + std::string(48, ' ') + "[↑↓]Select  [PgUp]Cancel");
  EXPECT_EQ(h_.Char(5, 21), 0xDA);  // the menu's corner
  EXPECT_TRUE(ScreenHas("Ports Available:"));
  for (const char* text : {"Primary Printer", "Secondary Printer", "Screen", "Disk File"}) {
    EXPECT_TRUE(ScreenHas(text)) << text;
  }

  EXPECT_EQ(Select("{F1}"), std::nullopt);  // the help panel
  EXPECT_TRUE(ScreenHas("Select the port that receives the output"));
  EXPECT_EQ(Select("{F1}{F1}{PgUp}"), false);  // back at the menu, then cancelled
}

TEST_F(OutputPortTest, TheScreenNeedsNoPageLength) {
  ASSERT_EQ(Select("{Down}{Down}{Enter}"), true);
  EXPECT_EQ(port_.port_index, kPortScreen);
  EXPECT_EQ(port_.device_name, "CONS:");
  EXPECT_TRUE(port_.is_screen);
  EXPECT_EQ(port_.page_length, 1);

  // CONS: as a printer's name makes that port the screen too.
  context_.port_devices[0] = "cons:";
  // The menu starts on its first entry again although port_ still holds the screen, so a single
  // Enter picks the primary printer. No page length is asked for, or the script would run out.
  ASSERT_EQ(Select("{Enter}"), true);
  EXPECT_EQ(port_.port_index, kPortPrimary);
  EXPECT_TRUE(port_.is_screen);
  EXPECT_EQ(port_.page_length, 1);
}

TEST_F(OutputPortTest, PageLengthFieldWithZeroAskedAgainAndPgUpBackToTheMenu) {
  context_.storage_path = "B:";
  EXPECT_EQ(Select("{Down}{Down}{Down}{Enter}"), std::nullopt);
  EXPECT_TRUE(ScreenHas("Enter the page length:"));
  int column = 0;
  int row = 0;
  for (int r = 1; r <= 25 && row == 0; ++r) {
    // The offset found here is used as a screen column, so the row is searched as bytes; in UTF-8
    // text a border character before the prompt would take several bytes and shift it.
    const size_t at = h_.RowBytes(r).find("Enter the page length:");
    if (at != std::string::npos) {
      row = r - 2;  // text line 1 is two rows below the window's corner
      // Adding 1 turns the offset into a column counted from 1, and 3 leads back to the window's
      // corner. Found at offset 10, the prompt starts in column 11 and the corner is 8; its 22
      // characters end in column 32, and the digits stand in 34 and 35, which is corner + 26 and +
      // 27.
      column = static_cast<int>(at) + 1 - 3;
    }
  }
  ASSERT_GT(row, 0);
  EXPECT_EQ(h_.Char(row + 2, column + 26), '6');
  EXPECT_EQ(h_.Char(row + 2, column + 27), '6');

  // The zero is not accepted and the field stays open, so the same script can go on and enter 60.
  ASSERT_EQ(Select("{Down}{Down}{Down}{Enter}0{Enter}60{Enter}"), true);
  EXPECT_EQ(port_.page_length, 60);
  EXPECT_EQ(port_.device_name, "B:OUTPUT.FIL");
  EXPECT_EQ(port_.port_index, kPortDiskFile);
  EXPECT_FALSE(port_.is_screen);

  ASSERT_EQ(Select("{Enter}{Enter}"), true);  // 66 as offered
  EXPECT_EQ(port_.page_length, 66);
  EXPECT_EQ(port_.device_name, "LPT1:");

  // The first PgUp leaves the page length for the menu, the second cancels the menu.
  EXPECT_EQ(Select("{Down}{Enter}{PgUp}{PgUp}"), false);
}

TEST_F(OutputPortTest, APrinterCommandGetsWholeJobsOnly) {
  codes_[kPortPrimary][kCodeInitialise] = "<init>";
  port_.port_index = kPortPrimary;
  port_.device_name = "LPT1:";
  port_.page_length = 66;
  ASSERT_TRUE(OpenOutput(context_, port_));
  EXPECT_TRUE(ScreenHas("Printing in progress."));
  PortWriteLine(port_, "Dear John,");
  PortFlush(port_);
  // The shell would create this file as soon as it ran the command, so its absence after a flush
  // shows that the command has not been started yet.
  EXPECT_FALSE(spool_.Exists("lpt1.out"));
  EXPECT_TRUE(CloseOutput(context_, port_));
  EXPECT_FALSE(ScreenHas("Printing in progress."));
  EXPECT_EQ(spool_.Read("lpt1.out"), "<init>Dear John,\r\n");

  // An aborted job is never handed to the command.
  std::filesystem::remove(spool_.Path("lpt1.out"));
  ASSERT_TRUE(OpenOutput(context_, port_));
  PortWriteLine(port_, "half a letter");
  h_.Keys("{Esc}");
  int abort = 0;
  CheckPause(context_, port_, abort);
  EXPECT_EQ(abort, 1);
  EXPECT_FALSE(CloseOutput(context_, port_));
  EXPECT_FALSE(spool_.Exists("lpt1.out"));
}

TEST_F(OutputPortTest, DeviceFailuresAreNamedWithTheirReason) {
  port_.port_index = kPortSecondary;
  port_.device_name = "LPT2:";
  // Opening succeeds even for this command, because its exit status is not known before the job is
  // closed.
  ASSERT_TRUE(OpenOutput(context_, port_));
  PortWriteLine(port_, "text");
  // With no key left the box cannot be dismissed: CloseOutput throws out of it and the text can be
  // read from the screen.
  h_.Keys("");
  try {
    CloseOutput(context_, port_);
    ADD_FAILURE() << "no box";
  } catch (const EmergencyExit&) {
  }
  EXPECT_TRUE(ScreenHas("The output device refused the output:"));
  EXPECT_TRUE(ScreenHas("LPT2:"));
  EXPECT_TRUE(ScreenHas("ended with status 2"));

  OutputPort missing;
  missing.port_index = kPortDiskFile;
  missing.device_name = "Q:OUTPUT.FIL";
  // Here the box gets its Enter, so OpenOutput returns false instead of throwing. The settings
  // name no drive Q:.
  h_.Keys("{Enter}");
  EXPECT_FALSE(OpenOutput(context_, missing));
  EXPECT_EQ(missing.channel, nullptr);
  EXPECT_FALSE(ScreenHas("Printing in progress."));
}

TEST_F(OutputPortTest, TwoSpacesCountOnceAndThePauseHoldsTheBuffer) {
  std::string out;
  OutputPort port = CapturedPort(out);
  PortWrite(port, "paragraph");
  // The two spaces waiting together open one pause; if they counted singly, the second would end
  // it. After the wait the script is empty, so the exception comes from inside the pause.
  h_.Keys("{Space}{Space}{wait 10}");
  int abort = 0;
  EXPECT_THROW(CheckPause(context_, port, abort), EmergencyExit);  // inside the pause
  EXPECT_EQ(h_.Row(25),
            "PAUSED:  Press the [Space] key to continue.  Press the [Esc] key to abort.");
  EXPECT_EQ(h_.Attr(25, 1), h_.colors[8]);
  EXPECT_EQ(out, "");  // held back

  h_.video.Locate(25, 1);
  // 6 letters and 74 blanks cover the whole row, so any remains of the pause line would show once
  // the footer is put back.
  h_.video.PutText("footer" + std::string(74, ' '), 0, 0x70);
  std::string resumed;
  OutputPort second = CapturedPort(resumed);
  PortWrite(second, "text");
  // After the wait the x is read but does not resume the run; the following Space does. Only then
  // is the held text sent on.
  h_.Keys("{Space}{Space}{wait 10}x{Space}");
  CheckPause(context_, second, abort);
  EXPECT_EQ(abort, 0);
  EXPECT_EQ(h_.Row(25), "footer");
  EXPECT_EQ(resumed, "text");
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
}

TEST_F(OutputPortTest, EscapeAbortsInAPauseOrAsTheLastKey) {
  // Esc is tried inside a pause, alone, and directly behind a Space. In the last case both keys
  // are already waiting and the later one decides.
  for (const char* script : {"{Space}{wait 10}{Esc}", "{Esc}", "{Space}{Esc}"}) {
    std::string out;
    OutputPort port = CapturedPort(out);
    PortWrite(port, "dropped");
    h_.Keys(script);
    int abort = 0;
    CheckPause(context_, port, abort);
    EXPECT_EQ(abort, 1) << script;
    EXPECT_TRUE(port.aborted);
    EXPECT_FALSE(ClosePortDevice(port));
    EXPECT_EQ(out, "") << script;
  }
  std::string out;
  OutputPort port = CapturedPort(out);
  PortWrite(port, "sent");
  int abort = 0;
  // With nothing to read, the check passes the buffered text on to the device and returns at once.
  CheckPause(context_, port, abort);  // no key waiting
  EXPECT_EQ(abort, 0);
  EXPECT_EQ(out, "sent");
}

TEST_F(OutputPortTest, TheScreenPortStopsAtEachFullScreenAndBeforeItIsCleared) {
  port_.port_index = kPortScreen;
  port_.device_name = "CONS:";
  port_.page_length = 1;
  ASSERT_TRUE(OpenOutput(context_, port_));
  for (int n = 1; n <= 23; ++n) PortWriteLine(port_, "line " + std::to_string(n));
  PortWrite(port_, "line 24");
  EXPECT_EQ(h_.Row(1), "line 1");
  EXPECT_EQ(h_.Row(24), "line 24");
  // The screen is full: its line end waits for a key before row 1 scrolls away.
  EXPECT_THROW(PortWrite(port_, "\r\n"), EmergencyExit);
  EXPECT_EQ(h_.Row(25),
            "MORE:  Press any key to see the next screen.  Press the [Esc] key to abort.");
  EXPECT_EQ(h_.Row(1), "line 1");

  OutputPort screen;
  screen.port_index = kPortScreen;
  screen.device_name = "CONS:";
  screen.page_length = 1;
  ASSERT_TRUE(OpenOutput(context_, screen));
  h_.Keys("x");
  for (int n = 1; n <= 25; ++n) PortWriteLine(screen, "line " + std::to_string(n));
  EXPECT_EQ(h_.Row(1), "line 3");
  EXPECT_EQ(h_.Row(23), "line 25");
  EXPECT_EQ(h_.Row(25), "");
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  // The end of the page waits for a key on what is shown, then clears it.
  h_.Keys("{Enter}");
  EndPage(screen, codes_);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_EQ(h_.Row(1), "");
  EXPECT_EQ(screen.line_on_page, 0);

  // [Esc] at a full screen aborts; nothing more is shown.
  h_.Keys("{Esc}");
  for (int n = 1; n <= 30; ++n) PortWriteLine(screen, "more " + std::to_string(n));
  EXPECT_TRUE(screen.aborted);
  EXPECT_EQ(h_.Row(24), "more 24");
  int abort = 0;
  // No key is waiting; the abort is taken over from the port, which is how a stop inside
  // PortWriteLine reaches the loop of a print run.
  CheckPause(context_, screen, abort);
  EXPECT_EQ(abort, 1);
  EndPage(screen, codes_);  // no stop after an abort
  EXPECT_FALSE(CloseOutput(context_, screen));
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
}

TEST_F(OutputPortTest, BoxesNameTheDocumentOrFieldFileThatCannotBeUsed) {
  // Tells whether a box really waited for its key, by offering one Enter and checking that it was
  // used. The calls below that expect an exception run with no key left, to keep the box on the
  // screen.
  const auto shown = [this](const std::function<void()>& show) {
    h_.video.ClearAll();
    h_.Keys("{Enter}");
    show();
    return h_.terminal.keys_left() == 0;
  };
  EXPECT_TRUE(shown([this] {
    ShowMergeFieldsProblem(h_.ui, h_.colors, messages_,
                           {MergeFieldsStatus::kTooMany, "POLICY.PCX", 0});
  }));
  EXPECT_THROW(ShowMergeFieldsProblem(h_.ui, h_.colors, messages_,
                                      {MergeFieldsStatus::kTooMany, "POLICY.PCX", 0}),
               EmergencyExit);
  EXPECT_TRUE(ScreenHas("more than 128 fields together"));
  EXPECT_THROW(ShowMergeFieldsProblem(h_.ui, h_.colors, messages_,
                                      {MergeFieldsStatus::kMalformed, "CLIENT.PC", 7}),
               EmergencyExit);
  EXPECT_TRUE(ScreenHas("The merge field file CLIENT.PC cannot be read:"));
  EXPECT_TRUE(ScreenHas("line 7 is not"));
  EXPECT_THROW(ShowMergeProblem(h_.ui, h_.colors, MergeStatus::kDocumentMissing, "ED0000AA.MRG"),
               EmergencyExit);
  EXPECT_TRUE(ScreenHas("The document ED0000AA.MRG cannot be read."));
  EXPECT_TRUE(ScreenHas("Nothing is printed."));
  h_.video.ClearAll();
  // No key is in the script, so a box opened by mistake would throw here.
  ShowMergeProblem(h_.ui, h_.colors, MergeStatus::kDone, "X.MRG");  // nothing to show
  EXPECT_FALSE(ScreenHas("X.MRG"));
}

// Letters merged onto the disk file through the port calls of a print run.
class DiskFileRunTest : public OutputPortTest {
 protected:
  DiskFileRunTest() { home_.Write("LETTER.MRG", "Dear \xAEName\xAF,\r\n\r\nThank you.\r\n"); }

  // Merges the letter once per client; false when a run stopped early.
  bool PrintLetters(int clients, const std::string& script) {
    fields_.fields = {{"Name", 4, 1}};
    fields_.names = {"Name"};
    values_.Set(4, 1, "Ann Lee");
    OutputPort port;
    port.port_index = kPortDiskFile;
    port.device_name = "OUTPUT.FIL";
    port.page_length = 66;
    codes_[kPortDiskFile][kCodePageEject] = "\f";
    if (!OpenOutput(context_, port)) return false;
    h_.Keys(script);
    const std::vector<std::string> notes;
    // The merge calls this hook after every paragraph, so a key in the script takes effect within
    // a letter and not only between two letters.
    MergeRun run{
        fields_, codes_, "December 22, 2026",
        9,       5,      [this](OutputPort& p, int& abort) { CheckPause(context_, p, abort); }};
    int abort = 0;
    for (int client = 0; client < clients && abort == 0; ++client) {
      MergeDocument(dos_, "LETTER.MRG", port, run, MergeClient{values_, notes}, abort);
      EndPage(port, codes_);
    }
    // CloseOutput stands first so that it also runs after an abort; with the operands swapped, an
    // aborted job would not be closed here.
    return CloseOutput(context_, port) && abort == 0;
  }

  // Counts the entries of the home directory, so that a working file left behind by a failed run
  // shows up even if its name is not known.
  int FilesInHome() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home_.path())) {
      ++count;
    }
    return count;
  }

  MergeFieldTable fields_;
  MergeValueTable values_;
};

TEST_F(DiskFileRunTest, ACompleteRunReplacesTheFileAndAnAbortedOneLeavesIt) {
  home_.Write("OUTPUT.FIL", "the last run");
  ASSERT_TRUE(PrintLetters(2, ""));
  EXPECT_EQ(home_.Read("OUTPUT.FIL"),
            "Dear Ann Lee,\r\n\r\nThank you.\r\n\fDear Ann Lee,\r\n\r\nThank you.\r\n\f");

  home_.Write("OUTPUT.FIL", "the last run");
  // Counted after a complete run, when the output file exists and no working file should remain.
  const int files = FilesInHome();
  EXPECT_FALSE(PrintLetters(3, "{Esc}"));
  EXPECT_EQ(home_.Read("OUTPUT.FIL"), "the last run");
  EXPECT_EQ(FilesInHome(), files);
}

TEST_F(DiskFileRunTest, AFullDiskIsNamedAndLeavesNoHalfFile) {
  home_.Write("OUTPUT.FIL", "the last run");
  const int files = FilesInHome();
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it may be raised again afterwards. A letter with its page
  // eject is 30 bytes long, so even the first one does not fit.
  small.rlim_cur = 20;  // writes past 20 bytes fail as on a full disk
  // By default this signal ends the process; ignored, it lets the write return an error that the
  // port can report.
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool printed = true;
  try {
    printed = PrintLetters(3, "");  // the box waits for [Enter]: the script has none
  } catch (const EmergencyExit&) {
    printed = false;
  }
  // The limit and the signal handler belong to the whole process, so both are put back before the
  // checks and whether or not the run threw.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(printed);
  EXPECT_TRUE(ScreenHas("The output device refused the output:"));
  EXPECT_TRUE(ScreenHas("OUTPUT.FIL"));
  // The old output survives, and the unchanged count of entries shows that the partly written job
  // was removed.
  EXPECT_EQ(home_.Read("OUTPUT.FIL"), "the last run");
  EXPECT_EQ(FilesInHome(), files);
}

}  // namespace
}  // namespace clientdb
