// Every message of the shipped message source, compiled and shown through
// ShowMessage on the headless page: each fits the screen without being cut,
// and the windows left open keep free places for the fields the program
// writes into them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "message_compiler.h"
#include "support/headless_ui.h"
#include "tool_files.h"
#include "ui/message_file.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// Code page 437 corners of the double-line frame: 0xC9 is the top left, 0xBC the bottom right and
// 0xC8 the bottom left.
constexpr uint8_t kTopLeft = 0xC9;
constexpr uint8_t kBottomRight = 0xBC;
constexpr uint8_t kHelpBottomLeft = 0xC8;

// Fixture that compiles the message source into a home directory of its own and keeps the parsed
// source beside it. Expected lines come from source_, shown lines from the compiled file through
// file_, so a loss on either way shows up as a difference. The member order matters: drives_ is
// built from home_, and dos_ from drives_ and the clock of h_.
class ShippedMessagesTest : public testing::Test {
 protected:
  ShippedMessagesTest()
      : home_(MakeHome()), drives_(home_.string(), HostSettings{}), dos_(drives_, h_.clock) {
    h_.colors[9] = 0x1F;   // window text
    h_.colors[10] = 0x1B;  // frame and blank interior, told apart from the text
  }

  ~ShippedMessagesTest() override { std::filesystem::remove_all(home_); }

  static std::filesystem::path MakeHome() {
    // The running test's name is part of the path, so the tests of this fixture don't share a
    // directory. Removing it first clears what an interrupted run left behind.
    const std::filesystem::path home =
        std::filesystem::path(testing::TempDir()) /
        ("shipped_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
  }

  void SetUp() override {
    std::string error;
    const std::filesystem::path source =
        std::filesystem::path(CLIENTDB_SOURCE_DIR) / "data/messages/CLIENT.MSG.txt";
    ASSERT_TRUE(CompileMessages(source, home_ / "CLIENT.MSG", error)) << error;
    const std::optional<std::string> text = ReadHostFile(source, error);
    ASSERT_TRUE(text) << error;
    std::optional<std::vector<MessageText>> parsed = ParseMessageSource(*text, error);
    ASSERT_TRUE(parsed) << error;
    source_ = std::move(*parsed);
    ASSERT_EQ(file_.OpenMessageFile(dos_, "CLIENT"), 0);
    // These four names must match the list in the help case below, which expects them behind the
    // port lines.
    file_.SetPortDevices({"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"});
  }

  // The lines the program shows for message m (with what ShowMessage adds).
  std::vector<std::string> ShownLines(int m) const {
    // Messages are numbered from 1 and the vector from 0. The copy lets the callers append to the
    // lines without changing source_.
    std::vector<std::string> lines = source_[static_cast<size_t>(m - 1)].lines;
    const int type = MessageTypeOf(m);
    // A box gains two lines and a question three: a question with 3 lines of its own is shown with
    // 6.
    if (type == kMsgTypeBox || type == kMsgTypeQuestion) {
      lines.push_back("");
      lines.push_back(std::string(kMessageEnterLine));
    }
    if (type == kMsgTypeQuestion) lines.push_back(std::string(kMessageEscLine));
    return lines;
  }

  // The window of lines with its top-left corner at row/column is wholly on
  // page and shows every line in full.
  void ExpectWindow(const std::vector<std::string>& lines, int row, int column,
                    auto char_at) const {
    // The widest line sets the width: two frame columns and two blanks on either side make 6,
    // while a frame row and a blank row above and below make 4. Five lines of at most 40
    // characters give 46 by 9, so a corner at row 8, column 18 puts the opposite one at row 16,
    // column 63.
    size_t w = 0;
    for (const std::string& line : lines) w = std::max(w, line.size());
    const int width = static_cast<int>(w) + 6;
    const int height = static_cast<int>(lines.size()) + 4;
    // These are ASSERTs so that no cell off the page is read below. A failure leaves only this
    // function; the calling test goes on with its next message.
    ASSERT_GE(row, 1);
    ASSERT_GE(column, 1);
    ASSERT_LE(row + height - 1, kScreenRows);
    ASSERT_LE(column + width - 1, kScreenCols);
    EXPECT_EQ(char_at(row, column), kTopLeft);
    EXPECT_EQ(char_at(row + height - 1, column + width - 1), kBottomRight);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string shown;
      for (size_t k = 0; k < lines[i].size(); ++k) {
        // Text starts two rows below and three columns right of the frame corner.
        shown += static_cast<char>(char_at(row + 2 + static_cast<int>(i), column + 3 + int(k)));
      }
      EXPECT_EQ(shown, lines[i]);
    }
  }

  HeadlessUi h_;
  std::filesystem::path home_;
  DriveMap drives_;
  Dos dos_;
  MessageFile file_;
  std::vector<MessageText> source_;
};

TEST_F(ShippedMessagesTest, EveryMessageFitsItsWindowOrPanel) {
  // Checked first because the loop indexes source_ by message number.
  ASSERT_EQ(source_.size(), static_cast<size_t>(kMessageCount));
  // Boxes and questions are closed when ShowMessage returns, so they are read from the page the
  // terminal last presented. A window left open is read from the current page instead.
  auto presented = [&](int row, int col) { return h_.terminal.CharAt(row, col); };
  auto current = [&](int row, int col) { return h_.Char(row, col); };

  for (int m = 1; m <= kMessageCount; ++m) {
    SCOPED_TRACE("message " + std::to_string(m));
    const int type = MessageTypeOf(m);
    ASSERT_EQ(source_[static_cast<size_t>(m - 1)].type, type);
    std::vector<std::string> lines = ShownLines(m);
    int column = 0;
    int row = 0;
    // No expected answer is -1, so a key that ShowMessage fails to set is noticed.
    int key = -1;
    switch (type) {
      case kMsgTypeBox:
        // Esc must not close a box: the answer has to be 13, from the Enter after it, and the
        // check below the switch wants both keys used up.
        h_.Keys("{Esc}{Enter}");
        file_.ShowMessage(h_.ui, h_.colors, m, type, column, row, key);
        EXPECT_EQ(key, 13);
        ExpectWindow(lines, row, column, presented);
        break;
      case kMsgTypeQuestion:
        // The same question is shown twice, once for each key that can answer it.
        for (const auto& [script, answer] : {std::pair{"{Enter}", 13}, std::pair{"{Esc}", 27}}) {
          h_.Keys(script);
          file_.ShowMessage(h_.ui, h_.colors, m, type, column, row, key);
          EXPECT_EQ(key, answer);
          ExpectWindow(lines, row, column, presented);
        }
        break;
      case kMsgTypeHelp: {
        if (m == kMsgHelpOutputPort) {
          const char* devices[] = {"LPT1:", "LPT2:", "CONS:", "OUTPUT.FIL"};
          // The program adds the device names to the third to sixth lines, so port 0 puts "LPT1:"
          // behind lines[2].
          for (int port = 0; port < 4; ++port) lines[2 + port] += std::string(" ") + devices[port];
        }
        ASSERT_LE(lines.size(), static_cast<size_t>(kMessageHelpLines));
        h_.Keys("{F1}");
        file_.ShowMessage(h_.ui, h_.colors, m, type, column, row, key);
        EXPECT_EQ(key, 0);
        // The panel has six rows besides the help lines: two frame rows, two rules, the title and
        // the closing prompt. Ten lines end at row 16, with the first at row 4.
        const int height = static_cast<int>(lines.size()) + 6;
        EXPECT_EQ(h_.terminal.CharAt(height, 1), kHelpBottomLeft);
        for (size_t i = 0; i < lines.size(); ++i) {
          ASSERT_LE(lines[i].size(), static_cast<size_t>(kMessageHelpWidth));
          EXPECT_EQ(h_.terminal.RowText(static_cast<int>(i) + 4).substr(2, lines[i].size()),
                    lines[i]);
        }
        break;
      }
      // The remaining type stays open without waiting for a key, hence key 0 and one open popup.
      // It must be closed here for the count after the switch to be zero.
      default:
        file_.ShowMessage(h_.ui, h_.colors, m, type, column, row, key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(h_.sb.open_popups(), 1);
        ExpectWindow(lines, row, column, current);
        WinClose(h_.ui);
        break;
    }
    EXPECT_EQ(h_.sb.open_popups(), 0);
    // A key left in the script would be taken by the next message and spoil its result.
    EXPECT_EQ(h_.terminal.keys_left(), 0u);
  }
}

TEST_F(ShippedMessagesTest, WindowsLeftOpenKeepTheirFieldPlacesFree) {
  struct Place {
    int message;
    MessageFieldPlace place;
    bool inside_text;  // a blank of the text line between two labels
  };
  // The two search counters share one message; only the read counter lies within a text line,
  // between two labels.
  const std::vector<Place> places = {
      {kMsgSearchProgress, kSearchReadCounter, true},
      {kMsgSearchProgress, kSearchMatchCounter, false},
      {kMsgPageLength, kPageLengthField, false},
      {kMsgImportDrive, kImportDriveField, false},
      {kMsgExportDrive, kExportDriveField, false},
      {kMsgTransferProgress, kTransferNameField, false},
  };
  for (const Place& p : places) {
    SCOPED_TRACE("message " + std::to_string(p.message) + " at +" +
                 std::to_string(p.place.row_offset) + ", +" +
                 std::to_string(p.place.column_offset));
    const std::vector<std::string>& lines = source_[static_cast<size_t>(p.message - 1)].lines;
    size_t w = 0;
    for (const std::string& line : lines) w = std::max(w, line.size());
    int column = 0;
    int row = 0;
    int key = -1;
    file_.ShowMessage(h_.ui, h_.colors, p.message, kMsgTypeWindow, column, row, key);
    // Offsets count from the frame corner that ShowMessage returned, and last is inclusive: column
    // 15, offset 20 and width 5 cover columns 35 to 39.
    const int field_row = row + p.place.row_offset;
    const int first = column + p.place.column_offset;
    const int last = first + p.place.width - 1;
    // Inside the frame: interior rows row + 1 .. row + count + 2, columns
    // column + 1 .. column + w + 4.
    EXPECT_LE(field_row, row + static_cast<int>(lines.size()) + 2);
    EXPECT_GE(field_row, row + 1);
    EXPECT_LE(last, column + static_cast<int>(w) + 4);
    for (int col = first; col <= last; ++col) {
      EXPECT_EQ(h_.Char(field_row, col), ' ') << "column " << col;
      // A blank belonging to a text line looks like free interior, so the colour decides. Only a
      // place marked inside_text may have the text colour.
      const uint8_t attr = h_.Attr(field_row, col);
      if (p.inside_text) {
        EXPECT_TRUE(attr == Attr(h_.colors, 9) || attr == Attr(h_.colors, 10)) << col;
      } else {
        EXPECT_EQ(attr, Attr(h_.colors, 10)) << "column " << col;
      }
    }
    // A label stands before the field on its row.
    bool label = false;
    // The scan runs from the first text column up to the cell before the field; one nonblank cell
    // is enough.
    for (int col = column + 3; col < first; ++col) label = label || h_.Char(field_row, col) != ' ';
    EXPECT_TRUE(label);
    WinClose(h_.ui);
  }
}

}  // namespace
}  // namespace clientdb
