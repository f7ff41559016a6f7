// The key table and the two colour sets the program starts with, before the
// settings file may replace colours.
#ifndef CLIENTDB_UI_DEFAULT_TABLES_H_
#define CLIENTDB_UI_DEFAULT_TABLES_H_

#include "ui/tables.h"

namespace clientdb {

// The 42 key patterns; entries without keys are empty.
KeyTable DefaultKeyTable();

// The colour set of a monochrome or a colour display in slots 1-15; slot 0
// (the logo inversion flag) and slots 16-25 are 0.
ColorTable DefaultColorSet(bool monochrome);

}  // namespace clientdb

#endif  // CLIENTDB_UI_DEFAULT_TABLES_H_
