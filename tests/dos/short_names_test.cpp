/*
 * Checks which host names fit the eight-dot-three form, and the conversion to the padded
 * eleven-byte form (eight for the name, three for the extension) in which patterns are compared
 * with names.
 */
#include "dos/short_names.h"

#include <gtest/gtest.h>

namespace clientdb {
namespace {

TEST(ShortNamesTest, WhichHostNamesAreDosNames) {
  for (const char* name :
       {"MASTER.KEY", "a", "README", "sort.$$$", "ED0000A1.MRG", "X-1_2.~#", "\x80\x81.TXT"}) {
    EXPECT_TRUE(IsShortName(name)) << name;
  }
  for (const char* name : {"", ".profile", "NINECHARS.KEY", "A.LONG", "A.", "A.B.C", "TWO WORD",
                           "A+B", "A[1]", "A;B", "TAB\tX", "Q?", "S*"}) {
    EXPECT_FALSE(IsShortName(name)) << name;
  }
}

TEST(ShortNamesTest, ElevenByteForms) {
  const struct {
    const char* name;
    const char* fcb;
  } cases[] = {
      {"master.key", "MASTER  KEY"}, {"*.*", "???????????"},     {"*", "????????   "},
      {"A*.K?Y", "A???????K?Y"},     {"AB*CD.X", "AB??????X  "}, {"LONGERNAME.TEXT", "LONGERNATEX"},
      {"NOEXT", "NOEXT      "},      {"A.B.C", "A       B  "},
  };
  for (const auto& c : cases) EXPECT_EQ(FcbForm(c.name), c.fcb) << c.name;
  EXPECT_EQ(FcbForm(""), std::nullopt);
  EXPECT_EQ(FcbForm(".."), std::nullopt);
  EXPECT_EQ(NameFromFcb("MASTER  KEY"), "MASTER.KEY");
  EXPECT_EQ(NameFromFcb("README     "), "README");
  EXPECT_TRUE(FcbMatches("????????   ", "README     "));
  // A blank in the pattern matches just a blank, which is why "*" finds README but not README.TXT.
  EXPECT_FALSE(FcbMatches("????????   ", "README  TXT"));
}

}  // namespace
}  // namespace clientdb
