// One entry of an option table: a field of the loaded screens and its label.
// The search and sort tables label the field for their menus; the defaults
// directory names the field's defaults file ("CITY", "PLAN[20]").
#ifndef CLIENTDB_SCREENS_OPTION_ENTRY_H_
#define CLIENTDB_SCREENS_OPTION_ENTRY_H_

#include <string>

namespace clientdb {

struct OptionEntry {
  int screen = 0;  // absolute screen number, 0-255
  int field = 0;   // 0-255
  std::string label;

  // The entry as one text: screen byte, field byte, label.
  std::string Text() const {
    std::string text;
    text += static_cast<char>(screen & 0xFF);
    text += static_cast<char>(field & 0xFF);
    text += label;
    return text;
  }
};

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_OPTION_ENTRY_H_
