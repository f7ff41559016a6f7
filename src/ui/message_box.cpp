#include "ui/message_box.h"

#include "platform/keys.h"
#include "ui/window.h"

namespace clientdb {

namespace {

// Waits (cursor hidden at row 1, column 1) for a key whose ASCII code is
// first or second; returns that code.
int WaitForAnswer(Ui& ui, int first, int second) {
  for (;;) {
    const KeyPress press = ui.keyboard.WaitKey(1, 1, 0);
    if (press.ascii != 0 && (press.ascii == first || press.ascii == second)) return press.ascii;
  }
}

}  // namespace

void MessageBox(Ui& ui, int& column, int& row, const std::vector<std::string>& lines,
                const ColorTable& colors) {
  WinOpen(ui, column, row, lines, colors);
  WaitForAnswer(ui, keys::kEnter, keys::kEnter);
  WinClose(ui);
}

void AskBox(Ui& ui, int& column, int& row, const std::vector<std::string>& lines,
            const ColorTable& colors, int& key) {
  WinOpen(ui, column, row, lines, colors);
  key = WaitForAnswer(ui, keys::kEnter, keys::kEsc);
  WinClose(ui);
}

void OneMomentPlease(Ui& ui, const ColorTable& colors) {
  int column = 0;
  int row = 0;
  WinOpen(ui, column, row, {"One Moment Please"}, colors);
}

}  // namespace clientdb
