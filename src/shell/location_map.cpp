/*
 * Turns the text of the map file into places and lines and paints them over the whole screen until
 * a key is pressed. ShowLocationMap finds and reads the file, ParseLocationMap splits it through
 * an ItemReader that only moves forward, and ComposeLocationMap draws the result into the screen
 * buffer. Drawing goes through PutClipped, so coordinates from the file may lie outside the page.
 * Later drawing covers earlier drawing, which makes the order in ComposeLocationMap part of the
 * picture. A missing or unreadable file leaves the screen as it was.
 */
#include "shell/location_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "dos/record_file.h"
#include "store/drive_check.h"

namespace clientdb {
namespace {

// Box characters: top left, horizontal, top right, vertical, bottom left, bottom right.
constexpr char kSingleBox[] = "\xDA\xC4\xBF\xB3\xC0\xD9";
constexpr char kDoubleBox[] = "\xC9\xCD\xBB\xBA\xC8\xBC";
constexpr char kDownArrow = '\x19';

constexpr int kLegendRow = 22;
constexpr int kFirstStatusRow = 23;
constexpr int kStatusLabelColumn = 32;
constexpr int kStatusNameColumn = 50;
constexpr int kStatusNameWidth = 25;
constexpr int kStatusAgeColumn = 75;

constexpr int kLineSlot = 1;
constexpr int kScreenSlot = 2;
constexpr int kMenuSlot = 3;
constexpr int kValueSlot = 4;
constexpr int kBackgroundSlot = 5;
constexpr int kCurrentSlot = 6;

// The items of the file one by one: blanks and line ends before an item are
// skipped; an item runs to the next comma or line end, or is a quoted text.
class ItemReader {
 public:
  // Byte 1A hex is the DOS end-of-file mark; it and what follows are left out. Without one, find
  // gives npos and the whole text is kept.
  explicit ItemReader(std::string_view text) : text_(text.substr(0, text.find('\x1a'))) {}

  // Two commas in a row give an empty item, but empty lines give none, since line ends are skipped
  // before an item starts. For the same reason a comma at the end of a line adds no item. nullopt
  // means the text is used up, and every later call returns it too.
  std::optional<std::string> Next() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    std::string item;
    if (text_[pos_] == '"') {
      // Without a closing quote the item takes the rest of the text. Anything between the closing
      // quote and the next comma or line end is dropped: "Menu, main" x,3 gives the items Menu,
      // main and 3.
      const size_t close = std::min(text_.find('"', pos_ + 1), text_.size());
      item = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = std::min(close + 1, text_.size());
      pos_ = std::min(text_.find_first_of(",\r\n", pos_), text_.size());
    } else {
      const size_t end = std::min(text_.find_first_of(",\r\n", pos_), text_.size());
      item = text_.substr(pos_, end - pos_);
      item.erase(item.find_last_not_of(" \t") + 1);
      pos_ = end;
    }
    // Only a comma is consumed here; a line end is left for the next call to skip.
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    return item;
  }

  std::optional<int> NextNumber() {
    std::optional<std::string> item = Next();
    if (!item) return std::nullopt;
    // strtod gives 0 for text that is no number and reads the leading part of mixed text, so 12abc
    // is 12. Infinity and NaN become 0, and the clamp comes before the rounding so that the result
    // fits an int: 1e9 gives 1000000.
    const double value = std::strtod(item->c_str(), nullptr);
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, -1e6, 1e6)));
  }

 private:
  static bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  std::string text_;
  size_t pos_ = 0;
};

bool ReadPlace(ItemReader& reader, MapPlace& place) {
  std::optional<std::string> name = reader.Next();
  std::optional<int> kind = reader.NextNumber();
  std::optional<int> column = reader.NextNumber();
  std::optional<int> row = reader.NextNumber();
  // The reader never moves back from the end, so if the last item is there the three before it are
  // too, and the dereferences below have values.
  if (!row) return false;
  place = MapPlace{*name, *kind, *column, *row};
  return true;
}

bool ReadLine(ItemReader& reader, MapLine& line) {
  std::optional<int> items[5];
  for (std::optional<int>& item : items) item = reader.NextNumber();
  // As in ReadPlace, the fifth item being present proves the other four.
  if (!items[4]) return false;
  line = MapLine{*items[0], *items[1], *items[2], *items[3], *items[4]};
  return true;
}

// Writes text from row and column, leaving out what falls off the page.
void PutClipped(ScreenBuffer& sb, int row, int column, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  // The sum is taken in 64 bits so that a large column cannot overflow. Ten characters at column
  // 76 are cut to the five in columns 76 to 80; at column -2 the first three are dropped and seven
  // go to columns 1 to 7.
  const int64_t first = std::max<int64_t>(column, 1);
  const int64_t last =
      std::min<int64_t>(int64_t{column} + static_cast<int64_t>(text.size()) - 1, kScreenCols);
  if (first > last) return;
  // The buffer counts cells from 0, row after row, while rows and columns here start at 1: row 2,
  // column 1 is cell 80.
  sb.SbPutText(
      static_cast<int>((row - 1) * kScreenCols + first - 1),
      text.substr(static_cast<size_t>(first - column), static_cast<size_t>(last - first + 1)),
      attr);
}

void DrawPlace(ScreenBuffer& sb, const MapPlace& place, uint8_t attr) {
  const char* box = place.kind == 1 ? kSingleBox : kDoubleBox;
  const int length = static_cast<int>(place.name.size());
  // The box is two columns wider than the name. A name of 6 characters centred on column 40 has
  // its left side at 36, the name in 37 to 42 and its right side at 43.
  const int left = place.column - length / 2 - 1;
  const std::string edge(static_cast<size_t>(length), box[1]);
  PutClipped(sb, place.row - 1, left, box[0] + edge + box[2], attr);
  PutClipped(sb, place.row, left, box[3] + place.name + box[3], attr);
  PutClipped(sb, place.row + 1, left, box[4] + edge + box[5], attr);
}

void DrawLine(ScreenBuffer& sb, const MapLine& line, uint8_t attr) {
  // The code must fit in one byte, and a line without a positive length draws nothing.
  if (line.character < 0 || line.character > 255 || line.length <= 0) return;
  const char c = static_cast<char>(line.character);
  const int64_t end = int64_t{line.length} - 1;
  if (line.direction == 0) {
    // The range is cut to the page before the string is built, so a length of a million in the
    // file still makes at most one row of characters.
    const int64_t first = std::max<int64_t>(line.column, 1);
    const int64_t last = std::min<int64_t>(line.column + end, kScreenCols);
    if (first <= last) {
      PutClipped(sb, line.row, static_cast<int>(first),
                 std::string(static_cast<size_t>(last - first + 1), c), attr);
    }
    return;
  }
  // Cutting to the page first keeps this loop to the rows of the screen, whatever the length;
  // PutClipped then checks the column.
  const int64_t first = std::max<int64_t>(line.row, 1);
  const int64_t last = std::min<int64_t>(line.row + end, kScreenRows);
  for (int64_t row = first; row <= last; ++row) {
    PutClipped(sb, static_cast<int>(row), line.column, std::string(1, c), attr);
  }
}

// The colour slots must match those ComposeLocationMap picks for places and lines, or the legend
// explains the wrong colours.
void DrawLegend(ScreenBuffer& sb, const ColorTable& colors) {
  PutClipped(sb, kLegendRow, 32, "\xC4\xC4 Screen", Attr(colors, kScreenSlot));
  PutClipped(sb, kLegendRow, 44, "\xCD\xCD Menu", Attr(colors, kMenuSlot));
  PutClipped(sb, kLegendRow, 54, std::string(1, kDownArrow) + " Path", Attr(colors, kLineSlot));
  PutClipped(sb, kLegendRow, 63, "Current Location", Attr(colors, kCurrentSlot));
}

// The age in two columns (blank when not known) and the first letter of the sex.
std::string AgeAndSex(int age, const std::string& sex) {
  // Age 7 with sex Female gives " 7 F", and an unknown age with no sex gives four blanks. An age
  // of three digits is not cut and makes the text five characters long.
  std::string text = age > 0 ? std::to_string(age) : "";
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  return text + ' ' + (sex.empty() ? ' ' : sex[0]);
}

void DrawStatus(ScreenBuffer& sb, const ClientSummary& summary, const ColorTable& colors) {
  struct Person {
    const char* label;
    const std::string& name;
    bool with_age;
    int age;
    const std::string& sex;
  };
  const Person persons[] = {
      {"Current Client:", summary.client_name, true, summary.client_age, summary.client_sex},
      {"Current Spouse:", summary.spouse_name, true, summary.spouse_age, summary.spouse_sex},
      {"Current Agent:", summary.agent_name, false, 0, summary.agent_name},
  };
  int row = kFirstStatusRow;
  for (const Person& person : persons) {
    // A person without a name takes no row, so those after it move up. All three fill rows 23 to
    // 25, the last of the page.
    if (person.name.empty()) continue;
    // Cut or padded to 25 characters, the name fills columns 50 to 74 and ends just before the age
    // at 75.
    std::string name = person.name.substr(0, kStatusNameWidth);
    name.resize(kStatusNameWidth, ' ');
    PutClipped(sb, row, kStatusLabelColumn, person.label, Attr(colors, kMenuSlot));
    PutClipped(sb, row, kStatusNameColumn, name, Attr(colors, kValueSlot));
    if (person.with_age) {
      PutClipped(sb, row, kStatusAgeColumn, AgeAndSex(person.age, person.sex),
                 Attr(colors, kValueSlot));
    }
    ++row;
  }
}

void DrawReleaseDate(ScreenBuffer& sb, std::string_view date, const ColorTable& colors) {
  const std::string label = "Release Date: ";
  // The label has 14 characters; with the date 6-5-87 the start is 80 - 20 + 1 = 61, and the date
  // fills columns 75 to 80.
  const int start = kScreenCols - static_cast<int>(label.size() + date.size()) + 1;
  PutClipped(sb, 1, start, label, Attr(colors, kMenuSlot));
  PutClipped(sb, 1, start + static_cast<int>(label.size()), date, Attr(colors, kValueSlot));
}

// A failed open and a failed read both give nullopt, while an empty file gives an empty string and
// so an empty map.
std::optional<std::string> ReadWholeFile(Dos& dos, const std::string& name) {
  RecordFile file;
  if (file.Open(dos, name, 1, RecordFile::Mode::kRead) != 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(file.SizeBytes()), '\0');
  if (!file.ReadAt(0, bytes)) return std::nullopt;
  return bytes;
}

}  // namespace

LocationMap ParseLocationMap(std::string_view text) {
  LocationMap map;
  ItemReader reader(text);
  const std::optional<int> places = reader.NextNumber();
  if (!places) return map;
  // A count of zero or less reads no places, and one larger than the file holds ends at the first
  // incomplete place. Such an early end returns the whole places read so far and no lines.
  for (int i = 0; i < *places; ++i) {
    MapPlace place;
    if (!ReadPlace(reader, place)) return map;
    // Places over the limit are still read, because the number of lines is the item right after
    // the last place.
    if (i < kMaxMapPlaces) map.places.push_back(std::move(place));
  }
  const std::optional<int> lines = reader.NextNumber();
  if (!lines) return map;
  for (int i = 0; i < *lines; ++i) {
    MapLine line;
    if (!ReadLine(reader, line)) return map;
    if (i < kMaxMapLines) map.lines.push_back(line);
  }
  return map;
}

std::string ReleaseDateText(int month, int day, int year) {
  return std::to_string(month) + "-" + std::to_string(day) + "-" + std::to_string(year % 100);
}

std::string BuildReleaseDate() {
  // __DATE__ is "Mmm dd yyyy", the day blank-padded.
  constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::string_view built = __DATE__;
  // Each name takes three letters, so the offset divided by 3 counts the months before it: Jun is
  // at 15, which gives 5 + 1 = 6.
  const int month = static_cast<int>(kMonths.find(built.substr(0, 3)) / 3) + 1;
  // atoi skips the blank that pads a day of one digit.
  const int day = std::atoi(std::string(built.substr(4, 2)).c_str());
  const int year = std::atoi(std::string(built.substr(7, 4)).c_str());
  return ReleaseDateText(month, day, year);
}

void ComposeLocationMap(ScreenBuffer& sb, const LocationMap& map, int place,
                        const ClientSummary& summary, std::string_view release_date,
                        const ColorTable& colors) {
  // The blanks cover the whole image first, so nothing of the earlier contents shows between the
  // boxes.
  sb.SbPutText(0, std::string(kScreenCells, ' '), Attr(colors, kBackgroundSlot));
  for (size_t i = 0; i < map.places.size(); ++i) {
    const MapPlace& shown = map.places[i];
    int slot = shown.kind == 1 ? kScreenSlot : kMenuSlot;
    // Places are numbered from 1 and the vector from 0. The highlight replaces the colour only;
    // the box style still tells a screen from a menu.
    if (static_cast<int>(i) + 1 == place) slot = kCurrentSlot;
    DrawPlace(sb, shown, Attr(colors, slot));
  }
  // Paths are drawn after the boxes and cover them where they cross; the legend, status and date
  // come last and cover the map.
  for (const MapLine& line : map.lines) DrawLine(sb, line, Attr(colors, kLineSlot));
  DrawLegend(sb, colors);
  DrawStatus(sb, summary, colors);
  if (!release_date.empty()) DrawReleaseDate(sb, release_date, colors);
}

void ShowLocationMap(Ui& ui, const ColorTable& colors, const LocationMapSource& source, int place) {
  std::string drive;
  if (!FindFileOnDrives(source.dos, source.file_name, drive)) return;
  const std::optional<std::string> text = ReadWholeFile(source.dos, drive + source.file_name);
  if (!text) return;
  ComposeLocationMap(ui.sb, ParseLocationMap(*text), place, source.summary, source.release_date,
                     colors);

  // The cursor is noted before the wait changes it, so that the last line can put back its
  // position and whether it was visible.
  const CursorState cursor = ui.video.cursor();
  ui.sb.SbPopup(0, kScreenCols, kScreenRows);
  ui.keyboard.WaitKey(1, 1, 0);
  // The pop-up's exchange left the covered screen in the image; putting it
  // back also closes the pop-up, so that the windows of the caller still
  // close in their order.
  ui.sb.SbUnpop();
  ui.video.Locate(cursor.row, cursor.col, cursor.visible ? 1 : 0);
}

}  // namespace clientdb
