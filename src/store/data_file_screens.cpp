/*
 * Loads the client screens first and then the listed systems into one growing set of tables. For
 * each data file it notes the first and last screen its record is packed by. RecordLengths later
 * measures those ranges against the same tables, so a range has no meaning apart from them.
 */
#include "store/data_file_screens.h"

#include "dos/text.h"
#include "platform/headless_terminal.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "store/client_copy.h"
#include "store/client_save.h"
#include "store/start_files.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {

namespace {
constexpr char kMasterName[] = "MASTER";
}  // namespace

std::map<std::string, int> DataFileScreens::RecordLengths() const {
  std::map<std::string, int> lengths;
  if (empty()) return lengths;
  for (const auto& [name, range] : ranges) {
    // The notes link lies outside the screens, so RecordSize does not count it.
    lengths[name] = RecordSize(range.first, range.last, *tables) +
                    (name == kMasterName ? kNotesLinkLength : 0);
  }
  return lengths;
}

DataFileScreens LoadDataFileScreens(Dos& dos) {
  DataFileScreens screens;
  if (!dos.drives().Inspect("C:CLIENT.SCN").size) return screens;
  // The loader draws nothing here; it needs a screen buffer to load into.
  VirtualClock clock(dos.clock().Now());
  HeadlessTerminal terminal(clock);
  Video video(terminal, false);
  ScreenBuffer sb(video);
  auto tables = std::make_shared<ScreenTables>();
  if (LoadScreenSystem(dos, sb, kLoadFresh, "CLIENT", *tables, false, nullptr, nullptr) !=
      kLoadOk) {
    return screens;
  }
  screens.ranges[kMasterName] = {kClientFirstScreen, kClientLastScreen};
  screens.ranges["AGENT"] = {kAgentScreen, kAgentScreen};
  for (const ListedSystem& system : ReadSubSystemList(dos)) {
    // Numbering runs on across systems: with 12 screens loaded, a system of 3 gets the range 13 to
    // 15.
    const int first = tables->screen_count + 1;
    if (LoadScreenSystem(dos, sb, kLoadAppend, system.name, *tables, false, nullptr, nullptr) !=
        kLoadOk) {
      break;
    }
    std::string name = system.name;
    UpperCase(name);
    screens.ranges[name] = {first, tables->screen_count};
  }
  // Handed over last because empty() tests only tables, so the early returns above give an empty
  // result.
  screens.tables = std::move(tables);
  return screens;
}

}  // namespace clientdb
