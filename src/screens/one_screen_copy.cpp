/*
 * Maps the fields of the one-screen client form to their stored places on two other screens and
 * copies the values either way through that single mapping, so both directions always agree.
 */
#include "screens/one_screen_copy.h"

#include "screens/record_screen_setup.h"

namespace clientdb {

namespace {

// Runs of screen 3 fields and where each run starts on the two screens.
struct Run {
  int first;  // screen 3 field
  int last;
  FieldPlace start;
};

// The runs cover 1 to 32 without gap or overlap, so the copies find a place for each field.
constexpr Run kRuns[] = {
    {1, 5, {kTwoScreenFirst, 1}},    {6, 10, {kTwoScreenFirst, 11}},
    {11, 17, {kTwoScreenFirst, 21}}, {18, 19, {kTwoScreenFirst, 9}},
    {20, 31, {kTwoScreenFirst, 30}}, {32, 32, {kTwoScreenSecond, 35}},
};

}  // namespace

FieldPlace OneScreenPlace(int field) {
  for (const Run& run : kRuns) {
    if (field >= run.first && field <= run.last) {
      // Field 12 falls in the run 11-17 that starts at 21, so it gives 21 + 12 - 11 = 22.
      return {run.start.screen, run.start.field + field - run.first};
    }
  }
  return {};
}

void CopyToOneScreen(ScreenTables& tables) {
  for (int field = 1; field <= kOneScreenFieldCount; ++field) {
    const FieldPlace place = OneScreenPlace(field);
    tables.field_values[kOneScreenClient][field] = tables.field_values[place.screen][place.field];
  }
}

void CopyFromOneScreen(ScreenTables& tables) {
  for (int field = 1; field <= kOneScreenFieldCount; ++field) {
    const FieldPlace place = OneScreenPlace(field);
    tables.field_values[place.screen][place.field] = tables.field_values[kOneScreenClient][field];
  }
}

}  // namespace clientdb
