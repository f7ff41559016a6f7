#include "platform/print_job_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clientdb {
namespace {

// Epson-like codes, and a printer whose codes are printable text, to show
// that the codes come from the port and not from a printer language.
PrintJobFormat EpsonFormat(int page_length = 66) {
  PrintJobFormat format;
  format.page_length = page_length;
  format.codes[kPrintInitialise] = "\x1b@";
  format.codes[kPrintPitch10] = "\x12\x1bP";
  format.codes[kPrintPitch17] = "\x0f";
  format.codes[kPrintPageEject] = "\f";
  format.codes[kPrintExpandedOn] = "\x1bW\x01";
  format.codes[kPrintExpandedOff] = std::string("\x1bW\0", 3);
  format.codes[kPrintBoldOn] = "\x1b" "E";
  format.codes[kPrintBoldOff] = "\x1b" "F";
  format.codes[kPrintUnderlineOn] = "\x1b-\x01";
  format.codes[kPrintUnderlineOff] = std::string("\x1b-\0", 3);
  format.codes[kPrintItalicOn] = "\x1b" "4";
  format.codes[kPrintItalicOff] = "\x1b" "5";
  return format;
}

// A page as text: one line per run, "line:column:flags:text", the column in
// tenths of an inch; flags B bold, U underline, I italic, X expanded, and
// the pitch when it is not 10.
std::string Describe(const PrintedPage& page) {
  std::string out;
  for (const PrintedRun& run : page.runs) {
    out += std::to_string(run.line) + ":" + std::to_string(static_cast<int>(run.x / 7.2 + 0.5)) +
           ":";
    if (run.style.bold) out += "B";
    if (run.style.underline) out += "U";
    if (run.style.italic) out += "I";
    if (run.style.expanded) out += "X";
    if (run.style.pitch != 10) out += std::to_string(run.style.pitch);
    out += ":" + run.text + "\n";
  }
  return out;
}

std::vector<std::string> ReadJob(const PrintJobFormat& format,
                                 const std::vector<std::string>& pieces) {
  std::vector<std::string> pages;
  PrintJobReader reader(format, [&pages](const PrintedPage& page) {
    pages.push_back(Describe(page));
    return true;
  });
  for (const std::string& piece : pieces) EXPECT_TRUE(reader.Read(piece));
  EXPECT_TRUE(reader.Finish());
  EXPECT_EQ(reader.pages(), static_cast<int>(pages.size()));
  return pages;
}

TEST(PrintJobReaderTest, CodesBecomeStylesAndControlBytesMoveTheCarriage) {
  struct Case {
    const char* name;
    std::string job;
    std::vector<std::string> pages;
  };
  const std::vector<Case> cases = {
      {"plain lines", "Dear Bob,\r\n\r\n  Thanks\r\n", {"0:0::Dear Bob,\n2:0::  Thanks\n"}},
      {"bold and underline switch on and off",
       "a\x1b" "Eb\x1b" "F\x1b-\x01u\x1b-" + std::string(1, '\0') + "c",
       {"0:0::a\n0:1:B:b\n0:2:U:u\n0:3::c\n"}},
      {"condensed and back", "\x0f" "ab\x12\x1bP" "c", {"0:0:17:ab\n0:1::c\n"}},
      {"expanded is twice as wide", "\x1bW\x01" "ab" + std::string("\x1bW\0", 3) + "c",
       {"0:0:X:ab\n0:4::c\n"}},
      {"initialisation ends every style", "\x1b" "E\x1b" "4x\x1b@y", {"0:0:BI:x\n0:1::y\n"}},
      {"tab to the next multiple of 8, BS and CR overprint", "ab\tc\bd\rZ",
       {"0:0::ab\n0:8::c\n0:8::d\n0:0::Z\n"}},
      {"control bytes and an unknown escape print nothing but their text",
       std::string("a\x01\x1b" "Qb\x7f", 6), {"0:0::aQb\n"}},
      {"a form feed ends the page; one at the top of a page makes none",
       "\fone\r\n\f\ftwo\f", {"0:0::one\n", "0:0::two\n"}},
      {"a line wider than 8 inches goes on on the next line",
       std::string(85, 'x'), {"0:0::" + std::string(80, 'x') + "\n1:0::xxxxx\n"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadJob(EpsonFormat(), {c.job}), c.pages) << c.name;
  }
}

TEST(PrintJobReaderTest, PageLengthMakesPagesWithoutFormFeeds) {
  // Page length 3: the fourth line starts a new page, and a page filled
  // with empty lines (as the end-of-page rule writes them) is one page.
  EXPECT_EQ(ReadJob(EpsonFormat(3), {"1\r\n2\r\n3\r\n4\r\n\r\n\r\n"}),
            (std::vector<std::string>{"0:0::1\n1:0::2\n2:0::3\n", "0:0::4\n"}));
  // A form feed right after a page that the page length ended adds nothing.
  EXPECT_EQ(ReadJob(EpsonFormat(2), {"1\r\n2\r\n\f3"}),
            (std::vector<std::string>{"0:0::1\n1:0::2\n", "0:0::3\n"}));
  // Nothing printed: no page.
  EXPECT_TRUE(ReadJob(EpsonFormat(), {"\x1b@\f"}).empty());
}

TEST(PrintJobReaderTest, CodesComeFromThePortAndMayBeCutBetweenWrites) {
  // A code cut between two writes is still a code.
  EXPECT_EQ(ReadJob(EpsonFormat(), {"a\x1b", "Eb\x1b-", std::string("\x01u", 2)}),
            (std::vector<std::string>{"0:0::a\n0:1:B:b\n0:2:BU:u\n"}));
  // The beginning of a code at the end of the job is printed as text.
  EXPECT_EQ(ReadJob(EpsonFormat(), {"a\x1bW"}), (std::vector<std::string>{"0:0::aW\n"}));
  // Printable codes (a printer of our own making) and a code that begins
  // another: the longer one is matched first.
  PrintJobFormat own;
  own.codes[kPrintBoldOn] = "**";
  own.codes[kPrintBoldOff] = "*/";
  own.codes[kPrintUnderlineOn] = "*";
  EXPECT_EQ(ReadJob(own, {"x**b*/*u"}),
            (std::vector<std::string>{"0:0::x\n0:1:B:b\n0:2:U:u\n"}));
  // Without codes the Epson bytes are not formatting: ESC prints nothing
  // and the letters after it are text.
  EXPECT_EQ(ReadJob(PrintJobFormat{}, {"\x1b" "Eb"}),
            (std::vector<std::string>{"0:0::Eb\n"}));
}

TEST(PrintJobReaderTest, RefusedPageStopsTheReading) {
  int pages = 0;
  PrintJobReader reader(EpsonFormat(1), [&pages](const PrintedPage&) { return ++pages < 2; });
  EXPECT_TRUE(reader.Read("1\r\n"));
  EXPECT_FALSE(reader.Read("2\r\n3\r\n4\r\n"));
  EXPECT_FALSE(reader.Finish());
  EXPECT_EQ(pages, 2);
}

}  // namespace
}  // namespace clientdb
