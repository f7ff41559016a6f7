/*
 * Shows the batch menu in a loop and carries out the chosen entry until one ends the menu.
 * BatchRun::Run reads the choice, turns it down when it needs marked clients and there are none,
 * and hands it to Carry, whose BatchReturn decides whether the loop goes on. What was changed is
 * noted in outcome_, which Run returns on each way out. The variable mode links the two: 0 means
 * that the screen has to be drawn again before the menu.
 */
#include "batch/batch_menu.h"

#include <algorithm>

#include "platform/keys.h"
#include "store/batch_marks.h"
#include "store/store_messages.h"
#include "ui/menu.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMenuRow = 5;
constexpr int kMenuColumn = 21;
constexpr int kMenuRows = 12;
constexpr int kMenuMinWidth = 34;
constexpr int kLineLength = 34;
constexpr char kLineCharacter = '\xC4';

std::string Footer(const std::string& arrows) {
  const std::string left = "[F1]Help";
  const std::string right = "[F9]Map  [" + arrows + "]Select  [PgUp]Cancel";
  std::string text = left;
  // With two arrow characters the right part is 33 long, so the left part is padded to 47 and the
  // line fills 80 columns.
  text.resize(std::max<size_t>(left.size(), 80 - right.size()), ' ');
  return text + right;
}

// "58 clients", "1 client".
std::string Clients(int count) {
  return std::to_string(count) + (count == 1 ? " client" : " clients");
}

class BatchRun {
 public:
  BatchRun(BatchMenuContext& context, const BatchHooks& hooks) : c_(context), hooks_(hooks) {}

  BatchOutcome Run() {
    const std::vector<std::string> items = BatchMenuItems();
    // Kept outside the loop, so that the menu comes back at the entry and window row where it was
    // left.
    int current = 1;
    int window_row = 1;
    int mode = 0;
    for (;;) {
      if (mode == 0) DrawScreen();
      int result = 0;
      c_.ui.video.Locate(kMenuRow, kMenuColumn);
      Menu(c_.ui, items, "Batch Functions:", c_.keys, c_.colors, MenuFunctionKeyOption(9),
           kMenuRows, kMenuMinWidth, mode, result, current, window_row);
      mode = 1;
      if (result == kMenuCancelled) return outcome_;
      if (result == kMenuHelp) {
        Show(kMsgHelpBatchMenu, kMsgTypeHelp);
        continue;
      }
      if (result == 109) {
        if (hooks_.show_map) hooks_.show_map();
        continue;
      }
      if (result != kMenuChosen && result != kMenuPageDown) continue;
      // Entries that work on marked clients stop here, so Carry can count on at least one mark for
      // them.
      if (BatchEntryNeedsMarks(current) && !AnyClientMarked(c_.master)) {
        Show(kMsgNoClientMarked, kMsgTypeBox);
        continue;
      }
      switch (Carry(current, mode)) {
        case BatchReturn::kMenu:
          break;
        case BatchReturn::kClientList:
          return outcome_;
        case BatchReturn::kHandOver:
          outcome_.hand_over_requested = true;
          return outcome_;
      }
    }
  }

 private:
  void DrawScreen() {
    ClearScreen(c_.ui, c_.colors);
    DrawTitles(c_.ui, "Client Database", "BATCH FUNCTIONS MENU", c_.colors);
    DrawFooter(c_.ui, Footer(c_.arrows_text), c_.colors);
  }

  int Show(int number, int type) {
    int column = 0;
    int row = 0;
    int key = 0;
    c_.messages.ShowMessage(c_.ui, c_.colors, number, type, column, row, key);
    return key;
  }

  // A question with fills; true for [Enter].
  bool Ask(int number, const std::vector<std::string>& fills) {
    int column = 0;
    int row = 0;
    int key = 0;
    c_.messages.ShowMessage(c_.ui, c_.colors, number, kMsgTypeQuestion, fills, column, row, key);
    return key == keys::kEnter;
  }

  // Clearing and inverting ask first when a client is marked, naming how
  // many marks change; true to go on.
  bool ConfirmMarkChange(bool clear) {
    const int marked = MarkedClientCount(c_.master);
    // With no marks there are none to lose: clearing changes nothing and inverting only adds
    // marks, so no question is needed.
    if (marked == 0) return true;
    if (clear) return Ask(kMsgConfirmClearMarks, {Clients(marked)});
    // With 58 clients of which 20 are marked, the fills are "58 clients", "20" and "38", the last
    // being the number marked after inverting.
    const int all = c_.master.entry_count();
    return Ask(kMsgConfirmInvertMarks,
               {Clients(all), std::to_string(marked), std::to_string(all - marked)});
  }

  // A failed write is named; the marks or clients written before it stay.
  void ReportFailure(const Status& status) {
    if (!status.ok()) Show(kMsgBatchWriteFailed, kMsgTypeBox);
  }

  // A damaged MASTER is used for reading only: its box, and nothing changes.
  bool RefusedReadOnly() {
    if (!c_.master.read_only()) return false;
    ShowReadOnlyFiles(c_.env, c_.storage_drive);
    return true;
  }

  // The chosen entry's function; mode becomes 0 when the menu's screen must
  // be drawn again.
  BatchReturn Carry(int entry, int& mode) {
    switch (entry) {
      case kBatchClearFlags:
      case kBatchInvertFlags: {
        const bool clear = entry == kBatchClearFlags;
        // Comes before the question, so that nobody confirms a change that cannot be made.
        if (RefusedReadOnly()) return BatchReturn::kMenu;
        if (!ConfirmMarkChange(clear)) return BatchReturn::kMenu;
        // The window stays up during the work; WinClose takes it away before ReportFailure can
        // open a box of its own.
        Show(clear ? kMsgClearingFlags : kMsgInvertingFlags, kMsgTypeWindow);
        const Status status =
            ChangeAllMarks(c_.env.dos, c_.master, clear ? MarkChange::kClear : MarkChange::kInvert);
        WinClose(c_.ui);
        // Set even when the write failed, since marks written before the failure stay changed.
        outcome_.files_changed = true;
        ReportFailure(status);
        return BatchReturn::kClientList;
      }
      case kBatchProposals:
        if (c_.entered_from_companion == 0) {
          Show(kMsgNotFromProposalSystem, kMsgTypeBox);
          return BatchReturn::kMenu;
        }
        if (!hooks_.print_proposals) return BatchReturn::kMenu;
        // Only matters when the hook returns kMenu: Run then draws the menu's screen again over
        // whatever the hook showed.
        mode = 0;
        return hooks_.print_proposals();
      case kBatchMergePrint:
      case kBatchListPrint:
        if (!hooks_.print_run) return BatchReturn::kMenu;
        hooks_.print_run(entry == kBatchMergePrint);
        mode = 0;
        return BatchReturn::kMenu;
      case kBatchDelete: {
        if (RefusedReadOnly()) return BatchReturn::kMenu;
        const int marked = MarkedClientCount(c_.master);
        if (!Ask(kMsgConfirmDeleteMarked,
                 {std::to_string(marked) + " marked client file" + (marked == 1 ? "" : "s")})) {
          return BatchReturn::kMenu;
        }
        Show(kMsgDeletingMarked, kMsgTypeWindow);
        int deleted = 0;
        const Status status = DeleteMarkedClients(c_.env, c_.master, c_.file_version, deleted);
        WinClose(c_.ui);
        outcome_.files_changed = true;
        // Goes by the count and not by the status, so a deletion that failed halfway is still
        // reported to the caller.
        outcome_.clients_deleted = deleted > 0;
        ReportFailure(status);
        return BatchReturn::kClientList;
      }
      case kBatchImport:
      case kBatchExport: {
        const auto& hook = entry == kBatchImport ? hooks_.import_files : hooks_.export_files;
        if (!hook) return BatchReturn::kMenu;
        mode = 0;
        const BatchReturn back = hook();
        // Any return other than kMenu counts as a change of the files, for export as well as
        // import.
        if (back != BatchReturn::kMenu) outcome_.files_changed = true;
        return back;
      }
      default:
        return BatchReturn::kMenu;
    }
  }

  BatchMenuContext& c_;
  const BatchHooks& hooks_;
  BatchOutcome outcome_;
};

}  // namespace

std::vector<std::string> BatchMenuItems() {
  // The zero byte is built by count because a plain literal would end at it; the text is 35
  // characters long.
  const std::string line = std::string(1, '\0') + std::string(kLineLength, kLineCharacter);
  return {"Clear all batch flags",
          "Invert all batch flags",
          line,
          "Print selected proposals",
          line,
          "Merge print selected files",
          "List print selected files",
          "Delete selected files",
          "Import selected files",
          "Export selected files"};
}

// Clearing, inverting and importing stay open without marks; inverting from none is a way to mark
// all clients at once.
bool BatchEntryNeedsMarks(int entry) {
  return entry == kBatchProposals || entry == kBatchMergePrint || entry == kBatchListPrint ||
         entry == kBatchDelete || entry == kBatchExport;
}

BatchOutcome BatchMenu(BatchMenuContext& context, const BatchHooks& hooks) {
  return BatchRun(context, hooks).Run();
}

}  // namespace clientdb
