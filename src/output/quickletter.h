// The Quickletter selection of a print run: the client list document made
// on first use, the category list and the document list of EDIT.DIR.
#ifndef CLIENTDB_OUTPUT_QUICKLETTER_H_
#define CLIENTDB_OUTPUT_QUICKLETTER_H_

#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "output/edit_directory.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr std::string_view kListFormsCategory = "Client database list forms";
inline constexpr std::string_view kClientListTemplate = "CLIENT.MRG";

// The data mode of a print run: 0 for the master data, else the position of
// the screen system in CLIENT.SUB with its title and base name.
struct QuickletterMode {
  int mode = 0;
  std::string title;      // "Policy"
  std::string base_name;  // "POLICY"
};

// "Client data", or "Client and " + title + " data".
std::string ClientListDescription(const QuickletterMode& system);

// Makes sure the client list document of the data mode exists: adds the
// category "Client database list forms" when missing (and there is room),
// then, when the category has no document of that description (and has
// room), copies the template (CLIENT.MRG, or the system's NAME.MRG) to a new
// name ED + mode + category letter + entry letter + .MRG and enters it.
// directory is updated; true when it changed and must be written.
bool AddClientListDocument(Dos& dos, const QuickletterMode& system, EditDirectory& directory);

// The free entry name of the client list in category position (1-based) of
// directory for a data mode, or empty when all 20 letters are taken.
std::string ClientListDocumentName(const EditDirectory& directory, int category, int mode);

// The whole selection: EDIT.DIR read (or created), the client list
// document made, then the category list and the document list. Returns the
// chosen file name, or nullopt when cancelled (also when EDIT.DIR cannot be
// read or written, which a box names). The screen is put back on return.
std::optional<std::string> SelectQuickletter(Ui& ui, Dos& dos, const QuickletterMode& system,
                                             const KeyTable& keys, const ColorTable& colors);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_QUICKLETTER_H_
