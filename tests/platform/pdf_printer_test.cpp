// The PDF printers, read back with poppler's pdftotext, pdfinfo and pdffonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/devices.h"
#include "platform/host_files.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

// What a shell command prints on its standard output.
std::string RunCommand(const std::string& command) {
  // Stays empty when popen fails. The command's exit status is not passed on either, so a failed
  // command looks like one that printed nothing.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  // The count from fread goes to append, so a NUL byte in the output does not cut the text short.
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

bool HavePoppler() {
  // Each tool that is found prints one line, so the count is 3 when all three are installed.
  return RunCommand("for c in pdftotext pdfinfo pdffonts; do command -v $c; done | wc -l") == "3\n";
}

std::string PdfText(const std::string& path) {
  // "-layout" keeps the text in its printed columns and "-" sends it to standard output. The path
  // stands in single quotes for the shell, so it must not contain one itself.
  return RunCommand("pdftotext -layout '" + path + "' - 2>/dev/null");
}

std::string PdfInfo(const std::string& path, const std::string& field) {
  // sed prints just the line that begins with the field and strips the label and the blanks after
  // it. "Pages:   2" comes back as "2\n", newline included; a field that is absent gives "".
  return RunCommand("pdfinfo '" + path + "' 2>/dev/null | sed -n 's/^" + field + ": *//p'");
}

PrintJobFormat EpsonFormat() {
  PrintJobFormat format;
  format.codes[kPrintInitialise] = "\x1b@";
  format.codes[kPrintPageEject] = "\f";
  // The literal is split because "E" is a hexadecimal digit: "\x1bE" would be read as one escape.
  // The "@" above is no such digit and needs no split.
  format.codes[kPrintBoldOn] = "\x1b" "E";
  format.codes[kPrintBoldOff] = "\x1b" "F";
  format.codes[kPrintPitch17] = "\x0f";
  format.codes[kPrintPitch10] = "\x12\x1bP";
  return format;
}

// A boxed heading in code page 437, in bold, then a condensed line.
std::string BoxedJob() {
  // The channel takes code page 437 bytes, so the UTF-8 literal is converted first; the test later
  // expects the same box characters back as UTF-8.
  return Utf8ToCp437("\x1b" "E┌──────────┐\r\n│ Policies │\r\n╚══════════╝\x1b" "F\r\n") +
         "\x0f" "Condensed print fits 136 columns\x12\x1bP\r\n";
}

TEST(PdfPrinterTest, FileGetsOnePageAPageWithTextBoxCharactersAndBold) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  TempDirectory dir;
  const std::string pdf = dir.Path("job.pdf");
  OutputDevice device = OpenPrinterDestination("pdf:" + pdf, EpsonFormat());
  ASSERT_NE(device.channel, nullptr) << device.problem;
  ASSERT_TRUE(device.channel->Write(BoxedJob() + "\f"));
  // The form feed ends the second page, and Close adds no empty third one, hence the two pages
  // expected below.
  ASSERT_TRUE(device.channel->Write("Second page\r\n\f"));
  EXPECT_FALSE(dir.Exists("job.pdf"));  // written under another name until the job is whole
  // Close completes the PDF and gives it its final name, so it has to come before the file is
  // read.
  ASSERT_TRUE(device.channel->Close()) << device.channel->Problem();

  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("┌──────────┐"), std::string::npos) << text;
  EXPECT_NE(text.find("│ Policies │"), std::string::npos) << text;
  EXPECT_NE(text.find("╚══════════╝"), std::string::npos) << text;
  EXPECT_NE(text.find("Condensed print fits 136 columns"), std::string::npos) << text;
  EXPECT_NE(text.find("Second page"), std::string::npos) << text;
  EXPECT_EQ(text.find("\x1b"), std::string::npos);  // the codes are not printed
  EXPECT_EQ(PdfInfo(pdf, "Pages"), "2\n");
  // EpsonFormat sets no paper, so this is the default: 612 by 792 points at 72 to the inch is 8.5
  // by 11 inches.
  EXPECT_NE(PdfInfo(pdf, "Page size").find("612 x 792"), std::string::npos);  // Letter
  const std::string fonts = RunCommand("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("DejaVuSansMono-Bold"), std::string::npos) << fonts;
  // The blank after the name matters: without it the search would also match "DejaVuSansMono-Bold"
  // and prove nothing about the regular font.
  EXPECT_NE(fonts.find("DejaVuSansMono "), std::string::npos) << fonts;
}

TEST(PdfPrinterTest, PaperAndPageLengthFromTheFormat) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  TempDirectory dir;
  PrintJobFormat format;
  format.paper = Paper::kA4;
  format.page_length = 60;
  OutputDevice device = OpenPrinterDestination("pdf:" + dir.Path("a4.pdf"), format);
  ASSERT_NE(device.channel, nullptr);
  std::string job;
  // The lines carry no form feeds, so page_length alone has to make the page breaks.
  for (int line = 1; line <= 130; ++line) job += "line " + std::to_string(line) + "\r\n";
  ASSERT_TRUE(device.channel->Write(job));
  ASSERT_TRUE(device.channel->Close());
  EXPECT_EQ(PdfInfo(dir.Path("a4.pdf"), "Pages"), "3\n");  // 60 + 60 + 10 lines
  EXPECT_NE(PdfInfo(dir.Path("a4.pdf"), "Page size").find("(A4)"), std::string::npos);
  // pdftotext ends each page with a form feed, so the first "\f" in the text marks the border
  // between pages one and two.
  const std::string text = PdfText(dir.Path("a4.pdf"));
  EXPECT_NE(text.find("line 130"), std::string::npos);
  // The first page ends with line 60, the second begins with line 61.
  EXPECT_LT(text.find("line 60\n"), text.find("\f"));
  EXPECT_GT(text.find("line 61\n"), text.find("\f"));
}

TEST(PdfPrinterTest, AbortedOrFailedJobLeavesTheFileAndSendsNothing) {
  TempDirectory dir;
  // An earlier file under the same name has to survive an aborted job untouched.
  dir.Write("job.pdf", "the last job");
  OutputDevice aborted = OpenPrinterDestination("pdf:" + dir.Path("job.pdf"));
  ASSERT_NE(aborted.channel, nullptr);
  aborted.channel->Write("never printed\r\n\f");
  aborted.channel->Abort();
  EXPECT_EQ(dir.Read("job.pdf"), "the last job");

  // The shell would create sent.pdf as soon as it started the command, even with no input, so a
  // missing file shows that the command was not started.
  OutputDevice command = OpenPrinterDestination("pdf|cat > '" + dir.Path("sent.pdf") + "'");
  ASSERT_NE(command.channel, nullptr);
  command.channel->Write("never sent\r\n");
  command.channel->Abort();
  EXPECT_FALSE(dir.Exists("sent.pdf"));

  // A job without a page sends nothing to a command.
  OutputDevice empty =
      OpenPrinterDestination("pdf|cat > '" + dir.Path("empty.pdf") + "'", EpsonFormat());
  ASSERT_NE(empty.channel, nullptr);
  // Needs the codes of EpsonFormat: without them the "@" would be printed as text and the job
  // would have a page.
  empty.channel->Write("\x1b@\f");
  // A job without a page still counts as a success.
  EXPECT_TRUE(empty.channel->Close());
  EXPECT_FALSE(dir.Exists("empty.pdf"));

  OutputDevice failing = OpenPrinterDestination("pdf|cat > /dev/null; exit 4");
  ASSERT_NE(failing.channel, nullptr);
  failing.channel->Write("x\r\n");
  // The command's exit status is known once it has ended, so the failure shows at Close. The
  // message quotes the command without its "pdf|" prefix.
  EXPECT_FALSE(failing.channel->Close());
  EXPECT_EQ(failing.channel->Problem(), "the command \"cat > /dev/null; exit 4\" ended with status 4");

  // A missing directory and a target that is itself a directory are both refused on opening,
  // before a job is written.
  EXPECT_EQ(OpenPrinterDestination("pdf:" + dir.Path("gone/job.pdf")).error, kDosPathNotFound);
  EXPECT_EQ(OpenPrinterDestination("pdf:" + dir.path()).error, kDosAccessDenied);
}

TEST(PdfPrinterTest, CommandGetsTheWholePdfWhenTheJobEnds) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  TempDirectory dir;
  OutputDevice device = OpenPrinterDestination("pdf|cat > '" + dir.Path("sent.pdf") + "'");
  ASSERT_NE(device.channel, nullptr);
  ASSERT_TRUE(device.channel->Write("Dear Linda,\r\n"));
  // Still absent after a successful Write: the command is started when the job is closed.
  EXPECT_FALSE(dir.Exists("sent.pdf"));
  ASSERT_TRUE(device.channel->Close());
  EXPECT_EQ(dir.Read("sent.pdf").substr(0, 5), "%PDF-");
  EXPECT_NE(PdfText(dir.Path("sent.pdf")).find("Dear Linda,"), std::string::npos);
}

TEST(PdfPrinterTest, HostSettingsAndTheDriveMapReachThePdfPrinter) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  TempDirectory dir;
  std::vector<std::string> warnings;
  // The relative name is resolved against the home, here dir.path(), so the PDF lands in dir's
  // "out".
  HostSettings settings = ParseHostSettings("LPT2: = pdf:out/letters.pdf\npaper = a4\n",
                                            dir.path(), warnings);
  ASSERT_TRUE(warnings.empty());
  // Writing this file makes the "out" directory exist; opening a printer file in a missing
  // directory fails.
  dir.Write("out/.keep", "");
  DriveMap drives(dir.path(), settings);
  // EpsonFormat leaves the paper at Letter, so the A4 page checked below can come only from the
  // settings held by the drive map.
  OutputDevice device = OpenOutputDevice("LPT2:", drives, ProcessEnvironment(), EpsonFormat());
  ASSERT_NE(device.channel, nullptr);
  ASSERT_TRUE(device.channel->Write("\x1b" "EHello\x1b" "F\r\n"));
  ASSERT_TRUE(device.channel->Close());
  EXPECT_NE(PdfText(dir.Path("out/letters.pdf")).find("Hello"), std::string::npos);
  EXPECT_NE(PdfInfo(dir.Path("out/letters.pdf"), "Page size").find("(A4)"), std::string::npos);
}

}  // namespace
}  // namespace clientdb
