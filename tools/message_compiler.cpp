#include "message_compiler.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "dos/coding.h"
#include "dos/text.h"
#include "platform/cp437.h"
#include "tool_files.h"
#include "ui/message_file.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

constexpr std::string_view kHeaderKeyword = "@message";
constexpr std::string_view kEndKeyword = "@end";
// Rows a box, question or window may use besides its text lines: the frame,
// the blank rows and the closing lines the program adds.
constexpr int kScreenRowsForText = 25 - 4;

std::string LineError(int line_number, std::string_view reason) {
  return std::to_string(line_number) + ": " + std::string(reason);
}

// Accepts a number only when it fills the whole text: "12x", an empty word and a value too large
// for int all fail. A minus sign passes here and is caught by the checks in ParseHeader.
bool ParseInt(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// An empty line counts as blank, which lets ParseMessageSource look at line[0] after this test.
bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

int WidthLimit(int type) { return type == kMsgTypeHelp ? kMessageHelpWidth : kMessageWindowWidth; }

// From the 21 rows left for text, a box gets 19 and a question 18, while a window gets all 21;
// help has a limit of its own.
int LineLimit(int type) {
  switch (type) {
    case kMsgTypeBox:
      return kScreenRowsForText - 2;
    case kMsgTypeQuestion:
      return kScreenRowsForText - 3;
    case kMsgTypeHelp:
      return kMessageHelpLines;
    default:
      return kScreenRowsForText;
  }
}

// Checks a finished block: its size against its type.
bool CheckBlock(const MessageText& message, int header_line, std::string& error) {
  const int limit = LineLimit(message.type);
  if (static_cast<int>(message.lines.size()) > limit) {
    error = LineError(header_line, "message " + std::to_string(message.number) + " has " +
                                       std::to_string(message.lines.size()) + " lines; at most " +
                                       std::to_string(limit) + " fit");
    return false;
  }
  return true;
}

bool ParseHeader(std::string_view line, int line_number, int expected_number, MessageText& message,
                 std::string& error) {
  const std::vector<std::string_view> words = SplitWords(line);
  int number = 0;
  int type = 0;
  if (words.size() != 4 || words[0] != kHeaderKeyword || words[2] != "type" ||
      !ParseInt(words[1], number) || !ParseInt(words[3], type)) {
    error = LineError(line_number, "expected \"@message NUMBER type TYPE\"");
    return false;
  }
  // Numbers must run 1, 2, 3 without gaps, because the file does not store them: a message is
  // found by its place in the index.
  if (number != expected_number) {
    error = LineError(line_number, "message " + std::to_string(number) + " where message " +
                                       std::to_string(expected_number) + " is due");
    return false;
  }
  if (type < kMsgTypeBox || type > kMsgTypeWindow) {
    error = LineError(line_number, "type must be 0, 1, 2 or 3");
    return false;
  }
  // A negative result means that the number has no fixed type, and the source may then choose
  // freely.
  const int fixed = MessageTypeOf(number);
  if (fixed >= 0 && fixed != type) {
    error = LineError(line_number, "message " + std::to_string(number) + " is shown as type " +
                                       std::to_string(fixed) + ", not " + std::to_string(type));
    return false;
  }
  message = MessageText{number, type, {}};
  return true;
}

bool ParseTextLine(std::string_view line, int line_number, MessageText& message,
                   std::string& error) {
  // Undoes the doubling that FormatMessageSource applies: "@@home" becomes "@home". A single "@"
  // is an error, which catches a block left open before the next "@message".
  if (!line.empty() && line[0] == '@') {
    if (line.size() < 2 || line[1] != '@') {
      error = LineError(line_number, "unknown directive (is \"@end\" missing?)");
      return false;
    }
    line.remove_prefix(1);
  }
  std::string reason;
  // Converted before it is measured, so the limit counts one byte per character shown and not the
  // bytes of UTF-8.
  std::optional<std::string> text = SourceLineToCp437(line, reason);
  if (!text) {
    error = LineError(line_number, reason);
    return false;
  }
  // Trailing blanks go first and do not count towards the width; the padding in the file would
  // hide them anyway.
  TrimRight(*text);
  const int limit = WidthLimit(message.type);
  if (static_cast<int>(text->size()) > limit) {
    error = LineError(line_number, "line of " + std::to_string(text->size()) +
                                       " characters; at most " + std::to_string(limit) + " fit");
    return false;
  }
  message.lines.push_back(std::move(*text));
  return true;
}

}  // namespace

std::optional<std::vector<MessageText>> ParseMessageSource(std::string_view source,
                                                           std::string& error) {
  std::vector<MessageText> messages;
  bool in_block = false;
  int header_line = 0;
  int line_number = 0;
  for (const std::string& text : SplitLines(source)) {
    const std::string_view line = text;
    ++line_number;
    if (in_block) {
      // The match is exact: "@end" with a blank behind it goes to ParseTextLine and is refused as
      // a directive.
      if (line == kEndKeyword) {
        if (!CheckBlock(messages.back(), header_line, error)) return std::nullopt;
        in_block = false;
      } else if (!ParseTextLine(line, line_number, messages.back(), error)) {
        return std::nullopt;
      }
      // Inside a block, blank lines and lines starting with "#" are text; they are skipped only
      // between blocks.
      continue;
    }
    if (IsBlankLine(line) || line[0] == '#') continue;
    if (!line.starts_with(kHeaderKeyword)) {
      error = LineError(line_number, "text outside a message block");
      return std::nullopt;
    }
    MessageText message;
    // The due number is one more than the messages read so far.
    if (!ParseHeader(line, line_number, static_cast<int>(messages.size()) + 1, message, error)) {
      return std::nullopt;
    }
    messages.push_back(std::move(message));
    in_block = true;
    header_line = line_number;
  }
  // The source ended inside a block.
  if (in_block) {
    error = LineError(header_line,
                      "message " + std::to_string(messages.back().number) + " has no \"@end\"");
    return std::nullopt;
  }
  return messages;
}

std::string FormatMessageSource(const std::vector<MessageText>& messages) {
  std::string out =
      "# Message source decompiled from a message file.\n"
      "# \"@message N type T\" opens a message, \"@end\" closes it; the lines between\n"
      "# are its text lines (a line beginning with \"@\" has one more \"@\" in front).\n";
  for (const MessageText& message : messages) {
    out += "\n@message " + std::to_string(message.number) + " type " +
           std::to_string(message.type) + "\n";
    for (const std::string& line : message.lines) {
      if (!line.empty() && line[0] == '@') out += '@';
      out += Cp437ToUtf8(line);
      out += '\n';
    }
    out += "@end\n";
  }
  return out;
}

// Lays out the header, the index and the padded text lines, then scrambles the whole. All limits
// are checked before the image is built.
std::optional<std::string> BuildMessageFile(const std::vector<MessageText>& messages,
                                            int record_length, std::string& error) {
  // Four bytes hold the two header words, and an even length keeps each two-byte index entry
  // within one record.
  if (record_length < 4 || record_length % 2 != 0 || record_length > 0x7FFE) {
    error = "the record length must be even and from 4 to 32766";
    return std::nullopt;
  }
  const int n = static_cast<int>(messages.size());
  const int words = record_length / 2;
  const int index_records = MessageIndexRecords(n, record_length);
  size_t text_lines = 0;
  for (const MessageText& message : messages) {
    for (const std::string& line : message.lines) {
      if (static_cast<int>(line.size()) > record_length) {
        error = "message " + std::to_string(message.number) + ": a line is longer than " +
                std::to_string(record_length) + " bytes";
        return std::nullopt;
      }
    }
    text_lines += message.lines.size();
  }
  // The last index entry is the number of text lines plus one, so that sum has to fit the limit of
  // 32767 as well.
  if (n > 0x7FFF || text_lines + 1 > 0x7FFF) {
    error = "too many messages or text lines for the index";
    return std::nullopt;
  }

  const size_t length = static_cast<size_t>(record_length);
  std::string image((1 + index_records) * length, '\0');
  PutWord(image, 0, n);
  PutWord(image, 2, record_length);
  int entry = 1;
  // Entry e is the 1-based number of the first text line of message e + 1, and one further entry
  // closes the last message. Messages of 2, 0 and 3 lines give 1, 3, 3, 6; the difference of two
  // neighbours is a message's line count.
  for (int e = 0; e <= n; ++e) {
    if (e > 0) entry += static_cast<int>(messages[e - 1].lines.size());
    // The leading 1 skips the header record. With records of 64 bytes, 32 entries fit in each, so
    // entry 33 lies at (1 + 1) * 64 + 2 * 1 = 130.
    const size_t offset = (1 + e / words) * length + 2 * (e % words);
    PutWord(image, offset, entry);
  }
  for (const MessageText& message : messages) {
    for (const std::string& line : message.lines) {
      std::string record = line;
      // Pads with blanks; the length check above ensures that this does not cut a line.
      record.resize(length, ' ');
      image += record;
    }
  }
  Scramble(image);
  return image;
}

std::optional<std::vector<MessageText>> ReadMessageFile(std::string_view scrambled,
                                                        std::string& error) {
  std::string image(scrambled);
  // The same call that scrambled the image restores it.
  Scramble(image);
  if (image.size() < 4) {
    error = "the header is cut short";
    return std::nullopt;
  }
  const int n = GetWord(image, 0);
  const int record_length = GetWord(image, 2);
  // Also keeps words from being 0, by which the index arithmetic below divides.
  if (record_length < 4 || record_length % 2 != 0) {
    error = "the record length " + std::to_string(record_length) + " is not even and at least 4";
    return std::nullopt;
  }
  const size_t length = static_cast<size_t>(record_length);
  const int words = record_length / 2;
  const size_t index_records = static_cast<size_t>(MessageIndexRecords(n, record_length));
  // Has to come before the first use of entry, which reads the index without a test of its own.
  if (image.size() < (1 + index_records) * length) {
    error = "the index is cut short";
    return std::nullopt;
  }
  auto entry = [&](int e) {
    return static_cast<int>(GetWord(image, (1 + e / words) * length + 2 * (e % words)));
  };
  // Whole records only; a partial one at the end does not count.
  const size_t records = image.size() / length;
  std::vector<MessageText> messages;
  for (int m = 1; m <= n; ++m) {
    const int first = entry(m - 1);
    const int next = entry(m);
    // The lines of a message run from first to next - 1, so equal values mean a message without
    // lines. With 2 index records and next = 4, the file needs 1 + 2 + 3 = 6 records.
    if (first < 1 || next < first || 1 + index_records + (next - 1) > records) {
      error = "the index of message " + std::to_string(m) + " points outside the file";
      return std::nullopt;
    }
    // The file holds no types, so the type comes from the number, with 0 for a number that has no
    // fixed one.
    MessageText message{m, std::max(MessageTypeOf(m), 0), {}};
    for (int t = first; t < next; ++t) {
      std::string line = image.substr((index_records + static_cast<size_t>(t)) * length, length);
      TrimRight(line);
      message.lines.push_back(std::move(line));
    }
    messages.push_back(std::move(message));
  }
  return messages;
}

bool CompileMessages(const std::filesystem::path& source, const std::filesystem::path& output,
                     std::string& error) {
  const std::optional<std::string> text = ReadHostFile(source, error);
  if (!text) return false;
  std::optional<std::vector<MessageText>> messages = ParseMessageSource(*text, error);
  if (!messages) {
    // Joined without a blank because the error already begins with a line number, giving "FILE:12:
    // reason". The errors of BuildMessageFile have none and get ": " instead.
    error = source.string() + ":" + error;
    return false;
  }
  std::optional<std::string> image = BuildMessageFile(*messages, kMessageRecordLength, error);
  if (!image) {
    error = source.string() + ": " + error;
    return false;
  }
  return WriteHostFile(output, *image, error);
}

bool DecompileMessages(const std::filesystem::path& message_file,
                       const std::filesystem::path& output, std::string& error) {
  const std::optional<std::string> image = ReadHostFile(message_file, error);
  if (!image) return false;
  std::optional<std::vector<MessageText>> messages = ReadMessageFile(*image, error);
  if (!messages) {
    error = message_file.string() + ": " + error;
    return false;
  }
  // Written as UTF-8 source that CompileMessages can read.
  return WriteHostFile(output, FormatMessageSource(*messages), error);
}

}  // namespace clientdb
