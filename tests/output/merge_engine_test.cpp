#include "output/merge_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/merge_test_support.h"

namespace clientdb {
namespace {

using Lines = std::vector<std::string>;

// These two bytes enclose the name of a field or code within a document line.
const std::string kOpen = "\xAE";
const std::string kClose = "\xAF";
std::string Code(const std::string& name) { return kOpen + name + kClose; }
// Format marks have delimiters of their own. The body holds a name, the alignment and the left and
// right margins, divided by colons.
std::string Mark(const std::string& body) { return "\x10" + body + "\x11"; }

class MergeEngineTest : public ::testing::Test {
 protected:
  MergeEngineTest() {
    // The two numbers are the key under which values_ holds the field's value. Notes has 0, 0 and
    // takes its text from notes_ instead. Nothing is set for Spouse Name (4, 11), which makes it
    // the empty field of these tests.
    fields_.fields = {{"Name", 4, 1}, {"Spouse Name", 4, 11}, {"Notes", 0, 0}, {"City", 4, 22}};
    // The names are kept in the same order as the fields.
    for (const MergeField& field : fields_.fields) fields_.names.push_back(field.name);
    values_.Set(4, 1, "John Smith");
    values_.Set(4, 22, "Springfield");
  }

  // The merged output of document for the client, on a port of page_length.
  std::string Merge(const Lines& document, int page_length = 66) {
    std::string out;
    OutputPort port = CapturedPort(out, page_length);
    // Starts on the line where the previous document stopped. The counter is read back after the
    // merge.
    port.line_on_page = line_on_page_;
    MergeRun run{fields_, codes_, "December 25, 2026", 9, 5, check_pause_};
    MergeClient client{values_, notes_};
    int abort = 0;
    status_ = MergeLines(document, port, run, client, abort);
    abort_ = abort;
    line_on_page_ = port.line_on_page;
    PortFlush(port);
    return out;
  }

  MergeFieldTable fields_;
  MergeValueTable values_;
  Lines notes_ = {"Called 12-01-26 about the renewal.", "Prefers mornings."};
  PrinterCodes codes_{};
  std::function<void(OutputPort&, int&)> check_pause_;
  MergeStatus status_ = MergeStatus::kDone;
  int abort_ = 0;
  int line_on_page_ = 0;
};

// Hour 0 is written as 12 A.M. and hour 12 stays 12 P.M.; from 13 on, 12 is subtracted.
TEST(MergeTimeTextTest, HoursOfTwelveAndMinutesWithoutLeadingZeros) {
  EXPECT_EQ(MergeTimeText(9, 5), "9:5 A.M.");
  EXPECT_EQ(MergeTimeText(12, 30), "12:30 P.M.");
  EXPECT_EQ(MergeTimeText(0, 15), "12:15 A.M.");
  EXPECT_EQ(MergeTimeText(23, 59), "11:59 P.M.");
}

TEST_F(MergeEngineTest, FieldsSpecialCodesAndCaseOfNames) {
  // The case of a name counts: "name" is not the field "Name", and an unknown code leaves nothing
  // behind, so the last line is "xy".
  EXPECT_EQ(Merge({"Dear " + Code("Name") + ",", Code("Date") + " at " + Code("Time"),
                   "x" + Code("name") + "y"}),
            "Dear John Smith,\r\nDecember 25, 2026 at 9:5 A.M.\r\nxy\r\n");
  // Text put in by a value is scanned again; a value naming itself stops.
  values_.Set(4, 11, "in " + Code("City"));
  values_.Set(4, 1, Code("Name") + "!");
  values_.Set(4, 22, Code("City") + Code("City"));  // doubles on every scan
  const std::string out = Merge({Code("Spouse Name"), Code("Name")});
  EXPECT_TRUE(out.starts_with("in ")) << out.substr(0, 80);
  // The City code is 6 bytes long. Doubled without a bound, it would pass this limit on the
  // fifteenth scan, with 6 x 2^15 = 196608 bytes.
  EXPECT_LT(out.size(), 100000u);
  EXPECT_EQ(out.back(), '\n');
}

TEST_F(MergeEngineTest, LinesThatWriteNothingAndTheEmptyLineOfEmptyFields) {
  // A line holding just a format mark leaves no line behind, but a line whose field is empty still
  // takes up one. The single Notes line grows to one line for each note.
  EXPECT_EQ(Merge({"a", Mark("m:Left:1:79"), "b", Code("Notes"), "c", Code("Spouse Name"), "d",
                   "   ", "e"}),
            "a\r\nb\r\nCalled 12-01-26 about the renewal.\r\nPrefers mornings.\r\nc\r\n\r\nd\r\n"
            "\r\ne\r\n");
  codes_[kPortDiskFile][kCodePageEject] = "\f";
  // The page code ends the page without adding a line end of its own.
  EXPECT_EQ(Merge({"a", Code("Page"), "b"}), "a\r\n\fb\r\n");
}

TEST_F(MergeEngineTest, FormatMarksSetAlignmentAndMarginsForTheRest) {
  // A mark stays in force until the next one: "Smith" has none and still ends at column 20, after
  // 20 - 5 = 15 blanks.
  EXPECT_EQ(Merge({Mark("p:Right:1:20") + "Springfield", "Smith", Mark("c:Center:11:30") + "ab",
                   Mark("q:Left:5:79") + "x " + Code("Name")}),
            std::string(9, ' ') + "Springfield\r\n" + std::string(15, ' ') + "Smith\r\n" +
                std::string(19, ' ') + "ab\r\n    x John Smith\r\n");  // (30 - 12) / 2 + 10
  // An unclosed mark or code is printed as it stands.
  EXPECT_EQ(Merge({"a \x10 b", Code("Name").substr(0, 5) + " c"}),
            "a \x10 b\r\n" + Code("Name").substr(0, 5) + " c\r\n");
}

TEST_F(MergeEngineTest, TabsIndentAndFormattingCodes) {
  EXPECT_EQ(Merge({"0123456789" + Code("TAB:30") + "X", std::string(35, 'y') + Code("TAB:30") + "Z",
                   "  " + Code("Bold+") + " " + Code("Name") + Code("Bold-") + " " +
                       Code("Unknown") + "end"}),
            "0123456789" + std::string(19, ' ') + "X\r\n" + std::string(35, 'y') + "Z\r\n" +
                "    John Smith end\r\n");  // the bold code is a word of its own
  codes_[kPortDiskFile][kCodeBoldOn] = "<b>";
  codes_[kPortDiskFile][kCodeBoldOff] = "</b>";
  codes_[kPortDiskFile][kCodePitch10] = "<10>";
  EXPECT_EQ(Merge({Code("Bold+") + "Smith" + Code("Bold-") + Code("TAB:10") + "|"}),
            "<10></b><b>Smith</b>" + std::string(4, ' ') + "|\r\n");
  // Tabs count the columns of text only, formatting codes between them too.
  // A code inside a code ends at the first close ("x «TAB:12" is one code,
  // the blank after it indents the line) and the tab in it is placed first.
  EXPECT_EQ(Merge({"ab" + Code("TAB:10") + "c" + Code("Bold+") + "d" + Code("TAB:5") + "e",
                   kOpen + "x " + Code("TAB:12") + " y" + kClose + "z"}),
            "<10></b>ab       c<b>de\r\n z\r\n");
}

TEST_F(MergeEngineTest, APrinterPortNamedConsWritesNoPrinterCodes) {
  codes_[kPortPrimary][kCodePitch10] = "\x12";
  // Split in two because "E" is a hexadecimal digit and would be taken into the escape.
  codes_[kPortPrimary][kCodeBoldOn] =
      "\x1b"
      "E";
  codes_[kPortPrimary][kCodePageEject] = "\f";
  const Lines document = {Code("Bold+") + "Smith", Code("Page")};
  std::string printed;
  std::string shown;
  for (const bool screen : {false, true}) {
    std::string& out = screen ? shown : printed;
    OutputPort port = CapturedPort(out, 66, kPortPrimary);
    // Both rounds use the primary port and the same codes, so this flag alone accounts for the
    // difference in output.
    port.is_screen = screen;
    MergeRun run{fields_, codes_, "December 25, 2026", 9, 5, check_pause_};
    MergeClient client{values_, notes_};
    int abort = 0;
    MergeLines(document, port, run, client, abort);
    PortFlush(port);
  }
  EXPECT_EQ(printed,
            "\x12\x1b"
            "ESmith\r\n\f");
  EXPECT_EQ(shown, "Smith\r\n");
}

TEST_F(MergeEngineTest, PageEndsAtSixtySixAndSixty) {
  codes_[kPortDiskFile][kCodePageEject] = "\f";
  std::string out;
  OutputPort port = CapturedPort(out, 66);
  port.line_on_page = 10;
  // A page of 66 lines is ended with the eject code. The page of 60 below is filled up with empty
  // lines instead, 60 - 45 = 15 of them.
  EndPage(port, codes_);
  EXPECT_EQ(port.line_on_page, 0);
  EndPage(port, codes_);  // at the top of a page nothing happens
  PortFlush(port);
  EXPECT_EQ(out, "\f");

  std::string sixty;
  OutputPort short_page = CapturedPort(sixty, 60);
  short_page.line_on_page = 45;
  EndPage(short_page, codes_);
  PortFlush(short_page);
  std::string fifteen_lines;
  for (int n = 0; n < 15; ++n) fifteen_lines += "\r\n";
  EXPECT_EQ(sixty, fifteen_lines);
}

// A list's heading line stands at the top of every page, in its own format,
// and not among the entries; the entries keep the format of their document.
TEST_F(MergeEngineTest, AHeadingLineTopsEveryPageOfAList) {
  const Lines document = {Mark("Heading:Right:1:12") + "Name",
                          Mark("List:Left:3:79") + Code("Name")};
  std::string out;
  OutputPort port = CapturedPort(out, 3);
  MergeRun run{fields_, codes_, "December 25, 2026", 9, 5, check_pause_};
  MergeClient client{values_, notes_};
  int abort = 0;
  for (int n = 0; n < 5; ++n) MergeLines(document, port, run, client, abort);
  EndPage(port, codes_);
  PortFlush(port);
  const std::string heading = "        Name\r\n";
  const std::string entry = "  John Smith\r\n";
  EXPECT_EQ(out, heading + entry + entry + heading + entry + entry + heading + entry + "\r\n");

  // On the screen the heading stands over each cleared screen only.
  std::string screen;
  OutputPort console = CapturedPort(screen, 1);
  console.is_screen = true;
  for (int n = 0; n < 3; ++n) MergeLines(document, console, run, client, abort);
  PortFlush(console);
  EXPECT_EQ(screen, heading + entry + entry + entry);
}

// A run prepares its document once and keeps the bytes of the paragraphs
// that name no field: merging clients one after another on one run prints
// what a fresh run for each client prints, whatever the values (empty, or
// holding a code that is replaced in turn) and wherever the page ends put
// the heading lines.
TEST_F(MergeEngineTest, ARunPrintsEveryClientAsAFreshRunWould) {
  const std::string words = "One two three. Four five six seven eight nine ten eleven twelve.";
  const std::vector<Lines> documents = {
      {Mark("Letter:Left:9:40") + Code("Date"), "", Code("Name"), "Dear " + Code("Spouse Name"),
       Mark("Text:Full:9:40") + words + " " + words, Code("Notes"),
       Mark("Close:Right:1:40") + words, Code("Page"), "At " + Code("Time")},
      // A heading that takes its margins from where the page starts.
      {Mark("Heading:Center") + "Title " + Code("TAB:20") + "x", Mark("a:Left:5:30") + Code("Name"),
       words, Mark("b:Left:1:79") + Code("City") + " " + words, Mark("m") + "   "},
  };
  codes_[kPortDiskFile][kCodePageEject] = "\f";
  const std::vector<std::pair<std::string, std::string>> clients = {
      {"John Smith", "Springfield"},
      {"", ""},
      {"Ann " + Code("City"), "Salem " + Code("Date")},
      {"Mary Ann Lee", "Dover"}};
  for (size_t d = 0; d < documents.size(); ++d) {
    std::string shared_out;
    std::string fresh_out;
    OutputPort shared_port = CapturedPort(shared_out, 5);
    OutputPort fresh_port = CapturedPort(fresh_out, 5);
    MergeRun shared{fields_, codes_, "December 25, 2026", 9, 5, check_pause_};
    for (const auto& [name, city] : clients) {
      values_.Set(4, 1, name);
      values_.Set(4, 11, name);
      values_.Set(4, 22, city);
      MergeClient client{values_, notes_};
      int abort = 0;
      MergeLines(documents[d], shared_port, shared, client, abort);
      MergeRun fresh{fields_, codes_, "December 25, 2026", 9, 5, check_pause_};
      MergeLines(documents[d], fresh_port, fresh, client, abort);
    }
    PortFlush(shared_port);
    PortFlush(fresh_port);
    EXPECT_EQ(shared_out, fresh_out) << "document " << d;
    EXPECT_NE(shared_out.find("Salem December 25, 2026"), std::string::npos) << "document " << d;
  }
}

TEST_F(MergeEngineTest, LineCountersAndTheEndRule) {
  Merge(Lines(20, "line"), 60);
  // The same sum gives 60 - 20 - 20 = 20 here, which is not negative, so the page stays open for
  // the next letter.
  EXPECT_EQ(line_on_page_, 20);
  Merge({"one"}, 60);
  EXPECT_EQ(line_on_page_, 21);
  // 60 - 50 - 50 is negative: the page is ended after the letter.
  line_on_page_ = 0;
  const std::string out = Merge(Lines(50, "line"), 60);
  EXPECT_EQ(line_on_page_, 0);
  std::string ten_lines;
  for (int n = 0; n < 10; ++n) ten_lines += "\r\n";
  EXPECT_TRUE(out.ends_with("line\r\n" + ten_lines)) << out.size();
}

TEST_F(MergeEngineTest, ThePauseCheckRunsAfterEveryParagraphAndStopsTheDocument) {
  int checks = 0;
  // The counter is captured by reference, so it keeps counting even if the function object is
  // copied.
  check_pause_ = [&checks](OutputPort&, int& abort) {
    if (++checks == 2) abort = 1;
  };
  EXPECT_EQ(Merge({"one", "two", "three"}), "one\r\ntwo\r\n");
  EXPECT_EQ(abort_, 1);
  // A stop asked for by the pause check is not a failure: abort tells of it, while the status
  // stays kDone.
  EXPECT_EQ(status_, MergeStatus::kDone);
}

TEST_F(MergeEngineTest, ARefusingDeviceEndsTheMerge) {
  std::string out;
  OutputPort port = CapturedPort(out);
  static_cast<CapturedChannel*>(port.channel.get())->refuse_after_ = 3;
  // Flushing after each paragraph brings the refusal out during the merge. Otherwise these short
  // lines could stay in the buffer until the merge is over.
  MergeRun run{fields_, codes_, "December 25, 2026",
               9,       5,      [](OutputPort& p, int&) { PortFlush(p); }};
  MergeClient client{values_, notes_};
  int abort = 0;
  EXPECT_EQ(MergeLines({"first", "second", "third"}, port, run, client, abort),
            MergeStatus::kDeviceFailed);
  // A device failure also sets abort, so a caller that looks at abort alone stops as well.
  EXPECT_EQ(abort, 1);
  EXPECT_TRUE(port.failed);
  EXPECT_EQ(port.problem, "disk full");
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace clientdb
