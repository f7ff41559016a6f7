/*
 * Dumps a file of fixed-length records as hex and text. PrintRecords checks the arguments, reads
 * the whole file and passes it to FormatRecordTable, which builds the complete table as one string
 * before anything of it is printed. Hex and Glyph supply the two views of each byte.
 */
#include "record_table.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "dos/text.h"
#include "platform/cp437.h"
#include "tool_files.h"

namespace clientdb {

namespace {

constexpr size_t kBytesPerLine = 16;
constexpr int kMaxRecordLength = 65535;

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Glyph(uint8_t byte) {
  // Each byte yields one character, so the text column keeps its width. 0x7F and 0xFF become "."
  // along with the codes below 0x20.
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  if (byte >= 0x80 && byte != 0xFF) return Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
  return ".";
}

}  // namespace

std::string FormatRecordTable(std::string_view data, int record_length, bool scrambled) {
  // A length of zero or less is taken as 1; otherwise the offset would not advance and the loop
  // would not end.
  const size_t length = static_cast<size_t>(record_length > 0 ? record_length : 1);
  std::string out;
  size_t number = 1;
  for (size_t offset = 0; offset < data.size(); offset += length, ++number) {
    // A copy, so unscrambling leaves the caller's data alone. Of 100 bytes in records of 40, the
    // third starts at offset 80 and is cut short at 20 bytes.
    std::string record(data.substr(offset, length));
    if (scrambled) Scramble(record);
    out += "record " + std::to_string(number) + " (offset " + std::to_string(offset) + ")";
    if (record.size() < length) out += ", cut short: " + std::to_string(record.size()) + " bytes";
    out += '\n';
    for (size_t line = 0; line < record.size(); line += kBytesPerLine) {
      out += "  " + Hex(static_cast<unsigned>(line), 4) + " ";
      std::string text;
      // Runs over all 16 places even when the record ends sooner; three blanks replace each
      // missing " XX" so that the text column stays aligned.
      for (size_t i = line; i < line + kBytesPerLine; ++i) {
        if (i < record.size()) {
          const auto byte = static_cast<uint8_t>(record[i]);
          out += " " + Hex(byte, 2);
          text += Glyph(byte);
        } else {
          out += "   ";
        }
      }
      out += "  |" + text + "|\n";
    }
  }
  return out;
}

bool PrintRecords(const std::vector<std::string>& arguments, std::string& error) {
  const bool scrambled = arguments.size() == 3 && arguments[2] == "--scrambled";
  int length = 0;
  if (arguments.size() < 2 || (arguments.size() == 3 && !scrambled) || arguments.size() > 3) {
    error = "usage: clientdb-install records FILE LENGTH [--scrambled]";
    return false;
  }
  const std::string& text = arguments[1];
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  // The whole argument must be a number: "40x" stops before its end and is refused.
  if (ec != std::errc() || end != text.data() + text.size() || length < 1 ||
      length > kMaxRecordLength) {
    error = "the record length must be a number from 1 to 65535, not \"" + text + "\"";
    return false;
  }
  const std::optional<std::string> data = ReadHostFile(arguments[0], error);
  if (!data) return false;
  std::printf("%s: %zu bytes, records of %d bytes%s\n", arguments[0].c_str(), data->size(), length,
              scrambled ? ", unscrambled" : "");
  const std::string table = FormatRecordTable(*data, length, scrambled);
  std::fwrite(table.data(), 1, table.size(), stdout);
  return true;
}

}  // namespace clientdb
