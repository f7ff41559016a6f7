// The message compiler: the readable message source of data/messages/ to the
// scrambled message file (CLIENT.MSG) and back.
//
// Source syntax (UTF-8 text):
//   - Outside a block, blank lines and lines beginning with "#" are ignored.
//   - "@message N type T" opens the block of message N; messages are numbered
//     1, 2, 3 ... in order without gaps. T (0 box, 1 question, 2 help panel,
//     3 window left open) must be the type the program shows the number with
//     (ui/message_numbers.h); numbers the program does not use take any type.
//   - Each following line is one text line, verbatim (a blank line is a blank
//     text line), until a line "@end". A text line beginning with "@" is
//     written with one more "@" in front ("@@..." stands for "@...").
//   - Every character needs a form in code page 437; control characters are
//     refused. Box and window lines hold at most 74 characters, help panel
//     lines 76; a help panel holds at most 19 lines, and a box, question or
//     window at most as many as fit on the screen with its closing lines.
// The file layout is described in ui/message_file.h.
#ifndef CLIENTDB_TOOLS_MESSAGE_COMPILER_H_
#define CLIENTDB_TOOLS_MESSAGE_COMPILER_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

// The record length of the shipped message file: even, and room for the
// longest help panel line.
inline constexpr int kMessageRecordLength = 76;

struct MessageText {
  int number = 0;
  int type = 0;
  std::vector<std::string> lines;  // code page 437, without trailing blanks
  friend bool operator==(const MessageText&, const MessageText&) = default;
};

// Parses the source. On an error returns nullopt and sets error to
// "LINE: reason" (LINE counted from 1).
std::optional<std::vector<MessageText>> ParseMessageSource(std::string_view source,
                                                           std::string& error);

// The source text of the messages: a short header comment, then the blocks.
// Parsing it gives the same messages back.
std::string FormatMessageSource(const std::vector<MessageText>& messages);

// The scrambled file image. Fails (nullopt, error set) when the record length
// is odd or below 4, a line is longer than a record, or the file would hold
// more text lines than its two-byte index can count.
std::optional<std::string> BuildMessageFile(const std::vector<MessageText>& messages,
                                            int record_length, std::string& error);

// The messages of a scrambled file image, their types taken from the table of
// message numbers (0 for a number the program does not use). Fails on a
// header, index or text line that does not fit the image.
std::optional<std::vector<MessageText>> ReadMessageFile(std::string_view image, std::string& error);

// The build steps on host files. Errors name the file (and the source line).
bool CompileMessages(const std::filesystem::path& source, const std::filesystem::path& output,
                     std::string& error);
bool DecompileMessages(const std::filesystem::path& message_file,
                       const std::filesystem::path& output, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_MESSAGE_COMPILER_H_
