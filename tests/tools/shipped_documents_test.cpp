// The shipped documents merged for sample clients onto a disk file port, as
// the print run hands them over, compared with the stored expected output
// (tests/tools/data/shipped_documents.expected, code page 437 shown as UTF-8;
// set CLIENTDB_UPDATE_EXPECTED=1 to write it again after a deliberate change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document_compiler.h"
#include "dos/dos.h"
#include "output/document_text.h"
#include "output/edit_directory.h"
#include "output/merge_engine.h"
#include "output/merge_fields.h"
#include "output/output_port.h"
#include "platform/headless_terminal.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"
#include "tool_files.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

const fs::path kExpected =
    fs::path(CLIENTDB_SOURCE_DIR) / "tests/tools/data/shipped_documents.expected";

// The print values of a married client with a policy and a car, as the print
// run derives them (long dates, full state names, the mailing address).
MergeValueTable SampleClient() {
  MergeValueTable v;
  v.Set(4, 1, "Robert Miller");
  v.Set(4, 2, "Bob");
  v.Set(4, 4, "July 12, 1958");
  v.Set(4, 11, "Linda Miller");
  v.Set(4, 21, "1418 Maple Avenue");
  v.Set(4, 22, "Springfield");
  v.Set(4, 23, "Illinois");
  v.Set(4, 24, "62704");
  v.Set(4, 29, "Home");
  v.Set(4, 30, "January 14, 2027");
  v.Set(4, 34, "Thursday");
  v.Set(4, 35, "Review of the life insurance");
  v.Set(5, 35, "Patricia Ellison");
  v.Set(0, 1, "12-20-26");
  v.Set(0, 12, "(217) 555-0143");
  v.Set(0, 14, "10:30 AM");
  v.Set(0, 20, "1418 Maple Avenue");
  v.Set(0, 21, "Springfield");
  v.Set(0, 22, "Illinois");
  v.Set(0, 23, "62704");
  v.Set(0, 24, "(217) 555-0143");
  return v;
}

// The record of the data mode's screen system: a life policy or a car.
void AddSystemRecord(int mode, int s, MergeValueTable& v) {
  v.Set(0, 5, "12-18-26");
  if (mode == 1) {
    v.Set(s, 1, "LF-2281734");
    v.Set(s, 2, "250000");
    v.Set(s, 3, "Midwest Mutual Life");
    v.Set(s, 4, "20 Year Level Term");
    v.Set(s, 8, "March 1, 2027");
    v.Set(s, 9, "Monthly");
    v.Set(s, 10, "38.50");
    v.Set(s, 13, "462.00");
    v.Set(s, 17, "Robert Miller");
    v.Set(s, 21, "Linda Miller");
  } else if (mode == 2) {
    v.Set(s, 1, "2022 Toyota Camry");
    v.Set(s, 2, "2022");
    v.Set(s, 3, "Toyota");
    v.Set(s, 4, "Camry");
    v.Set(s, 6, "PA-5561902");
    v.Set(s, 7, "Prairie State Casualty");
    v.Set(s, 11, "612.40");
  }
}

TEST(ShippedDocumentsTest, EveryDocumentMergedForASampleClient) {
  TempDirectory home;
  HeadlessUi h;
  ASSERT_TRUE(fs::exists(fs::path(CLIENTDB_SHARE_DIR) / "EDIT.DIR"));
  for (const auto& entry : fs::directory_iterator(CLIENTDB_SHARE_DIR)) {
    fs::copy_file(entry.path(), fs::path(home.path()) / entry.path().filename());
  }
  HostSettings settings;
  DriveMap drives(home.path(), settings);
  Dos dos(drives, h.clock);
  EditDirectory directory;
  int bad_line = 0;
  ASSERT_EQ(ReadEditDirectory(dos, directory, bad_line), 0);

  struct Run {
    std::string document;
    int mode;
    bool letter;  // merge print: a page end after the client
  };
  std::vector<Run> runs = {
      {"CLIENT.MRG", 0, false}, {"POLICY.MRG", 1, false}, {"AUTO.MRG", 2, false}};
  for (const EditDirCategory& category : directory.categories) {
    for (const EditDirEntry& entry : category.entries) {
      runs.push_back(
          {entry.file_name, DocumentDataMode(entry.file_name), entry.file_name != "LABELS.MRG"});
    }
  }
  const std::vector<std::string> systems = {"", "POLICY", "AUTO"};
  const int first_screens[] = {6, 6, 7};  // the screen after CLIENT's five, and POLICY's one
  PrinterCodes codes{};
  codes[kPortDiskFile][kCodePageEject] = "\f";
  std::string merged;
  for (const Run& run : runs) {
    MergeFieldTable fields;
    ASSERT_EQ(LoadMergeFields(dos, "", systems[run.mode], first_screens[run.mode], fields).status,
              MergeFieldsStatus::kLoaded)
        << run.document;
    OutputPort port;
    port.port_index = kPortDiskFile;
    port.device_name = "OUTPUT.FIL";
    port.page_length = 66;
    ASSERT_EQ(OpenPortDevice(port, PrintDevices{drives}, h.video, 0), 0);
    MergeValueTable values = SampleClient();
    AddSystemRecord(run.mode, first_screens[run.mode], values);
    const std::vector<std::string> notes = {"12-01-26  Called about the renewal; wants a review.",
                                            "         Prefers mornings."};
    MergeRun merge{fields, codes, "December 22, 2026", 9, 5, {}};
    int abort = 0;
    for (int client = 0; client < (run.letter ? 1 : 2); ++client) {
      ASSERT_EQ(MergeDocument(dos, run.document, port, merge, MergeClient{values, notes}, abort),
                MergeStatus::kDone)
          << run.document;
      if (run.letter) EndPage(port, codes);
    }
    if (!run.letter) EndPage(port, codes);
    ASSERT_TRUE(ClosePortDevice(port));
    merged += "==== " + run.document + "\n" + DocumentAsUtf8(home.Read("OUTPUT.FIL"));
  }
  if (std::getenv("CLIENTDB_UPDATE_EXPECTED") != nullptr) {
    std::string error;
    ASSERT_TRUE(WriteHostFile(kExpected, merged, error)) << error;
  }
  std::string error;
  const std::optional<std::string> expected = ReadHostFile(kExpected, error);
  ASSERT_TRUE(expected) << error;
  EXPECT_EQ(merged, *expected);
}

// The columns of a list line: where each word after two or more blanks starts.
std::vector<size_t> ColumnStarts(const std::string& line) {
  std::vector<size_t> starts;
  for (size_t i = 2; i < line.size(); ++i) {
    if (line[i] != ' ' && line[i - 1] == ' ' && line[i - 2] == ' ') starts.push_back(i);
  }
  return starts;
}

// Seen: a company of 24 or more characters (a third of the sample policies)
// and a vehicle such as "2010 Dodge Grand Caravan" pushed the next column of
// the shipped list forms out of line.
TEST(ShippedDocumentsTest, ListFormsKeepTheirColumnsForTheWidestSampleValues) {
  TempDirectory home;
  HeadlessUi h;
  for (const auto& entry : fs::directory_iterator(CLIENTDB_SHARE_DIR)) {
    fs::copy_file(entry.path(), fs::path(home.path()) / entry.path().filename());
  }
  HostSettings settings;
  DriveMap drives(home.path(), settings);
  Dos dos(drives, h.clock);
  const std::vector<std::string> systems = {"", "POLICY", "AUTO"};
  const int first_screens[] = {6, 6, 7};
  const char* documents[] = {"CLIENT.MRG", "POLICY.MRG", "AUTO.MRG"};
  PrinterCodes codes{};
  for (int mode = 0; mode < 3; ++mode) {
    const int s = first_screens[mode];
    MergeFieldTable fields;
    ASSERT_EQ(LoadMergeFields(dos, "", systems[mode], s, fields).status,
              MergeFieldsStatus::kLoaded);
    MergeValueTable narrow = SampleClient();
    AddSystemRecord(mode, s, narrow);
    MergeValueTable wide = narrow;
    wide.Set(4, 1, "Christopher Worthington");
    wide.Set(0, 21, "Sioux Falls");
    wide.Set(s, 1, mode == 1 ? "L9534288" : "2010 Dodge Grand Caravan");
    if (mode == 1) {
      wide.Set(s, 3, "Orvalle Mutual of Tarnwick");
      wide.Set(s, 13, "15605.26");
    } else if (mode == 2) {
      wide.Set(s, 2, "2010");
      wide.Set(s, 3, "Dodge");
      wide.Set(s, 4, "Grand Caravan");
      wide.Set(s, 6, "A1510120");
      wide.Set(s, 11, "1441.73");
    }
    OutputPort port;
    port.port_index = kPortDiskFile;
    port.device_name = "OUTPUT.FIL";
    ASSERT_EQ(OpenPortDevice(port, PrintDevices{drives}, h.video, 0), 0);
    MergeRun merge{fields, codes, "December 22, 2026", 9, 5, {}};
    int abort = 0;
    for (const MergeValueTable* values : {&narrow, &wide}) {
      ASSERT_EQ(MergeDocument(dos, documents[mode], port, merge, MergeClient{*values, {}}, abort),
                MergeStatus::kDone);
    }
    ASSERT_TRUE(ClosePortDevice(port));
    const std::vector<std::string> lines = SplitTextLines(home.Read("OUTPUT.FIL"));
    // The heading line once over both entries, each column under its title.
    ASSERT_EQ(lines.size(), 3u) << documents[mode];
    for (size_t i : {1u, 2u}) {
      EXPECT_EQ(ColumnStarts(lines[0]), ColumnStarts(lines[i])) << documents[mode] << "\n"
                                                                << lines[0] << "\n"
                                                                << lines[i];
    }
    EXPECT_LE(lines[0].size(), 79u) << documents[mode];
    EXPECT_LE(lines[2].size(), 79u) << documents[mode];
  }
}

}  // namespace
}  // namespace clientdb
