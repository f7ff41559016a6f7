// The example proposal module: the marked clients' names and premiums,
// printed to PROPOSAL.PRN in the home and shown on the screen; then back to
// the proposal system (directly, when it was started with the state file;
// through EXEC.BAT otherwise).
#include <cstdio>
#include <string>
#include <vector>

#include "batch/state_file.h"
#include "companion.h"
#include "dos/record_file.h"
#include "platform/keys.h"
#include "session.h"
#include "ui/window.h"

namespace clientdb {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "clientdb-companion: %s\n", message.c_str());
  return 1;
}

bool PrintLines(Dos& dos, const std::vector<std::string>& lines) {
  std::string text = "Proposals: names and premiums of the marked clients\r\n\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  RecordFile file;
  return file.Open(dos, kProposalFile, 1, RecordFile::Mode::kOpenOrCreate) == 0 &&
         file.Truncate(0) && file.WriteAt(0, text);
}

int RunOnTerminal(const FamilyProgram& program, Session& session,
                  std::vector<HandOverStep>& steps) {
  SharedState shared;
  std::string error;
  std::string home;
  const bool direct = program.state_file.has_value();
  if (direct && !ReadStateFile(*program.state_file, shared, home, error)) {
    session.Close();
    return Fail(error);
  }
  if (!direct) BuildCompanionState(session.dos(), session.clock(), session.monochrome(), shared);

  Ui& ui = session.ui();
  const ColorTable& colors = shared.color_table;
  std::vector<std::string> lines = ProposalLines(session.dos(), ui.sb, shared.storage_drive, error);
  if (!error.empty()) lines = {error};
  if (lines.empty()) lines = {"No client files are marked."};
  const bool printed = PrintLines(session.dos(), lines);

  ClearScreen(ui, colors);
  DrawTitles(ui, "Client Database Family", "PROPOSALS: NAMES AND PREMIUMS", colors);
  DrawFooter(ui, "[Enter]Back to the proposal system", colors);
  lines.insert(lines.begin(), {printed ? std::string("Printed to ") + kProposalFile + ":"
                                       : std::string(kProposalFile) + " cannot be written.",
                               ""});
  PutLines(ui, colors, 4, lines);
  ui.video.Locate(25, 80, 0);
  ui.video.Present();
  while (session.ui().keyboard.WaitKey(80, 25, 0).ascii != keys::kEnter) {
  }
  // Started directly, the module hands back itself; through EXEC.BAT the
  // batch steps bring the proposal system back.
  if (direct) session.Launch(shared, 0, steps);
  return 0;
}

}  // namespace

int RunProposalModule(const FamilyProgram& program) {
  Session session(program.home);
  if (!session.ok()) return Fail(session.error());
  std::vector<HandOverStep> steps;
  int status = 0;
  try {
    status = RunOnTerminal(program, session, steps);
  } catch (const EmergencyExit&) {
    steps.clear();
  }
  session.Close();
  if (status != 0) return status;
  return steps.empty() ? 0 : CarryOutHandOver(steps);
}

}  // namespace clientdb
