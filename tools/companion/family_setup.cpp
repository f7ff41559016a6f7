/*
 * Puts an example module table and two shell scripts into the home, and fills a SharedState for a
 * program that was started without a state file. PrepareFamilyFiles keeps a table that is already
 * there, then makes the PROPOSAL directory before it writes a script into it. BuildCompanionState
 * starts from defaults, reads CONTROL.FIL over them and derives the colour table at the end.
 */
#include <string>
#include <vector>

#include "batch/module_table.h"
#include "companion.h"
#include "dos/dates.h"
#include "dos/record_file.h"
#include "platform/host_files.h"
#include "shell/control_file.h"
#include "shell/startup.h"
#include "ui/default_tables.h"

namespace clientdb {
namespace {

// Starts with "#", so the shell takes it for a comment while WriteProgramFile uses it to recognise
// its own files. If the text changes, scripts written earlier count as foreign and are no longer
// refreshed.
constexpr char kOwnMarker[] = "# clientdb-companion";

ModuleRecord Example(const char* label, const char* name, const char* dir, const char* program,
                     int method, int code) {
  ModuleRecord record;
  record.module_code = code;
  record.disk_label = label;
  record.module_name = name;
  record.module_dir = dir;
  record.program_name = program;
  record.launch_method = method;
  return record;
}

// A word for /bin/sh in single quotes.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // An apostrophe cannot stand inside single quotes, so it closes them, adds an escaped one and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Writes a program file of ours; a file of that name that is not ours stays.
bool WriteProgramFile(Dos& dos, const std::string& name, const std::string& text) {
  RecordFile file;
  if (file.Open(dos, name, 1, RecordFile::Mode::kOpenOrCreate) != 0) return false;
  // sizeof counts the closing NUL of the array, hence the minus 1.
  std::string start(sizeof kOwnMarker - 1, '\0');
  // An empty or newly created file is ours to fill. One whose start differs or cannot be read
  // stays as it is and still counts as success, so the caller goes on.
  if (file.SizeBytes() > 0 && (!file.ReadAt(0, start) || start != kOwnMarker)) return true;
  // Cutting the file to nothing first keeps the tail of a longer old text from surviving behind a
  // shorter new one.
  return file.Truncate(0) && file.WriteAt(0, text);
}

ColorSet SlotsOf(const ColorTable& table) {
  ColorSet set{};
  // Table slots count from 1 and set entries from 0, so slot 1 goes to set[0].
  for (int slot = 1; slot <= kColorSetSize; ++slot) set[slot - 1] = table[slot];
  return set;
}

}  // namespace

// The proposal system must stay first, because the proposal module returns to it by launching
// index 0. The other two entries run the same program, once with launch method 0 and once with 1.
std::vector<std::string> ExampleModuleTable() {
  return {
      EncodeModuleRecord(
          Example("Proposal System Diskette", "Proposal System", "", "COMPANIO", 0, 0)),
      EncodeModuleRecord(
          Example("Proposal Diskette", "Names and Premiums", "PROPOSAL", "PRINTPRP", 0, 1)),
      EncodeModuleRecord(Example("Proposal Diskette", "Names and Premiums (EXEC.BAT)", "PROPOSAL",
                                 "PRINTPRP", 1, 2)),
  };
}

bool PrepareFamilyFiles(Dos& dos, const std::string& self, std::string& error) {
  std::string area;
  if (dos.DosFindFirst(kAttrArchive, kModulesFileName, area) != 0 &&
      !WriteModulesFile(dos, ".", ExampleModuleTable())) {
    error = std::string("cannot write ") + kModulesFileName;
    return false;
  }
  ResolvedName proposal_dir;
  if (dos.drives().ResolveParent("PROPOSAL", proposal_dir) == 0 &&
      !IsDirectory(proposal_dir.path)) {
    MakeDirectory(proposal_dir.path);
  }
  const std::string program = Quoted(self);
  // The script finds the home from its own location, so the home can be moved. PRINTPRP.BAT lies
  // one directory deeper and therefore adds "/..".
  const std::string companion = std::string(kOwnMarker) +
                                ": the proposal system of the Client Database family\n"
                                "exec " +
                                program + " --home \"$(dirname \"$0\")\" \"$@\"\n";
  const std::string module = std::string(kOwnMarker) +
                             ": the names and premiums module\n"
                             "exec " +
                             program + " " + kProposalCommand +
                             " --home \"$(dirname \"$0\")/..\" \"$@\"\n";
  if (!WriteProgramFile(dos, "COMPANIO.BAT", companion) ||
      !WriteProgramFile(dos, "PROPOSAL\\PRINTPRP.BAT", module)) {
    error = "cannot write the program files of the example modules";
    return false;
  }
  return true;
}

void BuildCompanionState(Dos& dos, const Clock& clock, bool monochrome, SharedState& shared) {
  shared.key_table = DefaultKeyTable();
  shared.monochrome_set = SlotsOf(DefaultColorSet(true));
  shared.color_set = SlotsOf(DefaultColorSet(false));
  shared.color_adapter = monochrome ? 0 : 1;
  shared.home_drive = "C:";
  ApplyConfigurationDefaults(shared);
  const DateTime now = clock.Now();
  shared.today_text = TodayText(now.month, now.day, now.year);
  RecordFile file;
  // A CONTROL.FIL that cannot be opened or read is no error: the defaults set above stay in force.
  if (file.Open(dos, "CONTROL.FIL", 1, RecordFile::Mode::kRead) == 0) {
    std::string text(static_cast<size_t>(file.SizeBytes()), '\0');
    if (file.ReadAt(0, text)) {
      const ControlFileResult result = ReadControlFile(text, shared);
      if (!result.storage_text.empty()) {
        const int kind = dos.DosDriveKind(0).kind;
        const std::string last_diskette = dos.BiosEquipment().diskette_drives >= 2 ? "B:" : "A:";
        shared.storage_drive =
            DecideStorageDrive(result.storage_text, kind, last_diskette, shared.home_drive);
      }
    }
  }
  // Has to come after the control file is read, since it is computed from the settings in shared.
  shared.color_table = BuildColorTable(shared);
}

}  // namespace clientdb
