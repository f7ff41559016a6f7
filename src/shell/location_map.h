// The location map ([F9]): a full-screen picture of the program's screens
// and menus as boxes joined by paths, the place the user is on highlighted,
// the current client, spouse and agent below it and the release date in the
// top right corner. Any key puts back the screen underneath.
//
// The picture is data, the text file CLIENT.LOC: items separated by commas
// or line ends, read in this order:
//   n            number of places
//   n x 4        per place: name, kind (1 = a screen, drawn in a single-line
//                box; any other value = a menu, double-line box), centre
//                column, row of the name
//   m            number of lines
//   m x 5        per line: character code, length, direction (0 = to the
//                right, else downwards), column, row of the first character
// An item may be put in double quotes (to hold a comma); blanks around an
// item and empty lines are ignored; a number that does not read as one is
// 0. Places are numbered 1 to n in file order; callers name their own place
// by that number. Only the first 51 places and the first 51 lines are
// drawn: the rest of a longer list is read past and ignored. A file that
// ends early keeps what was read whole.
#ifndef CLIENTDB_SHELL_LOCATION_MAP_H_
#define CLIENTDB_SHELL_LOCATION_MAP_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "ui/screen_buffer.h"
#include "ui/shared_state.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr int kMaxMapPlaces = 51;
inline constexpr int kMaxMapLines = 51;
inline constexpr char kLocationFileName[] = "CLIENT.LOC";

// The places of the shipped map, as callers pass them.
enum MapPlaceNumber {
  kPlaceClientFileSelection = 1,
  kPlaceClientRecord = 2,
  kPlaceSearchTypeSelection = 3,
  kPlaceBatchFunctionsMenu = 4,
  kPlaceSortPrioritySelection = 5,
  kPlaceModuleSelectionMenu = 6,
  kPlaceModemSettings = 7,
  kPlaceRecordFileSelection = 8,
  kPlaceSystemRecord = 9,  // the record screens of the CLIENT.SUB systems
  kPlaceScreenSystemSelection = 10,
  kPlacePrintModeSelection = 11,
  kPlaceSearchModeSelection = 12,
  kPlaceOutputPortSelection = 13,
  kPlaceAgenda = 14,
};

struct MapPlace {
  std::string name;
  int kind = 1;  // 1 = screen, else menu
  int column = 0;
  int row = 0;
};

struct MapLine {
  int character = 0;
  int length = 0;
  int direction = 0;  // 0 = horizontal
  int column = 0;
  int row = 0;
};

struct LocationMap {
  std::vector<MapPlace> places;
  std::vector<MapLine> lines;
};

LocationMap ParseLocationMap(std::string_view text);

// "6-5-87": month, day and year modulo 100, without leading zeros.
std::string ReleaseDateText(int month, int day, int year);
// The release date of this program: the day it was built.
std::string BuildReleaseDate();

// Composes the 80 x 25 picture in the screen buffer's window image: the map
// with place (1-based; any other number highlights nothing), the legend on
// row 22, a status row from row 23 on for each of client, spouse and agent
// whose name is not empty, and "Release Date: " with release_date ending at
// column 80 on row 1 when release_date is not empty. Boxes and lines are
// cut at the edges of the page.
void ComposeLocationMap(ScreenBuffer& sb, const LocationMap& map, int place,
                        const ClientSummary& summary, std::string_view release_date,
                        const ColorTable& colors);

// What the map shows besides the current place.
struct LocationMapSource {
  Dos& dos;
  const ClientSummary& summary;
  std::string file_name = kLocationFileName;
  std::string release_date = BuildReleaseDate();  // empty: not shown
};

// Looks for the map file on the drives (the current drive, then the
// diskette drives); without it nothing is shown. Otherwise reads it, shows
// the picture over the whole screen, waits for any key (cursor hidden) and
// puts back exactly the screen that was there.
void ShowLocationMap(Ui& ui, const ColorTable& colors, const LocationMapSource& source, int place);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_LOCATION_MAP_H_
