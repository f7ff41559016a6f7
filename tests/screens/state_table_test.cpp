/*
 * Checks the fixed table of 50 states and the District of Columbia, and the two lookups on it,
 * which treat case differently: StateName wants the exact code, IsStateCode also takes small
 * letters.
 */
#include "screens/state_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace clientdb {
namespace {

TEST(StateTableTest, FiftyOneCodesInTheOrderOfTheirNames) {
  const auto states = StateTable();
  ASSERT_EQ(states.size(), 51u);
  std::set<std::string_view> codes;
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(states[i].code.size(), 2u);
    codes.insert(states[i].code);
    if (i > 0) {
      // The order is that of the names, not the codes: AL comes before AK. The strict comparison
      // also rules out a repeated name.
      EXPECT_LT(states[i - 1].name, states[i].name) << states[i].name;
    }
  }
  // The set drops duplicates, so 51 entries left means that no code occurs twice.
  EXPECT_EQ(codes.size(), 51u);
  EXPECT_EQ(states.front().code, "AL");
  EXPECT_EQ(states[8].name, "District of Columbia");
  EXPECT_EQ(states.back().name, "Wyoming");
}

TEST(StateTableTest, NamesByExactCodeAndTheCheckInCapitals) {
  EXPECT_EQ(StateName("ND"), "North Dakota ");  // the trailing blank is kept
  EXPECT_EQ(StateName("SD"), "South Dakota");
  EXPECT_EQ(StateName("nd"), "");
  EXPECT_EQ(StateName("XX"), "");
  EXPECT_EQ(StateName(""), "");
  EXPECT_TRUE(IsStateCode("nd"));
  EXPECT_TRUE(IsStateCode("Dc"));
  EXPECT_FALSE(IsStateCode(""));
  EXPECT_FALSE(IsStateCode("PR"));
  EXPECT_FALSE(IsStateCode("NDX"));
}

}  // namespace
}  // namespace clientdb
