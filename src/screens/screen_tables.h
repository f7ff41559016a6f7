// The tables of the loaded screen systems, shared by reference with every
// module that draws, edits, stores or prints records. Screens are numbered
// 1-8 in load order over all systems loaded together, fields 1-64 within
// their screen, rows 1-24; index 0 of each table is unused.
#ifndef CLIENTDB_SCREENS_SCREEN_TABLES_H_
#define CLIENTDB_SCREENS_SCREEN_TABLES_H_

#include <array>
#include <string>

#include "screens/field_def.h"

namespace clientdb {

inline constexpr int kMaxScreens = 8;
inline constexpr int kMaxFields = 64;
inline constexpr int kMaxToggleLists = 24;
inline constexpr int kTemplateRows = 24;

// Colour classes of template rows.
inline constexpr int kRowHeading = 0;  // rows 1 and 2
inline constexpr int kRowBody = 1;     // rows 3-24
inline constexpr int kRowWithField = 2;

struct ScreenEntry {
  int first_line = 0;   // first template line in the line store (from 0)
  int line_count = 0;   // template lines of the screen, 1-24
  int field_count = 0;  // 0-64
};

template <typename T>
using PerField = std::array<std::array<T, kMaxFields + 1>, kMaxScreens + 1>;

struct ScreenTables {
  int screen_count = 0;
  std::array<ScreenEntry, kMaxScreens + 1> screen_table{};
  std::array<std::array<int, kTemplateRows + 1>, kMaxScreens + 1> row_class{};
  // (No "{}" on these two: strings start empty, and clang 14 crashes on the
  // braces of a nested array of strings.)
  PerField<std::string> field_defs;                             // the 30-byte records as read
  PerField<std::string> field_values;                           // edit forms; empty = no value
  std::array<std::string, kMaxToggleLists + 1> toggle_lists{};  // "Male,Female"
  int toggle_count = 0;
  unsigned lines_bytes_used = 0;  // line store bytes taken by the loaded systems

  FieldDef Def(int screen, int field) const { return DecodeFieldDef(field_defs[screen][field]); }
};

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_SCREEN_TABLES_H_
