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

}  // namespace clientdb
