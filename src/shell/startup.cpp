/*
 * Fills the shared and shell state in a fixed order: equipment, built-in tables and defaults, then
 * CONTROL.FIL on top of them, and last the colour table derived from the result. The order matters
 * because the storage drive depends on the diskette and home drives, and the colours depend on the
 * adapter, the two colour sets and the logo setting. RunStartup works with a screen, so it reports
 * an unreadable settings line in a box and shows a logo; StartupWithoutScreen takes the same steps
 * and hands the line number back. A logo whose main file cannot be read is skipped and start-up
 * goes on.
 */
#include "shell/startup.h"

#include <array>
#include <optional>

#include "dos/dates.h"
#include "dos/record_file.h"
#include "platform/keys.h"
#include "shell/control_file.h"
#include "ui/default_tables.h"
#include "ui/message_box.h"
#include "ui/packed_image.h"
#include "ui/video.h"

namespace clientdb {
namespace {

constexpr int kMonoLogoBytes = 4000;

// The whole of a file of the current directory, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(Dos& dos, std::string_view name) {
  RecordFile file;
  if (file.Open(dos, name, 1, RecordFile::Mode::kRead) != 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(file.SizeBytes()), '\0');
  // A failed read gives nullopt, so callers never take the zero-filled buffer for the file's
  // contents.
  if (!file.ReadAt(0, bytes)) return std::nullopt;
  return bytes;
}

bool FileExists(Dos& dos, std::string_view name) {
  std::string area;
  // Only the return code counts here; what the search puts in area is dropped.
  return dos.DosFindFirst(kAttrArchive, name, area) == 0;
}

void ReadEquipment(Dos& dos, const Video& video, SharedState& shared, ShellState& shell) {
  Equipment equipment = dos.BiosEquipment();
  shell.printers = equipment.printers;
  shell.serial_ports = equipment.serial_ports;
  shell.diskette_drives = equipment.diskette_drives;
  shell.memory_kb = equipment.memory_kb;
  // The display decides the adapter: a terminal without colours (or the
  // monochrome setting) is the monochrome adapter.
  shared.color_adapter = video.monochrome() ? 0 : 1;
  // Two or more drives count as two, so a machine with three still gets "B:" as its last; none at
  // all gives "A:".
  bool two_drives = shell.diskette_drives >= 2;
  shell.last_diskette_drive = two_drives ? "B:" : "A:";
  shell.diskette_drives_text = two_drives ? "A:,B:" : "A:";
}

void ReadToday(const Clock& clock, SharedState& shared, ShellState& shell) {
  DateTime now = clock.Now();
  shell.today_month = now.month;
  shell.today_day = now.day;
  // 1987 becomes 87 and 2005 becomes 5; the text for display is built from the full year instead.
  shell.today_year = now.year % 100;
  shared.today_text = TodayText(now.month, now.day, now.year);
}

void TellUnreadableControlFile(Ui& ui, const ColorTable& colors, int line) {
  std::vector<std::string> lines = {
      "The settings file CONTROL.FIL could not be read at line " + std::to_string(line) + ".",
      "The settings from that line on keep their standard values.",
      "",
      "Press the [Enter] key to continue.",
  };
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, lines, colors);
}

bool ShowMonochromeLogo(Ui& ui, Dos& dos) {
  std::optional<std::string> cells = ReadWholeFile(dos, "MLOGO.BIN");
  if (!cells) return false;
  // The cells are brought to exactly 4000 bytes: a shorter file is filled up with zero bytes and a
  // longer one is cut.
  cells->resize(kMonoLogoBytes, '\0');
  ui.video.PutCellsAt(*cells, 0);
  return true;
}

bool ShowEgaLogo(Ui& ui, Dos& dos, int mode) {
  // The palette is read before the mode switch, so a missing file returns false with the screen
  // mode untouched and the CGA logo can still be tried.
  std::optional<std::string> palette = ReadWholeFile(dos, "ELOGO.PAL");
  if (!palette) return false;
  ui.video.SetGraphicsMode(VideoMode::kEga640x350);
  // All 16 colours are black while the planes are filled one after another; setting the real
  // palette afterwards makes the finished picture appear at once.
  for (int i = 0; i < 16; ++i) ui.video.SetEgaPalette(i, 0);
  // A missing plane file leaves its plane empty; the other planes still show.
  constexpr std::array<const char*, 4> kPlanes = {"ELOGO.B", "ELOGO.G", "ELOGO.R", "ELOGO.I"};
  for (int plane = 0; plane < 4; ++plane) {
    std::optional<std::string> packed = ReadWholeFile(dos, kPlanes[plane]);
    if (packed) UnpackEgaPlane(ui.video, *packed, plane, mode);
  }
  // A short palette file is padded with zeros so that the loop below can read 16 entries.
  palette->resize(16, '\0');
  for (int i = 0; i < 16; ++i) ui.video.SetEgaPalette(i, static_cast<uint8_t>((*palette)[i]));
  return true;
}

bool ShowCgaLogo(Ui& ui, Dos& dos, const SharedState& shared, int mode) {
  std::optional<std::string> packed = ReadWholeFile(dos, "CLOGO.BIN");
  if (!packed) return false;
  // Both values start as -1, so the 320x200 colour mode is used only once both have been set; one
  // alone still gives 640x200.
  if (shared.cga_logo_background == -1 || shared.cga_logo_palette == -1) {
    ui.video.SetGraphicsMode(VideoMode::kCga640x200);
  } else {
    ui.video.SetGraphicsMode(VideoMode::kCga320x200);
    ui.video.SetCgaColors(shared.cga_logo_background, shared.cga_logo_palette);
  }
  UnpackCgaImage(ui.video, *packed, mode);
  return true;
}

// Shows the first logo that applies; true when one was shown.
bool ShowLogo(Ui& ui, Dos& dos, const SharedState& shared) {
  // Slot 0 is filled by BuildColorTable, which therefore has to run before any logo is shown.
  int mode = shared.color_table[0] != 0 ? 0x100 : 0;  // high byte: complement every byte
  if (shared.color_adapter == 0) return ShowMonochromeLogo(ui, dos);
  // The tests run from left to right, so the adapter is probed only when the palette file exists.
  // If the EGA logo cannot be shown, control falls through to the CGA one.
  if (FileExists(dos, "ELOGO.PAL") && ui.video.DetectEga() == 1 && ShowEgaLogo(ui, dos, mode)) {
    return true;
  }
  return ShowCgaLogo(ui, dos, shared, mode);
}

ColorSet SlotsOfSet(const ColorTable& table) {
  ColorSet set{};
  // A set counts from 0 and a table from 1: slot 1 goes to set[0] and slot 15 to set[14].
  // BuildColorTable copies the other way.
  for (int slot = 1; slot <= kColorSetSize; ++slot) set[slot - 1] = table[slot];
  return set;
}

// [Enter] goes on, [Esc] quits; every other key is ignored.
bool WaitEnterOrEsc(Ui& ui) {
  while (true) {
    KeyPress key = ui.keyboard.WaitKey(1, 1, 0);
    if (key.ascii == keys::kEnter) return true;
    if (key.ascii == keys::kEsc) return false;
  }
}

}  // namespace

// Overwrites its fields unconditionally, so calling it after CONTROL.FIL has been read would
// discard the settings taken from there.
void ApplyConfigurationDefaults(SharedState& shared) {
  shared.port_devices = {"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"};
  shared.cga_logo_background = -1;
  shared.cga_logo_palette = -1;
  shared.logo_invert = "No";
  shared.file_version = 3.4f;
  shared.auto_help = 0;
  shared.upper_case_entry = 0;
  shared.age_nearest = 0;
  shared.show_insurer_name = 0;
  // The whole table is emptied first; only entries 0 and 1 then receive a form feed as their page
  // eject code.
  shared.printer_codes = {};
  shared.printer_codes[0][kCodePageEject] = "\x0c";
  shared.printer_codes[1][kCodePageEject] = "\x0c";
}

std::string DecideStorageDrive(std::string_view text, int current_drive_kind,
                               const std::string& last_diskette_drive,
                               const std::string& home_drive) {
  // The comparison is exact, so "default" in small letters would be returned as the drive itself.
  // With "Default", two diskette drives and kind 0, the result is "B:".
  if (text == "Default") return current_drive_kind == 0 ? last_diskette_drive : home_drive;
  return std::string(text);
}

ColorTable BuildColorTable(const SharedState& shared) {
  // Starting from zeros is what leaves the slots above the set at zero.
  ColorTable colors{};
  const ColorSet& set = shared.color_adapter == 0 ? shared.monochrome_set : shared.color_set;
  for (int slot = 1; slot <= kColorSetSize; ++slot) colors[slot] = set[slot - 1];
  colors[0] = shared.logo_invert == "Yes" ? 1 : 0;
  return colors;
}

int StartupWithoutScreen(Dos& dos, const Clock& clock, bool monochrome, SharedState& shared,
                         ShellState& shell) {
  Equipment equipment = dos.BiosEquipment();
  shell.printers = equipment.printers;
  shell.serial_ports = equipment.serial_ports;
  shell.diskette_drives = equipment.diskette_drives;
  shell.memory_kb = equipment.memory_kb;
  // With no video object to ask, the caller decides which adapter, and so which colour set,
  // applies.
  shared.color_adapter = monochrome ? 0 : 1;
  const bool two_drives = shell.diskette_drives >= 2;
  shell.last_diskette_drive = two_drives ? "B:" : "A:";
  shell.diskette_drives_text = two_drives ? "A:,B:" : "A:";
  shared.key_table = DefaultKeyTable();
  shared.monochrome_set = SlotsOfSet(DefaultColorSet(true));
  shared.color_set = SlotsOfSet(DefaultColorSet(false));
  // Drive number 0 is A, so 2 gives "C:".
  shared.home_drive = std::string(1, static_cast<char>('A' + dos.DosGetDrive())) + ":";
  ApplyConfigurationDefaults(shared);
  ReadToday(clock, shared, shell);
  int unreadable_line = 0;
  if (FileExists(dos, "CONTROL.FIL")) {
    std::optional<std::string> text = ReadWholeFile(dos, "CONTROL.FIL");
    ControlFileResult result =
        text ? ReadControlFile(*text, shared) : ControlFileResult{false, 1, ""};
    if (!result.complete) unreadable_line = result.failed_line;
    if (!result.storage_text.empty()) {
      shared.storage_drive = DecideStorageDrive(result.storage_text, dos.DosDriveKind(0).kind,
                                                shell.last_diskette_drive, shared.home_drive);
    }
  }
  shared.color_table = BuildColorTable(shared);
  return unreadable_line;
}

StartupOutcome RunStartup(Ui& ui, Dos& dos, const Clock& clock, SharedState& shared,
                          ShellState& shell) {
  ReadEquipment(dos, ui.video, shared, shell);
  // Only the equipment is read in this case; the tables, settings and date keep what they already
  // hold, and no logo is shown.
  if (shared.entered_from_companion) return StartupOutcome::kContinue;

  shared.key_table = DefaultKeyTable();
  shared.monochrome_set = SlotsOfSet(DefaultColorSet(true));
  shared.color_set = SlotsOfSet(DefaultColorSet(false));
  int drive = dos.DosGetDrive();
  shared.home_drive = std::string(1, static_cast<char>('A' + drive)) + ":";
  ApplyConfigurationDefaults(shared);
  ReadToday(clock, shared, shell);

  std::optional<int> unreadable_line;
  if (FileExists(dos, "CONTROL.FIL")) {
    std::optional<std::string> text = ReadWholeFile(dos, "CONTROL.FIL");
    ControlFileResult result =
        text ? ReadControlFile(*text, shared) : ControlFileResult{false, 1, ""};
    if (!result.complete) unreadable_line = result.failed_line;
    if (!result.storage_text.empty()) {
      int kind = dos.DosDriveKind(0).kind;
      shared.storage_drive = DecideStorageDrive(result.storage_text, kind,
                                                shell.last_diskette_drive, shared.home_drive);
    }
  }
  shared.color_table = BuildColorTable(shared);
  // The box is drawn with the finished colour table, so it has to wait until the line above has
  // run, even though the failure was known earlier.
  if (unreadable_line) TellUnreadableControlFile(ui, shared.color_table, *unreadable_line);

  ui.video.ClearAll();
  if (ShowLogo(ui, dos, shared)) {
    bool go_on = WaitEnterOrEsc(ui);
    // The logo may have left a graphics mode, so text mode is restored before either answer is
    // acted on. When no logo was shown the mode was never changed.
    ui.video.SetTextMode();
    ui.video.ClearAll();
    ui.video.Locate(1, 1, 0);
    if (!go_on) return StartupOutcome::kQuit;
  }
  return StartupOutcome::kContinue;
}

}  // namespace clientdb
