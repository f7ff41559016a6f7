/*
 * Runs a menu of date spans and, for the chosen one, a scrolling window of events with keys to
 * open, mark and print them. RunAgenda turns the menu choice into a pair of dates, and the
 * window's Run collects the events, paints the frame and then repaints the rows before each wait
 * for a key. The key actions share the event list, the cursor and the scroll position, and the
 * list is collected again after a client is opened. Events are collected without their texts, so
 * the source that fills them must stay alive as long as the list does.
 */
#include "shell/agenda_screen.h"

#include <algorithm>
#include <optional>

#include "dos/dates.h"
#include "output/output_port_dialogs.h"
#include "screens/defaults_list.h"
#include "search/condition_dialogs.h"
#include "shell/agenda_source.h"
#include "shell/damaged_store.h"
#include "shell/location_map.h"
#include "shell/record_editing.h"
#include "shell/selection_loop.h"
#include "shell/system_selection.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/key_list.h"
#include "ui/menu.h"
#include "ui/message_numbers.h"
#include "ui/tables.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kSpanMenuRow = 7;
constexpr int kSpanMenuColumn = 23;
constexpr int kSpanMenuWidth = 34;
constexpr int kWeekDays = 7;
constexpr int kMonthDays = 30;

constexpr int kSpanRow = 3;
constexpr int kHeadingRow = 4;
constexpr int kFirstRow = 5;
constexpr int kRows = 19;  // rows 5-23
// Directly under the last event row (5 + 19 = 24), so it has to move along with kFirstRow and
// kRows.
constexpr int kScrollRow = 24;

// Indexes into the shell's colour table, read through AgendaWindow::Attr.
constexpr int kSlotTitle = 1;
constexpr int kSlotOverdue = 6;
constexpr int kSlotHeading = 12;
constexpr int kSlotRow = 13;
constexpr int kSlotHighlight = 14;

// A function key comes back as 100 plus its number, so these must match the keys offered with
// MenuFunctionKeyOption(4) and (9).
constexpr int kPrintKey = 104;  // [F4]
constexpr int kMapKey = 109;    // [F9]

// The order is fixed by the switch in RunAgenda, which tests the position counted from 1.
const std::vector<std::string> kSpanItems = {"Today", "This week", "The next 30 days",
                                             "A range of dates"};

// Pads between the two parts so that right ends in column 80: with an 8 character left and a 30
// character right, left is padded to 50. Long parts still keep one space between them, and the
// line then exceeds 80. right may have at most 80 characters, because the subtraction is unsigned.
std::string Footer(std::string_view left, std::string_view right) {
  std::string text(left);
  text.resize(std::max<size_t>(text.size() + 1, 80 - right.size()), ' ');
  return text + std::string(right);
}

// The result is exactly width characters: longer text is cut, and an odd space goes to the right.
// In a width of 80, 15 characters get 32 spaces before and 33 after.
std::string Centred(const std::string& text, size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  std::string out((width - text.size()) / 2, ' ');
  out += text;
  out.resize(width, ' ');
  return out;
}

CivilDate Today(const Shell& shell) {
  const DateTime now = shell.dos.clock().Now();
  return CivilDate{now.year, now.month, now.day};
}

// Goes through the day number so that month and year ends carry over: March 28 plus 6 days is
// April 3.
CivilDate AddDays(const CivilDate& date, int days) {
  return DateOfDayNumber(DayNumber(date) + days);
}

// MMDDYY in the FullYear window of today.
CivilDate DigitsDate(const std::string& digits, int current_year) {
  // Reads two digits as a number. "031525" gives month 3 from offset 0, day 15 from offset 2 and
  // year 25 from offset 4, which FullYear completes. digits must hold at least six digit
  // characters.
  const auto two = [&](size_t at) { return (digits[at] - '0') * 10 + (digits[at + 1] - '0'); };
  return CivilDate{FullYear(two(4), current_year), two(0), two(2)};
}

int ShowNumbered(Shell& shell, int number, int type, const std::vector<std::string>& fills = {}) {
  int column = 0;
  int row = 0;
  int key = 0;
  shell.messages.ShowMessage(shell.ui, shell.colors(), number, type, fills, column, row, key);
  return key;
}

void ShowMap(Shell& shell) {
  const LocationMapSource map{shell.dos, shell.shared.client_summary};
  ShowLocationMap(shell.ui, shell.colors(), map, kPlaceAgenda);
}

// The two dates of "A range of dates"; false when cancelled.
bool AskRange(Shell& shell, CivilDate& from, CivilDate& to) {
  FieldEditContext edit(shell.ui, shell.keys(), shell.colors(), shell.dos.clock().Now().year);
  const DefaultsContext defaults{edit, shell.dos, shell.dos.clock(), shell.tables,
                                 shell.options.defaults.entries};
  const SearchDialogContext dialogs{defaults, shell.options.search, shell.messages,
                                    shell.master.location(), [&] { ShowMap(shell); }};
  std::string first;
  std::string last;
  // from and to are written only after the dialog was accepted, so a cancelled one leaves the
  // caller's dates alone.
  if (!AskDateRange(dialogs, "Agenda", first, last)) return false;
  from = DigitsDate(first, edit.current_year);
  to = DigitsDate(last, edit.current_year);
  // Dates in reverse order are swapped, so the span handed on never ends before it starts.
  if (DayNumber(to) < DayNumber(from)) std::swap(from, to);
  return true;
}

// One span's events with a cursor. current_ and top_ are indexes from 0 into events_, and Move
// keeps top_ <= current_ < top_ + kRows, which DrawRows and the cursor row in Run rely on. The
// shell and the editor are held by reference and must outlive the window.
class AgendaWindow {
 public:
  AgendaWindow(Shell& shell, ShellClientEditor& editor, const CivilDate& from,
               const CivilDate& to)
      : shell_(shell), editor_(editor), from_(from), to_(to) {}

  void Run() {
    Collect();
    if (events_.empty()) {
      ShowNumbered(shell_, kMsgAgendaEmpty, kMsgTypeBox, {LongDateText(from_), LongDateText(to_)});
      return;
    }
    Draw();
    for (;;) {
      DrawRows();
      // The third argument is the screen row of the current event: with current_ 25 and top_ 7 it
      // is 5 + 25 - 7 = 23, the last event row.
      const std::optional<KeyPress> waited =
          shell_.ui.keyboard.WaitKeyFor(-1, 1, kFirstRow + current_ - top_, 0);
      // Without a key the loop starts over, which also draws the rows again.
      if (!waited) continue;
      const KeyPress& press = *waited;
      const KeyTable& keys = shell_.keys();
      const std::optional<int> choice = MenuChoiceResult(keys, press.key);
      if (choice == kMenuCancelled) return;
      if (choice == kMenuChosen) {
        Open();
      } else if (choice == kMenuPageDown) {
        // Pages one way only, since [PgUp] leaves the window. Move stops at the last event.
        Move(current_ + kRows);
      } else if (choice == kMenuHelp) {
        ShowNumbered(shell_, kMsgHelpAgenda, kMsgTypeHelp);
      } else if (KeyInEntry(keys, kKeyMark, press.key)) {
        ToggleMark();
      } else if (KeyInEntry(keys, kKeyUp, press.key)) {
        Move(current_ - 1);
      } else if (KeyInEntry(keys, kKeyDown, press.key)) {
        Move(current_ + 1);
      } else if (KeyInEntry(keys, kKeyFirst, press.key)) {
        Move(0);
      } else if (KeyInEntry(keys, kKeyLast, press.key)) {
        Move(static_cast<int>(events_.size()) - 1);
      } else if (const std::optional<int> key = MenuFunctionKeyResult(
                     press, MenuFunctionKeyOption(4) | MenuFunctionKeyOption(9))) {
        if (*key == kPrintKey) Print();
        if (*key == kMapKey) ShowMap(shell_);
      }
      // Open collects again and may find nothing left. The loop has to end then, because Open and
      // ToggleMark index events_ without testing for an empty list.
      if (events_.empty()) return;
    }
  }

 private:
  // The events without their texts: each row fills its own when drawn.
  void Collect() {
    AgendaQuery query;
    query.today = Today(shell_);
    query.from = from_;
    query.to = to_;
    query.text = false;
    // Built anew on each collection, so the places and the policy data file are looked up again.
    // DrawRows and Print later fill the texts through this same object.
    source_.emplace(shell_);
    events_ = source_->Collect(query);
    // The list may have shrunk since the last collection. With current_ 29, top_ 11 and now 10
    // events, current_ becomes 9 and Move brings top_ down to 9.
    current_ = std::clamp(current_, 0, std::max(0, static_cast<int>(events_.size()) - 1));
    Move(current_);
  }

  // Clamps the position to the list, so callers may pass one that is out of range, and then
  // scrolls just far enough to show it. Moving down from 18 to 19 with top_ 0 gives top_ = 19 - 19
  // + 1 = 1. An empty list gives position 0.
  void Move(int position) {
    const int last = static_cast<int>(events_.size()) - 1;
    current_ = std::clamp(position, 0, std::max(last, 0));
    if (current_ < top_) top_ = current_;
    if (current_ >= top_ + kRows) top_ = current_ - kRows + 1;
  }

  uint8_t Attr(int slot) const { return static_cast<uint8_t>(shell_.colors()[slot]); }

  // Paints the fixed parts, leaving the event rows and the scroll line to DrawRows. It is called
  // again after actions that draw over the screen.
  void Draw() {
    Ui& ui = shell_.ui;
    ClearScreen(ui, shell_.colors());
    DrawTitles(ui, "Client Database", "AGENDA", shell_.colors());
    ui.video.Locate(kSpanRow, 1);
    ui.video.PutText(Centred(AgendaSpanText(from_, to_), 80), 80, Attr(kSlotTitle));
    ui.video.Locate(kHeadingRow, 1);
    ui.video.PutText(AgendaHeading(), 80, Attr(kSlotHeading));
    DrawFooter(ui,
               Footer("[F1]Help [F4]Print [F9]Map", "[Enter]Open [Space]Mark [PgUp]Back"),
               shell_.colors());
  }

  void DrawRows() {
    Ui& ui = shell_.ui;
    for (int r = 0; r < kRows; ++r) {
      const int index = top_ + r;
      std::string text(80, ' ');
      int slot = kSlotRow;
      if (index < static_cast<int>(events_.size())) {
        AgendaEvent& event = events_[static_cast<size_t>(index)];
        // Texts are fetched only for the rows in view, at most 19 per redraw, which keeps a long
        // span quick to open.
        source_->Fill(event);
        const std::string line = AgendaScreenLine(event);
        text.replace(0, line.size(), line);
        // Index 79 is column 80, so the mark replaces whatever the line has there.
        if (event.marked) text[79] = kMarkCharacter;
        if (event.overdue) slot = kSlotOverdue;
        // Tested last, so the cursor's colour wins over the overdue colour.
        if (index == current_) slot = kSlotHighlight;
      }
      ui.video.Locate(kFirstRow + r, 1);
      ui.video.PutText(text, 80, Attr(slot));
    }
    const std::string scroll = "Event " + std::to_string(current_ + 1) + " of " +
                               std::to_string(events_.size());
    ui.video.Locate(kScrollRow, 1);
    ui.video.PutText(Centred(scroll, 80), 80, Attr(kSlotHeading));
  }

  // The MASTER entry of the event's client now (the entries may have moved).
  int EntryOf(const AgendaEvent& event, KeyEntry& entry) {
    // The index remembered in the event is tried first, but counts only if the entry there still
    // has the client's record number. Otherwise the client is searched by that number. A result of
    // 0 means the client was not found or its entry could not be read; with any other result entry
    // is filled.
    if (shell_.master.ReadEntry(event.entry_index, entry) &&
        entry.record_number == event.client_number) {
      return event.entry_index;
    }
    const int index = shell_.master.FindRecordEntry(event.client_number);
    if (index == 0 || !shell_.master.ReadEntry(index, entry)) return 0;
    return index;
  }

  // [Enter]: the client's record on the page of the event, saved as on the
  // client list; a renewal goes to the client's screen systems, where its
  // policy is. The agenda is collected again afterwards.
  void Open() {
    const AgendaEvent event = events_[static_cast<size_t>(current_)];
    KeyEntry entry;
    const int index = EntryOf(event, entry);
    if (index == 0) return Refresh();
    if (!EntryUsable(shell_, shell_.master, shell_.master_health, index)) return Refresh();
    // LoadClient takes its client from a key list, so a list of one row is made up with this
    // client as its current entry.
    KeyListState list;
    list.current = index;
    list.window_row = 1;
    list.row_records[1] = entry.record_number;
    if (!LoadClient(shell_.dos, shell_.master, list, shell_.tables, shell_.client)) {
      ReportDamage(shell_, shell_.master, shell_.master_health,
                   "MASTER.DTA: the record of \"" + EntryName(entry, shell_.master.key_order()) +
                       "\" cannot be read");
      return Refresh();
    }
    if (!shell_.client.notes_fault.empty()) {
      ReportDamage(shell_, shell_.master, shell_.master_health, shell_.client.notes_fault);
    }
    // Without loaded sub systems there is no policy screen to go to, and a renewal opens the
    // client record like the other events.
    const bool to_policies = event.kind == AgendaKind::kRenewal && shell_.sub_systems_loaded();
    if (!to_policies) {
      editor_.OpenOnScreen(event.screen);
      const RecordScreenOutcome outcome = editor_.EditClient(shell_.client);
      if (outcome.cancelled) return Refresh();
    }
    // Reached directly for a renewal and also after an edit that was not cancelled, so the system
    // selection below follows both when sub systems are loaded. The client is made current before
    // that selection runs.
    SetCurrentClient(shell_.dos, shell_.master, shell_.tables, shell_.client.client_number,
                     shell_.shared.client_summary);
    ReopenDataFiles(shell_);
    if (shell_.sub_systems_loaded()) SelectScreenSystem(shell_, kClientListOptions);
    Refresh();
  }

  void Refresh() {
    Collect();
    // An empty list is not drawn, since Run leaves the window right after.
    if (!events_.empty()) Draw();
  }

  // [Space]: the client's mark in MASTER, written before it is shown.
  void ToggleMark() {
    if (RefuseChange(shell_, shell_.master)) return;
    AgendaEvent& event = events_[static_cast<size_t>(current_)];
    KeyEntry entry;
    const int index = EntryOf(event, entry);
    if (index == 0) return;
    // Flips the flag just read from MASTER, not event.marked, which may be out of date by now.
    const int flag = entry.batch_flag ^ 1;
    if (!shell_.master.WriteBatchFlag(index, flag)) {
      // The events keep their old marks after a failed write, so the rows still show what was last
      // known to be stored.
      ShowWriteFailed(shell_);
      Draw();
      return;
    }
    // A client can have several events in the span, and all of their rows carry the client's mark.
    for (AgendaEvent& other : events_) {
      if (other.client_number == event.client_number) other.marked = flag != 0;
    }
  }

  // [F4]: the agenda through the output port selection, with a heading on
  // every page.
  void Print() {
    FieldEditContext edit(shell_.ui, shell_.keys(), shell_.colors(), shell_.dos.clock().Now().year);
    const PrintDevices devices{shell_.dos.drives()};
    PrintContext print{edit,
                       shell_.messages,
                       devices,
                       shell_.shared.printer_codes,
                       shell_.shared.port_devices,
                       shell_.master.location(),
                       shell_.state.arrows_text};
    OutputPort port;
    // The port is opened only after one was selected, and CloseOutput runs only if opening
    // succeeded.
    if (SelectOutputPort(print, port) && OpenOutput(print, port)) {
      // Every event goes on paper, including those never scrolled into view, whose texts are still
      // missing.
      for (AgendaEvent& event : events_) source_->Fill(event);
      // Output to the screen passes a page length of 0 in place of the port's own.
      const std::vector<std::vector<std::string>> pages = AgendaPrintPages(
          events_, AgendaSpanText(from_, to_), port.is_screen ? 0 : port.page_length);
      int abort = 0;
      for (const std::vector<std::string>& page : pages) {
        for (const std::string& line : page) {
          PortWriteLine(port, line);
          // Counted before CheckPause, so that it sees the line just written.
          ++port.line_on_page;
          CheckPause(print, port, abort);
          // An abort leaves both loops and skips EndPage, but the output is still closed below.
          if (abort != 0) break;
        }
        if (abort != 0) break;
        EndPage(port, shell_.shared.printer_codes);
      }
      CloseOutput(print, port);
    }
    Draw();
  }

  Shell& shell_;
  ShellClientEditor& editor_;
  CivilDate from_;
  CivilDate to_;
  // Empty until the first Collect. DrawRows and Print use it without a test, so Collect must come
  // first.
  std::optional<AgendaSource> source_;
  std::vector<AgendaEvent> events_;
  int current_ = 0;
  int top_ = 0;
};

}  // namespace

void ShowAgendaWindow(Shell& shell, ShellClientEditor& editor, const CivilDate& from,
                      const CivilDate& to) {
  AgendaWindow window(shell, editor, from, to);
  window.Run();
}

// current and window_row live outside the loop, so the menu comes back on the last choice. mode 0
// clears and repaints the whole screen first; it is set again after the agenda window or a
// cancelled range dialog, while help and the map return with mode 1.
void RunAgenda(Shell& shell, ShellClientEditor& editor) {
  int current = 1;
  int window_row = 1;
  int mode = 0;
  const std::string footer =
      Footer("[F1]Help", "[F9]Map  [" + shell.state.arrows_text + "]Select  [PgUp]Cancel");
  for (;;) {
    if (mode == 0) {
      ClearScreen(shell.ui, shell.colors());
      DrawTitles(shell.ui, "Client Database", "AGENDA", shell.colors());
      DrawFooter(shell.ui, footer, shell.colors());
    }
    int result = 0;
    shell.ui.video.Locate(kSpanMenuRow, kSpanMenuColumn);
    Menu(shell.ui, kSpanItems, "Agenda Span:", shell.keys(), shell.colors(),
         MenuFunctionKeyOption(9), static_cast<int>(kSpanItems.size()), kSpanMenuWidth, mode,
         result, current, window_row);
    mode = 1;
    if (result == kMenuCancelled) return;
    if (result == kMenuHelp) {
      ShowNumbered(shell, kMsgHelpAgendaSpan, kMsgTypeHelp);
      continue;
    }
    if (result == kMapKey) {
      ShowMap(shell);
      continue;
    }
    if (result != kMenuChosen && result != kMenuPageDown) continue;
    // Read again for each choice, so a menu left open past midnight uses the new day.
    const CivilDate today = Today(shell);
    CivilDate from = today;
    CivilDate to = today;
    switch (current) {
      case 2:
        // Today counts as the first of the 7 days, hence one less; the 30 day span below works the
        // same way.
        to = AddDays(today, kWeekDays - 1);
        break;
      case 3:
        to = AddDays(today, kMonthDays - 1);
        break;
      case 4:
        // A cancelled range goes back to the span menu, not out of the agenda.
        if (!AskRange(shell, from, to)) {
          mode = 0;
          continue;
        }
        break;
      default:
        break;
    }
    ShowAgendaWindow(shell, editor, from, to);
    mode = 0;
  }
}

}  // namespace clientdb
