#include "output/paragraph_wrap.h"

#include <algorithm>

namespace clientdb {
namespace {

int Width(std::string_view text) { return static_cast<int>(text.size()) - CodeCharacters(text); }

// Inserts blanks into the gaps between words until room is used up. Odd
// lines are scanned from their end back to the left margin, even lines from
// the left margin on; a blank met right after a non-blank (in the direction
// of the scan) gets one more blank beside it.
void Justify(std::string& line, int line_number, int left_margin, int room) {
  const size_t start = static_cast<size_t>(std::max(left_margin - 1, 0));
  const bool from_right = line_number % 2 == 1;
  while (room > 0) {
    bool inserted = false;
    if (from_right) {
      for (size_t i = line.size(); i-- > start && room > 0;) {
        if (line[i] == ' ' && i + 1 < line.size() && line[i + 1] != ' ') {
          line.insert(i, 1, ' ');
          --room;
          inserted = true;
        }
      }
    } else {
      for (size_t i = start; i < line.size() && room > 0; ++i) {
        if (line[i] == ' ' && i > start && line[i - 1] != ' ') {
          line.insert(i, 1, ' ');
          --room;
          inserted = true;
          ++i;
        }
      }
    }
    if (!inserted) return;
  }
}

void Align(std::string& line, int line_number, int left_margin, int right_margin,
           Alignment alignment) {
  const int room = right_margin - Width(line);
  if (room <= 0) return;
  switch (alignment) {
    case Alignment::kRight:
      line.insert(0, static_cast<size_t>(room), ' ');
      break;
    case Alignment::kCenter:
      line.insert(0, static_cast<size_t>(room / 2), ' ');
      break;
    case Alignment::kFull:
      Justify(line, line_number, left_margin, room);
      break;
    case Alignment::kLeft:
      break;
  }
}

// A letter of code page 437: A-Z, a-z and the accented letters.
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 165);
}

// A line ends a sentence when it ends with a period, unless its last word is
// an initial: one letter and the period ("Patrick N. Green"). Codes in the
// word do not count.
bool EndsSentence(std::string_view line) {
  if (line.empty() || line.back() != '.') return false;
  const size_t blank = line.find_last_of(' ');
  std::string_view word = line.substr(blank == std::string_view::npos ? 0 : blank + 1);
  std::string bare;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == kCodeOpen) {
      const size_t close = word.find(kCodeClose, i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    bare += word[i];
  }
  return !(bare.size() == 2 && IsLetter(static_cast<unsigned char>(bare[0])));
}

}  // namespace

int CodeCharacters(std::string_view text) {
  int count = 0;
  size_t pos = 0;
  while ((pos = text.find(kCodeOpen, pos)) != std::string_view::npos) {
    const size_t close = text.find(kCodeClose, pos + 1);
    if (close == std::string_view::npos) break;
    count += static_cast<int>(close - pos + 1);
    pos = close + 1;
  }
  return count;
}

std::vector<std::string> WrapParagraph(std::string_view text, int left_margin, int right_margin,
                                       int indent, Alignment alignment) {
  std::vector<std::string> lines;
  const size_t margin_blanks = static_cast<size_t>(std::max(left_margin - 1, 0));
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    pos = end;
    if (lines.empty()) {
      lines.emplace_back(margin_blanks + static_cast<size_t>(std::max(indent, 0)), ' ');
      lines.back() += word;
      continue;
    }
    std::string& line = lines.back();
    const int gap = EndsSentence(line) ? 2 : 1;
    if (Width(line) + gap + Width(word) > right_margin) {
      if (alignment != Alignment::kLeft) {
        Align(line, static_cast<int>(lines.size()), left_margin, right_margin, alignment);
      }
      if (static_cast<int>(lines.size()) == kMaxWrappedLines) return lines;
      lines.emplace_back(margin_blanks, ' ');
      lines.back() += word;
      continue;
    }
    line.append(static_cast<size_t>(gap), ' ');
    line += word;
  }
  if (!lines.empty() && (alignment == Alignment::kRight || alignment == Alignment::kCenter)) {
    Align(lines.back(), static_cast<int>(lines.size()), left_margin, right_margin, alignment);
  }
  return lines;
}

int FindText(const std::vector<std::string>& table, std::string_view text) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].size() == text.size() && table[i] == text) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace clientdb
