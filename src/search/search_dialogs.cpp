/*
 * Lets the user build the condition list of a search in two steps: mark kinds of search in a menu,
 * then answer one question for each marked item. SelectSearchConditions drives a loop in which
 * BuildSearchTypeItems makes the menu, ChooseTypes returns the marked positions and AskConditions
 * turns them into groups of conditions. The menu's items and entries run side by side, and an
 * item's last byte of kItemWidth carries its mark. Cancelling a question leads back to a fresh
 * menu, while [PgUp] in the menu ends the selection.
 */
#include "search/search_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/text.h"
#include "screens/defaults_file.h"
#include "screens/defaults_support.h"
#include "screens/field_editor.h"
#include "search/condition_dialogs.h"
#include "search/dialog_support.h"
#include "store/pick_record.h"
#include "ui/help_window.h"
#include "ui/menu.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kMenuRow = 5;
constexpr int kMenuColumn = 21;
constexpr int kMenuRows = 12;
constexpr int kKeyWordLength = 24;
// Lets the menu report the space bar and [F9] as results, which ChooseTypes handles itself before
// it shows the menu again.
constexpr int kMenuOptions = kMenuSpaceOption | MenuFunctionKeyOption(9);
constexpr int kMapResult = 109;  // [F9]
constexpr char kHeadingLine = '\xC4';
constexpr std::string_view kKeyWordLabel = "File Key Word";
constexpr std::string_view kFileDateLabel = "File Date";
constexpr std::string_view kEnterLine = "Press the [Enter] key to continue.";

const std::vector<std::string> kTypeHelp = {
    "Select at least one option from the menu and press the",
    "[Space] key to mark the option.  Once you have marked",
    "every desired option press the [Enter] key or the [PgDn]",
    "key.  Then you will be prompted to enter search conditions",
    "for each of the selected options."};
const std::vector<std::string> kNoneMarkedLines = {"Use the space bar to select at least",
                                                   "one kind of search before starting."};

// Items have a fixed width because the mark is kept at position kItemWidth - 1. For a label
// shorter than that, the NUL padding leaves this byte unmarked.
std::string MenuItem(std::string_view label) {
  std::string item(label.substr(0, kItemWidth));
  item.resize(kItemWidth, '\0');
  return item;
}

// The label without its "[...]" part.
std::string ShownLabel(std::string_view label) {
  // "Agent [AGENTS]" becomes "Agent ", with the space before the bracket kept. Without a closing
  // bracket, everything from "[" on is dropped.
  std::string shown(label);
  const size_t open = shown.find('[');
  if (open != std::string::npos) {
    const size_t close = shown.find(']', open);
    shown.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
  }
  return shown;
}

// The name between "[" and "]" of a label; empty when it has none.
std::string BracketName(std::string_view label) {
  // "Agent [AGENTS]" gives "AGENTS". AskOptionCondition takes the name as the data file to pick a
  // record from, and an empty result as no such file.
  const size_t open = label.find('[');
  if (open == std::string_view::npos) return {};
  const size_t close = label.find(']', open);
  if (close == std::string_view::npos) return {};
  std::string name(label.substr(open + 1, close - open - 1));
  TrimBoth(name);
  return name;
}

// An item as the user reads it: NUL padding and the mark removed.
std::string ItemLabel(const std::string& item) {
  // The mark has to go, since AskConditions compares the label of a marked item with
  // kKeyWordLabel.
  std::string label = item.substr(0, kItemWidth - 1);
  TrimRight(label);
  return label;
}

void DrawTypeScreen(const SearchDialogContext& context) {
  Ui& ui = context.defaults.edit.ui;
  const ColorTable& colors = context.defaults.edit.colors;
  ClearScreen(ui, colors);
  DrawTitles(ui, "Data Searches", "SEARCH TYPE SELECTION", colors);
  const std::string right = "[F9]Map  [\x18\x19]Select  [Space]Mark  [PgUp]Cancel";
  std::string footer = "[F1]Help";
  // Pads the left part so that the right part ends in the last column; the two together must fit
  // in kScreenCols.
  footer.resize(kScreenCols - right.size(), ' ');
  DrawFooter(ui, footer + right, colors);
}

void ShowNumbered(const SearchDialogContext& context, int number) {
  int column = 0;
  int row = 0;
  int key = 0;
  context.messages.ShowMessage(context.defaults.edit.ui, context.defaults.edit.colors, number,
                               MessageTypeOf(number), column, row, key);
}

// The conditions that the marked items give: one each, and one more for
// every later entry of the same label on an allowed screen.
size_t ConditionsNeeded(const SearchDialogContext& context, const ScreenSet& allowed,
                        const SearchTypeItems& menu, const std::vector<size_t>& marked) {
  // The count has to follow the same rules by which AskConditions adds conditions, so that too
  // many are noticed before the user has answered the questions.
  const std::vector<OptionEntry>& entries = context.search_options.entries;
  size_t needed = 0;
  for (size_t item : marked) {
    ++needed;
    const int entry = menu.entries[item];
    // The key word and the File Date have entry -1 and need just the one condition counted above.
    if (entry < 1) continue;
    const std::string& label = entries[static_cast<size_t>(entry - 1)].label;
    // An entry number counts from 1, so used as an index it already points to the entry after the
    // marked one. If the first and third entries share a label and the third is on an allowed
    // screen, marking the first needs two conditions.
    for (size_t e = static_cast<size_t>(entry); e < entries.size(); ++e) {
      if (InScreenSet(allowed, entries[e].screen) && entries[e].label == label) ++needed;
    }
  }
  return needed;
}

// The menu until the user goes on with some item marked, and no more
// conditions than a search holds: the marked items' positions (from 0), or
// empty for [PgUp].
std::vector<size_t> ChooseTypes(const SearchDialogContext& context, const ScreenSet& allowed,
                                SearchTypeItems& menu) {
  Ui& ui = context.defaults.edit.ui;
  // Both positions are kept outside the loop, so they carry over each time the menu is shown again
  // after a mark, the help or the map.
  int current = 1;
  int window_row = 1;
  for (;;) {
    int result = 0;
    ui.video.Locate(kMenuRow, kMenuColumn);
    Menu(ui, menu.items, "Search Types", context.defaults.edit.keys, context.defaults.edit.colors,
         kMenuOptions, kMenuRows, kItemWidth, 0, result, current, window_row);
    // An empty result can stand for cancel because going on with nothing marked shows a box and
    // stays in the loop.
    if (result == kMenuCancelled) return {};
    if (result == kMenuMarked) {
      // The menu's position counts from 1. The space bar toggles, so a second press takes the mark
      // away.
      char& mark = menu.items[static_cast<size_t>(current - 1)][kItemWidth - 1];
      mark = mark == kItemMark ? '\0' : kItemMark;
      continue;
    }
    if (result == kMenuHelp) {
      HelpWindow(ui, 1, 1, kTypeHelp, kHelpMenuHeader, context.defaults.edit.colors);
      continue;
    }
    if (result == kMapResult) {
      // The map is optional. The type screen is drawn again afterwards, whether or not a map was
      // shown.
      if (context.show_map) context.show_map();
      DrawTypeScreen(context);
      continue;
    }
    if (result != kMenuChosen && result != kMenuPageDown) continue;
    std::vector<size_t> marked;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      // Positions are gathered from top to bottom, so the questions and the group numbers follow
      // the menu and not the order of marking.
      if (menu.items[i][kItemWidth - 1] == kItemMark) marked.push_back(i);
    }
    if (marked.empty()) {
      ShowBox(context, kNoneMarkedLines, kEnterLine);
    } else if (ConditionsNeeded(context, allowed, menu, marked) >
               static_cast<size_t>(kMaxConditions)) {
      // The menu stays as it is with its marks, so the user can take some away and go on.
      ShowNumbered(context, kMsgTooManyConditions);
    } else {
      return marked;
    }
  }
}

// The field has saved defaults to pick from. Without any, the value is
// asked in the value window under the field's own label.
bool HoldsDefaults(const DefaultsContext& context, int screen, int field) {
  FieldDefaults found;
  if (!FindFieldDefaults(context, screen, field, found)) return false;
  DefaultsFile file;
  // A file that cannot be opened counts as one without defaults, so the user is asked for a value
  // instead of getting an error.
  if (file.Open(context.dos, found.file_name, found.value_width, found.label_width) != 0) {
    return false;
  }
  return file.count() > 0;
}

// The key word window, asked again while the word is empty (an empty word
// would be in every value and mark every client); false when cancelled.
bool AskKeyWord(const SearchDialogContext& context, const std::string& label, std::string& word) {
  FieldEditContext& edit = context.defaults.edit;
  // Taken before the entry window opens and restored after it closes, so the menu's footer comes
  // back.
  SavedFooterRow footer(edit.ui);
  const EntryPlace place = OpenEntryWindow(edit.ui, edit.colors, label, kKeyWordLength);
  SingleFieldParams params;
  params.length = kKeyWordLength;
  FieldEditOptions options;
  options.status_text = std::string(kEntryStatus);
  word.clear();
  int code = kExitEnter;
  do {
    code = EditSingleField(edit, place.row, place.column, 100 + kAlphanumeric, params, word, 0, 0,
                           context.defaults.tables.toggle_lists, options, 0);
  } while (code != kExitPgUp && code != kExitShiftTab && word.empty());
  WinClose(edit.ui);
  footer.Restore();
  return code != kExitPgUp && code != kExitShiftTab;
}

// The condition of search option entry (from 1); false when cancelled.
bool AskOptionCondition(const SearchDialogContext& context, const OptionEntry& entry,
                        std::string& text, int& kind) {
  const DefaultsContext& defaults = context.defaults;
  const std::string label = ShownLabel(entry.label);
  // Equality is the starting point for each way of asking; only the number and date dialogs are
  // handed kind and can change it.
  kind = kConditionEqual;
  text.clear();
  // The sources are tried in order: saved defaults, then the data file named in the label's
  // brackets, then a question that suits the field's type. A status other than chosen or cancelled
  // falls through to the next source.
  if (HoldsDefaults(defaults, entry.screen, entry.field)) {
    const int status =
        ShowDefaults(defaults, entry.screen, entry.field, true, "Available Defaults:", text);
    if (status == kDefaultsChosen) return true;
    if (status == kDefaultsCancelled) return false;
  }
  const std::string data_file = BracketName(entry.label);
  if (!data_file.empty()) {
    std::string key_text;
    const int result = PickRecord(defaults.edit.ui, defaults.dos, context.storage_location,
                                  data_file, defaults.edit.keys, defaults.edit.colors, key_text);
    if (result == kPickCancelled) return false;
    // A result that is neither chosen nor cancelled still gives a condition, with an empty text.
    // Compared as text, that matches fields without a value.
    text = result == kPickChosen ? KeyTextAsName(key_text) : std::string();
    return true;
  }
  const FieldDef def = defaults.tables.Def(entry.screen, entry.field);
  switch (def.type()) {
    case kAlphanumeric:
    case kToggle:
    case kConcealed: {
      if (def.type() == kToggle) {
        // For a toggle, the definition's length is used as the number of its option list. The
        // first option, when there is one, is handed to AskFieldValue in place of an empty text.
        const std::vector<std::string> options =
            ToggleOptions(defaults.tables.toggle_lists, def.length);
        if (!options.empty()) text = options.front();
      }
      return AskFieldValue(defaults, entry.screen, entry.field, label, text) == kValueAccepted;
    }
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return AskNumberCondition(context, label, entry.screen, entry.field, text, kind) ==
             kConditionsGiven;
    case kDashedDate:
    case kDate:
    case kDateOrAge:
      return AskDateCondition(context, label, text, kind) == kConditionsGiven;
    // Other types are accepted without a question, in line with MatchValue, which lets types it
    // does not compare match.
    default:
      return true;
  }
}

enum class Asked { kGiven, kCancelled, kTooMany };

// The conditions of the marked items, one group each.
Asked AskConditions(const SearchDialogContext& context, const ScreenSet& allowed,
                    const SearchTypeItems& menu, const std::vector<size_t>& marked,
                    ConditionList& list) {
  list.Clear();
  const std::vector<OptionEntry>& entries = context.search_options.entries;
  // Takes the condition by value, so the caller's copy keeps its text and can be changed and added
  // again for further screens. The limit is checked here as well, so the list never grows beyond
  // kMaxConditions.
  auto add = [&](Condition condition) {
    if (list.conditions.size() >= static_cast<size_t>(kMaxConditions)) return false;
    list.conditions.push_back(std::move(condition));
    return true;
  };
  for (size_t item : marked) {
    Condition condition;
    // The first group gets number 1, which is what MatchConditions expects. It is counted before
    // the question is asked, so a cancelled run leaves a group without conditions until
    // SelectSearchConditions clears the list.
    condition.group = ++list.group_count;
    const int entry = menu.entries[item];
    const std::string label = ItemLabel(menu.items[item]);
    // The entry number tells the fixed items from the search options, and the label tells the key
    // word from the File Date.
    if (entry < 0 && label == kKeyWordLabel) {
      condition.field = kKeyWordField;
      condition.kind = kConditionKeyWord;
      if (!AskKeyWord(context, label, condition.text)) return Asked::kCancelled;
      if (!add(condition)) return Asked::kTooMany;
      continue;
    }
    if (entry < 0) {
      condition.field = kFileDateField;
      if (AskDateCondition(context, kFileDateLabel, condition.text, condition.kind) !=
          kConditionsGiven) {
        return Asked::kCancelled;
      }
      if (!add(condition)) return Asked::kTooMany;
      continue;
    }
    const OptionEntry& option = entries[static_cast<size_t>(entry - 1)];
    if (!AskOptionCondition(context, option, condition.text, condition.kind)) {
      return Asked::kCancelled;
    }
    condition.screen = option.screen;
    condition.field = option.field;
    if (!add(condition)) return Asked::kTooMany;
    // The same label on later entries: the same search of the same field on
    // further screens.
    for (size_t e = static_cast<size_t>(entry); e < entries.size(); ++e) {
      const OptionEntry& same = entries[e];
      if (!InScreenSet(allowed, same.screen) || same.label != option.label) continue;
      condition.screen = same.screen;
      condition.field = same.field;
      if (!add(condition)) return Asked::kTooMany;
    }
  }
  return Asked::kGiven;
}

}  // namespace

std::string KeyTextAsName(std::string_view key_text) {
  std::string name(key_text);
  // The last comma divides the name, so "Doe, Jane" becomes "Jane Doe" and "Doe, Jr., Jane"
  // becomes "Jane Doe, Jr.". Text without a comma is only trimmed, and the trim at the end removes
  // the space left over when one part is empty.
  const size_t comma = key_text.rfind(',');
  if (comma != std::string_view::npos) {
    std::string first(key_text.substr(comma + 1));
    std::string last(key_text.substr(0, comma));
    TrimBoth(first);
    TrimBoth(last);
    name = first + " " + last;
  }
  TrimBoth(name);
  return name;
}

SearchTypeItems BuildSearchTypeItems(const OptionTable& options, const ScreenSet& allowed) {
  SearchTypeItems menu;
  for (size_t i = 0; i < options.entries.size(); ++i) {
    const OptionEntry& entry = options.entries[i];
    if (!InScreenSet(allowed, entry.screen)) continue;
    const std::string item = MenuItem(ShownLabel(entry.label));
    // Labels are compared as shown, without brackets and cut to the item width, so entries that
    // would look the same appear once. The first allowed one supplies the entry number.
    if (std::find(menu.items.begin(), menu.items.end(), item) != menu.items.end()) continue;
    menu.items.push_back(item);
    menu.entries.push_back(static_cast<int>(i) + 1);
  }
  // Without a search option the menu stays empty, so the key word and the File Date are not
  // offered alone and SelectSearchConditions returns kNoSearchOption.
  if (menu.items.empty()) return menu;
  // The dividing line is one byte longer than the other items, with a NUL in front of its
  // kItemWidth line characters.
  menu.items.push_back(std::string(1, '\0') + std::string(kItemWidth, kHeadingLine));
  menu.items.push_back(MenuItem(kKeyWordLabel));
  menu.items.push_back(MenuItem(kFileDateLabel));
  // One entry for each of the three items just added. Both vectors must stay equally long, since a
  // marked position is used as the index into each.
  menu.entries.insert(menu.entries.end(), {-1, -1, -1});
  return menu;
}

int SelectSearchConditions(const SearchDialogContext& context, const ScreenSet& allowed,
                           ConditionList& list) {
  for (;;) {
    // Built anew on each pass, so the marks are gone after a cancelled question.
    SearchTypeItems menu = BuildSearchTypeItems(context.search_options, allowed);
    if (menu.items.empty()) return kNoSearchOption;
    DrawTypeScreen(context);
    const std::vector<size_t> marked = ChooseTypes(context, allowed, menu);
    // On the first pass the list is still as the caller passed it; it is first cleared when
    // AskConditions starts.
    if (marked.empty()) return kConditionsCancelled;
    const Asked asked = AskConditions(context, allowed, menu, marked, list);
    if (asked == Asked::kGiven) return kConditionsGiven;
    if (asked == Asked::kTooMany) ShowNumbered(context, kMsgTooManyConditions);
    // Drops the conditions gathered before the cancel or the limit, so a later [PgUp] in the menu
    // does not leave half a search behind.
    list.Clear();
  }
}

}  // namespace clientdb
