/*
 * Reads and writes whole host files, cuts text into lines and words, and converts a UTF-8 line to
 * code page 437 bytes. The functions keep no state between calls. Files are opened in binary mode,
 * so line ends change only in SplitLines, which drops them, and JoinDosLines, which adds CR LF.
 * Failures come back as nullopt or false with a message; the one from SourceLineToCp437 names a
 * column but no file or line.
 */
#include "tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/cp437.h"

namespace clientdb {

namespace {

std::string Failure(const std::filesystem::path& path, const std::string& reason) {
  return path.string() + ": " + reason;
}

std::string CodePointName(char32_t code_point) {
  char name[16];
  // Pads to at least four digits, so 0x7F gives "U+007F"; even eight digits fit in the buffer.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

}  // namespace

std::optional<std::string> SourceLineToCp437(std::string_view utf8, std::string& reason,
                                             std::string_view tab_reason) {
  std::string out;
  size_t pos = 0;
  // Counts characters from 1, while pos counts bytes: after a two-byte character, column is 2 and
  // pos is 2 bytes on.
  int column = 1;
  while (pos < utf8.size()) {
    const Utf8Char c = DecodeUtf8(utf8.substr(pos));
    const std::string where = "column " + std::to_string(column) + ": ";
    if (c.status != Utf8Char::Status::kOk) {
      reason = where + "not UTF-8";
      return std::nullopt;
    }
    // Must come before the control character test below, which would otherwise report the tab as
    // U+0009.
    if (c.code_point == '\t' && !tab_reason.empty()) {
      reason = where + std::string(tab_reason);
      return std::nullopt;
    }
    const std::optional<uint8_t> byte = UnicodeToCp437(c.code_point);
    if (!byte || c.code_point < 0x20 || c.code_point == 0x7F) {
      reason = where + "character " + CodePointName(c.code_point) + " has no form in code page 437";
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
    pos += c.length;
    ++column;
  }
  return out;
}

std::optional<std::string> ReadHostFile(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = Failure(path, std::strerror(errno));
    return std::nullopt;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = Failure(path, "read error");
    return std::nullopt;
  }
  return data;
}

bool WriteHostFile(const std::filesystem::path& path, std::string_view data, std::string& error) {
  std::error_code code;
  // A bare file name has an empty parent path, so there is no directory to create.
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), code);
    if (code) {
      error = Failure(path.parent_path(), code.message());
      return false;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = Failure(path, std::strerror(errno));
    return false;
  }
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffered bytes, so the test after it also catches errors that show only
  // then, such as a full disk.
  out.close();
  if (!out) {
    error = Failure(path, "write error");
    return false;
  }
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Taken before end is clamped, to tell a found LF from the end of the text. For "a\r\nb", end
    // is 2 and next 3, giving "a"; then next is 4, the size, and "b" is the last line.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = next;
  }
  return lines;
}

std::string JoinDosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
    // After trailing blanks pos equals start, and no empty word is added.
    if (pos > start) words.push_back(text.substr(start, pos - start));
  }
  return words;
}

}  // namespace clientdb
