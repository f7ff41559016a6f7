// Writing a screen system back as source text.
#include <charconv>
#include <cstdio>

#include "platform/cp437.h"
#include "screen_source.h"

namespace clientdb {

namespace {

// Padding does not shorten text, so a type name of 11 characters such as zero-filled still leaves
// one blank before the length.
constexpr int kTypeColumnWidth = 12;
constexpr int kLengthColumnWidth = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// The shortest plain decimal text that reads back as the same single.
std::string NumberText(double value) {
  // The longest plain decimal form of a single needs fewer than 64 characters. The cast to float
  // matters: 0.1 kept as a single and widened to double would otherwise print as
  // 0.10000000149011612 instead of 0.1.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value),
                                       std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

// Holds the state of one formatting run. The Write methods append to out_ and stop at the first
// thing a source cannot hold, leaving the reason in error_. Run then drops the partial text.
class Formatter {
 public:
  Formatter(const ScreenSystem& system, std::string& error)
      : system_(system), error_(error), toggles_(ToggleTable(system.toggles)) {}

  std::optional<std::string> Run(std::string_view name);

 private:
  bool Fail(std::string reason) {
    error_ = std::move(reason);
    return false;
  }
  bool WriteToggles();
  bool WriteHelps();
  bool WriteScreen(size_t index);
  bool PlaceMarkers(const SystemScreen& screen, const std::vector<int>& widths,
                    std::vector<std::string>& rows, std::vector<bool>& marked);
  std::string FieldLine(const SystemField& field, const std::array<int, 4>& computed, bool marked);
  void WriteOptions(std::string_view directive, const std::vector<SourceOption>& entries);

  const ScreenSystem& system_;
  std::string& error_;
  // Built once from the system's toggle lists, because the width of a toggle field depends on its
  // list.
  ToggleListTable toggles_;
  std::string out_;
};

bool Formatter::WriteToggles() {
  if (system_.toggles.empty()) return true;
  out_ += '\n';
  for (size_t i = 0; i < system_.toggles.size(); ++i) {
    const ToggleList& list = system_.toggles[i];
    std::string options;
    for (const std::string& option : list.options) {
      // The parser splits options at commas, trims blanks around them and refuses double quotes
      // and empty options, so such an option would come back changed or not at all.
      if (option.empty() || option.front() == ' ' || option.back() == ' ' ||
          option.find_first_of(",\"") != std::string::npos) {
        return Fail("toggle list " + std::to_string(i + 1) + " has the option \"" +
                    Cp437ToUtf8(option) + "\", which a source cannot write");
      }
      if (!options.empty()) options += ',';
      options += Cp437ToUtf8(option);
    }
    // A list without options skips the loop above, so it needs its own check. The parser asks for
    // at least one option after the name.
    if (list.options.empty()) {
      return Fail("toggle list " + std::to_string(i + 1) + " has no options");
    }
    out_ += "@toggle " + list.name + " " + options + "\n";
  }
  return true;
}

bool Formatter::WriteHelps() {
  for (const HelpText& help : system_.helps) {
    out_ += "\n@help " + help.name + "\n";
    for (const std::string& line : help.lines) {
      // Trailing blanks carry no meaning and are dropped. Leading blanks are the indentation of
      // the help line and stay.
      const std::string text = Trimmed(Cp437ToUtf8(line));
      // The parser trims a line before comparing it with "@end", so an indented "@end" would close
      // the block early too.
      if (text.find_first_not_of(' ') != std::string::npos &&
          text.substr(text.find_first_not_of(' ')) == "@end") {
        return Fail("help text " + help.name + " has a line \"@end\", which a source cannot write");
      }
      out_ += text + "\n";
    }
    if (help.lines.empty()) return Fail("help text " + help.name + " has no lines");
    out_ += "@end\n";
  }
  return true;
}

// Writes the marker of every field whose cells are blank and wide enough
// into rows; marked[i] tells which fields got one.
bool Formatter::PlaceMarkers(const SystemScreen& screen, const std::vector<int>& widths,
                             std::vector<std::string>& rows, std::vector<bool>& marked) {
  // This check must run before the first marker is written, since a marker is itself "@" followed
  // by digits and would be refused.
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string& cells = rows[r];
    // Written as p + 1 < size because size - 1 would wrap around on an empty row.
    for (size_t p = 0; p + 1 < cells.size(); ++p) {
      if (cells[p] == '@' && IsDigit(cells[p + 1])) {
        return Fail("row " + std::to_string(r + 1) +
                    " of the template holds \"@\" followed by a digit, which a source reads as "
                    "a field marker");
      }
    }
    const std::string text = Cp437ToUtf8(cells);
    if (text.find_first_not_of(' ') != std::string::npos &&
        Trimmed(text.substr(text.find_first_not_of(' '))) == "@end") {
      return Fail("row " + std::to_string(r + 1) + " of the template is \"@end\"");
    }
  }
  marked.assign(screen.fields.size(), false);
  for (size_t i = 0; i < screen.fields.size(); ++i) {
    const SystemField& field = screen.fields[i];
    const std::string marker = "@" + std::to_string(field.number);
    const int width = widths[i];
    // Columns count from 1 and last is inclusive: column 10 with width 5 ends at column 14.
    const int last = field.first_column + width - 1;
    // A field that fails here is no error; it stays unmarked and FieldLine writes at= for it.
    // Field 12 needs three cells for "@12", so with width 2 it cannot have a marker.
    if (field.row > static_cast<int>(rows.size()) || width < static_cast<int>(marker.size()) ||
        field.first_column < 1 || last > kScreenColumns) {
      continue;
    }
    // A reference into rows, so later fields see the markers already written as occupied cells and
    // two overlapping fields cannot both get one.
    std::string& cells = rows[static_cast<size_t>(field.row) - 1];
    // One cell more than the screen is wide, so that the character after a field ending in column
    // 80 can be read as a blank.
    std::string padded = Padded(cells, kScreenColumns + 1);
    bool blank = true;
    for (int c = field.first_column; c <= last; ++c) {
      if (padded[static_cast<size_t>(c) - 1] != ' ') blank = false;
    }
    // The character after the marker must not lengthen it when read back.
    const char after = padded[static_cast<size_t>(last)];
    // Field 1 with width 2 directly before a "5" would read back as "@15". With width 3 it is
    // "@1_", where the underscore ends the number and a digit after it does no harm.
    if (!blank || after == '_' || (width == static_cast<int>(marker.size()) && IsDigit(after))) {
      continue;
    }
    std::string run = Padded(marker, static_cast<size_t>(width));
    // Field 3 with width 6 becomes "@3____"; the parser takes the length of this run as the
    // field's width.
    for (size_t k = marker.size(); k < run.size(); ++k) run[k] = '_';
    padded.replace(static_cast<size_t>(field.first_column) - 1, run.size(), run);
    cells = Trimmed(padded);
    marked[i] = true;
  }
  return true;
}

std::string Formatter::FieldLine(const SystemField& field, const std::array<int, 4>& computed,
                                 bool marked) {
  std::string line = std::to_string(field.number);
  if (line.size() < 2) line.insert(0, 1, ' ');
  line += "  ";
  line += Padded(std::string(TypeName(field.type)), kTypeColumnWidth);
  std::string length;
  // The length is left out where the parser would fill in the same default. A toggle field gets
  // none even if the model holds one, because the parser refuses a length there.
  if (TypeNeedsLength(field.type) ||
      (field.type != kToggle && field.length != DefaultLength(field.type))) {
    length = std::to_string(field.length);
  }
  line += Padded(length, kLengthColumnWidth);
  std::vector<std::string> keys;
  if (field.decimals != 0) keys.push_back("dec=" + std::to_string(field.decimals));
  if (field.minimum != 0) keys.push_back("min=" + NumberText(field.minimum));
  // The default depends on length and decimals. The parser derives it from the same three values,
  // so leaving out max= gives the same limit back.
  if (field.maximum != DefaultMaximum(field.type, field.length, field.decimals)) {
    keys.push_back("max=" + NumberText(field.maximum));
  }
  if (field.alignment != DefaultAlignment(field.type)) {
    keys.push_back(field.alignment == 1 ? "align=left" : "align=right");
  }
  if (field.type == kToggle) {
    // List numbers count from 1. WriteScreen has already checked the range, which this index
    // relies on.
    keys.push_back("list=" + system_.toggles[static_cast<size_t>(field.list) - 1].name);
  }
  if (field.help > 0)
    keys.push_back("help=" + system_.helps[static_cast<size_t>(field.help) - 1].name);
  // A marker already gives row and column, and the parser refuses a field that has both.
  if (!marked) {
    keys.push_back("at=" + std::to_string(field.row) + "," + std::to_string(field.first_column));
  }
  static constexpr const char* kArrowKeys[] = {"up", "down", "left", "right"};
  for (size_t a = 0; a < 4; ++a) {
    // An arrow target of 0 is written out too when the computed target is another field.
    if (field.arrows[a] != computed[a]) {
      keys.push_back(std::string(kArrowKeys[a]) + "=" + std::to_string(field.arrows[a]));
    }
  }
  for (const std::string& key : keys) line += key + " ";
  return Trimmed(line);
}

bool Formatter::WriteScreen(size_t index) {
  const SystemScreen& screen = system_.screens[index];
  std::vector<int> widths;
  for (const SystemField& field : screen.fields) {
    // This must come before ScreenWidth and FieldLine, which both work from the field's list
    // number.
    if (field.type == kToggle &&
        (field.list < 1 || field.list > static_cast<int>(system_.toggles.size()))) {
      return Fail("screen " + std::to_string(index + 1) + ", field " +
                  std::to_string(field.number) + " names toggle list " +
                  std::to_string(field.list) + ", which the system does not have");
    }
    // The parser refuses dec=, min= and max= on these types, so the values would have no way back.
    if (!IsNumberType(field.type) &&
        (field.decimals != 0 || field.minimum != 0 || field.maximum != 0)) {
      return Fail("screen " + std::to_string(index + 1) + ", field " +
                  std::to_string(field.number) + " is a " + std::string(TypeName(field.type)) +
                  " field with decimals or limits, which a source cannot write");
    }
    widths.push_back(ScreenWidth(field, toggles_));
  }
  // A copy, because PlaceMarkers writes into the rows while the system itself stays unchanged.
  std::vector<std::string> rows = screen.rows;
  std::vector<bool> marked;
  if (!PlaceMarkers(screen, widths, rows, marked)) {
    // PlaceMarkers knows just the row, so the screen number is put in front here.
    error_ = "screen " + std::to_string(index + 1) + ": " + error_;
    return false;
  }
  out_ += "\n@screen " + std::to_string(index + 1) + "\n@template\n";
  for (const std::string& row : rows) out_ += Trimmed(Cp437ToUtf8(row)) + "\n";
  out_ += "@end\n";
  if (screen.fields.empty()) return true;
  out_ += "@fields\n";
  // Same fields and widths as the parser uses, so a target left out of the text is computed again
  // with the same result.
  const std::vector<std::array<int, 4>> computed = ComputeArrows(screen.fields, widths);
  for (size_t i = 0; i < screen.fields.size(); ++i) {
    out_ += FieldLine(screen.fields[i], computed[i], marked[i]) + "\n";
  }
  out_ += "@end\n";
  return true;
}

void Formatter::WriteOptions(std::string_view directive, const std::vector<SourceOption>& entries) {
  if (entries.empty()) return;
  out_ += "\n" + std::string(directive) + "\n";
  for (const SourceOption& entry : entries) {
    out_ += std::to_string(entry.screen) + " " + std::to_string(entry.field) + " " +
            Cp437ToUtf8(entry.label) + "\n";
  }
  out_ += "@end\n";
}

std::optional<std::string> Formatter::Run(std::string_view name) {
  out_ = "# The " + std::string(name) +
         " screen system: toggle lists, help texts, screens and option lists.\n"
         "# The format is described in data/screens/FORMAT.md.\n";
  if (!WriteToggles() || !WriteHelps()) return std::nullopt;
  for (size_t i = 0; i < system_.screens.size(); ++i) {
    if (!WriteScreen(i)) return std::nullopt;
  }
  // Labels are checked before WriteOptions runs because that method has no way to report failure.
  // The parser trims a label and needs a third word on the line, so edge blanks would vanish and
  // an empty label would be an error.
  for (const auto* entries : {&system_.search, &system_.defaults, &system_.sort}) {
    for (const SourceOption& entry : *entries) {
      const std::string label = Cp437ToUtf8(entry.label);
      if (label.empty() || label.front() == ' ' || label.back() == ' ') {
        error_ = "the option label \"" + label + "\" cannot be written in a source";
        return std::nullopt;
      }
    }
  }
  WriteOptions("@search", system_.search);
  WriteOptions("@defaults", system_.defaults);
  WriteOptions("@sort", system_.sort);
  return out_;
}

}  // namespace

std::optional<std::string> FormatScreenSource(const ScreenSystem& system, std::string_view name,
                                              std::string& error) {
  Formatter formatter(system, error);
  return formatter.Run(name);
}

}  // namespace clientdb
