// Parsing and checking a screen system source.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "dos/text.h"
#include "platform/cp437.h"
#include "screen_source.h"
#include "tool_files.h"

namespace clientdb {

namespace {

constexpr std::string_view kEnd = "@end";
constexpr int kMaxDecimals = 9;
constexpr int kMaxLength = 999;
// The widest defaults list: its box (list width + 4) fills the screen.
constexpr int kMaxDefaultsListWidth = 76;

// The text is a view. Parser::Run owns the strings and keeps them until it returns, which covers
// the rows and entries that Pending holds on to.
struct SourceLine {
  int number;
  std::string_view text;
};

std::string LineError(int line, std::string_view reason) {
  return std::to_string(line) + ": " + std::string(reason);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string_view TrimView(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The text after the first n words, trimmed.
std::string_view AfterWords(std::string_view text, int n) {
  // Skips n words with the blanks before them and keeps blanks inside the rest, which is why
  // labels and options are taken this way and not from split words. "1 2 City name" with n = 2
  // gives "City name"; with too few words the result is empty.
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
  }
  return TrimView(text.substr(pos));
}

// Takes the whole text or fails: "12x", "+5" and " 5" are refused. "-5" is accepted, so callers
// test the lower bound themselves. value may have changed even on failure, as with "12x", which
// leaves 12 in it.
bool ParseInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Tells a bare length from a key=value word and finds the digits of a marker. Unlike ParseInt it
// refuses a minus sign and accepts digit strings too long for an int.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number as a source writes it: an optional sign, digits with optional
// commas, an optional fraction; rounded to a single.
bool ParseNumber(std::string_view text, double& value) {
  std::string plain;
  for (char c : text) {
    if (c != ',') plain += c;
  }
  // Besides stray characters, this filter keeps out "inf" and "nan", which from_chars would read
  // as numbers.
  if (plain.empty() || plain.find_first_not_of("+-.0123456789eE") != std::string::npos) {
    return false;
  }
  const char* begin = plain.data();
  // from_chars does not accept a leading plus sign.
  if (*begin == '+') ++begin;
  // Read as a float, so that a value beyond the range of a single, such as 1e60, fails here. The
  // commas are already gone: "1,234.5" is read as 1234.5.
  float parsed = 0;
  const auto [end, ec] = std::from_chars(begin, plain.data() + plain.size(), parsed);
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(parsed)) {
    return false;
  }
  value = RoundToSingle(parsed);
  return true;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool IsName(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsNameChar);
}

constexpr std::string_view kTabReason = "a tab (use blanks)";

// ---------------------------------------------------------------------------
// The source as read, before names and places are resolved.

struct Marker {
  int number = 0;
  int row = 0;
  int column = 0;
  // Cells covered by the @, the digits and the underscores together.
  int length = 0;
  int line = 0;
};

// A field line as written. The flags and optionals record what the line gave, because the defaults
// depend on the type, the length and the decimals, and those are settled only when the whole line
// has been read.
struct PendingField {
  SystemField field;
  std::optional<int> length;
  bool has_decimals = false;
  bool has_minimum = false;
  bool has_maximum = false;
  bool has_alignment = false;
  std::string list_name;
  std::string help_name;
  std::optional<std::pair<int, int>> at;
  // Empty means that the target is to be computed. 0 is a real value, the key staying in the
  // field, so it cannot serve as the mark for "not given".
  std::array<std::optional<int>, 4> arrows;
};

// template_line and fields_line are the lines that opened the two blocks. 0 means that the block
// has not been seen, which is how ReadTopLevel detects a second one and ReadTemplate a missing
// one.
struct PendingScreen {
  int line = 0;
  int template_line = 0;
  std::vector<SourceLine> rows;
  int fields_line = 0;
  std::vector<PendingField> fields;
};

struct PendingOptions {
  int line = 0;  // of its block; 0 = the source has none
  std::vector<SourceLine> entries;
};

struct Pending {
  std::vector<ToggleList> toggles;
  std::vector<HelpText> helps;
  std::vector<PendingScreen> screens;
  PendingOptions search, defaults, sort;
};

// Works in two stages. ReadTopLevel sorts the lines into pending_ without looking up the names
// that fields use, so a field may name a toggle list or help text defined further down. Run then
// copies toggles and helps into system_, resolves the screens in order and the option lists last,
// since the later steps read what the earlier ones put into system_. The first failure sets error_
// and stops the parse. Run moves system_ out, so a parser serves one source.
class Parser {
 public:
  explicit Parser(std::string& error) : error_(error) {}

  std::optional<ScreenSystem> Run(std::string_view source);

 private:
  bool Fail(int line, std::string_view reason) {
    error_ = LineError(line, reason);
    return false;
  }

  bool ReadBlock(const std::vector<SourceLine>& lines, size_t& i, std::string_view what,
                 std::vector<SourceLine>& out);
  bool ReadTopLevel(const std::vector<SourceLine>& lines);
  bool ReadToggle(const SourceLine& line);
  bool ReadHelpHeader(const SourceLine& line, HelpText& help);
  bool ReadHelpLine(const SourceLine& line, HelpText& help);
  bool ReadFieldLine(const SourceLine& line, PendingField& field);
  bool ReadFieldKey(const SourceLine& line, std::string_view key, std::string_view value,
                    PendingField& field);

  bool ResolveScreen(const PendingScreen& pending, SystemScreen& screen);
  bool ReadTemplate(const PendingScreen& pending, SystemScreen& screen,
                    std::map<int, Marker>& markers);
  bool ResolveField(const PendingField& pending, const std::map<int, Marker>& markers,
                    SystemField& field, int& width);
  bool CheckPlaces(const SystemScreen& screen, const std::vector<int>& widths);
  bool ResolveOptions(const PendingOptions& pending, std::string_view kind, int capacity,
                      int record_bytes, std::vector<SourceOption>& out);
  bool CheckOptionEntry(const SourceOption& entry, std::string_view kind);

  std::string& error_;
  Pending pending_;
  ScreenSystem system_;
  // Both maps lead from a name to a 1-based position, so that 0 can stand for none. std::less<>
  // lets a string_view be looked up without building a string.
  std::map<std::string, int, std::less<>> toggle_index_;
  std::map<std::string, int, std::less<>> help_index_;
};

// Gathers the lines up to "@end" unchanged, blank lines and lines starting with # included, since
// these are content in a template or help text; the callers for the other blocks skip them. i
// enters on the opening line and leaves on the "@end" line, so the caller's loop goes on right
// after the block.
bool Parser::ReadBlock(const std::vector<SourceLine>& lines, size_t& i, std::string_view what,
                       std::vector<SourceLine>& out) {
  const int opening = lines[i].number;
  for (++i; i < lines.size(); ++i) {
    if (TrimView(lines[i].text) == kEnd) return true;
    out.push_back(lines[i]);
  }
  return Fail(opening, std::string(what) + " has no \"@end\"");
}

bool Parser::ReadToggle(const SourceLine& line) {
  const std::vector<std::string_view> words = SplitWords(line.text);
  if (words.size() < 3 || !IsName(words[1])) {
    return Fail(line.number, "expected \"@toggle NAME OPTION,OPTION,...\"");
  }
  if (toggle_index_.contains(words[1])) {
    return Fail(line.number, "a second toggle list named " + Quoted(words[1]));
  }
  if (static_cast<int>(pending_.toggles.size()) == kSystemMaxToggleLists) {
    return Fail(line.number, "a screen system holds at most 24 toggle lists");
  }
  ToggleList list{std::string(words[1]), {}, line.number};
  // The options are cut from the text after the name, so they can hold blanks: "@toggle pay Cash,
  // Credit card" gives "Cash" and "Credit card". A comma at the end leaves an empty option, which
  // is an error.
  std::string_view rest = AfterWords(line.text, 2);
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view option = TrimView(rest.substr(0, comma));
    if (option.empty()) return Fail(line.number, "an empty option in toggle list " + list.name);
    // The .TOG file encloses each list in double quotes, so an option cannot contain one.
    if (option.find('"') != std::string_view::npos) {
      return Fail(line.number, "an option cannot hold a double quote");
    }
    std::string reason;
    std::optional<std::string> text = SourceLineToCp437(option, reason, kTabReason);
    if (!text) return Fail(line.number, "toggle list " + list.name + ": " + reason);
    list.options.push_back(std::move(*text));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  // Registered before the push, hence the + 1: the first list gets position 1.
  toggle_index_[list.name] = static_cast<int>(pending_.toggles.size()) + 1;
  pending_.toggles.push_back(std::move(list));
  return true;
}

// Starts help afresh under the checked name. ReadTopLevel enters the name in help_index_ later,
// once the body has been read.
bool Parser::ReadHelpHeader(const SourceLine& line, HelpText& help) {
  const std::vector<std::string_view> words = SplitWords(line.text);
  if (words.size() != 2 || !IsName(words[1])) return Fail(line.number, "expected \"@help NAME\"");
  if (help_index_.contains(words[1])) {
    return Fail(line.number, "a second help text named " + Quoted(words[1]));
  }
  help = HelpText{std::string(words[1]), {}, line.number};
  return true;
}

// The line is measured after conversion and trimming, so the limit applies to what the .HLP record
// will hold.
bool Parser::ReadHelpLine(const SourceLine& line, HelpText& help) {
  std::string reason;
  std::optional<std::string> text = SourceLineToCp437(line.text, reason, kTabReason);
  if (!text) return Fail(line.number, reason);
  TrimRight(*text);
  if (static_cast<int>(text->size()) > kHelpLineWidth) {
    return Fail(line.number,
                "a help line of " + std::to_string(text->size()) + " characters; at most 74 fit");
  }
  help.lines.push_back(std::move(*text));
  return true;
}

// Stores one value after checking its form. What depends on the type, on other keys or on the rest
// of the source waits for ResolveField and ResolveScreen: whether the key suits the type, whether
// a named list exists, whether at= lies on the screen. That leaves the order of the keys on a line
// free.
bool Parser::ReadFieldKey(const SourceLine& line, std::string_view key, std::string_view value,
                          PendingField& pending) {
  SystemField& field = pending.field;
  const std::string quoted_key = Quoted(std::string(key) + "=");
  auto bad = [&](std::string_view what) {
    return Fail(line.number, quoted_key + " takes " + std::string(what));
  };
  if (key == "dec") {
    if (!ParseInt(value, field.decimals) || field.decimals < 0 || field.decimals > kMaxDecimals) {
      return bad("a number of decimal places from 0 to 9");
    }
    pending.has_decimals = true;
  } else if (key == "min") {
    if (!ParseNumber(value, field.minimum)) return bad("a number");
    pending.has_minimum = true;
  } else if (key == "max") {
    if (!ParseNumber(value, field.maximum)) return bad("a number");
    pending.has_maximum = true;
  } else if (key == "align") {
    if (value != "left" && value != "right") return bad("left or right");
    field.alignment = value == "left" ? 1 : 0;
    pending.has_alignment = true;
  } else if (key == "list") {
    if (!IsName(value)) return bad("the name of a toggle list");
    pending.list_name = std::string(value);
  } else if (key == "help") {
    if (!IsName(value)) return bad("the name of a help text");
    pending.help_name = std::string(value);
  } else if (key == "at") {
    const size_t comma = value.find(',');
    int row = 0;
    int column = 0;
    // Both parts must be whole numbers: "3,10" is row 3, column 10, while "3,10,2" fails in the
    // second part.
    if (comma == std::string_view::npos || !ParseInt(value.substr(0, comma), row) ||
        !ParseInt(value.substr(comma + 1), column)) {
      return bad("ROW,COLUMN");
    }
    pending.at = std::pair(row, column);
  } else if (key == "len") {
    int length = 0;
    if (!ParseInt(value, length) || length < 0 || length > kMaxLength) return bad("a length");
    // Reached when the line has a bare length as well as len=. A repeated len= is caught earlier,
    // in ReadFieldLine.
    if (pending.length) return Fail(line.number, "the length is given twice");
    pending.length = length;
  } else {
    static constexpr std::string_view kArrowKeys[] = {"up", "down", "left", "right"};
    const auto* it = std::find(std::begin(kArrowKeys), std::end(kArrowKeys), key);
    if (it == std::end(kArrowKeys)) {
      return Fail(line.number, "unknown key " + Quoted(key) +
                                   " (dec, min, max, align, list, help, at, len, up, down, "
                                   "left, right)");
    }
    int target = 0;
    // This is the limit for any screen; ResolveScreen compares the target with the screen's actual
    // field count.
    if (!ParseInt(value, target) || target < 0 || target > kSystemMaxFields) {
      return bad("a field number (0 = the key stays in the field)");
    }
    // The position in kArrowKeys is the index into arrows, so "right" sets element 3. The order
    // has to match kArrowUp to kArrowRight, with which BuildScreenFiles reads the same array.
    pending.arrows[static_cast<size_t>(it - std::begin(kArrowKeys))] = target;
  }
  return true;
}

// Reads the number, the type, an optional bare length and then key=value words. "3 numeric 8
// dec=2" gives field 3 with length 8 and two decimals. Blanks around the = are an error, because
// they split the word in two.
bool Parser::ReadFieldLine(const SourceLine& line, PendingField& pending) {
  const std::vector<std::string_view> words = SplitWords(line.text);
  SystemField& field = pending.field;
  field.line = line.number;
  if (words.size() < 2)
    return Fail(line.number, "expected \"NUMBER TYPE [LENGTH] [key=value ...]\"");
  if (!ParseInt(words[0], field.number) || field.number < 1) {
    return Fail(line.number, "a field line starts with the field's number");
  }
  if (field.number > kSystemMaxFields) {
    return Fail(line.number,
                "field " + std::string(words[0]) + ": a screen holds at most 64 fields");
  }
  field.type = TypeByName(words[1]);
  if (field.type == 0) {
    return Fail(line.number, "unknown type " + Quoted(words[1]) +
                                 " (text, numeric, percent, toggle, dashed-date, time, concealed, "
                                 "date-or-age, date, zero-filled, filename, short-date-or-age)");
  }
  size_t next = 2;
  if (words.size() > 2 && AllDigits(words[2])) {
    int length = 0;
    // A digit string too long for an int makes ParseInt fail, so the range message covers that
    // case as well.
    if (!ParseInt(words[2], length) || length > kMaxLength) {
      return Fail(line.number, "the length must be from 0 to 999");
    }
    pending.length = length;
    next = 3;
  }
  std::vector<std::string_view> seen;
  for (size_t i = next; i < words.size(); ++i) {
    const size_t equals = words[i].find('=');
    if (equals == std::string_view::npos || equals == 0) {
      return Fail(line.number, "expected key=value, not " + Quoted(words[i]));
    }
    const std::string_view key = words[i].substr(0, equals);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      return Fail(line.number, "the key " + Quoted(key) + " is given twice");
    }
    seen.push_back(key);
    if (!ReadFieldKey(line, key, words[i].substr(equals + 1), pending)) return false;
  }
  return true;
}

// Dispatches on the first word of each line outside a block. ReadBlock moves i to the end of the
// block while line still refers to the opening line, so errors found after the block name the
// place where it began.
bool Parser::ReadTopLevel(const std::vector<SourceLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    const std::string_view trimmed = TrimView(line.text);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::vector<std::string_view> words = SplitWords(trimmed);
    const std::string_view directive = words[0];
    if (directive == "@toggle") {
      if (!ReadToggle(line)) return false;
    } else if (directive == "@help") {
      HelpText help;
      std::vector<SourceLine> body;
      if (!ReadHelpHeader(line, help) || !ReadBlock(lines, i, "the help text", body)) return false;
      for (const SourceLine& text : body) {
        if (!ReadHelpLine(text, help)) return false;
      }
      if (help.lines.empty()) return Fail(line.number, "a help text has at least one line");
      help_index_[help.name] = static_cast<int>(pending_.helps.size()) + 1;
      pending_.helps.push_back(std::move(help));
    } else if (directive == "@screen") {
      int number = 0;
      const int due = static_cast<int>(pending_.screens.size()) + 1;
      if (words.size() != 2 || !ParseInt(words[1], number)) {
        return Fail(line.number, "expected \"@screen NUMBER\"");
      }
      // Screens must be numbered 1, 2, 3 and so on in source order. This rules out gaps and
      // repeats and makes a screen's number its position plus 1.
      if (number != due) {
        return Fail(line.number, "screen " + std::string(words[1]) + " where screen " +
                                     std::to_string(due) + " is due");
      }
      if (number > kSystemMaxScreens) {
        return Fail(line.number, "a screen system holds at most 8 screens");
      }
      pending_.screens.push_back(PendingScreen{line.number, 0, {}, 0, {}});
    } else if (directive == "@template" || directive == "@fields") {
      if (words.size() != 1)
        return Fail(line.number, "nothing may follow " + std::string(directive));
      if (pending_.screens.empty()) {
        return Fail(line.number, std::string(directive) + " before the first \"@screen\"");
      }
      PendingScreen& screen = pending_.screens.back();
      // Refers to the line number of the block being opened, so that one test and one assignment
      // serve both kinds. Both blocks belong to the latest "@screen", in either order.
      int& opened = directive == "@template" ? screen.template_line : screen.fields_line;
      if (opened != 0) {
        return Fail(line.number, "screen " + std::to_string(pending_.screens.size()) +
                                     " has a second " + std::string(directive) + " block");
      }
      opened = line.number;
      if (directive == "@template") {
        // The rows are stored as they stand, without a comment filter, so a row of the template
        // may begin with #.
        if (!ReadBlock(lines, i, "the template", screen.rows)) return false;
        continue;
      }
      std::vector<SourceLine> body;
      if (!ReadBlock(lines, i, "the field table", body)) return false;
      for (const SourceLine& text : body) {
        const std::string_view field_text = TrimView(text.text);
        if (field_text.empty() || field_text[0] == '#') continue;
        PendingField field;
        if (!ReadFieldLine(text, field)) return false;
        screen.fields.push_back(std::move(field));
      }
    } else if (directive == "@search" || directive == "@defaults" || directive == "@sort") {
      PendingOptions& options = directive == "@search"     ? pending_.search
                                : directive == "@defaults" ? pending_.defaults
                                                           : pending_.sort;
      if (words.size() != 1)
        return Fail(line.number, "nothing may follow " + std::string(directive));
      if (options.line != 0) {
        return Fail(line.number, "a second " + std::string(directive) + " list");
      }
      options.line = line.number;
      std::vector<SourceLine> body;
      if (!ReadBlock(lines, i, "the option list", body)) return false;
      for (const SourceLine& text : body) {
        const std::string_view entry = TrimView(text.text);
        if (entry.empty() || entry[0] == '#') continue;
        // Kept as a raw line, because the screen and field it names may be defined further down.
        options.entries.push_back(text);
      }
    } else if (directive[0] == '@') {
      return Fail(line.number, "unknown directive " + Quoted(directive));
    } else {
      return Fail(line.number, "text outside a block");
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Resolution: names, places and limits.

bool Parser::ReadTemplate(const PendingScreen& pending, SystemScreen& screen,
                          std::map<int, Marker>& markers) {
  // The screen being resolved is not in system_ yet, so its number is the count plus 1.
  const int number = static_cast<int>(system_.screens.size()) + 1;
  if (pending.template_line == 0) {
    return Fail(pending.line, "screen " + std::to_string(number) + " has no \"@template\"");
  }
  if (pending.rows.empty()) return Fail(pending.template_line, "a template has at least one row");
  for (const SourceLine& line : pending.rows) {
    const int row = static_cast<int>(screen.rows.size()) + 1;
    if (row > kSystemMaxRows) {
      return Fail(line.number, "a template holds at most 24 rows (row 25 is the status line)");
    }
    std::string reason;
    std::optional<std::string> text = SourceLineToCp437(line.text, reason, kTabReason);
    if (!text) return Fail(line.number, reason);
    while (!text->empty() && text->back() == ' ') text->pop_back();
    // Checked before the markers are blanked, so a marker has to fit in the 80 columns too.
    // ResolveField relies on this and tests the right edge for at= places only.
    if (static_cast<int>(text->size()) > kScreenColumns) {
      return Fail(line.number, "row " + std::to_string(row) + " is " +
                                   std::to_string(text->size()) +
                                   " characters wide; a row holds 80");
    }
    std::string& cells = *text;
    // An @ followed by a digit opens a marker, which takes in all digits and then all underscores.
    // In "Name @12____" it starts at p = 5, names field 12, stands at column 6 and is 7 long. An @
    // without a digit stays template text.
    for (size_t p = 0; p + 1 < cells.size(); ++p) {
      if (cells[p] != '@' || !AllDigits(cells.substr(p + 1, 1))) continue;
      size_t end = p + 1;
      while (end < cells.size() && AllDigits(cells.substr(end, 1))) ++end;
      int field = 0;
      // A number too large for an int becomes -1. That matches no field, so ResolveScreen refuses
      // the marker.
      if (!ParseInt(std::string_view(cells).substr(p + 1, end - p - 1), field)) field = -1;
      while (end < cells.size() && cells[end] == '_') ++end;
      const Marker marker{field, row, static_cast<int>(p) + 1, static_cast<int>(end - p),
                          line.number};
      const auto [it, added] = markers.emplace(field, marker);
      if (!added) {
        return Fail(line.number, "a second marker of field " + std::to_string(field) +
                                     " (the first is on row " + std::to_string(it->second.row) +
                                     ")");
      }
      // Blanked so that the marker stays out of the .SCN file and CheckPlaces does not take it for
      // text under its own field.
      std::fill(cells.begin() + static_cast<std::ptrdiff_t>(p),
                cells.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      // The loop's ++p then moves on to end, so in "@1__@2__" the second marker is found right
      // behind the first.
      p = end - 1;
    }
    while (!cells.empty() && cells.back() == ' ') cells.pop_back();
    screen.rows.push_back(std::move(cells));
  }
  return true;
}

// Completes one field in an order that matters: the length comes before the maximum, whose default
// depends on it and on the decimals, the toggle list before the width, and the width before the
// place, which is checked against it. Overlaps and arrows need the whole screen and are left to
// ResolveScreen.
bool Parser::ResolveField(const PendingField& pending, const std::map<int, Marker>& markers,
                          SystemField& field, int& width) {
  field = pending.field;
  const int line = field.line;
  const std::string name = "field " + std::to_string(field.number);
  const std::string type(TypeName(field.type));
  if (!pending.has_alignment) field.alignment = DefaultAlignment(field.type);
  if (field.type == kToggle) {
    if (pending.length) return Fail(line, name + ": a toggle field takes no length, only list=");
    if (pending.list_name.empty()) return Fail(line, name + ": a toggle field needs list=NAME");
  } else if (!pending.list_name.empty()) {
    return Fail(line, name + ": list= belongs to toggle fields only");
  }
  if (TypeNeedsLength(field.type)) {
    if (!pending.length) return Fail(line, name + ": a " + type + " field needs its length");
    if (*pending.length < 1) return Fail(line, name + ": the length must be at least 1");
    field.length = *pending.length;
  } else if (field.type != kToggle) {
    field.length = pending.length.value_or(DefaultLength(field.type));
  }
  if (!IsNumberType(field.type) &&
      (pending.has_decimals || pending.has_minimum || pending.has_maximum)) {
    return Fail(line, name +
                          ": dec=, min= and max= belong to numeric, percent and zero-filled "
                          "fields");
  }
  if (!pending.has_maximum) {
    field.maximum = DefaultMaximum(field.type, field.length, field.decimals);
  }
  // This also catches a min= given alone that lies above the default maximum.
  if (field.minimum > field.maximum) return Fail(line, name + ": min= is above max=");
  if (!pending.list_name.empty()) {
    const auto it = toggle_index_.find(pending.list_name);
    if (it == toggle_index_.end()) {
      return Fail(line, name + " names the toggle list " + Quoted(pending.list_name) +
                            ", which is not defined");
    }
    field.list = it->second;
  }
  if (!pending.help_name.empty()) {
    const auto it = help_index_.find(pending.help_name);
    if (it == help_index_.end()) {
      return Fail(line, name + " names the help text " + Quoted(pending.help_name) +
                            ", which is not defined");
    }
    field.help = it->second;
  }

  // The table comes from system_.toggles, which Run fills before it resolves the first screen.
  width = ScreenWidth(field, ToggleTable(system_.toggles));
  const auto marker = markers.find(field.number);
  // The place must come from exactly one source: having both a marker and at= is an error, and so
  // is having neither.
  if (marker != markers.end() && pending.at) {
    return Fail(
        line, name + " has both a marker (row " + std::to_string(marker->second.row) + ") and at=");
  }
  if (marker == markers.end() && !pending.at) {
    return Fail(line, name + " has no marker on the template and no at=ROW,COLUMN");
  }
  if (marker != markers.end()) {
    const Marker& m = marker->second;
    // A marker shows the field at full size, so both a longer and a shorter one are errors. A
    // field 8 wide needs eight cells, such as "@3______".
    if (m.length != width) {
      return Fail(m.line,
                  "the marker of " + name + " is " + std::to_string(m.length) +
                      " wide, but the field is " + std::to_string(width) + " wide (" + type +
                      (field.type == kToggle ? "" : " " + std::to_string(field.length)) + ")");
    }
    field.row = m.row;
    field.first_column = m.column;
    // CheckPlaces reports clashes against place_line: the template row for a marker, the field
    // line for at=.
    field.place_line = m.line;
  } else {
    field.row = pending.at->first;
    field.first_column = pending.at->second;
    field.place_line = line;
    if (field.row < 1 || field.row > kSystemMaxRows) {
      return Fail(line, name + ": row " + std::to_string(field.row) + " is outside 1 to 24");
    }
    if (field.first_column < 1) return Fail(line, name + ": the column must be at least 1");
    // A field 10 wide at column 72 ends at 72 + 10 - 1 = 81 and is refused.
    const int last = field.first_column + width - 1;
    if (last > kScreenColumns) {
      return Fail(line, name + " (row " + std::to_string(field.row) + ", columns " +
                            std::to_string(field.first_column) + "-" + std::to_string(last) +
                            ") reaches past column 80");
    }
  }
  return true;
}

// Compares each field with the ones before it, so that a pair is looked at once and a clash is
// reported against the higher field number. widths runs parallel to screen.fields.
bool Parser::CheckPlaces(const SystemScreen& screen, const std::vector<int>& widths) {
  const std::vector<SystemField>& fields = screen.fields;
  for (size_t j = 0; j < fields.size(); ++j) {
    const SystemField& b = fields[j];
    const int b_last = b.first_column + widths[j] - 1;
    const std::string where = "field " + std::to_string(b.number) + " (row " +
                              std::to_string(b.row) + ", columns " +
                              std::to_string(b.first_column) + "-" + std::to_string(b_last) + ")";
    for (size_t i = 0; i < j; ++i) {
      const SystemField& a = fields[i];
      const int a_last = a.first_column + widths[i] - 1;
      // Two ranges on a row share a cell when each starts no later than the other ends: 10-14 and
      // 14-20 clash, 10-14 and 15-20 do not, so fields may touch.
      if (a.row == b.row && a.first_column <= b_last && b.first_column <= a_last) {
        return Fail(b.place_line, where + " overlaps field " + std::to_string(a.number) +
                                      " (columns " + std::to_string(a.first_column) + "-" +
                                      std::to_string(a_last) + ")");
      }
    }
    // Rows below the template and cells past the end of a row, whose trailing blanks were cut,
    // count as blank.
    if (b.row <= static_cast<int>(screen.rows.size())) {
      const std::string& cells = screen.rows[static_cast<size_t>(b.row) - 1];
      for (int c = b.first_column; c <= b_last && c <= static_cast<int>(cells.size()); ++c) {
        if (cells[static_cast<size_t>(c) - 1] != ' ') {
          return Fail(b.place_line, where + " covers template text at column " + std::to_string(c));
        }
      }
    }
  }
  return true;
}

// Builds one screen: the template with its markers, then the fields, then the checks and arrows
// that need all of them. It leaves field n at position n - 1, and CheckOptionEntry indexes by that
// rule.
bool Parser::ResolveScreen(const PendingScreen& pending, SystemScreen& screen) {
  screen.line = pending.line;
  std::map<int, Marker> markers;
  if (!ReadTemplate(pending, screen, markers)) return false;

  // The map sorts by number, so the lines of a field table may come in any order. It points into
  // pending.fields, which does not change here.
  std::map<int, const PendingField*> by_number;
  for (const PendingField& field : pending.fields) {
    const auto [it, added] = by_number.emplace(field.field.number, &field);
    if (!added) {
      return Fail(field.field.line, "two fields numbered " + std::to_string(field.field.number) +
                                        " (the first on line " +
                                        std::to_string(it->second->field.line) + ")");
    }
  }
  // The highest number is the field count, provided that none is missing: with fields 1, 2 and 4
  // the loop below stops at 3. Without fields the count is 0 and the loop does not run.
  const int count = by_number.empty() ? 0 : by_number.rbegin()->first;
  for (int n = 1; n <= count; ++n) {
    if (!by_number.contains(n)) {
      return Fail(pending.fields_line,
                  "field " + std::to_string(n) +
                      " is missing: the fields of a screen are numbered 1 to " +
                      std::to_string(count) + " without gaps");
    }
  }
  // ResolveField reports a field without a place; this loop finds the reverse case, a marker
  // without a field.
  for (const auto& [number, marker] : markers) {
    if (!by_number.contains(number)) {
      return Fail(marker.line,
                  "the marker @" + std::to_string(number) + " names no field of the field table");
    }
  }
  std::vector<int> widths;
  for (const auto& [number, pending_field] : by_number) {
    SystemField field;
    int width = 0;
    if (!ResolveField(*pending_field, markers, field, width)) return false;
    screen.fields.push_back(field);
    widths.push_back(width);
  }
  if (!CheckPlaces(screen, widths)) return false;

  // The computation is given all fields and their widths, so it has to wait until the loop above
  // has placed the last one.
  const std::vector<std::array<int, 4>> computed = ComputeArrows(screen.fields, widths);
  for (size_t i = 0; i < screen.fields.size(); ++i) {
    SystemField& field = screen.fields[i];
    const PendingField& source = *by_number.at(field.number);
    for (size_t a = 0; a < 4; ++a) {
      // value_or tests whether a target was given, not whether it is zero, so an explicit up=0 is
      // kept.
      field.arrows[a] = source.arrows[a].value_or(computed[i][a]);
      if (field.arrows[a] > count) {
        return Fail(field.line,
                    "field " + std::to_string(field.number) + ": the arrow key names field " +
                        std::to_string(field.arrows[a]) + ", which this screen does not have");
      }
    }
  }
  return true;
}

// Looks the entry's field up in system_, so the screens must be resolved first, and the range
// tests must come before the indexing. Search and sort entries need a type that the record stores;
// the label of a defaults entry is instead checked as a file name, against the input width of the
// field.
bool Parser::CheckOptionEntry(const SourceOption& entry, std::string_view kind) {
  const int screens = static_cast<int>(system_.screens.size());
  if (entry.screen < 1 || entry.screen > screens) {
    return Fail(entry.line, "screen " + std::to_string(entry.screen) +
                                " does not exist (the system has " + std::to_string(screens) + ")");
  }
  const SystemScreen& screen = system_.screens[static_cast<size_t>(entry.screen) - 1];
  if (entry.field < 1 || entry.field > static_cast<int>(screen.fields.size())) {
    return Fail(entry.line, "screen " + std::to_string(entry.screen) + " has no field " +
                                std::to_string(entry.field));
  }
  const SystemField& field = screen.fields[static_cast<size_t>(entry.field) - 1];
  if (kind != "@defaults" && !IsStoredType(field.type)) {
    return Fail(entry.line, "field " + std::to_string(entry.field) + " is a " +
                                std::string(TypeName(field.type)) +
                                " field, which the record does not store");
  }
  if (kind == "@defaults") {
    std::string reason;
    if (!CheckDefaultsName(entry.label, InputWidth(field, ToggleTable(system_.toggles)), reason)) {
      return Fail(entry.line, reason);
    }
  }
  return true;
}

bool Parser::ResolveOptions(const PendingOptions& pending, std::string_view kind, int capacity,
                            int record_bytes, std::vector<SourceOption>& out) {
  // Two bytes of each record hold the screen and field numbers, which leaves 30 characters of a
  // 32-byte record and 12 of a 14-byte one.
  const int room = record_bytes - 2;
  for (const SourceLine& line : pending.entries) {
    if (static_cast<int>(out.size()) == capacity) {
      return Fail(line.number, "a " + std::string(kind) + " list holds at most " +
                                   std::to_string(capacity) + " entries");
    }
    const std::vector<std::string_view> words = SplitWords(line.text);
    SourceOption entry;
    entry.line = line.number;
    if (words.size() < 3 || !ParseInt(words[0], entry.screen) || !ParseInt(words[1], entry.field)) {
      return Fail(line.number, "expected \"SCREEN FIELD LABEL\"");
    }
    std::string reason;
    std::optional<std::string> label =
        SourceLineToCp437(AfterWords(line.text, 2), reason, kTabReason);
    if (!label) return Fail(line.number, reason);
    // Measured after conversion, so the limit applies to the label as it is stored.
    if (static_cast<int>(label->size()) > room) {
      return Fail(line.number, "the label " + Quoted(AfterWords(line.text, 2)) + " has " +
                                   std::to_string(label->size()) + " characters; " +
                                   std::string(kind) + " labels hold at most " +
                                   std::to_string(room));
    }
    entry.label = std::move(*label);
    if (!CheckOptionEntry(entry, kind)) return false;
    out.push_back(std::move(entry));
  }
  return true;
}

std::optional<ScreenSystem> Parser::Run(std::string_view source) {
  const std::vector<std::string> texts = SplitLines(source);
  std::vector<SourceLine> lines;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Each line views a string in texts, so texts must stay unchanged until the parse is over.
    lines.push_back(SourceLine{static_cast<int>(i) + 1, texts[i]});
  }
  if (!ReadTopLevel(lines)) return std::nullopt;
  system_.toggles = pending_.toggles;
  system_.helps = pending_.helps;
  // The limit applies to all texts together, as they share one .HLP file. The error names the text
  // with which the running total crosses it.
  int help_records = 0;
  for (const HelpText& help : system_.helps) {
    help_records += static_cast<int>(help.lines.size());
    if (help_records > kMaxHelpRecords) {
      Fail(help.line, "the help texts hold more than 32767 lines");
      return std::nullopt;
    }
  }
  if (pending_.screens.empty()) {
    // No single line is at fault, so the error points one past the last.
    Fail(static_cast<int>(lines.size()) + 1, "the source defines no \"@screen\"");
    return std::nullopt;
  }
  for (const PendingScreen& pending : pending_.screens) {
    SystemScreen screen;
    if (!ResolveScreen(pending, screen)) return std::nullopt;
    // Added after it is resolved, because ReadTemplate derives the screen's number from the count
    // so far.
    system_.screens.push_back(std::move(screen));
  }
  if (!ResolveOptions(pending_.search, "@search", kMaxSearchEntries, kSearchRecordBytes,
                      system_.search) ||
      !ResolveOptions(pending_.defaults, "@defaults", kMaxDefaultsEntries, kDefaultsRecordBytes,
                      system_.defaults) ||
      !ResolveOptions(pending_.sort, "@sort", kMaxSortEntries, kSortRecordBytes, system_.sort)) {
    return std::nullopt;
  }
  return std::move(system_);
}

bool IsDosNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("_-$!#%&()@^{}~'").find(c) != std::string_view::npos;
}

}  // namespace

// Takes off an optional [n] label width and checks what remains as a DOS name. "PLAN[20]" gives
// the file PLAN and the width 20. Without brackets the width stays 0 and the total list width is
// not tested.
bool CheckDefaultsName(std::string_view name, int input_width, std::string& reason) {
  std::string file(name);
  int label_width = 0;
  const size_t open = file.find('[');
  if (open != std::string::npos) {
    const size_t close = file.find(']', open);
    // A missing closing bracket, empty brackets, [0] and [2x] all end up here.
    if (close == std::string::npos ||
        !ParseInt(file.substr(open + 1, close - open - 1), label_width) ||
        !AllDigits(file.substr(open + 1, close - open - 1)) || label_width < 1) {
      reason = Quoted(name) + ": a label width is written [n] with n 1 or more";
      return false;
    }
    file.erase(open, close - open + 1);
  }
  // The split is at the first dot. In "A.B.C" the extension is "B.C", which fails because a dot is
  // not among the name characters; "CITY." fails on its empty extension.
  const size_t dot = file.find('.');
  const std::string base = file.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : file.substr(dot + 1);
  const bool chars_ok = std::all_of(base.begin(), base.end(), IsDosNameChar) &&
                        std::all_of(extension.begin(), extension.end(), IsDosNameChar);
  if (base.empty() || base.size() > 8 || !chars_ok ||
      (dot != std::string::npos && (extension.empty() || extension.size() > 3))) {
    reason = Quoted(name) +
             " is not a DOS file name (NAME or NAME.EXT, 1-8 and 1-3 letters, "
             "digits or _-$!#%&()@^{}~')";
    return false;
  }
  // With an input width of 10, [20] makes 10 + 20 + 3 = 33 characters and passes, while [64] makes
  // 77 and is refused.
  if (label_width > 0 && input_width + label_width + 3 > kMaxDefaultsListWidth) {
    reason = Quoted(name) + ": the defaults list would be " +
             std::to_string(input_width + label_width + 3) +
             " characters wide (value, \" - \" and label); at most 76 fit";
    return false;
  }
  return true;
}

std::optional<ScreenSystem> ParseScreenSource(std::string_view source, std::string& error) {
  Parser parser(error);
  return parser.Run(source);
}

}  // namespace clientdb
