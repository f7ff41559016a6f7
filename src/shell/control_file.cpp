#include "shell/control_file.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "dos/text.h"

namespace clientdb {
namespace {

// A whole numeric item: blanks around it, an optional sign, digits with at
// most one point, an optional exponent. An empty item between commas reads as 0.
std::optional<double> ParseNumber(std::string text) {
  TrimBoth(text);
  if (text.empty()) return 0.0;
  if (text.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool IsAllBlank(std::string_view text) { return LastNonBlank(text) == 0; }

// The leading numeric value of an item, 0 when it does not start with one.
double LeadingValue(std::string_view item) {
  std::string text(item);
  TrimLeft(text);
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
  double value = std::strtod(text.substr(0, i).c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : lines_(SplitDosLines(text)) {}

  std::optional<std::string> Line() {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
  }

  // Reads a group of count numbers; the rest of the group's last line is skipped.
  std::optional<std::vector<double>> Numbers(size_t count) {
    std::vector<double> values;
    while (values.size() < count) {
      if (next_ >= lines_.size()) return std::nullopt;
      std::string line = lines_[next_];
      std::string trimmed = line;
      TrimBoth(trimmed);
      if (trimmed.empty()) {  // blank lines between numbers are skipped
        ++next_;
        continue;
      }
      size_t start = 0;
      while (values.size() < count && start <= line.size()) {
        size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
          comma = line.size();
          // A comma at the end of a line continues the group on the next line.
          if (start > 0 && IsAllBlank(line.substr(start))) break;
        }
        std::optional<double> value = ParseNumber(line.substr(start, comma - start));
        if (!value) return std::nullopt;
        values.push_back(*value);
        start = comma + 1;
      }
      ++next_;
    }
    return values;
  }

  // 1-based number of the line the next item starts on.
  int line_number() const { return static_cast<int>(next_) + 1; }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

std::string TrimmedText(std::string text) {
  TrimBoth(text);
  return text;
}

int ToInt(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

std::string DecodeCodeLine(std::string_view line) {
  std::string code;
  if (line.empty()) return code;
  size_t start = 0;
  while (start <= line.size()) {
    size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) comma = line.size();
    std::string_view item = line.substr(start, comma - start);
    if (!item.empty() && item.front() == '_') {
      code.append(item.substr(1));
    } else {
      double whole = std::trunc(LeadingValue(item));
      double byte = std::fmod(whole, 256.0);
      if (byte < 0) byte += 256.0;  // a negative value wraps like its two's complement byte
      code.push_back(static_cast<char>(static_cast<int>(byte)));
    }
    start = comma + 1;
  }
  return code;
}

ControlFileResult ReadControlFile(std::string_view text, SharedState& state) {
  ControlFileResult result;
  ItemReader reader(text);
  auto fail = [&]() {
    result.complete = false;
    result.failed_line = reader.line_number();
    return result;
  };

  if (!reader.Line()) return fail();
  auto storage = reader.Line();
  if (!storage) return fail();
  result.storage_text = TrimmedText(*storage);
  for (std::string& device : state.port_devices) {
    auto line = reader.Line();
    if (!line) return fail();
    device = TrimmedText(*line);
  }
  auto logo = reader.Numbers(2);
  if (!logo) return fail();
  state.cga_logo_background = ToInt((*logo)[0]);
  state.cga_logo_palette = ToInt((*logo)[1]);
  auto invert = reader.Line();
  if (!invert) return fail();
  state.logo_invert = TrimmedText(*invert);
  auto version = reader.Numbers(1);
  if (!version) return fail();
  state.file_version = static_cast<float>((*version)[0]);
  if (!reader.Numbers(1)) return fail();  // list-printing working value, recomputed before use
  int* flags[] = {&state.auto_help, &state.upper_case_entry, &state.age_nearest};
  for (int* flag : flags) {
    auto value = reader.Numbers(1);
    if (!value) return fail();
    *flag = ToInt((*value)[0]);
  }
  for (ColorSet* set : {&state.monochrome_set, &state.color_set}) {
    auto values = reader.Numbers(kColorSetSize);
    if (!values) return fail();
    for (int i = 0; i < kColorSetSize; ++i) (*set)[i] = ToInt((*values)[i]);
  }
  for (auto& port_codes : state.printer_codes) {
    if (!reader.Line()) return fail();  // the port's free text line
    for (std::string& code : port_codes) {
      auto line = reader.Line();
      if (!line) return fail();
      code = DecodeCodeLine(*line);
    }
  }
  if (!reader.Line()) return fail();
  auto insurer = reader.Numbers(1);
  if (!insurer) return fail();
  state.show_insurer_name = ToInt((*insurer)[0]);
  return result;
}

}  // namespace clientdb
