// The shipped birthday letter and mailing labels merged onto a PDF printer
// (LPT1: = pdf:FILE) with the shipped CONTROL.FIL's printer codes, as the
// print run hands them over, and read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "output/merge_engine.h"
#include "output/merge_fields.h"
#include "output/output_port.h"
#include "platform/cp437.h"
#include "shell/control_file.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

// Merges documents for made-up clients through the real merge engine into a PDF, then checks what
// external command-line tools read back from it. The fixture fills a temporary home directory with
// the shipped files and takes the printer codes from the control file there. Each test then calls
// Print once, which opens, writes and closes the port, and only afterwards asks for text, page
// count or fonts. Shell output is the sole evidence, and a command that cannot be started yields
// an empty string, so the comparisons fail instead of passing by accident.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// Resumes one character after each match, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

MergeValueTable Client(const std::string& name, const std::string& street) {
  MergeValueTable v;
  v.Set(4, 1, name);
  // The first word of the name, here "Robert" from "Robert Miller", which the letter's "Dear
  // Robert," relies on. Without a space, find gives npos and substr keeps the whole name.
  v.Set(4, 2, name.substr(0, name.find(' ')));
  v.Set(0, 20, street);
  v.Set(0, 21, "Springfield");
  v.Set(0, 22, "Illinois");
  v.Set(0, 23, "62704");
  v.Set(5, 35, "Patricia Ellison");
  return v;
}

class ShippedDocumentsPdfTest : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so every test has its own home directory and
  // job.pdf.
  void SetUp() override {
    // command -v prints one line for each tool it finds, so two lines mean both are present.
    if (RunCommand("for c in pdftotext pdfinfo; do command -v $c; done | wc -l") != "2\n") {
      GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    }
    for (const auto& entry : fs::directory_iterator(CLIENTDB_SHARE_DIR)) {
      fs::copy_file(entry.path(), fs::path(home_.path()) / entry.path().filename());
    }
    SharedState state;
    ASSERT_TRUE(ReadControlFile(home_.Read("CONTROL.FIL"), state).complete);
    codes_ = state.printer_codes;
    // With empty codes the test for stray printer codes in the text would prove nothing.
    ASSERT_FALSE(codes_[kPortPrimary][kCodeBoldOn].empty());  // the shipped Epson codes
    settings_.printers[0] = "pdf:" + home_.Path("job.pdf");
  }

  // Merges document for each client onto LPT1:, a page end after each client
  // when letter is set (merge print), else one at the end (list print).
  void Print(const std::string& document, const std::vector<MergeValueTable>& clients,
             bool letter) {
    DriveMap drives(home_.path(), settings_);
    Dos dos(drives, h_.clock);
    MergeFieldTable fields;
    ASSERT_EQ(LoadMergeFields(dos, "", "", 6, fields).status, MergeFieldsStatus::kLoaded);
    OutputPort port;
    port.port_index = kPortPrimary;
    port.device_name = "LPT1:";
    port.page_length = 66;
    ASSERT_EQ(OpenPortDevice(port, PrintDevices{drives, ProcessEnvironment(), &codes_}, h_.video, 0),
              0)
        << port.problem;
    // Goes out once, before the first client, so it applies to the whole job and not to each
    // letter.
    PortWrite(port, codes_[kPortPrimary][kCodeInitialise]);
    MergeRun merge{fields, codes_, "December 22, 2026", 9, 5, {}};
    int abort = 0;
    for (const MergeValueTable& values : clients) {
      ASSERT_EQ(MergeDocument(dos, document, port, merge, MergeClient{values, {}}, abort),
                MergeStatus::kDone);
      if (letter) EndPage(port, codes_);
    }
    if (!letter) EndPage(port, codes_);
    ASSERT_TRUE(ClosePortDevice(port)) << port.problem;
  }

  // -layout keeps the printed columns and line breaks, which the label and box checks depend on;
  // the final "-" sends the text to standard output.
  std::string Text() { return RunCommand("pdftotext -layout '" + home_.Path("job.pdf") + "' -"); }
  // Leaves just the number and its newline, hence comparisons with "2\n".
  std::string Pages() {
    return RunCommand("pdfinfo '" + home_.Path("job.pdf") + "' | sed -n 's/^Pages: *//p'");
  }

  TempDirectory home_;
  HeadlessUi h_;
  HostSettings settings_;
  PrinterCodes codes_{};
};

TEST_F(ShippedDocumentsPdfTest, BirthdayLettersAPageEachWithoutPrinterCodes) {
  Print("BIRTHDAY.MRG",
        {Client("Robert Miller", "1418 Maple Avenue"), Client("Linda Ortiz", "22 Elm Street")},
        true);
  const std::string text = Text();
  EXPECT_EQ(Pages(), "2\n");
  EXPECT_EQ(Count(text, "Happy birthday!"), 2u) << text;
  EXPECT_EQ(Count(text, "\f"), 2u);  // pdftotext ends each page with a form feed
  const std::string first = text.substr(0, text.find('\f'));
  EXPECT_NE(first.find("Robert Miller"), std::string::npos);
  EXPECT_NE(first.find("Dear Robert,"), std::string::npos);
  EXPECT_NE(first.find("Patricia Ellison"), std::string::npos);
  EXPECT_NE(text.substr(text.find('\f')).find("Dear Linda,"), std::string::npos);
  // The codes the merge writes at the start of each letter (ESC x 0, ESC F,
  // DC2 ESC P, ...) are formatting, not text: the letter begins with the date.
  const size_t first_text = first.find_first_not_of(" \n");
  // The date is 17 characters long. Any printable remnant of an escape sequence ahead of it would
  // shift the comparison and fail.
  EXPECT_EQ(first.substr(first_text, 17), "December 22, 2026") << first;
}

// Eleven labels of six lines fill 66 lines exactly, so the twelfth must open page two.
TEST_F(ShippedDocumentsPdfTest, MailingLabelsElevenAPage) {
  std::vector<MergeValueTable> clients;
  for (int i = 1; i <= 12; ++i) {
    clients.push_back(Client("Client Number" + std::to_string(i), std::to_string(i) + " Oak Lane"));
  }
  Print("LABELS.MRG", clients, false);
  const std::string text = Text();
  EXPECT_EQ(Pages(), "2\n");  // six lines a label on 66-line pages
  const size_t page_end = text.find('\f');
  EXPECT_NE(text.substr(0, page_end).find("Client Number11\n"), std::string::npos) << text;
  EXPECT_NE(text.substr(page_end).find("Client Number12\n"), std::string::npos) << text;
  EXPECT_NE(text.find("12 Oak Lane"), std::string::npos);
  EXPECT_EQ(Count(text, "Springfield, Illinois 62704"), 12u);
}

TEST_F(ShippedDocumentsPdfTest, BoxedLetterKeepsItsBoxAndBold) {
  // Merge documents are stored in code page 437, while pdftotext returns UTF-8, so the expected
  // strings below need no conversion.
  home_.Write("BOX.MRG",
              Utf8ToCp437("►Box:Left:9:72◄«Bold+»┌────────────────┐«Bold-»\r\n"
                          "│ «Name»  │\r\n"
                          "╘════════════════╛\r\n"));
  Print("BOX.MRG", {Client("Ann Lee", "")}, true);
  const std::string text = Text();
  EXPECT_NE(text.find("┌────────────────┐"), std::string::npos) << text;
  EXPECT_NE(text.find("│ Ann Lee"), std::string::npos) << text;
  EXPECT_NE(text.find("╘════════════════╛"), std::string::npos) << text;
  // Plain text cannot show bold, so the embedded font list stands as proof that the Bold+ code
  // took effect.
  const std::string fonts = RunCommand("pdffonts '" + home_.Path("job.pdf") + "' 2>/dev/null");
  EXPECT_NE(fonts.find("DejaVuSansMono-Bold"), std::string::npos) << fonts;
}

}  // namespace
}  // namespace clientdb
