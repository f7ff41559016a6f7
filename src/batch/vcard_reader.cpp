/*
 * Turns the text of a vCard file into cards and a list of problems in a single pass over its
 * content lines. Folded lines and quoted-printable soft breaks are joined first, so the later
 * steps see a property as one line; that line is then cut into name, parameters and value, and the
 * value is decoded. A problem inside a card drops the whole card, but reading goes on so that its
 * other problems are reported too. Backslash escapes stay in the values until a caller removes
 * them with the two functions at the end.
 */
#include "batch/vcard_reader.h"

#include <algorithm>
#include <cstdint>

#include "platform/drives.h"

namespace clientdb {
namespace {

// Windows-1252's characters at 0x80-0x9F (0 where it has none).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A content line after joining. The number is that of its first physical line, so a problem points
// to where the property begins.
struct Line {
  int number = 0;
  std::string text;
};

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through intact.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Writes one to three bytes, which covers codes up to 0xFFFF and so both single-byte sets: 0xE9
// becomes C3 A9, and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Is the content line's head (before the colon) that of a quoted-printable
// value? Only then does a trailing "=" join the next line.
bool IsQuotedPrintableHead(std::string_view line) {
  const size_t colon = line.find(':');
  const std::string head = UpperAscii(line.substr(0, colon));
  return colon != std::string_view::npos && head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// The physical lines joined into content lines.
std::vector<Line> Unfold(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  bool joining_soft_break = false;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view physical = text.substr(i, end - i);
    if (physical.ends_with('\r')) physical.remove_suffix(1);
    i = end + 1;
    ++number;
    // Soft breaks are tested before folding, because a blank that opens the continuation belongs
    // to the value: "a=" followed by " b" gives "a b".
    if (joining_soft_break && !lines.empty()) {
      lines.back().text.pop_back();  // the "="
      lines.back().text += physical;
    } else if (!lines.empty() && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      // Only one blank marks the fold; further ones are text.
      lines.back().text += physical.substr(1);
    } else {
      lines.push_back(Line{number, std::string(physical)});
    }
    // The joined line is tested, not the physical one, since a continuation has no head of its
    // own. This lets several soft breaks follow one another.
    const std::string& last = lines.back().text;
    joining_soft_break = last.ends_with('=') && IsQuotedPrintableHead(last);
  }
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // "=E9" becomes the single byte 0xE9. An "=" without two hex digits after it, such as one at
    // the very end, is kept as text.
    if (value[i] == '=' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
        HexDigit(value[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// Bytes of a single-byte character set as UTF-8.
std::string EightBitToUtf8(std::string_view bytes, bool windows_1252) {
  std::string out;
  for (char c : bytes) {
    // Plain char may be signed; without the cast, a byte such as 0xE9 could become a huge code.
    const auto byte = static_cast<unsigned char>(c);
    uint32_t code = byte;
    if (windows_1252 && byte >= 0x80 && byte < 0xA0) {
      code = kWindows1252High[byte - 0x80];
      if (code == 0) code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

// A parameter value without its quotes and RFC 6868 escapes.
std::string ParameterValue(std::string_view raw) {
  std::string out;
  // The quotes come off before the escapes are read, so that a double quote made from ^' is not
  // taken for an enclosing one.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
    raw = raw.substr(1, raw.size() - 2);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '^' && i + 1 < raw.size()) {
      const char next = raw[i + 1];
      if (next == 'n' || next == 'N') {
        out += '\n';
        ++i;
        continue;
      }
      if (next == '^' || next == '\'') {
        out += next == '^' ? '^' : '"';
        ++i;
        continue;
      }
    }
    out += raw[i];
  }
  return out;
}

// The head's parts split at semicolons outside double quotes.
std::vector<std::string_view> SplitHead(std::string_view head) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  // Runs one step past the end to push the last part, so even an empty head gives one part and
  // parts[0] exists.
  for (size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The colon that ends the head: the first one outside double quotes.
size_t HeadEnd(std::string_view line) {
  bool quoted = false;
  // A quote left open hides the colons after it, and the line is then reported as having none. A
  // head that is found therefore has its quotes in pairs.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

void AddTypes(std::string_view list, std::vector<std::string>& types) {
  size_t start = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ',') {
      // Empty entries are dropped: "HOME,,Voice" adds "home" and "voice".
      if (i > start) types.push_back(Lower(list.substr(start, i - start)));
      start = i + 1;
    }
  }
}

// One content line; false with problem set when it cannot be read.
bool ReadProperty(const Line& line, VCardProperty& property, std::string& problem) {
  const size_t colon = HeadEnd(line.text);
  if (colon == std::string::npos) {
    problem = "a line without a colon";
    return false;
  }
  const std::vector<std::string_view> parts =
      SplitHead(std::string_view(line.text).substr(0, colon));
  std::string_view name = parts[0];
  // Drops the group: "item1.TEL" becomes "TEL".
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
    name.remove_prefix(dot + 1);
  property.line = line.number;
  property.name = UpperAscii(name);
  if (property.name.empty()) {
    problem = "a line without a property name";
    return false;
  }
  std::string encoding;
  std::string charset;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      const std::string bare = UpperAscii(part);
      // Bare encoding names must be picked out here, or they would end up among the types.
      if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT") {
        encoding = bare;
      } else {
        AddTypes(part, property.types);
      }
      continue;
    }
    const std::string key = UpperAscii(part.substr(0, equals));
    const std::string value = ParameterValue(part.substr(equals + 1));
    if (key == "TYPE") {
      AddTypes(value, property.types);
    } else if (key == "ENCODING") {
      encoding = UpperAscii(value);
    } else if (key == "CHARSET") {
      charset = UpperAscii(value);
    } else {
      property.parameters.emplace_back(key, value);
    }
  }
  std::string value = line.text.substr(colon + 1);
  // Quoted-printable comes first because the character set describes the decoded bytes: with
  // ISO-8859-1, "=E9" becomes the byte 0xE9 and then C3 A9 in UTF-8.
  if (encoding == "QUOTED-PRINTABLE") value = DecodeQuotedPrintable(value);
  if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "US-ASCII") {
    value = EightBitToUtf8(value, false);
  } else if (charset == "WINDOWS-1252" || charset == "CP1252") {
    value = EightBitToUtf8(value, true);
  } else if (!charset.empty() && charset != "UTF-8" && charset != "UTF8") {
    problem = property.name + ": the character set " + charset + " is not read";
    return false;
  }
  property.value = std::move(value);
  return true;
}

}  // namespace

// Appends to cards and problems without clearing them, so results of several texts can be
// gathered.
void ReadVCards(std::string_view text, std::vector<VCard>& cards,
                std::vector<VCardProblem>& problems) {
  // Left in place, the mark would keep the first line from matching BEGIN:VCARD.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::vector<Line> lines = Unfold(text);
  bool in_card = false;
  bool card_bad = false;
  VCard card;
  for (const Line& line : lines) {
    const std::string upper = UpperAscii(line.text);
    if (!in_card) {
      if (upper == "BEGIN:VCARD") {
        in_card = true;
        card_bad = false;
        card = VCard{};
        card.line = line.number;
      } else if (line.text.find_first_not_of(" \t") != std::string::npos) {
        problems.push_back({line.number, "a line outside BEGIN:VCARD and END:VCARD"});
      }
      continue;
    }
    if (upper == "END:VCARD") {
      in_card = false;
      // The moved-from card is not read again before the next BEGIN:VCARD assigns a fresh one.
      if (!card_bad) cards.push_back(std::move(card));
      continue;
    }
    if (upper == "BEGIN:VCARD") {
      // Cards do not nest: the lines that follow still count to the outer card, and the first
      // END:VCARD closes it.
      problems.push_back({line.number, "a card inside a card"});
      card_bad = true;
      continue;
    }
    if (line.text.empty()) continue;
    VCardProperty property;
    std::string problem;
    if (!ReadProperty(line, property, problem)) {
      problems.push_back({line.number, problem});
      card_bad = true;
      continue;
    }
    if (property.name == "VERSION") {
      // The version is kept in the card itself and does not appear among its properties.
      card.version = property.value;
      if (card.version != "2.1" && card.version != "3.0" && card.version != "4.0") {
        problems.push_back({line.number, "vCard version " + card.version + " is not read"});
        card_bad = true;
      }
      continue;
    }
    card.properties.push_back(std::move(property));
  }
  if (in_card) problems.push_back({card.line, "the card has no END:VCARD"});
}

std::string VCardTextValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::vector<std::string> VCardComponents(std::string_view value) {
  std::vector<std::string> components;
  size_t start = 0;
  size_t i = 0;
  for (;;) {
    if (i < value.size() && value[i] == '\\') {
      // Skipping the escaped character keeps it from splitting the value: "Smith\;Co;;Ann" gives
      // "Smith;Co", an empty component and "Ann". Empty components stay, since their position
      // carries the meaning.
      i += 2;
      continue;
    }
    if (i >= value.size() || value[i] == ';') {
      // A backslash at the end moves i one past the size, hence the limit.
      const size_t end = std::min(i, value.size());
      components.push_back(VCardTextValue(value.substr(start, end - start)));
      if (i >= value.size()) break;
      start = i + 1;
    }
    ++i;
  }
  return components;
}

}  // namespace clientdb
