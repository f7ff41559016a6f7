#include "output/paragraph_wrap.h"

#include <algorithm>
#include <array>

namespace clientdb {
namespace {

int Width(std::string_view text) { return static_cast<int>(text.size()) - CodeCharacters(text); }

// Inserts blanks into the gaps between words until room is used up. Odd
// lines are scanned from their end back to the left margin, even lines from
// the left margin on; a blank met right after a non-blank (in the direction
// of the scan) gets one more blank beside it.
void Justify(std::string& line, int line_number, int left_margin, int room) {
  // Margins count from 1, so a left margin of 5 gives index 4 and its four blanks are never
  // widened.
  const size_t start = static_cast<size_t>(std::max(left_margin - 1, 0));
  const bool from_right = line_number % 2 == 1;
  // Each pass adds at most one blank to a gap. For "a b c" on an odd line with room 3, the first
  // pass widens the right gap and then the left, and the second gives the last blank to the right
  // gap: "a  b   c".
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
    // A line of one word has no gap to widen, and without this return the loop would never end.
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
      // An odd blank is left over on the right: room 5 moves the line by 2.
      line.insert(0, static_cast<size_t>(room / 2), ' ');
      break;
    case Alignment::kFull:
      Justify(line, line_number, left_margin, room);
      break;
    case Alignment::kLeft:
      break;
  }
}

// The code characters of a line as it grows, kept up to date by Feed after
// each append, so a line's width is known without scanning it again; the
// count is the one CodeCharacters gives for the whole line.
class LineCodes {
 public:
  void Reset() {
    closed_ = 0;
    open_ = std::string_view::npos;
  }
  // Takes in line[from, end): the bytes appended since the last call.
  void Feed(std::string_view line, size_t from) {
    size_t pos = from;
    for (;;) {
      if (open_ == std::string_view::npos) {
        open_ = line.find(kCodeOpen, pos);
        if (open_ == std::string_view::npos) return;
        pos = open_ + 1;
      }
      const size_t close = line.find(kCodeClose, pos);
      if (close == std::string_view::npos) return;  // open until a later append closes it
      closed_ += static_cast<int>(close - open_ + 1);
      pos = close + 1;
      open_ = std::string_view::npos;
    }
  }
  int Width(std::string_view line) const { return static_cast<int>(line.size()) - closed_; }
  bool open() const { return open_ != std::string_view::npos; }

 private:
  int closed_ = 0;
  size_t open_ = std::string_view::npos;  // a code begun and not yet ended
};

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

// The line of a text that fits between the margins as it stands: its words
// one blank apart, none of them ending a sentence, every code closed inside
// its word. It is the text after its leading blanks, behind the
// margin and the indent. False for any other text.
bool AsOneLine(std::string_view text, size_t blanks, int right_margin, std::string& line) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start == text.size()) return false;
  // The bytes the scan stops at: blanks, and the ends of codes.
  static constexpr std::array<bool, 256> kStop = [] {
    std::array<bool, 256> stop{};
    stop[' '] = true;
    stop[static_cast<unsigned char>(kCodeOpen)] = true;
    return stop;
  }();
  const char* bytes = text.data();
  const size_t size = text.size();
  size_t code_bytes = 0;
  for (size_t i = start;; ++i) {
    while (i < size && !kStop[static_cast<unsigned char>(bytes[i])]) ++i;
    if (i == size) break;
    if (bytes[i] == ' ') {
      if (bytes[i - 1] == ' ' || i + 1 == size) return false;
      // A period ends a sentence (two blanks after it) unless it ends an
      // initial: one letter and the period.
      if (bytes[i - 1] == '.' &&
          !(i >= start + 2 && IsLetter(static_cast<unsigned char>(bytes[i - 2])) &&
            (i == start + 2 || bytes[i - 3] == ' '))) {
        return false;
      }
      continue;
    }
    // A code: closed before the next blank or code.
    size_t close = i + 1;
    while (close < size && bytes[close] != kCodeClose) {
      if (bytes[close] == ' ' || bytes[close] == kCodeOpen) return false;
      ++close;
    }
    if (close == size) return false;
    code_bytes += close - i + 1;
    i = close;
  }
  const size_t width = blanks + (size - start) - code_bytes;
  if (width > static_cast<size_t>(std::max(right_margin, 0))) return false;
  line.assign(blanks, ' ');
  line.append(text.substr(start));
  return true;
}

}  // namespace

int CodeCharacters(std::string_view text) {
  int count = 0;
  size_t pos = 0;
  while ((pos = text.find(kCodeOpen, pos)) != std::string_view::npos) {
    const size_t close = text.find(kCodeClose, pos + 1);
    if (close == std::string_view::npos) break;
    count += static_cast<int>(close - pos + 1);
    // Goes on behind the closing byte, so a second opening byte inside a code is not counted
    // again.
    pos = close + 1;
  }
  return count;
}

size_t WrapParagraphInto(std::string_view text, int left_margin, int right_margin, int indent,
                         Alignment alignment, std::vector<std::string>& lines) {
  size_t count = 0;
  // Starts line count + 1 with blanks blanks and the word, in the room an
  // earlier call left.
  auto start_line = [&](size_t blanks, std::string_view word) -> std::string& {
    if (count == lines.size()) lines.emplace_back();
    std::string& line = lines[count++];
    line.assign(blanks, ' ');
    line += word;
    return line;
  };
  const size_t margin_blanks = static_cast<size_t>(std::max(left_margin - 1, 0));
  // Most paragraphs of a list or an address are one line that fits.
  if (lines.empty()) lines.emplace_back();
  if (AsOneLine(text, margin_blanks + static_cast<size_t>(std::max(indent, 0)), right_margin,
                lines[0])) {
    if (alignment == Alignment::kRight || alignment == Alignment::kCenter) {
      Align(lines[0], 1, left_margin, right_margin, alignment);
    }
    return 1;
  }
  const bool text_has_code = text.find(kCodeOpen) != std::string_view::npos;
  LineCodes codes;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    size_t end = std::min(text.find(' ', pos), text.size());
    const bool has_code =
        text_has_code && text.substr(pos, end - pos).find(kCodeOpen) != std::string_view::npos;
    const std::string_view word = text.substr(pos, end - pos);
    pos = end;
    if (count == 0) {
      codes.Reset();
      codes.Feed(start_line(margin_blanks + static_cast<size_t>(std::max(indent, 0)), word), 0);
      continue;
    }
    std::string& line = lines[count - 1];
    const int gap = EndsSentence(line) ? 2 : 1;
    const int word_width = has_code ? Width(word) : static_cast<int>(word.size());
    if (codes.Width(line) + gap + word_width > right_margin) {
      if (alignment != Alignment::kLeft) {
        Align(line, static_cast<int>(count), left_margin, right_margin, alignment);
      }
      if (static_cast<int>(count) == kMaxWrappedLines) return count;
      codes.Reset();
      codes.Feed(start_line(margin_blanks, word), 0);
      continue;
    }
    const size_t from = line.size();
    line.append(static_cast<size_t>(gap), ' ');
    line += word;
    if (has_code || codes.open()) codes.Feed(line, from);
  }
  if (count > 0 && (alignment == Alignment::kRight || alignment == Alignment::kCenter)) {
    Align(lines[count - 1], static_cast<int>(count), left_margin, right_margin, alignment);
  }
  return count;
}

std::vector<std::string> WrapParagraph(std::string_view text, int left_margin, int right_margin,
                                       int indent, Alignment alignment) {
  std::vector<std::string> lines;
  lines.resize(WrapParagraphInto(text, left_margin, right_margin, indent, alignment, lines));
  return lines;
}

int FindText(const std::vector<std::string>& table, std::string_view text) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].size() == text.size() && table[i] == text) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace clientdb
