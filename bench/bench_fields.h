// Field definitions of the benchmarks' screen tables: the client record of
// about 450 bytes that the store benchmarks save.
#ifndef CLIENTDB_BENCH_BENCH_FIELDS_H_
#define CLIENTDB_BENCH_BENCH_FIELDS_H_

#include "screens/field_def.h"
#include "screens/screen_tables.h"

namespace clientdb {

// Defines field `field` of `screen` (type and length as given, at row 1,
// column 1) and makes it the screen's last field.
inline void DefineField(ScreenTables& tables, int screen, int field, int type, int length) {
  FieldDef def;
  def.row = 1;
  def.column = 1;
  def.type_code = type;
  def.length = length;
  def.maximum = 1e9;
  tables.field_defs[screen][field] = EncodeFieldDef(def);
  tables.screen_table[screen].field_count = field;
}

// A client record of about 450 bytes: a name, ten texts and five numbers on
// screen 4, ten texts on screen 5.
inline void ClientRecordFields(ScreenTables& tables) {
  DefineField(tables, 4, 1, kAlphanumeric, 30);
  for (int f = 2; f <= 11; ++f) DefineField(tables, 4, f, kAlphanumeric, 20);
  for (int f = 12; f <= 16; ++f) DefineField(tables, 4, f, kNumeric, 9);
  for (int f = 1; f <= 10; ++f) DefineField(tables, 5, f, kAlphanumeric, 20);
}

}  // namespace clientdb

#endif  // CLIENTDB_BENCH_BENCH_FIELDS_H_
