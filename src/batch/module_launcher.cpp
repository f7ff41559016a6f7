/*
 * Prepares the start of another program by filling a list of hand-over steps; nothing is started
 * here. LaunchModule decodes the module's record, asks CheckDrive whether this is a diskette
 * system, and picks one of three ways: EXEC.BAT on diskette, EXEC.BAT on fixed disk, or direct. A
 * way fills steps after its lookups and file writes have succeeded, so steps stay empty on an
 * outcome other than kStarted. Errors are shown in a box before the function returns.
 */
#include "batch/module_launcher.h"

#include <optional>
#include <vector>

#include "batch/state_file.h"
#include "dos/record_file.h"
#include "platform/keys.h"
#include "store/drive_check.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr char kNotFoundLine[] = "The selected module cannot be found.";

// Base "." with module directory "LIFE" gives ".\LIFE"; an empty module directory leaves the base
// as it is.
std::string ModuleDirectory(std::string_view base_directory, const ModuleRecord& record) {
  std::string directory(base_directory);
  if (!record.module_dir.empty()) directory += "\\" + record.module_dir;
  return directory;
}

// The host directory of a DOS directory name, found without regard to case
// and never outside its drive; nullopt when it does not exist.
std::optional<std::string> HostDirectory(const Dos& dos, std::string_view dos_directory) {
  // ResolveParent finds the directory that holds a name. With "\." added, ".\LIFE" becomes
  // ".\LIFE\.", whose parent is the wanted directory itself.
  ResolvedName resolved;
  if (dos.drives().ResolveParent(std::string(dos_directory) + "\\.", resolved) != kDosOk) {
    return std::nullopt;
  }
  if (!IsDirectory(resolved.directory)) return std::nullopt;
  return resolved.directory;
}

std::string CurrentDriveDirectory(const Dos& dos) {
  return dos.drives().DriveDirectory(dos.DosGetDrive());
}

void ShowNotFound(LaunchContext& context, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  MessageBox(context.ui, column, row, {kNotFoundLine, "", "Press the [Enter] key to continue."},
             colors);
}

void ShowFailure(LaunchContext& context, const ColorTable& colors, const std::string& what) {
  int column = 0;
  int row = 0;
  MessageBox(context.ui, column, row, {what, "", "Press the [Enter] key to continue."}, colors);
}

// Writes the lines with CR LF ends, replacing what the file held. False when the file cannot be
// opened, cut or written.
bool WriteTextFile(Dos& dos, const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  RecordFile file;
  if (file.Open(dos, name, 1, RecordFile::Mode::kOpenOrCreate) != 0) return false;
  // Cutting to length 0 comes first, because an existing file is opened with its contents and a
  // shorter new text would leave the old tail behind it.
  return file.Truncate(0) && file.WriteAt(0, text);
}

std::string InsertPrompt(std::string_view label, std::string_view home_drive) {
  return "Please insert the " + std::string(label) + " in drive " + std::string(home_drive);
}

// boundary is the directory the program lookup may not leave; callers pass the base directory, or
// the drive's directory on a diskette system.
HandOverStep ProgramStep(HandOverStep::Kind kind, std::string directory, std::string program,
                         std::string boundary) {
  HandOverStep step;
  step.kind = kind;
  step.directory = std::move(directory);
  step.program = std::move(program);
  step.boundary = std::move(boundary);
  return step;
}

HandOverStep PauseStep(std::string text) {
  HandOverStep step;
  step.kind = HandOverStep::Kind::kPause;
  step.text = std::move(text);
  return step;
}

// The steps match the lines of EXEC.BAT after ECHO OFF: prompt, module, prompt, main program. The
// module is not looked for beforehand, since its diskette is asked for by the first step.
LaunchOutcome DisketteBatchWay(LaunchContext& context, const SharedState& shared,
                               const ModuleRecord& module, const ModuleRecord& main,
                               std::vector<HandOverStep>& steps) {
  const std::string name = shared.storage_drive + kExecBatName;
  if (!WriteTextFile(context.dos, name, DisketteExecLines(module, main, shared.home_drive))) {
    ShowFailure(context, shared.color_table, name + " cannot be written.");
    return LaunchOutcome::kFailed;
  }
  // The batch file runs from the storage drive while the program diskettes
  // change in the current drive.
  const std::string drive = CurrentDriveDirectory(context.dos);
  // kRun is for the module, after which more steps follow; kStart is for the main program, which
  // ends the list.
  steps = {PauseStep(InsertPrompt(module.disk_label, shared.home_drive)),
           ProgramStep(HandOverStep::Kind::kRun, drive, module.program_name, drive),
           PauseStep(InsertPrompt(main.disk_label, shared.home_drive)),
           ProgramStep(HandOverStep::Kind::kStart, drive, main.program_name, drive)};
  ClearScreen(context.ui, shared.color_table);
  return LaunchOutcome::kStarted;
}

LaunchOutcome FixedDiskBatchWay(LaunchContext& context, std::string_view base_directory,
                                const SharedState& shared, const ModuleRecord& module,
                                const ModuleRecord& main, std::vector<HandOverStep>& steps) {
  const std::optional<std::string> base = HostDirectory(context.dos, base_directory);
  const std::optional<std::string> directory =
      HostDirectory(context.dos, ModuleDirectory(base_directory, module));
  std::optional<ProgramFile> program;
  // The lookup comes before EXEC.BAT is written, so a missing module leaves an existing EXEC.BAT
  // untouched. It needs both directories, and its script flag decides below how the module's line
  // is written.
  if (base && directory) program = FindProgramFile(*directory, module.program_name, *base);
  if (!program) {
    ShowNotFound(context, shared.color_table);
    return LaunchOutcome::kNotFound;
  }
  const std::vector<std::string> lines =
      FixedDiskExecLines(base_directory, module, main, program->script, context.comspec);
  if (!WriteTextFile(context.dos, kExecBatName, lines)) {
    ShowFailure(context, shared.color_table, std::string(kExecBatName) + " cannot be written.");
    return LaunchOutcome::kFailed;
  }
  // As EXEC.BAT's last line (after its "CD .."), the main program starts
  // in the base directory, whatever module directory its record names.
  steps = {ProgramStep(HandOverStep::Kind::kRun, *directory, module.program_name, *base),
           ProgramStep(HandOverStep::Kind::kStart, *base, main.program_name, *base)};
  ClearScreen(context.ui, shared.color_table);
  return LaunchOutcome::kStarted;
}

// The drive of the first program file of module: the current drive first,
// then the diskette drives, each drive searched for .COM, .EXE and .BAT
// before the next one (so a program on the current drive is never passed
// over for one on another drive). -1 when there is none.
int ProgramDrive(Dos& dos, const ModuleRecord& module) {
  // With B: current (1) and two diskette drives the order is B:, A:. The loop skips the current
  // drive so that it is not searched twice.
  std::vector<int> order = {dos.DosGetDrive()};
  for (int letter = 0; letter < dos.BiosEquipment().diskette_drives; ++letter) {
    if (letter != order.front()) order.push_back(letter);
  }
  std::string area;
  for (int letter : order) {
    const std::string drive = std::string(1, static_cast<char>('A' + letter)) + ":";
    for (const char* extension : {".COM", ".EXE", ".BAT"}) {
      if (dos.DosFindFirst(kAttrArchive, drive + module.program_name + extension, area) == kDosOk) {
        return letter;
      }
    }
  }
  return -1;
}

// Finds the program on the current drive or a diskette drive, asking for the
// module's diskette until it is there; the drive it is on becomes current.
std::optional<std::string> FindOnDiskettes(LaunchContext& context, const SharedState& shared,
                                           const ModuleRecord& module) {
  // The search runs before each prompt, so nothing is asked when the program is already there.
  // [Enter] searches again, and another key gives up.
  while (true) {
    if (const int letter = ProgramDrive(context.dos, module); letter >= 0) {
      // The drive must be selected first, because CurrentDriveDirectory reads whichever drive is
      // current.
      context.dos.DosSelectDrive(letter);
      return CurrentDriveDirectory(context.dos);
    }
    int column = 0;
    int row = 0;
    int key = 0;
    AskBox(context.ui, column, row,
           {InsertPrompt(module.disk_label, shared.home_drive), "",
            "Strike the [Enter] key to continue.", "Strike the [Esc] key to abort."},
           shared.color_table, key);
    if (key != keys::kEnter) return std::nullopt;
  }
}

// Checks that the program exists, then writes the state file if one is named, and returns a single
// kStart step. Unlike the batch ways it does not add a step for the main program.
LaunchOutcome DirectWay(LaunchContext& context, std::string_view base_directory, bool diskette,
                        SharedState& shared, const ModuleRecord& module,
                        std::vector<HandOverStep>& steps) {
  std::optional<std::string> directory;
  std::optional<std::string> boundary;
  if (diskette) {
    directory = FindOnDiskettes(context, shared, module);
    if (!directory) return LaunchOutcome::kGaveUp;
    // On diskette the program lies in the drive's own directory, so that directory is also the
    // boundary.
    boundary = directory;
  } else {
    boundary = HostDirectory(context.dos, base_directory);
    directory = HostDirectory(context.dos, ModuleDirectory(base_directory, module));
  }
  if (!boundary || !directory || !FindProgramFile(*directory, module.program_name, *boundary)) {
    ShowNotFound(context, shared.color_table);
    return LaunchOutcome::kNotFound;
  }

  // Must be set before WriteStateFile, which writes shared out for the started program to read.
  shared.module_code = module.module_code;
  HandOverStep start =
      ProgramStep(HandOverStep::Kind::kStart, *directory, module.program_name, *boundary);
  // Without a state file path the program starts with no arguments. Otherwise the option and the
  // path are two separate arguments, so a path with blanks stays whole.
  if (!context.state_file.empty()) {
    std::string error;
    if (!WriteStateFile(context.state_file, shared, context.home_directory, error)) {
      ShowFailure(context, shared.color_table, "The state file cannot be written.");
      return LaunchOutcome::kFailed;
    }
    start.args = {kCompanionOption, context.state_file};
  }
  // Presented at once because this program is about to end and hand over the screen.
  OneMomentPlease(context.ui, shared.color_table);
  context.ui.video.Present();
  steps = {std::move(start)};
  return LaunchOutcome::kStarted;
}

}  // namespace

// With base ".", module directory "LIFE", a .BAT program "RUN" and comspec "COMMAND.COM" the lines
// are ECHO OFF, CD .\LIFE, COMMAND.COM /C RUN, CD .., and the main program's name.
std::vector<std::string> FixedDiskExecLines(std::string_view base_directory,
                                            const ModuleRecord& module, const ModuleRecord& main,
                                            bool bat_program, std::string_view comspec) {
  std::vector<std::string> lines = {"ECHO OFF"};
  const std::string directory = ModuleDirectory(base_directory, module);
  if (directory != ".") lines.push_back("CD " + directory);
  // DOS does not come back to a batch file that starts another one by its bare name. Running it
  // through the interpreter with /C does return, so the lines after it are reached.
  lines.push_back(bat_program ? std::string(comspec) + " /C " + module.program_name
                              : module.program_name);
  // Tests module_dir, not directory: a base other than "." gets a CD but no CD .., so the main
  // program starts in the base. One CD .. climbs one level, so module_dir must be a single
  // directory name.
  if (!module.module_dir.empty()) lines.push_back("CD ..");
  lines.push_back(main.program_name);
  return lines;
}

// Has no CD lines, as both programs are run from the current drive while the diskettes change.
std::vector<std::string> DisketteExecLines(const ModuleRecord& module, const ModuleRecord& main,
                                           std::string_view home_drive) {
  return {"ECHO OFF", "PAUSE  " + InsertPrompt(module.disk_label, home_drive), module.program_name,
          "PAUSE  " + InsertPrompt(main.disk_label, home_drive), main.program_name};
}

LaunchOutcome LaunchModule(LaunchContext& context, std::string_view base_directory,
                           SharedState& shared, int index, std::vector<HandOverStep>& steps) {
  steps.clear();
  // A valid index also proves that the table is not empty, which the read of record 0 below relies
  // on.
  if (index < 0 || static_cast<size_t>(index) >= shared.module_table.size()) {
    ShowNotFound(context, shared.color_table);
    return LaunchOutcome::kNotFound;
  }
  const ModuleRecord module = DecodeModuleRecord(shared.module_table[static_cast<size_t>(index)]);
  const ModuleRecord main = DecodeModuleRecord(shared.module_table[0]);
  int ready = 0;
  int kind = 0;
  CheckDrive(context.dos, 0, ready, kind);
  // Drive kind 0 is handled as a diskette system, which changes both where programs are looked for
  // and what EXEC.BAT holds.
  const bool diskette = kind == 0;
  if (module.launch_method != 0) {
    return diskette ? DisketteBatchWay(context, shared, module, main, steps)
                    : FixedDiskBatchWay(context, base_directory, shared, module, main, steps);
  }
  return DirectWay(context, base_directory, diskette, shared, module, steps);
}

}  // namespace clientdb
