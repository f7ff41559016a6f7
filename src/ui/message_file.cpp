#include "ui/message_file.h"

#include <algorithm>
#include <utility>

#include "dos/text.h"
#include "ui/help_window.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

constexpr int kDosInvalidData = 13;
constexpr int kEnterKey = 13;
constexpr int kEscKey = 27;
// Text lines that fit on the screen with the frame (4 rows) and the closing
// lines ShowMessage adds.
constexpr int kWindowTextRows = 25 - 4;

int Word(std::string_view bytes, size_t offset) {
  return static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8;
}

// Cuts the lines to what the window or panel of type can show.
void FitLines(std::vector<std::string>& lines, int type) {
  int rows = kWindowTextRows;
  size_t width = kMessageWindowWidth;
  if (type == kMsgTypeBox) rows -= 2;
  if (type == kMsgTypeQuestion) rows -= 3;
  if (type == kMsgTypeHelp) {
    rows = kMessageHelpLines;
    width = kMessageHelpWidth;
  }
  if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<size_t>(rows));
  for (std::string& line : lines) {
    if (line.size() > width) line.resize(width);
  }
}

// A line too wide for the window, broken at blanks into lines that fit (with
// the line's own indent); a word wider than the window is left for FitLines.
void WrapLine(const std::string& line, size_t width, std::vector<std::string>& out) {
  const size_t indent = std::min(line.find_first_not_of(' '), line.size());
  std::string rest = line;
  while (rest.size() > width) {
    const size_t blank = rest.find_last_of(' ', width);
    if (blank == std::string::npos || blank <= indent) break;
    out.push_back(rest.substr(0, blank));
    const size_t next = rest.find_first_not_of(' ', blank);
    rest = std::string(indent, ' ') + (next == std::string::npos ? "" : rest.substr(next));
  }
  out.push_back(rest);
}

}  // namespace

std::string FillPlaceholders(std::string_view line, const std::vector<std::string>& fills) {
  std::string result;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '9') {
      const size_t fill = static_cast<size_t>(line[i + 1] - '1');
      if (fill < fills.size()) result += fills[fill];
      ++i;
      continue;
    }
    result += line[i];
  }
  return result;
}

int MessageFile::OpenMessageFile(Dos& dos, std::string_view base_name) {
  Close();
  file_name_ = std::string(base_name) + ".MSG";
  // The record length is in bytes 3-4: record 2 of a file of 2-byte records.
  const int error = file_.Open(dos, file_name_, 2, RecordFile::Mode::kRead);
  if (error != 0) return error;
  std::string word;
  if (file_.SizeBytes() < 4 || !file_.Get(2, word)) {
    file_.Close();
    return kDosInvalidData;
  }
  Scramble(word);
  const int record_length = Word(word, 0);
  if (record_length < 4 || record_length % 2 != 0) {
    file_.Close();
    return kDosInvalidData;
  }
  file_.SetRecordLength(record_length);
  return 0;
}

void MessageFile::Close() { file_.Close(); }

bool MessageFile::ReadRecord(uint32_t record_number, std::string& buffer) const {
  if (!file_.Get(record_number, buffer)) return false;
  Scramble(buffer);
  // A record cut by the end of the file reads as NUL bytes past the end.
  const uint64_t start = uint64_t{record_number - 1} * buffer.size();
  const uint64_t size = file_.SizeBytes();
  if (start + buffer.size() > size) buffer.resize(size > start ? size - start : 0);
  buffer.resize(static_cast<size_t>(file_.record_length()), '\0');
  return true;
}

std::optional<std::vector<std::string>> MessageFile::ReadMessage(int number) const {
  if (!file_.is_open() || number < 1) return std::nullopt;
  std::string record;
  if (!ReadRecord(1, record)) return std::nullopt;
  const int count = Word(record, 0);
  if (number > count) return std::nullopt;

  const int length = file_.record_length();
  const int words = length / 2;
  const int index_records = MessageIndexRecords(count, length);
  auto entry = [&](int e, int& value) {
    if (!ReadRecord(static_cast<uint32_t>(2 + e / words), record)) return false;
    value = Word(record, static_cast<size_t>(2 * (e % words)));
    return true;
  };
  int first = 0;
  int next = 0;
  if (!entry(number - 1, first) || !entry(number, next)) return std::nullopt;
  // The index must name lines that lie in the file.
  const int64_t last_record = int64_t{index_records} + next;  // record of line next - 1
  if (first < 1 || next < first || last_record > int64_t{file_.RecordCount()}) {
    return std::nullopt;
  }

  std::vector<std::string> lines;
  for (int t = first; t < next; ++t) {
    if (!ReadRecord(static_cast<uint32_t>(index_records + 1 + t), record)) return std::nullopt;
    TrimRight(record);
    lines.push_back(record);
  }
  return lines;
}

void MessageFile::ShowMessage(Ui& ui, const ColorTable& colors, int number, int type, int& column,
                              int& row, int& key) const {
  ShowLines(ui, colors, number, type, ReadMessage(number), column, row, key);
}

void MessageFile::ShowMessage(Ui& ui, const ColorTable& colors, int number, int type,
                              const std::vector<std::string>& fills, int& column, int& row,
                              int& key) const {
  std::optional<std::vector<std::string>> lines = ReadMessage(number);
  if (lines) {
    // A fill (a long file name, a fault naming a client) may make a line
    // too wide: it is shown on as many lines as it needs, not cut.
    const size_t width = type == kMsgTypeHelp ? kMessageHelpWidth : kMessageWindowWidth;
    std::vector<std::string> filled;
    for (const std::string& line : *lines) WrapLine(FillPlaceholders(line, fills), width, filled);
    *lines = std::move(filled);
  }
  ShowLines(ui, colors, number, type, std::move(lines), column, row, key);
}

void MessageFile::ShowMessage(Ui& ui, const ColorTable& colors, int number, int type,
                              std::string_view name, int& column, int& row, int& key) const {
  ShowMessage(ui, colors, number, type, std::vector<std::string>{std::string(name)}, column, row,
              key);
}

void MessageFile::ShowLines(Ui& ui, const ColorTable& colors, int number, int type,
                            std::optional<std::vector<std::string>> lines, int& column, int& row,
                            int& key) const {
  if (!lines) {
    if (type == kMsgTypeBox) {
      key = kEnterKey;
      return;
    }
    if (type == kMsgTypeQuestion) {
      key = kEscKey;
      return;
    }
    if (type == kMsgTypeHelp) {
      key = 0;
      return;
    }
    // The caller closes a window of type 3 in any case: give it one.
    const std::string file = file_name_.empty() ? "the message file" : file_name_;
    lines = std::vector<std::string>{"Message " + std::to_string(number) + " cannot be read from " +
                                     file + "."};
  }

  FitLines(*lines, type);
  switch (type) {
    case kMsgTypeBox:
      lines->push_back("");
      lines->push_back(std::string(kMessageEnterLine));
      column = 0;
      row = 0;
      MessageBox(ui, column, row, *lines, colors);
      key = kEnterKey;
      break;
    case kMsgTypeQuestion:
      lines->push_back("");
      lines->push_back(std::string(kMessageEnterLine));
      lines->push_back(std::string(kMessageEscLine));
      column = 0;
      row = 0;
      AskBox(ui, column, row, *lines, colors, key);
      break;
    case kMsgTypeHelp:
      if (number == kMessagePortHelp) {
        for (size_t port = 0; port < port_devices_.size(); ++port) {
          const size_t line = port + 2;  // lines 3 to 6
          if (line < lines->size()) (*lines)[line] += " " + port_devices_[port];
        }
        FitLines(*lines, kMsgTypeHelp);
      }
      column = 1;
      row = 1;
      HelpWindow(ui, column, row, *lines, kMessageHelpHeader, colors);
      key = 0;
      break;
    default:
      column = 0;
      row = 0;
      WinOpen(ui, column, row, *lines, colors);
      key = 0;
      break;
  }
}

}  // namespace clientdb
