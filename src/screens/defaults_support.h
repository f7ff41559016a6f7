// Pieces shared by the defaults list, the saving of a default and the value
// window: which file a field's defaults are in, row 25 kept and put back,
// and the one-line window that holds an entry field.
#ifndef CLIENTDB_SCREENS_DEFAULTS_SUPPORT_H_
#define CLIENTDB_SCREENS_DEFAULTS_SUPPORT_H_

#include <string>

#include "screens/defaults_file.h"
#include "screens/defaults_list.h"
#include "ui/ui.h"

namespace clientdb {

// The defaults file of field of screen and its widths: false when the field
// has no directory entry or takes no characters (input width 0).
struct FieldDefaults {
  std::string file_name;  // "PLAN.DEF"
  int value_width = 0;    // the field's input width
  int label_width = 0;
};
bool FindFieldDefaults(const DefaultsContext& context, int screen, int field, FieldDefaults& found);

// Row 25 as it was at construction, put back by Restore.
class SavedFooterRow {
 public:
  explicit SavedFooterRow(Ui& ui);
  void Restore();

 private:
  Ui& ui_;
  std::string cells_;
};

// Opens a centred one-line window holding label and room for an entry
// field of width characters; returns where the entry field starts. Closed
// with WinClose.
struct EntryPlace {
  int row = 0;
  int column = 0;
};
EntryPlace OpenEntryWindow(Ui& ui, const ColorTable& colors, const std::string& label, int width);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_DEFAULTS_SUPPORT_H_
