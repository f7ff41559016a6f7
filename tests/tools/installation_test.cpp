#include "installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/cp437.h"
#include "platform/host_settings.h"
#include "support/temp_directory.h"
#include "tool_files.h"
#include "ui/packed_image.h"
#include "ui/video.h"

namespace clientdb {
namespace {

const std::filesystem::path kSources = std::filesystem::path(CLIENTDB_SOURCE_DIR) / "data";

TEST(InstallationTest, BuildsControlFileAndLogos) {
  TempDirectory dir;
  std::string error;
  ASSERT_EQ(BuildInstallation(kSources, dir.Path("out"), &error), 0) << error;

  const std::string control = dir.Read("out/CONTROL.FIL");
  EXPECT_EQ(SplitLines(control).size(), 77u);
  EXPECT_EQ(control.rfind("Client Database installation settings\r\nDefault\r\nLPT1:\r\n", 0), 0u);
  EXPECT_EQ(control.substr(control.size() - 3), "0\r\n");
  EXPECT_EQ(control.find("\n\n"), std::string::npos);  // every line end is CR LF

  // The monochrome logo is a whole text screen that tells the keys it waits for.
  const std::string mono = dir.Read("out/MLOGO.BIN");
  // 80 columns by 25 rows, two bytes a cell: 4000. The loop below takes the even offsets, which
  // hold the characters, and skips the attributes.
  ASSERT_EQ(mono.size(), 4000u);
  std::string text;
  for (size_t i = 0; i < mono.size(); i += 2) text += mono[i];
  EXPECT_NE(text.find("Press [Enter] to begin or [Esc] to quit."), std::string::npos);

  const std::string color = dir.Read("out/CLOGO.BIN");
  std::array<uint8_t, kCgaPageBytes> page{};
  // The unpacked size must fill the page exactly.
  EXPECT_EQ(UnpackImage(color, page, false), page.size());
  EXPECT_EQ(PackImage(page), color);  // nothing after the page
}

// The shipped host settings set nothing (LPT1: takes its default, pdf|lp when
// lp is installed), and every line of the example reads without a warning
// once its "#" is removed.
TEST(InstallationTest, ShippedHostSettingsAreExamplesThatRead) {
  TempDirectory dir;
  std::string error;
  ASSERT_EQ(BuildInstallation(kSources, dir.Path("out"), &error), 0) << error;
  const std::string text = dir.Read("out/clientdb.conf");
  std::vector<std::string> warnings;
  HostSettings settings = ParseHostSettings(text, "/h", warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_FALSE(settings.printers[0]);
  std::string uncommented;
  for (const std::string& line : SplitLines(text)) {
    if (std::regex_search(line, std::regex("^# [A-Za-z0-9]+:? = "))) {
      uncommented += line.substr(2) + "\n";
    }
  }
  HostSettings every = ParseHostSettings(uncommented, "/h", warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(every.printers[0], "pdf|lp -d office");  // the last LPT1: line
  EXPECT_EQ(every.printers[1], "/dev/usb/lp1");      // the last LPT2: line
  EXPECT_TRUE(every.drives[0]);
}

TEST(InstallationTest, ReportsTheStepThatFailed) {
  TempDirectory dir;
  dir.Write("src/CONTROL.FIL", "too short\n");
  std::string error;
  EXPECT_EQ(BuildInstallation(dir.Path("src"), dir.Path("out"), &error), 1);
  EXPECT_EQ(error.rfind("CONTROL.FIL: ", 0), 0u) << error;
  // After the step name comes the source file with its line number.
  EXPECT_NE(error.find("src/CONTROL.FIL:1: "), std::string::npos) << error;
  // The error pointer may be null when only the result matters.
  EXPECT_EQ(BuildInstallation(dir.Path("missing"), dir.Path("out"), nullptr), 1);
}

TEST(InstallationTest, EveryStepHasAName) {
  for (const InstallStep& step : InstallSteps()) {
    EXPECT_NE(std::string(step.name), "");
    EXPECT_NE(step.run, nullptr);
  }
}

}  // namespace
}  // namespace clientdb
