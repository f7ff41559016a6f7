// Runs the text editor on a headless terminal with scripted keys, over a
// temporary home directory as drive C: (where disk-file printing lands).
//
//   TextEditorHarness t;
//   t.lines = {"first", Soft("second")};
//   t.Run("abc{Enter}");        // {Esc}{Enter} is appended to quit
//   EXPECT_EQ(t.Used(), ...);
//   t.RunUnfinished("{F1}");    // stops inside the last key wait (the screen stays)
#ifndef CLIENTDB_TESTS_SUPPORT_TEXT_EDITOR_HARNESS_H_
#define CLIENTDB_TESTS_SUPPORT_TEXT_EDITOR_HARNESS_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/text_editor.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/host_settings.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "ui/keyboard.h"

namespace clientdb {

// A soft line: the text and the soft-break byte 255.
inline std::string Soft(std::string_view text) { return std::string(text) + '\xFF'; }

struct TextEditorHarness {
  explicit TextEditorHarness(TextEditorLayout editor_layout = NotesEditorLayout(),
                             HostSettings settings = {})
      : layout(std::move(editor_layout)), drives(home.path(), std::move(settings)) {}

  // Runs the editor with script and then {Esc}{Enter}; fails the test when
  // keys are left over or the script runs out.
  void Run(std::string_view script) {
    h.Keys(script);
    h.Keys("{Esc}{Enter}");
    Edit();
    EXPECT_EQ(h.terminal.keys_left(), 0u) << script;
    EXPECT_FALSE(h.terminal.script_overrun()) << script;
  }
  // Runs the editor with script only: the key wait after it ends the run
  // (as Alt-F10 would), so the page shows the state at that wait.
  void RunUnfinished(std::string_view script) {
    h.Keys(script);
    EXPECT_THROW(Edit(), EmergencyExit) << script;
  }

  // The lines in use after the run.
  std::vector<std::string> Used() const {
    return std::vector<std::string>(lines.begin(), lines.begin() + used_lines);
  }

  void Edit() {
    const PrintDevices devices{drives, TableEnvironment({{"PATH", "/nonexistent"}})};
    EditText(h.ui, devices, layout, ports, modified, cursor_column, cursor_line, lines, used_lines,
             h.colors, h.keys);
  }

  TempDirectory home;
  HeadlessUi h;
  TextEditorLayout layout;
  TextPrintPorts ports;
  DriveMap drives;
  std::vector<std::string> lines;
  int used_lines = -1;
  int cursor_line = 1;
  int cursor_column = 1;
  int modified = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SUPPORT_TEXT_EDITOR_HARNESS_H_
