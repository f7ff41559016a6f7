// The screen system compiler's model of one screen system: what a source
// file (data/screens/NAME.txt, described in data/screens/FORMAT.md) says and
// what the definition and option files hold, in one resolved form. The
// parser and the file reader produce it; the file writer and the source
// formatter consume it.
#ifndef CLIENTDB_TOOLS_SCREEN_SYSTEM_H_
#define CLIENTDB_TOOLS_SCREEN_SYSTEM_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screens/field_def.h"
#include "screens/record_layout.h"

namespace clientdb {

// Limits of one screen system.
inline constexpr int kSystemMaxScreens = 8;
inline constexpr int kSystemMaxFields = 64;
inline constexpr int kSystemMaxToggleLists = 24;
inline constexpr int kSystemMaxRows = 24;
inline constexpr int kScreenColumns = 80;
inline constexpr int kHelpLineWidth = 74;
inline constexpr int kMaxHelpRecords = 32767;

// The option files: record lengths, entry capacities and label room.
inline constexpr int kSearchRecordBytes = 32;
inline constexpr int kSortRecordBytes = 32;
inline constexpr int kDefaultsRecordBytes = 14;
inline constexpr int kMaxSearchEntries = 64;
inline constexpr int kMaxDefaultsEntries = 48;
inline constexpr int kMaxSortEntries = 48;

// Arrow directions, in the order of the field definition's words.
enum Arrow { kArrowUp = 0, kArrowDown = 1, kArrowLeft = 2, kArrowRight = 3 };

struct ToggleList {
  std::string name;
  std::vector<std::string> options;  // code page 437
  int line = 0;                      // source line (0 when read from files)
};

struct HelpText {
  std::string name;
  std::vector<std::string> lines;  // code page 437, without trailing blanks
  int line = 0;
};

struct SystemField {
  int number = 0;
  int type = 0;       // FieldType
  int alignment = 0;  // 0: ends at its last cell, 1: starts at its first cell
  int length = 0;     // characters or integer digits; unused for toggles
  int decimals = 0;
  double minimum = 0;  // values an MBF single holds exactly
  double maximum = 0;
  int row = 0;
  int first_column = 0;         // the first cell of the field's area
  int list = 0;                 // toggle list, 1-based; 0 = none
  int help = 0;                 // help text, 1-based; 0 = none
  std::array<int, 4> arrows{};  // field numbers by Arrow; 0 = the key stays
  int line = 0;                 // source line of the field's table line
  int place_line = 0;           // source line of its marker or at=
};

struct SystemScreen {
  std::vector<std::string> rows;    // code page 437, markers blanked, no padding
  std::vector<SystemField> fields;  // fields[i].number == i + 1
  int line = 0;                     // source line of "@screen"
};

struct SourceOption {
  int screen = 0;  // within the system, from 1
  int field = 0;
  std::string label;  // code page 437
  int line = 0;
};

struct ScreenSystem {
  std::vector<ToggleList> toggles;
  std::vector<HelpText> helps;
  std::vector<SystemScreen> screens;
  std::vector<SourceOption> search;
  std::vector<SourceOption> defaults;
  std::vector<SourceOption> sort;
};

// The field's definition record fields that follow from its type and size
// alone (no place, help or arrows): used for widths.
FieldDef SizeDef(const SystemField& field);

// The toggle lists as the program's table (lists joined by commas).
ToggleListTable ToggleTable(const std::vector<ToggleList>& toggles);

// Cells the field takes on the screen: its display width, and for the types
// that lists never show (file names, short dates or ages) the width of their
// entry area.
int ScreenWidth(const SystemField& field, const ToggleListTable& toggles);

// Characters typed into the field.
int InputWidth(const SystemField& field, const ToggleListTable& toggles);

// The arrow targets of every field of a screen from the places of the
// fields alone (see FORMAT.md: nearest above/below preferring the same
// column band; the next and previous field in reading order). widths[i] is
// the screen width of fields[i]. Result indexed like fields.
std::vector<std::array<int, 4>> ComputeArrows(const std::vector<SystemField>& fields,
                                              const std::vector<int>& widths);

// The source names of the field types ("text", "numeric", ...); empty for
// an unknown type. TypeByName gives 0 for an unknown name.
std::string_view TypeName(int type);
int TypeByName(std::string_view name);

// True for types whose LENGTH a source must give.
bool TypeNeedsLength(int type);
// The stored length of a type whose LENGTH is optional.
int DefaultLength(int type);
// 1 (starts at its first cell) or 0 (ends at its last) when a source says nothing.
int DefaultAlignment(int type);
// The largest number of `length` digits and `decimals` places for the
// number types, rounded to a single; 0 for other types.
double DefaultMaximum(int type, int length, int decimals);
bool IsNumberType(int type);
// Types that take bytes in a stored record.
bool IsStoredType(int type);

// The value rounded to the nearest MBF single.
double RoundToSingle(double value);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_SCREEN_SYSTEM_H_
