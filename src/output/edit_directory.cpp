/*
 * Keeps the document directory as counted lines in a text file and as nested vectors in memory.
 * Reading takes the file's lines through the parser, which trusts the counts to tell names from
 * entries; writing derives the counts from the vectors and replaces the file whole. The remaining
 * functions look up a category, sort its entries and take a number from a file name.
 */
#include "output/edit_directory.h"

#include <charconv>

#include "dos/text.h"
#include "output/document_text.h"
#include "platform/drives.h"

namespace clientdb {
namespace {

constexpr int kInvalidData = 13;

// Blanks around the digits are dropped, so " 3 " and " 3" both give 3. An empty text, trailing
// characters, a negative number or one too large for int is refused.
bool ParseCount(std::string_view text, int& count) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= 0;
}

}  // namespace

std::string EditDirEntry::Text() const {
  // A name over 12 characters is cut, since the parser finds the name by counting 12 back from the
  // line's end.
  std::string name = file_name.substr(0, kDocumentNameWidth);
  name.resize(kDocumentNameWidth, ' ');
  return description + name;
}

// The match is exact, case included, and the first of several equal names wins.
int EditDirectory::FindCategory(std::string_view name) const {
  for (size_t i = 0; i < categories.size(); ++i) {
    if (categories[i].name == name) return static_cast<int>(i) + 1;
  }
  return 0;
}

// On a fault, directory keeps the categories completed before it. Lines after the last counted
// entry are ignored.
int ParseEditDirectory(const std::vector<std::string>& lines, EditDirectory& directory) {
  directory = EditDirectory{};
  int count = 0;
  if (lines.empty() || !ParseCount(lines[0], count)) return 1;
  size_t next = 1;
  for (int c = 0; c < count; ++c) {
    // The name and count lines are required together; if either is missing, the position of the
    // name is returned.
    if (next + 1 >= lines.size()) return static_cast<int>(next) + 1;
    EditDirCategory category;
    category.name = lines[next++];
    int documents = 0;
    if (!ParseCount(lines[next], documents)) return static_cast<int>(next) + 1;
    ++next;
    for (int d = 0; d < documents; ++d) {
      if (next >= lines.size()) return static_cast<int>(next) + 1;
      const std::string& line = lines[next++];
      // A 30-character line splits at 18, leaving the last 12 for the name. A line of 12 or fewer
      // is all name, with an empty description.
      const size_t split = line.size() > kDocumentNameWidth ? line.size() - kDocumentNameWidth : 0;
      EditDirEntry entry;
      entry.description = line.substr(0, split);
      entry.file_name = line.substr(split);
      while (!entry.file_name.empty() && entry.file_name.back() == ' ') entry.file_name.pop_back();
      category.entries.push_back(std::move(entry));
    }
    directory.categories.push_back(std::move(category));
  }
  return 0;
}

std::vector<std::string> FormatEditDirectory(const EditDirectory& directory) {
  std::vector<std::string> lines;
  lines.push_back(" " + std::to_string(directory.categories.size()) + " ");
  for (const EditDirCategory& category : directory.categories) {
    lines.push_back(category.name);
    lines.push_back(" " + std::to_string(category.entries.size()));
    for (const EditDirEntry& entry : category.entries) lines.push_back(entry.Text());
  }
  return lines;
}

int ReadEditDirectory(Dos& dos, EditDirectory& directory, int& bad_line) {
  // A DOS error from the read leaves bad_line at 0, so a nonzero value means the text itself was
  // at fault.
  bad_line = 0;
  std::vector<std::string> lines;
  if (int error = ReadTextLines(dos, kEditDirectoryFile, lines)) return error;
  bad_line = ParseEditDirectory(lines, directory);
  return bad_line == 0 ? kDosOk : kInvalidData;
}

int WriteEditDirectory(Dos& dos, const EditDirectory& directory) {
  return WriteTextFileWhole(dos, kEditDirectoryFile, JoinTextLines(FormatEditDirectory(directory)));
}

int DocumentDataMode(std::string_view file_name) {
  // The start is capped at the name's length because substr throws beyond it. "AB12.TXT" gives
  // "12.T", hence 12; four characters at most cannot overflow the int.
  std::string_view part = file_name.substr(std::min<size_t>(2, file_name.size()), 4);
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  int value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

void SortCategory(EditDirCategory& category) {
  std::vector<EditDirEntry>& entries = category.entries;
  // After each pass, entry i is the smallest of those left. The test i + 1 < size avoids the
  // unsigned wrap that size - 1 would give for an empty category.
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      if (UpperAscii(entries[j].Text()) < UpperAscii(entries[i].Text()))
        std::swap(entries[i], entries[j]);
    }
  }
}

}  // namespace clientdb
