/*
 * Lets the user pick a merge document from EDIT.DIR in two steps, category and then document,
 * showing just the documents made for the current data mode. SelectQuickletter reads the directory
 * into memory, has AddClientListDocument add the standard client list where it is missing, writes
 * the directory back if that changed it, and then runs the two lists. Category and menu positions
 * count from 1 throughout, with 0 meaning not found, so they are reduced by one before indexing.
 */
#include "output/quickletter.h"

#include <vector>

#include "dos/file_copy.h"
#include "platform/host_files.h"
#include "ui/menu.h"
#include "ui/message_box.h"

namespace clientdb {
namespace {

constexpr int kCategoryRow = 9;
constexpr int kDocumentRow = 10;
constexpr int kListColumn = 18;
constexpr int kListRows = 6;
constexpr int kListMinWidth = 40;
constexpr size_t kEntryLetterIndex = 7;  // the 8th character of a file name

// Keeps the last four digits and pads with zeros: 12 gives "0012" and 10003 gives "0003". mode
// must not be negative, as a minus sign would upset the padding.
std::string FourDigits(int mode) {
  std::string digits = std::to_string(mode % 10000);
  return std::string(4 - digits.size(), '0') + digits;
}

void ShowBox(Ui& ui, const ColorTable& colors, std::vector<std::string> lines) {
  lines.push_back("");
  lines.push_back("Press the [Enter] key to continue.");
  int column = 0;
  int row = 0;
  MessageBox(ui, column, row, lines, colors);
}

// Runs a menu until it ends with anything but [F1]; returns the result.
int RunList(Ui& ui, const std::vector<std::string>& items, const std::string& header, int row,
            const KeyTable& keys, const ColorTable& colors, int& current) {
  int window_row = 1;
  current = 1;
  int result = kMenuCancelled;
  do {
    ui.video.Locate(row, kListColumn);
    Menu(ui, items, header, keys, colors, 0, kListRows, kListMinWidth, 0, result, current,
         window_row);
  } while (result == kMenuHelp);
  return result;
}

}  // namespace

std::string ClientListDescription(const QuickletterMode& system) {
  if (system.mode == 0) return "Client data";
  return "Client and " + system.title + " data";
}

// Takes the first letter not yet used at the 8th character of a file name in this category. Mode
// 3, category 2 and no entries give "ED0003BA.MRG"; if A is taken, the name ends in BB.
std::string ClientListDocumentName(const EditDirectory& directory, int category, int mode) {
  const EditDirCategory& entries = directory.categories[static_cast<size_t>(category - 1)];
  for (int k = 1; k <= kMaxCategoryDocuments; ++k) {
    const char letter = static_cast<char>('@' + k);
    bool used = false;
    for (const EditDirEntry& entry : entries.entries) {
      if (entry.file_name.size() > kEntryLetterIndex &&
          entry.file_name[kEntryLetterIndex] == letter) {
        used = true;
      }
    }
    if (!used) {
      return "ED" + FourDigits(mode) + static_cast<char>('@' + category) + letter + ".MRG";
    }
  }
  return {};
}

bool AddClientListDocument(Dos& dos, const QuickletterMode& system, EditDirectory& directory) {
  // Returned on the early exits below, so that a newly added category is still written to disk
  // when no document could be entered in it.
  bool changed = false;
  int category = directory.FindCategory(kListFormsCategory);
  if (category == 0) {
    if (static_cast<int>(directory.categories.size()) >= kMaxCategories) return false;
    directory.categories.push_back(EditDirCategory{std::string(kListFormsCategory), {}});
    category = static_cast<int>(directory.categories.size());
    changed = true;
  }
  // Bound only after the push_back above, which may move the vector's elements and would leave an
  // earlier reference dangling.
  EditDirCategory& forms = directory.categories[static_cast<size_t>(category - 1)];
  const std::string description = ClientListDescription(system);
  // The description, not the file name, decides whether the list already exists, so repeated runs
  // add no second copy.
  for (const EditDirEntry& entry : forms.entries) {
    if (entry.description == description) return changed;
  }
  if (static_cast<int>(forms.entries.size()) >= kMaxCategoryDocuments) return changed;
  const std::string name = ClientListDocumentName(directory, category, system.mode);
  if (name.empty()) return changed;
  const std::string source =
      system.mode == 0 ? std::string(kClientListTemplate) : system.base_name + ".MRG";
  // An entry whose document could not be made would only fail at printing.
  if (CopyFile(dos, source, name) != kCopyDone) return changed;
  forms.entries.push_back(EditDirEntry{description, name});
  SortCategory(forms);
  return true;
}

std::optional<std::string> SelectQuickletter(Ui& ui, Dos& dos, const QuickletterMode& system,
                                             const KeyTable& keys, const ColorTable& colors) {
  SavedPage page(ui.video);
  EditDirectory directory;
  int bad_line = 0;
  const int read = ReadEditDirectory(dos, directory, bad_line);
  // A missing EDIT.DIR is not an error: the selection goes on, and the step below can add the
  // first category and document.
  if (read != kDosOk && read != kDosFileNotFound) {
    ShowBox(ui, colors,
            {"The document directory EDIT.DIR cannot be read" +
             (bad_line > 0 ? " (line " + std::to_string(bad_line) + ")." : ".")});
    page.PutBack();
    return std::nullopt;
  }
  if (AddClientListDocument(dos, system, directory)) {
    if (const int error = WriteEditDirectory(dos, directory)) {
      ShowBox(ui, colors,
              {"The document directory EDIT.DIR cannot be written:",
               "(" + DosErrorMessage(error) + ")"});
    }
  }
  // Built in directory order without leaving any out, so a menu position also identifies the entry
  // in directory.categories.
  std::vector<std::string> categories;
  for (const EditDirCategory& category : directory.categories) categories.push_back(category.name);
  std::optional<std::string> chosen;
  while (!categories.empty()) {
    int current = 1;
    if (RunList(ui, categories, "Quickletter Category List:", kCategoryRow, keys, colors,
                current) == kMenuCancelled) {
      break;
    }
    const EditDirCategory& category = directory.categories[static_cast<size_t>(current - 1)];
    std::vector<std::string> descriptions;
    // Runs parallel to descriptions because filtering shifts the positions: with entries of modes
    // 0, 3 and 0 in data mode 0, menu position 2 is the third entry of the category.
    std::vector<std::string> names;
    for (const EditDirEntry& entry : category.entries) {
      if (DocumentDataMode(entry.file_name) != system.mode) continue;
      descriptions.push_back(entry.description);
      names.push_back(entry.file_name);
    }
    if (descriptions.empty()) {
      ShowBox(ui, colors, {"No valid files in this category."});
      continue;
    }
    // Saved while the category list is still on screen, so putting it back removes the document
    // list before the user returns to the categories or leaves.
    SavedPage categories_shown(ui.video);
    int document = 1;
    const int result =
        RunList(ui, descriptions, "[" + category.name + "]", kDocumentRow, keys, colors, document);
    categories_shown.PutBack();
    if (result == kMenuCancelled) continue;
    chosen = names[static_cast<size_t>(document - 1)];
    break;
  }
  page.PutBack();
  return chosen;
}

}  // namespace clientdb
