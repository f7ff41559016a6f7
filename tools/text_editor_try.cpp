/*
 * Reads a text file into editor lines, edits them on the terminal and writes them back once the
 * user has agreed. TryTextEditorOnTerminal leads through these steps: EditorLinesFromText refuses
 * a text that is too long before the screen is touched, EditOnTerminal changes the lines in place
 * and reports in EditOutcome, and TextFromEditorLines makes the new contents. Up to that last step
 * the file is not written, so a refusal or an emergency exit leaves it as it was.
 */
#include "text_editor_try.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "dos/text.h"
#include "output/output_port.h"
#include "output/text_editor_buffer.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "platform/terminal_ncurses.h"
#include "tool_files.h"
#include "ui/default_tables.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/screen_buffer.h"
#include "ui/ui.h"
#include "ui/video.h"
#include "ui/window.h"

namespace clientdb {

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] = "usage: clientdb-install notes-try FILE [--letter]";

// One line of the file as editor lines: pieces of at most width bytes, cut
// at the last blank that fits (or at width when there is none), all soft but
// the last, which keeps the line's own state.
void SplitIntoLines(std::string text, bool soft, int width, std::vector<std::string>& out) {
  TrimRight(text);
  while (static_cast<int>(text.size()) > width) {
    size_t cut = width;
    size_t rest = width;
    // Starts at the byte just after a full piece, so a word ending exactly at the width stays
    // whole. Width 11 cuts "hello brave world" into "hello brave" and "world"; width 10 gives
    // three lines.
    for (size_t i = width; i > 0; --i) {
      if (!IsBlank(text[i])) continue;
      std::string kept = text.substr(0, i);
      TrimRight(kept);
      // Nothing but blanks lies before this one, so the cut stays at the width and no empty line
      // is produced.
      if (kept.empty()) break;
      cut = kept.size();
      rest = i + 1;
      break;
    }
    out.push_back(text.substr(0, cut) + kSoftBreak);
    text.erase(0, rest);
    TrimLeft(text);
  }
  if (soft) text += kSoftBreak;
  out.push_back(std::move(text));
}

// saved records the user's consent; the caller writes the file. It is set only when modified is.
struct EditOutcome {
  bool saved = false;
  bool modified = false;
  bool emergency_exit = false;
};

bool AskToSave(Ui& ui, const std::string& name, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  int key = 0;
  // The name is held to 54 characters, which keeps the question within 75.
  AskBox(ui, column, row,
         {"Save the changes to " + name.substr(0, 54) + "?", "", "Press the [Enter] key to save.",
          "Press the [Esc] key to leave the file as it was."},
         colors, key);
  // Any key other than Enter counts as no.
  return key == 13;
}

bool EditOnTerminal(const fs::path& file, std::vector<std::string>& lines,
                    const TextEditorLayout& layout, EditOutcome& outcome, std::string& error) {
  std::unique_ptr<Terminal> terminal = OpenTerminal(DisplayMode::kAuto, &error);
  if (!terminal) return false;
  const fs::path directory = fs::absolute(file).parent_path();
  HostSettings settings;
  settings.printers[0] = (directory / "LPT1.PRN").string();
  settings.printers[1] = (directory / "LPT2.PRN").string();
  DriveMap drives(directory.string(), settings);
  const PrintDevices devices{drives};
  const TextPrintPorts ports;

  Video video(*terminal, terminal->ColorCount() == 0);
  ScreenBuffer sb(video);
  Keyboard keyboard(video);
  Ui ui{video, sb, keyboard};
  const ColorTable colors = DefaultColorSet(video.monochrome());
  const KeyTable keys = DefaultKeyTable();
  const std::string name = Utf8ToCp437(file.filename().string());

  ClearScreen(ui, colors);
  DrawTitles(ui, "Client Database", "TEXT EDITOR TRY: " + name, colors);
  int modified = 0;
  int cursor_line = 1;
  int cursor_column = 1;
  int used_lines = 0;
  // An emergency exit thrown by these calls is caught here, so the return to text mode below still
  // happens and saved stays false.
  try {
    EditText(ui, devices, layout, ports, modified, cursor_column, cursor_line, lines, used_lines,
             colors, keys);
    outcome.modified = modified == 1;
    if (outcome.modified && AskToSave(ui, name, colors)) {
      // Drops the unused lines, so that the caller can write the whole vector.
      lines.resize(used_lines);
      outcome.saved = true;
    }
  } catch (const EmergencyExit&) {
    outcome.emergency_exit = true;
  }
  video.SetTextMode();
  video.Present();
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> EditorLinesFromText(std::string_view utf8, int width,
                                                            int max_lines, std::string& error) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(utf8)) {
    std::string text = Utf8ToCp437(line);
    // Tested after the conversion, when the no-break space has become the soft-break byte. It is
    // taken off before splitting so that it does not count towards the width.
    const bool soft = !text.empty() && text.back() == kSoftBreak;
    if (soft) text.pop_back();
    SplitIntoLines(std::move(text), soft, width, lines);
  }
  // Done before the limit is tested, so blank lines at the end of a file do not get it refused.
  while (!lines.empty() && (lines.back().empty() || lines.back() == std::string(1, kSoftBreak))) {
    lines.pop_back();
  }
  if (static_cast<int>(lines.size()) > max_lines) {
    error = "the text needs " + std::to_string(lines.size()) + " lines of " +
            std::to_string(width) + " characters; the editor holds " + std::to_string(max_lines);
    return std::nullopt;
  }
  return lines;
}

std::string TextFromEditorLines(const std::vector<std::string>& lines, int used_lines) {
  std::string text;
  for (int n = 0; n < used_lines && n < static_cast<int>(lines.size()); ++n) {
    // A soft-break byte becomes a no-break space again, so the next load finds the same soft
    // lines.
    text += Cp437ToUtf8(lines[n]);
    text += '\n';
  }
  return text;
}

bool TryTextEditorOnTerminal(const std::vector<std::string>& arguments, std::string& error) {
  const bool letter = arguments.size() == 2 && arguments[1] == "--letter";
  if (arguments.empty() || arguments.size() > 2 || (arguments.size() == 2 && !letter)) {
    error = kUsage;
    return false;
  }
  const fs::path file = arguments[0];
  const TextEditorLayout layout = letter ? LetterEditorLayout() : NotesEditorLayout();
  std::string text;
  // A file that does not exist starts as an empty text; one that cannot be read ends the command,
  // so it is not replaced by an empty one.
  if (fs::exists(file)) {
    std::optional<std::string> data = ReadHostFile(file, error);
    if (!data) return false;
    text = std::move(*data);
  }
  std::string reason;
  std::optional<std::vector<std::string>> lines =
      EditorLinesFromText(text, layout.width, layout.max_lines, reason);
  if (!lines) {
    error = file.string() + ": " + reason;
    return false;
  }
  EditOutcome outcome;
  if (!EditOnTerminal(file, *lines, layout, outcome, error)) return false;
  if (outcome.saved) {
    if (!WriteHostFile(file, TextFromEditorLines(*lines, static_cast<int>(lines->size())), error)) {
      return false;
    }
    std::printf("%s: saved\n", file.string().c_str());
  } else if (outcome.emergency_exit) {
    std::printf("%s: left with Alt-F10, nothing saved\n", file.string().c_str());
  } else {
    std::printf("%s: %s\n", file.string().c_str(),
                outcome.modified ? "changes not saved" : "unchanged");
  }
  return true;
}

}  // namespace clientdb
