/*
 * Drives the text editor with scripted keys and checks where its printed text goes: a disk file, a
 * printer from the host settings, or the screen. A test sets the harness's lines, ports and
 * settings first, then plays a script. Run leaves the edited lines and written files to be
 * checked, while RunUnfinished leaves the screen as the last key left it, so that menus, help and
 * messages can be read. The last test writes to a ConsoleChannel directly, without an editor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/console_channel.h"
#include "output/output_port.h"
#include "output/text_editor.h"
#include "support/temp_directory.h"
#include "support/text_editor_harness.h"

namespace clientdb {
namespace {

using Lines = std::vector<std::string>;

const Lines kLetter = {Soft("Dear Sir,"), "thank you.", "", "Bye"};
// Eight blanks lead all four lines, so the empty one prints as blanks alone. The soft line ends in
// CR LF like the others, and a single form feed closes the text.
const std::string kPrinted =
    "        Dear Sir,\r\n        thank you.\r\n        \r\n        Bye\r\n\f";

TEST(TextEditorPrintTest, DiskFileGetsTheMarginTheLinesWithoutSoftBreaksAndAFormFeed) {
  TextEditorHarness t;
  t.lines = kLetter;
  t.home.Write("OUTPUT.FIL", std::string(500, 'o'));  // replaced, not appended to
  t.Run("{F2}{Down}{Down}{Enter}x");
  EXPECT_EQ(t.home.Read("OUTPUT.FIL"), kPrinted);
  EXPECT_EQ(t.Used()[0], Soft("xDear Sir,"));  // editing went on

  TextEditorHarness margin;
  margin.layout.print_margin = 0;
  margin.lines = {"a", "b"};
  // The drive and the ".\" lead to the home directory, so the file is found there under its bare
  // name.
  margin.ports.disk_file_name = "C:.\\NOTES.PRN";
  margin.Run("{F2}{End}{Enter}");
  EXPECT_EQ(margin.home.Read("NOTES.PRN"), "a\r\nb\r\n\f");
}

TEST(TextEditorPrintTest, PrintersTakeTheTextAsTheHostSettingsPlaceThem) {
  TempDirectory spool;
  HostSettings settings;
  settings.printers[0] = spool.Path("lpt1.out");
  // A setting that starts with a bar is a shell command which gets the text on its standard input.
  // The quotes keep a path with blanks in one piece.
  settings.printers[1] = "|cat > '" + spool.Path("lpt2.out") + "'";
  TextEditorHarness t(NotesEditorLayout(), settings);
  t.lines = kLetter;
  // The second menu starts on its first entry again, so one Down is enough for the secondary
  // printer.
  t.Run("{F2}{Enter}{F2}{Down}{Enter}");
  EXPECT_EQ(spool.Read("lpt1.out"), kPrinted);
  EXPECT_EQ(spool.Read("lpt2.out"), kPrinted);
}

TEST(TextEditorPrintTest, PortMenuWithItsHelpAndCancel) {
  TextEditorHarness menu;
  menu.RunUnfinished("{F2}");
  EXPECT_NE(menu.h.Row(15).find("Print Text"), std::string::npos) << menu.h.Row(15);
  // find counts UTF-8 bytes, not columns. The offsets can be compared because both rows have the
  // same window bar and blanks to the left of the corner.
  EXPECT_EQ(menu.h.Row(14).find("┌"), menu.h.Row(22).find("└"));
  EXPECT_NE(menu.h.Row(17).find("│ Primary Printer    │"), std::string::npos) << menu.h.Row(17);
  EXPECT_NE(menu.h.Row(18).find("Secondary Printer"), std::string::npos);
  EXPECT_NE(menu.h.Row(19).find("Disk File"), std::string::npos);
  EXPECT_EQ(menu.h.Char(14, 30), 0xDA);
  // Column 30 is the border and 31 a blank, so column 32 is the first letter of Primary Printer,
  // the entry selected when the menu opens.
  EXPECT_EQ(menu.h.Attr(17, 32), menu.h.colors[14]);

  TextEditorHarness help;
  help.ports = {"LPT1:", "LPT2:", "B:OUTPUT.FIL"};
  help.RunUnfinished("{F2}{F1}");
  EXPECT_NE(help.h.Row(2).find("MENU: Use the arrow keys to select an option"), std::string::npos);
  EXPECT_NE(help.h.Row(4).find("Select the port to which output will be sent."), std::string::npos);
  EXPECT_NE(help.h.Row(6).find("The current settings are:  Primary   - LPT1:"), std::string::npos);
  EXPECT_NE(help.h.Row(7).find("                           Secondary - LPT2:"), std::string::npos);
  EXPECT_NE(help.h.Row(8).find("                           Disk      - B:OUTPUT.FIL"),
            std::string::npos);

  TextEditorHarness cancel;
  cancel.lines = {"text"};
  // A filled screen makes any cell show up that the editor window, the menu or the help does not
  // put back.
  for (int row = 1; row <= 25; ++row) {
    cancel.h.video.Locate(row, 1);
    cancel.h.video.PutText(std::string(80, '#'), 0, 0x1E);
  }
  const CellPage before = cancel.h.video.page();
  cancel.Run("{F2}{F1}{F1}{Down}{PgUp}");
  EXPECT_FALSE(cancel.home.Exists("OUTPUT.FIL"));
  EXPECT_EQ(cancel.h.video.page(), before);
}

TEST(TextEditorPrintTest, DeviceFailuresAreNamedAndEditingGoesOn) {
  struct Case {
    const char* name;
    std::string secondary;  // host setting of LPT2:
    std::string disk_file;
    const char* script;
    const char* first_line;
    const char* device;
  };
  const Case cases[] = {
      {"refusing printer", "|cat > /dev/null; exit 3", "OUTPUT.FIL", "{F2}{Down}{Enter}",
       "The output device refused the output:", "LPT2:"},
      {"unmapped drive", "", "Q:OUTPUT.FIL", "{F2}{Down}{Down}{Enter}",
       "Cannot open the output device", "Q:OUTPUT.FIL"},
      {"a directory", "", "SUB", "{F2}{Down}{Down}{Enter}", "Cannot open the output device", "SUB"},
  };
  // Each failure is played twice: the message can be read only while the script is unfinished, and
  // the edited lines only after a full run.
  for (const Case& c : cases) {
    HostSettings settings;
    // An empty entry keeps the default setting of the printer instead of replacing it with an
    // empty one.
    if (!c.secondary.empty()) settings.printers[1] = c.secondary;
    TextEditorHarness shown(NotesEditorLayout(), settings);
    shown.home.MakeDirectory("SUB");
    shown.ports.disk_file_name = c.disk_file;
    shown.lines = {"text"};
    shown.RunUnfinished(c.script);
    bool found_message = false;
    bool found_device = false;
    for (int row = 1; row <= 25; ++row) {
      found_message |= shown.h.Row(row).find(c.first_line) != std::string::npos;
      found_device |=
          shown.h.Row(row).find("  " + std::string(c.device) + " ") != std::string::npos;
    }
    EXPECT_TRUE(found_message) << c.name;
    EXPECT_TRUE(found_device) << c.name;

    TextEditorHarness going_on(NotesEditorLayout(), settings);
    going_on.home.MakeDirectory("SUB");
    going_on.ports.disk_file_name = c.disk_file;
    going_on.lines = {"text"};
    // Esc, Space and Enter do not reach the text: a typed blank or a split line would show in the
    // result.
    going_on.Run(std::string(c.script) + "{Esc}{Space}{Enter}more ");
    EXPECT_EQ(going_on.Used(), Lines{"more text"}) << c.name;
  }
}

TEST(TextEditorPrintTest, ScreenPortShowsTheTextUntilAKey) {
  TextEditorHarness t;
  t.ports.primary_name = "CONS:";
  t.lines = kLetter;
  t.RunUnfinished("{F2}{Enter}");
  EXPECT_EQ(t.h.Row(1), "        Dear Sir,");
  EXPECT_EQ(t.h.Row(2), "        thank you.");
  // The printed row holds the eight blanks of the margin, but Row returns its text without
  // trailing blanks.
  EXPECT_EQ(t.h.Row(3), "");
  EXPECT_EQ(t.h.Row(4), "        Bye");
  EXPECT_EQ(t.h.Row(5), "");
  EXPECT_EQ(t.h.Row(25), "Press any key to return to the editor.");

  TextEditorHarness back;
  back.ports.primary_name = "cons:";
  back.lines = kLetter;
  // The Space is used up by the wait for a key, so only the x is typed into the text.
  back.Run("{F2}{Enter}{Space}x");
  EXPECT_EQ(back.Used()[0], Soft("xDear Sir,"));
  EXPECT_FALSE(back.home.Exists("CONS"));
}

TEST(ConsoleChannelTest, WritesLikeATeletypeAndScrollsAboveItsLastRow) {
  HeadlessUi h;
  h.video.Locate(25, 1);
  h.video.PutText("footer", 0, 0x70);
  ConsoleChannel console(h.video, 0x07, 24);
  std::string text;
  for (int n = 1; n <= 30; ++n) text += "line " + std::to_string(n) + "\r\n";
  EXPECT_TRUE(console.Write(text));
  EXPECT_EQ(h.Row(1), "line 8");
  EXPECT_EQ(h.Row(23), "line 30");
  EXPECT_EQ(h.Row(24), "");
  EXPECT_EQ(h.Row(25), "footer");

  // The backspace only moves, so c replaces b. The tab goes from column 3 to 9, d takes column 9
  // and the 70 dashes fill 10 to 79, which leaves the cursor on column 80 without a scroll.
  EXPECT_TRUE(console.Write("ab\bc\td" + std::string(70, '-')));
  EXPECT_EQ(h.Row(23), "line 30");
  EXPECT_EQ(h.Row(24), "ac      d" + std::string(70, '-'));
  EXPECT_EQ(console.column(), 80);
  EXPECT_TRUE(console.Write("!"));  // the last column: the row scrolls up
  EXPECT_EQ(h.Row(22), "line 30");
  EXPECT_EQ(h.Row(23), "ac      d" + std::string(70, '-') + "!");
  EXPECT_EQ(h.Row(24), "");
  EXPECT_EQ(h.Row(25), "footer");
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
}

}  // namespace
}  // namespace clientdb
