/*
 * Checks the lines of a CONTROL.FIL source and writes it out with DOS line ends. CheckControlFile
 * first compares the number of lines, then applies a rule chosen by line number, and at last gives
 * the joined text to the program's own reader, so a file passes when both the stricter rules and
 * the reader accept it. The error starts with the line number, and BuildControlFile puts the
 * source path before it. Nothing is written unless the checks pass.
 */
#include "control_file.h"

#include <string_view>

#include "tool_files.h"

namespace clientdb {

namespace {

constexpr int kColorSlots = 15;

// Strips blanks but not tabs. The result is a view into the caller's text, so that text must
// outlive it.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Splits at commas and keeps empty items: "27,,5" gives three, the middle one empty, and an empty
// line gives one empty item. For the last item comma is npos, and substr stops at the end of the
// line.
std::vector<std::string_view> Items(std::string_view line) {
  std::vector<std::string_view> items;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    items.push_back(Trimmed(line.substr(start, comma - start)));
    if (comma == line.npos) return items;
    start = comma + 1;
  }
}

bool IsInteger(std::string_view item) {
  if (!item.empty() && item.front() == '-') item.remove_prefix(1);
  if (item.empty()) return false;
  for (char c : item) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// One point at most and at least one digit: "3.4", ".5" and "-2" pass, while "." and "1.2.3" do
// not.
bool IsReal(std::string_view item) {
  if (!item.empty() && item.front() == '-') item.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (char c : item) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

// A line of count integers, each within low..high.
bool CheckIntegers(std::string_view line, size_t count, int low, int high, std::string& reason) {
  const std::vector<std::string_view> items = Items(line);
  if (items.size() != count) {
    reason = "expected " + std::to_string(count) + (count == 1 ? " number" : " numbers") +
             ", found " + std::to_string(items.size());
    return false;
  }
  for (std::string_view item : items) {
    // The order of the tests matters, because std::stoi throws on text that is no number or does
    // not fit an int. Six characters are enough for "-32768", and "1234567" is refused before it
    // is converted.
    if (!IsInteger(item) || item.size() > 6 || std::stoi(std::string(item)) < low ||
        std::stoi(std::string(item)) > high) {
      reason = "\"" + std::string(item) + "\" is not a whole number from " + std::to_string(low) +
               " to " + std::to_string(high);
      return false;
    }
  }
  return true;
}

bool CheckCodeLine(std::string_view line, std::string& reason) {
  if (line.empty()) return true;
  for (std::string_view item : Items(line)) {
    // An item that starts with an underscore is text and may hold other characters. An empty item
    // is refused below, though a wholly empty line is accepted above.
    if (!item.empty() && item.front() == '_') continue;
    if (!IsInteger(item)) {
      reason = "printer code item \"" + std::string(item) + "\" is neither a number nor _text";
      return false;
    }
  }
  return true;
}

// The rules report through reason alone, so the results of the helpers are not used here; a reason
// left empty means that the line passed. The caller must hand in an empty reason.
bool CheckLine(int number, std::string_view line, std::string& reason) {
  switch (number) {
    case 2:
      if (Trimmed(line).empty()) reason = "the storage drive is empty (use Default or a drive)";
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      if (Trimmed(line).empty()) reason = "the port device name is empty";
      break;
    case 7:
      CheckIntegers(line, 2, -1, 15, reason);
      break;
    case 8:
      // Compared without trimming, so "Yes" followed by a blank is refused.
      if (line != "Yes" && line != "No") reason = "logo inversion must be Yes or No";
      break;
    case 9:
      if (!IsReal(Trimmed(line))) reason = "the file version must be a number such as 3.4";
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case kControlFileLines:
      CheckIntegers(line, 1, -32768, 32767, reason);
      break;
    case 14:
    case 15:
      CheckIntegers(line, kColorSlots, 0, 255, reason);
      break;
    default:
      // Each port takes a block of kPrinterCodeCount + 1 lines. Remainder 0 is the first line of a
      // block, which is not a code line and gets no check here; the other remainders are printer
      // codes.
      if (number >= kControlFirstPortLine &&
          number < kControlFirstPortLine + kPortCount * (kPrinterCodeCount + 1) &&
          (number - kControlFirstPortLine) % (kPrinterCodeCount + 1) != 0) {
        CheckCodeLine(line, reason);
      }
      break;
  }
  return reason.empty();
}

}  // namespace

bool CheckControlFile(const std::vector<std::string>& lines, std::string& error) {
  // Must come first: the loop below indexes lines up to kControlFileLines.
  if (lines.size() != static_cast<size_t>(kControlFileLines)) {
    error = std::to_string(lines.size()) + ": CONTROL.FIL has " +
            std::to_string(kControlFileLines) + " lines, this one " + std::to_string(lines.size());
    return false;
  }
  for (int n = 1; n <= kControlFileLines; ++n) {
    std::string reason;
    if (!CheckLine(n, lines[static_cast<size_t>(n - 1)], reason)) {
      error = std::to_string(n) + ": " + reason;
      return false;
    }
  }
  // The reader works on the text of the file, so the lines are joined again with the CR LF ends it
  // will have when installed.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  SharedState state;
  const ControlFileResult read = ReadControlFile(text, state);
  if (!read.complete) {
    error = std::to_string(read.failed_line) + ": the program cannot read this item";
    return false;
  }
  return true;
}

bool BuildControlFile(const std::filesystem::path& source, const std::filesystem::path& output,
                      std::string& error) {
  const std::optional<std::string> text = ReadHostFile(source, error);
  if (!text) return false;
  const std::vector<std::string> lines = SplitLines(*text);
  if (!CheckControlFile(lines, error)) {
    error = source.string() + ":" + error;
    return false;
  }
  return WriteHostFile(output, JoinDosLines(lines), error);
}

}  // namespace clientdb
