/*
 * Converts between a text file's bytes and its lines, and reads or replaces such files by DOS
 * name. Both file functions first resolve the name to a host path and stop at the first error.
 * Reading splits the whole content at once, while writing goes through a temporary file that takes
 * the target's name only when complete.
 */
#include "output/document_text.h"

#include "platform/host_files.h"

namespace clientdb {

namespace {
constexpr char kEndOfText = 26;
}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
  const size_t end_of_text = text.find(kEndOfText);
  if (end_of_text != std::string_view::npos) text = text.substr(0, end_of_text);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // Without a final LF the rest is the last line; "A\r\nB" and "A\r\nB\r\n" both give A and B,
    // with no empty line after them.
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    pos = last ? end : end + 1;
  }
  return lines;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

int ReadTextLines(Dos& dos, std::string_view name, std::vector<std::string>& lines) {
  lines.clear();
  std::string path;
  if (int error = dos.ResolveName(name, path)) return error;
  if (!IsRegularFile(path)) return kDosFileNotFound;
  std::string text;
  if (int error = ReadWholeFile(path, text)) return error;
  lines = SplitTextLines(text);
  return kDosOk;
}

int WriteTextFileWhole(Dos& dos, std::string_view name, std::string_view text) {
  const size_t separator = name.find_last_of(":\\/");
  // The dot is sought only after the last separator, so "DOCS.OLD\LETTER" becomes
  // "DOCS.OLD\LETTER.$$$" and the directory keeps its dot.
  const size_t leaf = separator == std::string_view::npos ? 0 : separator + 1;
  const std::string temporary_name = std::string(name.substr(0, name.find('.', leaf))) + ".$$$";
  std::string target;
  std::string temporary;
  if (int error = dos.ResolveName(name, target)) return error;
  if (int error = dos.ResolveName(temporary_name, temporary)) return error;
  HostEntry old_file;
  if (StatPath(target, old_file) == kDosOk && old_file.read_only) return kDosAccessDenied;
  HostFile file;
  int error = file.Open(temporary, HostFile::Mode::kCreateTruncate);
  if (error == kDosOk) {
    const IoResult written = file.WriteAt(0, text);
    error = written.error != kDosOk ? written.error
                                    : (written.count != text.size() ? kDosDiskFull : kDosOk);
  }
  // Sync and close come before the rename, so the old file is replaced only once the new bytes are
  // stored. A failure at any step leads to the removal below.
  if (error == kDosOk) error = file.Sync();
  if (error == kDosOk) error = file.Close();
  if (error == kDosOk) error = RenameFileDurably(temporary, target);
  if (error != kDosOk) RemoveFile(temporary);
  return error;
}

}  // namespace clientdb
