// The monochrome logo: its text source and the 4000-byte screen.
#include <charconv>
#include <map>

#include "logos.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "tool_files.h"

namespace clientdb {

namespace {

// Attribute of a cell for which the source gives no letter. CompileMonoLogo fills the whole screen
// with it first and MonoLogoSource writes it as a blank, so both directions must share this value.
constexpr uint8_t kDefaultAttr = 0x07;

// Turns a zero-based index into a line number counted from 1: index 4 gives "5: reason".
// BuildMonoLogo puts the path and a colon before it, which makes "path:5: reason".
std::string At(size_t line_index, const std::string& reason) {
  return std::to_string(line_index + 1) + ": " + reason;
}

// A '#' counts only in the first column. The test is applied to the legend part and to the gap
// after the text block, not inside the two picture blocks, where '#' and blank rows are content.
bool IsComment(std::string_view line) {
  return line.empty() || line.front() == '#' || line.find_first_not_of(" \t") == line.npos;
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == text.npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "legend X = N": the letter and the attribute.
bool ParseLegend(std::string_view line, std::map<char, uint8_t>& legend, std::string& reason) {
  // The caller has checked that the line starts with "legend", so dropping six characters cannot
  // run past the end. Without an '=' the whole rest becomes the letter text, and the test below
  // refuses it.
  std::string_view rest = Trimmed(line.substr(6));
  const size_t equals = rest.find('=');
  const std::string_view letter = Trimmed(rest.substr(0, equals));
  if (equals == rest.npos || letter.size() != 1 || letter[0] == ' ' ||
      static_cast<uint8_t>(letter[0]) >= 0x80) {
    reason = "expected \"legend X = N\" with a one-character ASCII letter X";
    return false;
  }
  const std::string_view number = Trimmed(rest.substr(equals + 1));
  int value = -1;
  const auto [end, code] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars stops at the first character that is not part of the number, so the end test
  // refuses "7x"; the code test refuses an empty or overflowing number. 256 and -1 do parse and
  // then fail the range test.
  if (code != std::errc() || end != number.data() + number.size() || value < 0 || value > 255) {
    reason = "the attribute must be a number from 0 to 255";
    return false;
  }
  // A letter defined twice keeps its later value.
  legend[letter[0]] = static_cast<uint8_t>(value);
  return true;
}

// One row of the picture as code page 437 bytes.
bool RowBytes(std::string_view line, std::string& row, std::string& reason) {
  row.clear();
  // Each pass decodes one character and adds one byte, so row.size() counts cells and not UTF-8
  // bytes; the width test after the loop relies on that.
  while (!line.empty()) {
    const Utf8Char c = DecodeUtf8(line);
    if (c.status != Utf8Char::Status::kOk) {
      reason = "the row is not UTF-8 text";
      return false;
    }
    line.remove_prefix(c.length);
    if (c.code_point < 0x20 || c.code_point == 0x7F) {
      reason = "control characters are not allowed; use the glyph instead";
      return false;
    }
    const std::optional<uint8_t> byte = UnicodeToCp437(c.code_point);
    if (!byte) {
      reason = "a character has no form in code page 437";
      return false;
    }
    row += static_cast<char>(*byte);
  }
  if (row.size() > static_cast<size_t>(kScreenCols)) {
    reason = "the row has " + std::to_string(row.size()) + " cells, at most 80 fit";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> CompileMonoLogo(std::string_view source, std::string& error) {
  const std::vector<std::string> lines = SplitLines(source);
  std::map<char, uint8_t> legend;
  size_t i = 0;
  // The legend part ends at the first line equal to "text". The comparison is exact, so "TEXT" is
  // reported as an unexpected line.
  for (; i < lines.size() && lines[i] != "text"; ++i) {
    if (IsComment(lines[i])) continue;
    std::string reason;
    if (lines[i].rfind("legend", 0) != 0) {
      error = At(i, "expected a legend line, a comment or \"text\"");
      return std::nullopt;
    }
    if (!ParseLegend(lines[i], legend, reason)) {
      error = At(i, reason);
      return std::nullopt;
    }
  }
  if (i == lines.size()) {
    error = At(lines.empty() ? 0 : lines.size() - 1, "no \"text\" line");
    return std::nullopt;
  }
  ++i;
  // i is at most lines.size() here, so the subtraction cannot wrap. Empty rows must be present as
  // lines, since 25 lines are taken whatever they hold.
  if (lines.size() - i < static_cast<size_t>(kScreenRows)) {
    error = At(lines.size() - 1, "the text block needs 25 rows");
    return std::nullopt;
  }

  std::string screen(kMonoLogoBytes, '\0');
  for (int r = 0; r < kScreenRows; ++r, ++i) {
    std::string row;
    std::string reason;
    if (!RowBytes(lines[i], row, reason)) {
      error = At(i, reason);
      return std::nullopt;
    }
    // Restores the blanks missing at the end of the row, such as those MonoLogoSource cuts off.
    row.resize(kScreenCols, ' ');
    for (int c = 0; c < kScreenCols; ++c) {
      // A cell is two bytes, the character and then its attribute: row 1, column 2 is cell 82 and
      // takes bytes 164 and 165.
      screen[static_cast<size_t>((r * kScreenCols + c) * 2)] = row[static_cast<size_t>(c)];
      screen[static_cast<size_t>((r * kScreenCols + c) * 2 + 1)] = static_cast<char>(kDefaultAttr);
    }
  }

  while (i < lines.size() && IsComment(lines[i])) ++i;
  // The attributes block may be left out; the screen then has the default attribute throughout.
  if (i == lines.size()) return screen;
  if (lines[i] != "attributes") {
    error = At(i, "expected \"attributes\" after the text block");
    return std::nullopt;
  }
  ++i;
  for (int r = 0; i < lines.size(); ++r, ++i) {
    const std::string& line = lines[i];
    // Blank lines after row 25 are let through. Fewer than 25 rows are accepted too and leave the
    // remaining cells at the default.
    if (r >= kScreenRows) {
      if (Trimmed(line).empty()) continue;
      error = At(i, "the attributes block has more than 25 rows");
      return std::nullopt;
    }
    // Bytes equal cells in this block, because ParseLegend admits only ASCII letters.
    if (line.size() > static_cast<size_t>(kScreenCols)) {
      error = At(i, "the row has more than 80 cells");
      return std::nullopt;
    }
    for (size_t c = 0; c < line.size(); ++c) {
      if (line[c] == ' ') continue;
      const auto found = legend.find(line[c]);
      if (found == legend.end()) {
        error = At(i, std::string("the letter ") + line[c] + " is not in the legend");
        return std::nullopt;
      }
      screen[(static_cast<size_t>(r) * kScreenCols + c) * 2 + 1] = static_cast<char>(found->second);
    }
  }
  return screen;
}

std::optional<std::string> MonoLogoSource(std::string_view screen, std::string& error) {
  if (screen.size() != static_cast<size_t>(kMonoLogoBytes)) {
    error = "a monochrome logo has 4000 bytes, not " + std::to_string(screen.size());
    return std::nullopt;
  }
  // A letter for every attribute other than 7.
  static constexpr std::string_view kLetters =
      "WIUBabcdefghijklmnopqrstuvwxyzACDEFGHJKLMNOPQRSTVXYZ0123456789";
  std::map<uint8_t, char> letters;
  std::string text_block;
  std::string attr_block;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string text_row;
    std::string attr_row;
    for (int c = 0; c < kScreenCols; ++c) {
      const size_t cell = static_cast<size_t>(r * kScreenCols + c) * 2;
      const uint8_t ch = static_cast<uint8_t>(screen[cell]);
      const uint8_t attr = static_cast<uint8_t>(screen[cell + 1]);
      AppendUtf8(Cp437ToUnicode(ch), text_row);
      if (attr == kDefaultAttr) {
        attr_row += ' ';
        continue;
      }
      auto found = letters.find(attr);
      if (found == letters.end()) {
        // Letters are handed out in order of first use: the first attribute other than 7 gets 'W',
        // the second 'I'. There are 62 letters, so a 63rd attribute fails instead of sharing one.
        if (letters.size() == kLetters.size()) {
          error = "the screen uses more attributes than there are legend letters";
          return std::nullopt;
        }
        found = letters.emplace(attr, kLetters[letters.size()]).first;
      }
      attr_row += found->second;
    }
    while (!text_row.empty() && text_row.back() == ' ') text_row.pop_back();
    while (!attr_row.empty() && attr_row.back() == ' ') attr_row.pop_back();
    // A row that is blank all over still adds its newline, which keeps the block at the 25 lines
    // CompileMonoLogo asks for.
    text_block += text_row + "\n";
    attr_block += attr_row + "\n";
  }
  std::string source = "# Monochrome start-up logo: 25 rows of 80 cells.\n";
  // The map is ordered by attribute, so the legend is listed by rising attribute and not in the
  // order the letters were given out.
  for (const auto& [attr, letter] : letters) {
    source += "legend ";
    source += letter;
    source += " = " + std::to_string(attr) + "\n";
  }
  source += "text\n" + text_block + "attributes\n" + attr_block;
  return source;
}

bool BuildMonoLogo(const std::filesystem::path& source, const std::filesystem::path& output,
                   std::string& error) {
  const std::optional<std::string> text = ReadHostFile(source, error);
  if (!text) return false;
  const std::optional<std::string> screen = CompileMonoLogo(*text, error);
  // Nothing is written unless the whole source compiles, so a mistake in it leaves an existing
  // output as it was.
  if (!screen) {
    error = source.string() + ":" + error;
    return false;
  }
  return WriteHostFile(output, *screen, error);
}

bool DecompileMonoLogo(const std::filesystem::path& image, const std::filesystem::path& output,
                       std::string& error) {
  const std::optional<std::string> screen = ReadHostFile(image, error);
  if (!screen) return false;
  const std::optional<std::string> source = MonoLogoSource(*screen, error);
  if (!source) {
    error = image.string() + ": " + error;
    return false;
  }
  return WriteHostFile(output, *source, error);
}

}  // namespace clientdb
