// The client record on one screen and its places on the two screens.
#include "screens/one_screen_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "record_screen_fixture.h"

namespace clientdb {
namespace {

std::string Mark(int screen, int field) {
  return std::to_string(screen) + "." + std::to_string(field);
}

TEST(OneScreenPlaceTest, Correspondence) {
  const struct {
    int field;
    int screen;
    int place;
  } cases[] = {{1, 4, 1},  {5, 4, 5},   {6, 4, 11},  {10, 4, 15}, {11, 4, 21}, {17, 4, 27},
               {18, 4, 9}, {19, 4, 10}, {20, 4, 30}, {31, 4, 41}, {32, 5, 35}};
  for (const auto& c : cases) {
    const FieldPlace p = OneScreenPlace(c.field);
    EXPECT_EQ(p.screen, c.screen) << c.field;
    EXPECT_EQ(p.field, c.place) << c.field;
  }
  EXPECT_EQ(OneScreenPlace(0).screen, 0);
  EXPECT_EQ(OneScreenPlace(33).screen, 0);
}

TEST(OneScreenCopyTest, CopiesBothWaysAndLeavesTheOtherFieldsAlone) {
  ScreenTables tables;
  for (int s = 3; s <= 5; ++s) {
    for (int f = 1; f <= 41; ++f) tables.field_values[s][f] = Mark(s, f);
  }
  CopyToOneScreen(tables);
  EXPECT_EQ(tables.field_values[3][1], "4.1");
  EXPECT_EQ(tables.field_values[3][7], "4.12");
  EXPECT_EQ(tables.field_values[3][13], "4.23");
  EXPECT_EQ(tables.field_values[3][18], "4.9");
  EXPECT_EQ(tables.field_values[3][24], "4.34");
  EXPECT_EQ(tables.field_values[3][32], "5.35");
  EXPECT_EQ(tables.field_values[3][33], "3.33");

  for (int f = 1; f <= kOneScreenFieldCount; ++f) tables.field_values[3][f] = "new " + Mark(3, f);
  CopyFromOneScreen(tables);
  EXPECT_EQ(tables.field_values[4][1], "new 3.1");
  EXPECT_EQ(tables.field_values[4][15], "new 3.10");
  EXPECT_EQ(tables.field_values[4][27], "new 3.17");
  EXPECT_EQ(tables.field_values[4][10], "new 3.19");
  EXPECT_EQ(tables.field_values[4][41], "new 3.31");
  EXPECT_EQ(tables.field_values[5][35], "new 3.32");
  // Fields shown only on the two screens keep their values.
  for (int f : {6, 7, 8, 16, 17, 18, 19, 20, 28, 29})
    EXPECT_EQ(tables.field_values[4][f], Mark(4, f));
  for (int f = 1; f <= 34; ++f) EXPECT_EQ(tables.field_values[5][f], Mark(5, f));
}

// The shipped screen 3 holds the same kind of value as each place it is
// copied from, so a value always fits where it goes.
TEST_F(RecordScreenTest, ShippedOneScreenFieldsMatchTheirTwoScreenPlaces) {
  ASSERT_EQ(tables_.screen_table[3].field_count, kOneScreenFieldCount);
  for (int f = 1; f <= kOneScreenFieldCount; ++f) {
    const FieldPlace p = OneScreenPlace(f);
    const FieldDef one = tables_.Def(3, f);
    const FieldDef two = tables_.Def(p.screen, p.field);
    EXPECT_EQ(one.type(), two.type()) << f;
    EXPECT_EQ(one.length, two.length) << f;
    EXPECT_EQ(one.decimals, two.decimals) << f;
  }
}

}  // namespace
}  // namespace clientdb
