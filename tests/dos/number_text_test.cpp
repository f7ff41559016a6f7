#include "dos/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "dos/mbf.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

// Rounding to seven digits comes first and zeros then fill the places up to the point: 12345678
// becomes 1234568 and one zero, and 99999999 rounds up to 100000000. Negative zero and NaN both
// give "0".
TEST(NumberTextTest, PlainDecimalForms) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-1.0, "-1"},
      {3.4, "3.4"},
      {1200.5, "1200.5"},
      {1200.0, "1200"},
      {1481.4, "1481.4"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {-0.25, "-.25"},
      {1e-7, ".0000001"},
      {0.000123, ".000123"},
      {12345678.0, "12345680"},
      {1234567.0, "1234567"},
      {9999999.0, "9999999"},
      {99999999.0, "100000000"},
      {123456.7, "123456.7"},
      {2.5, "2.5"},
      {0.1, ".1"},
      {1e20, "100000000000000000000"},
      {std::nan(""), "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  }
}

TEST(NumberTextTest, StoredValuesComeBackAsTheirShortForm) {
  // A value typed, stored as an MBF single and read back keeps its text.
  for (const char* typed : {"3.4", "123.45", "1481.4", "-7.25", "99.99", ".07", "1000000"}) {
    // The single nearest to 3.4 is about 3.40000010, and rounding to seven digits brings back
    // "3.4".
    const double stored = MbfToFloat(FloatToMbf(TextToNumber(typed)));
    EXPECT_EQ(NumberText(stored), typed);
  }
}

TEST(NumberTextTest, TextRoundTripsThroughAnySingle) {
  std::mt19937 random(61587);
  std::uniform_real_distribution<double> exponent(-20.0, 20.0);
  for (int i = 0; i < 5000; ++i) {
    // Drawing the exponent spreads the values evenly over forty powers of ten. Odd rounds are
    // negative.
    const float value = static_cast<float>(std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1));
    const std::string text = NumberText(value);
    ASSERT_EQ(text.find_first_of("eE "), std::string::npos) << text;
    // Seven digits are not always enough to single out a single, but the
    // text is within a unit of its seventh digit.
    const double back = TextToNumber(text);
    // The seventh digit weighs most against a value just above a power of ten: for 1.000000 its
    // unit is 1e-6 of the value.
    ASSERT_NEAR(back, value, std::fabs(value) * 1e-6) << text;
  }
}

TEST(NumberTextTest, ParsesNumberTexts) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"", 0.0},
      {"-", 0.0},
      {".", 0.0},
      {"abc", 0.0},
      {"12", 12.0},
      {"-12.5", -12.5},
      {"+3", 3.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {" 1 234.5 ", 1234.5},
      {"1234\0\0"s, 1234.0},
      {"12.5.3", 12.5},
      {"12abc", 12.0},
      {"1,234", 1.0},
      {"--5", 0.0},
      {"5-", 5.0},
      {"007", 7.0},
      {"0", 0.0},
      {"123456789012345", 123456789012345.0},    // the most digits read directly
      {"1234567890123456", 1234567890123456.0},  // one more: through the parser
      {"99999999999999999", 1e17},               // rounded as the parser rounds
      {"12 ", 12.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToNumber(c.text), c.value) << "'" << c.text << "'";
  }
  EXPECT_EQ(TextToNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(TextToNumber("." + std::string(400, '0') + "1"), 0.0);
}

}  // namespace
}  // namespace clientdb
