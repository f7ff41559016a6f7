// The data mode choice of the search and the print run: the master data
// alone (data mode 0) or together with one screen system of CLIENT.SUB
// (data mode n), and the screen sets that follow from it.
//
// A screen set is a text whose characters are screen numbers (each
// character's code is one screen). The master screens are 4 and 5, or 3
// alone when the master data uses one screen (DbMode 1); the system screens
// are those of the chosen screen system, first to last (none in data mode
// 0); the allowed screens are the master screens followed by the system
// screens.
#ifndef CLIENTDB_SCREENS_DATA_MODE_H_
#define CLIENTDB_SCREENS_DATA_MODE_H_

#include <string>
#include <string_view>
#include <vector>

#include "ui/message_file.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

using ScreenSet = std::string;

// A screen set of screens first to last.
ScreenSet ScreenRange(int first, int last);
inline int ScreenAt(const ScreenSet& set, size_t i) { return static_cast<unsigned char>(set[i]); }
inline bool InScreenSet(const ScreenSet& set, int screen) {
  return screen > 0 && set.find(static_cast<char>(screen)) != std::string::npos;
}

struct ScreenSets {
  int data_mode = 0;  // 0 = master data alone; n = with screen system n
  ScreenSet master;
  ScreenSet system;
  ScreenSet allowed() const { return master + system; }
};

// A screen system of CLIENT.SUB as the choice offers it.
struct DataModeSystem {
  std::string title;  // "POLICY"
  std::string name;   // its data file, "POLICY"
  int first_screen = 0;
  int last_screen = 0;
};

// What the choice needs from the program.
struct DataModeContext {
  Ui& ui;
  const KeyTable& keys;
  const ColorTable& colors;
  const MessageFile& messages;  // message 41 on [F1]
  int db_mode = 0;              // 1: the master data on screen 3 alone, no screen systems
  std::vector<DataModeSystem> systems;
  std::string arrows_text = "\x18\x19";
};

inline constexpr int kDataModeChosen = 0;
inline constexpr int kDataModeCancelled = 1;

// The sets of data mode 0 without a question: master screens only.
ScreenSets MasterScreenSets(int db_mode);

// The data mode choice under the two titles ("Client Database", "SEARCH MODE
// SELECTION"). With DbMode 1, or without screen systems, it ends at once
// with data mode 0. Otherwise the "Modes Available:" menu: "Client data"
// and "Client and <title> data" per system; [F1] shows message 41; [PgUp]
// cancels (kDataModeCancelled, sets unchanged).
int SelectDataMode(const DataModeContext& context, std::string_view title1, std::string_view title2,
                   ScreenSets& sets);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_DATA_MODE_H_
