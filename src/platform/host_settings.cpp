/*
 * Turns the text of a settings file, one NAME = value per line, into a HostSettings value. Loading
 * reads the file from the home directory and hands its text to the parsing function, which feeds
 * numbered lines to a parser that collects the settings. A faulty line adds a warning and is
 * otherwise skipped, so the remaining lines still count and unset items keep their defaults.
 * Relative paths in values are resolved against the home directory.
 */
#include "platform/host_settings.h"

#include "platform/drives.h"
#include "platform/host_files.h"

namespace clientdb {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsSpace(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A "#" at the start of a line or after a blank starts a comment that runs
// to the end of the line; a "#" inside a word (/srv/a#b) is kept.
std::string_view WithoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // There is no quoting: a "#" after a blank also cuts off a printer command.
    if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// A relative path is taken from the home; a trailing "/" is dropped.
std::string HostPath(std::string_view path, const std::string& home) {
  // The path must not be empty, as front() requires; callers check that first. The loop below
  // stops at one character, so "/" itself survives.
  std::string result = path.front() == '/' ? std::string(path) : JoinPath(home, path);
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

}  // namespace

// Either mark is enough, so a directory whose path contains "=" cannot be given as a drive.
bool NamesDatabase(std::string_view value) {
  return value.find("://") != std::string_view::npos || value.find('=') != std::string_view::npos;
}

// Drives count from 0 for A, so 3 gives the home followed by "/D-DRIVE". The drive must lie in 0
// to 25 to yield a letter.
std::string DatabaseDriveDirectory(const std::string& home, int drive) {
  return home + "/" + std::string(1, static_cast<char>('A' + drive)) + "-DRIVE";
}

namespace {

// Holds references to the home and the warnings, so both must outlive it. It is fed line by line
// and asked for the result at the end.
class Parser {
 public:
  Parser(const std::string& home, std::vector<std::string>& warnings)
      : home_(home), warnings_(warnings) {}

  void Line(int number, std::string_view line) {
    line = Trim(WithoutComment(line));
    if (line.empty()) return;
    // Set before anything can warn, as Warn puts this number in front of its text.
    number_ = number;
    // Only the first "=" separates. In "E: = host=db1" the value is "host=db1", which
    // NamesDatabase then recognises.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      Warn("expected NAME = value");
      return;
    }
    std::string name = UpperAscii(Trim(line.substr(0, equals)));
    std::string_view value = Trim(line.substr(equals + 1));
    if (name.empty()) {
      Warn("expected NAME = value");
    } else if (value.empty()) {
      // Every handler below relies on a value that is not empty; several call front() on it
      // without a check.
      Warn(name + " has no value");
    } else if (name.size() == 2 && name[0] >= 'A' && name[0] <= 'Z' && name[1] == ':') {
      Drive(name, value);
    } else if (name == "LPT1:" || name == "LPT2:") {
      Printer(name, value);
    } else if (name == "COM1:" || name == "COM2:") {
      // The digit in the name selects the slot: "COM1:" gives index 0 and "COM2:" index 1.
      // Printers are indexed the same way.
      settings_.serial_ports[name[3] - '1'] = HostPath(value, home_);
    } else if (name == "DISPLAY") {
      Display(value);
    } else if (name == "PAPER") {
      PaperSize(value);
    } else if (name == "AGENT") {
      settings_.agent = std::string(value);
    } else {
      Warn("unknown setting \"" + name + "\"");
    }
  }

  HostSettings Result() const { return settings_; }

 private:
  void Warn(const std::string& text) {
    warnings_.push_back("line " + std::to_string(number_) + ": " + text);
  }

  void Drive(const std::string& name, std::string_view value) {
    if (name == "C:") {
      Warn("C: is the home directory and cannot be set");
      return;
    }
    DriveSetting drive;
    // Tested before the "fixed" suffix, so the whole value is kept as the database text. Such a
    // drive is always fixed and gets its directory from the home, not from the line.
    if (NamesDatabase(value)) {
      settings_.databases[name[0] - 'A'] = std::string(value);
      drive.directory = DatabaseDriveDirectory(home_, name[0] - 'A');
      drive.fixed = true;
      settings_.drives[name[0] - 'A'] = drive;
      return;
    }
    // Only the last word can be the suffix, so blanks within the directory are kept: "/mnt/my data
    // fixed" gives the directory "/mnt/my data" and fixed.
    size_t last_blank = value.find_last_of(" \t");
    if (last_blank != std::string_view::npos &&
        UpperAscii(value.substr(last_blank + 1)) == "FIXED") {
      drive.fixed = true;
      value = Trim(value.substr(0, last_blank));
    } else if (UpperAscii(value) == "FIXED") {
      Warn(name + " needs a directory before \"fixed\"");
      return;
    }
    drive.directory = HostPath(value, home_);
    settings_.drives[name[0] - 'A'] = drive;
  }

  void Printer(const std::string& name, std::string_view value) {
    std::string setting;
    std::string prefix;
    // The mark must follow "pdf" directly. Anything else, such as a file called "pdfs", falls
    // through and is treated as an ordinary path.
    if (value.size() >= 4 && UpperAscii(value.substr(0, 3)) == "PDF" &&
        (value[3] == '|' || value[3] == ':')) {
      // A PDF printer: "pdf|command" or "pdf:file".
      prefix = "pdf";
      // Keeps the mark as the first character, so "pdf|lpr" leaves "|lpr" for the command branch
      // below, which stores "pdf|lpr" again. The ":" form returns before that point.
      value = Trim(value.substr(3));
      if (value.front() == ':') {
        std::string_view file = Trim(value.substr(1));
        if (file.empty()) {
          Warn(name + " needs a file name after \"pdf:\"");
          return;
        }
        settings_.printers[name[3] - '1'] = "pdf:" + HostPath(file, home_);
        return;
      }
    }
    if (value.front() == '|') {
      std::string_view command = Trim(value.substr(1));
      if (command.empty()) {
        Warn(name + " needs a command after \"" + prefix + "|\"");
        return;
      }
      setting = prefix + "|" + std::string(command);
    } else {
      setting = HostPath(value, home_);
    }
    settings_.printers[name[3] - '1'] = setting;
  }

  void Display(std::string_view value) {
    std::string mode = UpperAscii(value);
    if (mode == "AUTO") {
      settings_.display = DisplayMode::kAuto;
    } else if (mode == "COLOR") {
      settings_.display = DisplayMode::kColor;
    } else if (mode == "MONO") {
      settings_.display = DisplayMode::kMono;
    } else {
      Warn("display must be auto, color or mono");
    }
  }

  void PaperSize(std::string_view value) {
    std::string paper = UpperAscii(value);
    if (paper == "LETTER") {
      settings_.paper = Paper::kLetter;
    } else if (paper == "A4") {
      settings_.paper = Paper::kA4;
    } else {
      Warn("paper must be letter or a4");
    }
  }

  const std::string& home_;
  std::vector<std::string>& warnings_;
  HostSettings settings_;
  int number_ = 0;
};

}  // namespace

HostSettings ParseHostSettings(std::string_view text, const std::string& home,
                               std::vector<std::string>& warnings) {
  Parser parser(home, warnings);
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Blank and comment lines are counted as well, so the numbers in warnings match the file.
    parser.Line(++number, line);
    // Needed for a last line without a newline: npos + 1 wraps to 0, so nothing would be removed
    // and the loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parser.Result();
}

HostSettings LoadHostSettings(const std::string& home, std::vector<std::string>& warnings) {
  std::string path = JoinPath(home, kHostSettingsFileName);
  std::string text;
  int error = ReadWholeFile(path, text);
  // Having no settings file is normal and gives the defaults silently. Other read errors also give
  // the defaults, but with a warning.
  if (error == kDosFileNotFound) return HostSettings{};
  if (error) {
    warnings.push_back(path + ": cannot be read (" + DosErrorMessage(error) + ")");
    return HostSettings{};
  }
  std::vector<std::string> lines;
  HostSettings settings = ParseHostSettings(text, home, lines);
  for (const std::string& warning : lines) warnings.push_back(path + ", " + warning);
  return settings;
}

}  // namespace clientdb
