// The client record on one screen: screen 3 shows 32 of the master fields,
// which are stored at their places on screens 4 and 5. The values are copied
// to screen 3 before it is edited and back afterwards, so the stored master
// record always has the two-screen form.
//
//   screen 3 field   1-5    6-10     11-17    18-19   20-31    32
//   stored at        4.1-5  4.11-15  4.21-27  4.9-10  4.30-41  5.35
#ifndef CLIENTDB_SCREENS_ONE_SCREEN_COPY_H_
#define CLIENTDB_SCREENS_ONE_SCREEN_COPY_H_

#include "screens/screen_tables.h"

namespace clientdb {

inline constexpr int kOneScreenFieldCount = 32;

struct FieldPlace {
  int screen = 0;
  int field = 0;
};

// The two-screen place of field 1-32 of screen 3; {0, 0} for another field.
FieldPlace OneScreenPlace(int field);

// Screen 3's fields from their two-screen places.
void CopyToOneScreen(ScreenTables& tables);
// The two-screen places from screen 3's fields.
void CopyFromOneScreen(ScreenTables& tables);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_ONE_SCREEN_COPY_H_
