// The message file (CLIENT.MSG): the numbered texts of the screen system, and
// ShowMessage, which shows one of them as a box, a question, a help panel or a
// window left open.
//
// File layout: fixed-length records of L bytes numbered from 1; every byte
// is stored scrambled (dos/text.h Scramble) and unscrambled after reading.
//
//   record 1, bytes 1-2     N, the number of messages (16-bit little-endian)
//   record 1, bytes 3-4     L, the record length (even, at least 4); the rest
//                           of record 1 is zero
//   records 2 to Q + 1      the index: W = L / 2 two-byte entries a record,
//                           Q = N / W + 1 records (rounded down, then one
//                           more, so entry N always lies inside the index);
//                           entry e (0 to N) is word e mod W of record
//                           2 + e / W; unused words are zero
//   records Q + 2 and on    text lines: line t (from 1) is record Q + 1 + t,
//                           code page 437 text padded with blanks to L
//
// Message m (1 to N) is text lines entry(m - 1) to entry(m) - 1; trailing
// blanks and NUL bytes of each line are dropped when it is read.
#ifndef CLIENTDB_UI_MESSAGE_FILE_H_
#define CLIENTDB_UI_MESSAGE_FILE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/record_file.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

class Dos;

inline constexpr int kMessagePortCount = 4;
// The message whose help panel gets the output port devices on lines 3-6.
inline constexpr int kMessagePortHelp = 35;
inline constexpr std::string_view kMessageHelpHeader =
    "MENU: Use the arrow keys to select an option.";
inline constexpr std::string_view kMessageEnterLine = "Press the [Enter] key to continue.";
inline constexpr std::string_view kMessageEscLine = "Press the [Esc] key to abort.";
// Longest line of a box or window, and of a help panel; most help lines.
inline constexpr int kMessageWindowWidth = 74;
inline constexpr int kMessageHelpWidth = 76;
inline constexpr int kMessageHelpLines = 19;

// Records of the index for n messages in records of record_length bytes.
constexpr int MessageIndexRecords(int n, int record_length) { return n / (record_length / 2) + 1; }

// line with "%1" to "%9" replaced by fills[0] to fills[8]; a placeholder
// without a fill is dropped.
std::string FillPlaceholders(std::string_view line, const std::vector<std::string>& fills);

class MessageFile {
 public:
  MessageFile() = default;

  // Opens base_name + ".MSG" (a DOS name: "CLIENT" gives CLIENT.MSG), reads
  // its record length from bytes 3-4 and keeps the file open with records of
  // that length. Returns 0, a DOS error code of the open (2 when the file is
  // missing), or 13 (invalid data) when the header is short or holds a record
  // length that is odd or below 4. A file that is not open shows nothing.
  int OpenMessageFile(Dos& dos, std::string_view base_name);
  void Close();
  bool is_open() const { return file_.is_open(); }
  // The DOS name opened last ("CLIENT.MSG"), for error texts.
  const std::string& file_name() const { return file_name_; }

  // The devices of the four output ports, appended to lines 3 to 6 of the
  // output port help.
  void SetPortDevices(const std::array<std::string, kMessagePortCount>& devices) {
    port_devices_ = devices;
  }

  // The text lines of message number (trailing blanks and NULs dropped), or
  // nullopt when the file is not open, the number is not in the file, or
  // the index or the lines lie outside the file.
  std::optional<std::vector<std::string>> ReadMessage(int number) const;

  // Shows message number as type:
  //   0  a centred box with "" and the [Enter] line added; waits for [Enter]
  //   1  the same with the [Esc] line added; waits for [Enter] or [Esc]
  //   2  a help panel at row 1, column 1, closed with [F1]
  //   3  a centred window left open: the caller closes it with WinClose
  // column and row come back as the window's top-left corner (types 0, 1
  // and 3) or 1 and 1 (type 2). key returns 13 or 27 for types 0 and 1 and
  // 0 for types 2 and 3.
  //
  // A message that cannot be read (file not open or damaged, number beyond
  // the file) shows nothing for types 0 to 2 and leaves column and row
  // unchanged: key is 13 for a box and 27 for a question, so that a question
  // that could not be asked is answered "abort". Type 3 then opens a window
  // naming the missing message instead, so that the caller's WinClose still
  // has a window to close.
  void ShowMessage(Ui& ui, const ColorTable& colors, int number, int type, int& column, int& row,
                   int& key) const;
  // The same with "%1" to "%9" in the lines replaced by fills[0] to fills[8]
  // (a placeholder without a fill is dropped): the texts a message names,
  // such as a file and what is wrong with it.
  void ShowMessage(Ui& ui, const ColorTable& colors, int number, int type,
                   const std::vector<std::string>& fills, int& column, int& row, int& key) const;
  // The same with one fill: "%1" is the name the message speaks of (a
  // client's, a record's or a file's name).
  void ShowMessage(Ui& ui, const ColorTable& colors, int number, int type, std::string_view name,
                   int& column, int& row, int& key) const;

 private:
  void ShowLines(Ui& ui, const ColorTable& colors, int number, int type,
                 std::optional<std::vector<std::string>> lines, int& column, int& row,
                 int& key) const;
  bool ReadRecord(uint32_t record_number, std::string& buffer) const;

  RecordFile file_;
  std::string file_name_;
  std::array<std::string, kMessagePortCount> port_devices_{};
};

}  // namespace clientdb

#endif  // CLIENTDB_UI_MESSAGE_FILE_H_
