/*
 * Shows a field's saved defaults as a pop-up menu and returns the one picked, or a value typed
 * under "Other". ShowDefaults opens the file and, on each pass, builds the items from it, draws
 * the footer and runs a DefaultsMenu. A deletion ends the pass, and the next one rebuilds the list
 * from the changed file. Item positions link the parts: item n is default n in the file and
 * values[n - 1] in memory, with the rule and "Other" after the last default.
 */
#include "screens/defaults_list.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "screens/defaults_support.h"
#include "screens/record_layout.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace clientdb {

namespace {

constexpr int kMinListWidth = 30;
constexpr int kListRows = 10;
constexpr int kMenuCancelEntry = 10;  // the menu's second cancel entry
constexpr int kMenuDelete = 102;      // [F2]
constexpr int kPopupDraw = 100;
constexpr int kPopupKeys = 101;
constexpr int kPopupRemove = 103;
constexpr char kLine = '\xC4';

const char kFooter[] =
    "[F1]Help [F2]Delete                          [\x18\x19]Select    [Esc] or [PgUp]Cancel";

// The extra 3 is the " - " between value and label: widths 10 and 20 give 33. A plain value of 8
// is widened to 30.
int ListWidth(const FieldDefaults& file) {
  const int width =
      file.label_width > 0 ? file.value_width + file.label_width + 3 : file.value_width;
  return std::max(width, kMinListWidth);
}

// The value window of "Other": the first option of a toggle field to start.
int AskOther(const DefaultsContext& context, int screen, int field, const std::string& title,
             std::string& value) {
  std::string entered;
  const FieldDef def = context.tables.Def(screen, field);
  if (def.type() == kToggle) {
    const std::vector<std::string> options = ToggleOptions(context.tables.toggle_lists, def.length);
    if (!options.empty()) entered = options.front();
  }
  const int status = AskFieldValue(context, screen, field, title, entered);
  // value is touched only on acceptance, so a cancelled window leaves the caller's text alone.
  if (status == kValueAccepted) value = std::move(entered);
  return status;
}

// The defaults on the list: what it shows and what each item stands for.
struct ListItems {
  std::vector<std::string> items;
  std::vector<std::string> values;  // one per default shown
};

ListItems BuildItems(const DefaultsFile& file, const FieldDefaults& spec, int width,
                     bool offer_other) {
  ListItems list;
  // Defaults past the limit stay in the file but cannot be picked here.
  const int shown = std::min(file.count(), kDefaultsListShown);
  for (int i = 1; i <= shown; ++i) {
    std::string value;
    std::string label;
    file.Read(i, value, label);
    std::string item = value;
    // The padding lines up the labels and is for display only; values keeps the text as read.
    if (spec.label_width > 0) {
      item.resize(static_cast<size_t>(spec.value_width), ' ');
      item += " - " + label;
    }
    list.items.push_back(std::move(item));
    list.values.push_back(std::move(value));
  }
  if (offer_other) {
    // Adding a char to a std::string makes the NUL a real first character of the item, not its
    // end. With 3 defaults this rule is item 4 and "Other" item 5.
    list.items.push_back('\0' + std::string(static_cast<size_t>(width), kLine));
    list.items.push_back("Other");
  }
  return list;
}

// One showing of the list, from drawing it to removing it.
enum class ListOutcome { kChosen, kCancelled, kDeleted };

class DefaultsMenu {
 public:
  DefaultsMenu(const DefaultsContext& context, const ListItems& list, const std::string& title,
               int width)
      : context_(context),
        ui_(context.edit.ui),
        list_(list),
        title_(title),
        width_(width),
        keys_(context.edit.keys),
        saved_area_(std::exchange(ui_.menu_saved, MenuSavedArea{})) {
    // keys_ is a copy, so the extra cancel key does not reach the caller's key table.
    keys_[kMenuCancelEntry] += KeyPattern(DosKey{keys::kEsc, 0});
  }
  ~DefaultsMenu() { ui_.menu_saved = std::move(saved_area_); }
  DefaultsMenu(const DefaultsMenu&) = delete;
  DefaultsMenu& operator=(const DefaultsMenu&) = delete;

  // Takes keys until a choice, a cancel or a deletion. chosen is the item.
  template <typename OnOther>
  ListOutcome Run(int& chosen, OnOther on_other, DefaultsFile& file) {
    // Centres the list on column 41 with 6 columns added to its width: width 30 starts at 23. A
    // very wide list is held at column 1.
    const int column = std::max(1, 41 - (width_ + 6) / 2);
    ui_.video.Locate(kDefaultsListRow, column);
    int mode = kPopupDraw;
    int current = 1;
    int window_row = 1;
    for (;;) {
      int result = kMenuCancelled;
      Menu(ui_, list_.items, title_, keys_, context_.edit.colors, MenuFunctionKeyOption(2),
           kListRows, width_, mode, result, current, window_row);
      // The list is drawn once; later rounds only take keys, and current and window_row keep the
      // bar in place after help or a refused deletion.
      mode = kPopupKeys;
      const bool on_default = current <= static_cast<int>(list_.values.size());
      if (result == kMenuHelp) {
        Explain();
      } else if (result == kMenuDelete) {
        // [F2] on the rule or on "Other" does nothing, as neither stands for a record.
        if (on_default && ConfirmDelete()) {
          Remove();
          file.Delete(current);
          return ListOutcome::kDeleted;
        }
      } else if (result == kMenuCancelled) {
        Remove();
        // on_other runs only past the last default. If its value window is cancelled it returns
        // false, and the loop goes on with the list still up.
        return ListOutcome::kCancelled;
      } else if (on_default || on_other()) {
        chosen = current;
        Remove();
        return ListOutcome::kChosen;
      }
    }
  }

 private:
  void Explain() {
    int column = 0;
    int row = 0;
    MessageBox(ui_, column, row,
               {"Use the arrow keys to select a default", "and press the [Enter] key to load it.",
                "", "Press [Enter] to continue"},
               context_.edit.colors);
  }

  bool ConfirmDelete() {
    int column = 0;
    int row = 0;
    int key = 0;
    AskBox(ui_, column, row,
           {"DELETE THE SELECTED DEFAULT", "", "Press [Enter] to delete the selected default.",
            "Press [Esc] to abort."},
           context_.edit.colors, key);
    // Any key other than [Enter] keeps the default.
    return key == keys::kEnter;
  }

  // Uses throwaway result and bar variables, so the choice held in Run is not disturbed.
  void Remove() {
    int result = 0;
    int current = 1;
    int window_row = 1;
    Menu(ui_, list_.items, title_, keys_, context_.edit.colors, 0, kListRows, width_, kPopupRemove,
         result, current, window_row);
  }

  // The references are not owned: context, list and title must outlive the menu, as the locals and
  // parameters of ShowDefaults do.
  const DefaultsContext& context_;
  Ui& ui_;
  const ListItems& list_;
  const std::string& title_;
  int width_;
  KeyTable keys_;             // [Esc] cancels like [PgUp]
  MenuSavedArea saved_area_;  // a caller's pop-up menu, kept apart from this one
};

}  // namespace

int ShowDefaults(const DefaultsContext& context, int screen, int field, bool offer_other,
                 const std::string& title, std::string& value) {
  FieldDefaults spec;
  if (!FindFieldDefaults(context, screen, field, spec)) return kDefaultsNone;
  const int width = ListWidth(spec);
  DefaultsFile file;
  if (file.Open(context.dos, spec.file_name, spec.value_width, spec.label_width) != 0) {
    return kDefaultsNone;
  }
  for (;;) {
    // Reached on opening an empty file and also after the last default is deleted. The file is
    // closed before a value is asked for.
    if (file.count() == 0) {
      file.Close();
      if (!offer_other) return kDefaultsNone;
      return AskOther(context, screen, field, title, value) == kValueAccepted ? kDefaultsChosen
                                                                              : kDefaultsCancelled;
    }
    const ListItems list = BuildItems(file, spec, width, offer_other);
    // Must be built before DrawFooter, since its constructor copies the row that DrawFooter
    // overwrites.
    SavedFooterRow footer(context.edit.ui);
    DrawFooter(context.edit.ui, kFooter, context.edit.colors);
    DefaultsMenu menu(context, list, title, width);
    std::string entered;
    const auto other = [&] {
      return AskOther(context, screen, field, title, entered) == kValueAccepted;
    };
    int chosen = 0;
    const ListOutcome outcome = menu.Run(chosen, other, file);
    footer.Restore();
    switch (outcome) {
      case ListOutcome::kDeleted:
        // Continues the outer loop. The menu and list are destroyed first, so the caller's menu
        // area is back before the next pass.
        continue;
      case ListOutcome::kCancelled:
        return kDefaultsCancelled;
      case ListOutcome::kChosen:
        // A position past the defaults can only come from an accepted "Other", whose text is in
        // entered.
        value = chosen <= static_cast<int>(list.values.size())
                    ? list.values[static_cast<size_t>(chosen - 1)]
                    : entered;
        return kDefaultsChosen;
    }
  }
}

}  // namespace clientdb
