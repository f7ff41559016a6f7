/*
 * Turns the shared state block and the home directory into a string of bytes and back, and moves
 * that string to and from a host file. Writer appends items to a buffer and Reader takes them off
 * again; the body carries no field names, so the order of the calls in EncodeBody and DecodeBody
 * is the format itself. EncodeStateFile puts the header and the checksum around the body, and
 * DecodeStateFile checks both before it reads the first item. The caller's objects are replaced
 * only after the last check has passed.
 */
#include "batch/state_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "batch/module_table.h"
#include "platform/checksum.h"
#include "dos/mbf.h"
#include "platform/host_files.h"

namespace clientdb {
namespace {

constexpr size_t kMagicSize = 8;
// Magic, version and body length: 8 + 2 + 4 = 14 bytes, the file offset at which the body starts.
constexpr size_t kHeaderSize = kMagicSize + 2 + 4;
constexpr size_t kChecksumSize = 4;
// The longest string whose size still fits the 2-byte length.
constexpr int kStringLimit = 0xFFFF;

class Writer {
 public:
  // Keeps the low 16 bits, low byte first: 0x1234 is stored as 34 12, and -1 as FF FF, which
  // Reader::Word turns back into -1. A value outside 16 bits loses its upper part.
  void Word(int value) {
    const unsigned word = static_cast<unsigned>(value) & 0xFFFF;
    bytes_ += static_cast<char>(word & 0xFF);
    bytes_ += static_cast<char>(word >> 8);
  }
  void Long(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void Text(std::string_view text) {
    // Cut before the length is written, so that the length and the bytes that follow agree.
    text = text.substr(0, kStringLimit);
    Word(static_cast<int>(text.size()));
    bytes_ += text;
  }
  void Raw(std::string_view bytes) { bytes_ += bytes; }
  template <typename Container>
  void Texts(const Container& texts) {
    Word(static_cast<int>(texts.size()));
    for (const std::string& text : texts) Text(text);
  }
  template <typename Container>
  void Words(const Container& values) {
    Word(static_cast<int>(values.size()));
    for (int value : values) Word(value);
  }
  // Handed out by reference so that the encoders can move the finished buffer out instead of
  // copying it.
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Reads the body; the first fault is kept and every later read fails too.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool at_end() const { return position_ == bytes_.size(); }
  // Keeps the first fault only, since later ones merely follow from it. The position is given as
  // an offset in the file, not in the body: a fault at body byte 0 is reported at byte 14.
  void Fail(std::string what) {
    if (ok()) error_ = std::move(what) + " at byte " + std::to_string(kHeaderSize + position_);
  }

  // For lengths and counts, which may go up to 65535. Gives 0 after a fault, so a caller that goes
  // on to loop or allocate has to look at ok().
  int UnsignedWord(const char* what) {
    if (!Need(2, what)) return 0;
    // Without the casts a byte of 0x80 or more could be sign-extended and spoil the other half of
    // the word.
    const int value = static_cast<unsigned char>(bytes_[position_]) |
                      static_cast<unsigned char>(bytes_[position_ + 1]) << 8;
    position_ += 2;
    return value;
  }
  int Word(const char* what) {
    const int value = UnsignedWord(what);
    // Restores the sign: 0x7FFF stays 32767, 0x8000 becomes -32768.
    return value >= 0x8000 ? value - 0x10000 : value;
  }
  std::string Text(const char* what) {
    const int length = UnsignedWord(what);
    // When the length itself could not be read, it is 0 here, and Need still fails because the
    // fault is already recorded.
    if (!Need(static_cast<size_t>(length), what)) return {};
    std::string text(bytes_.substr(position_, static_cast<size_t>(length)));
    position_ += static_cast<size_t>(length);
    return text;
  }
  std::string Raw(size_t size, const char* what) {
    if (!Need(size, what)) return {};
    std::string bytes(bytes_.substr(position_, size));
    position_ += size;
    return bytes;
  }
  // A count that must be exactly expected.
  bool Count(int expected, const char* what) {
    const int count = UnsignedWord(what);
    if (ok() && count != expected) {
      Fail(std::string(what) + ": count " + std::to_string(count) + " where " +
           std::to_string(expected) + " belong");
    }
    return ok();
  }
  template <size_t N>
  void Texts(std::array<std::string, N>& texts, const char* what) {
    // On a wrong count the array is left as it was; reading on would take the items at the wrong
    // places.
    if (!Count(static_cast<int>(N), what)) return;
    for (std::string& text : texts) text = Text(what);
  }
  template <size_t N>
  void Words(std::array<int, N>& values, const char* what) {
    if (!Count(static_cast<int>(N), what)) return;
    for (int& value : values) value = Word(what);
  }

 private:
  bool Need(size_t size, const char* what) {
    if (!ok()) return false;
    // Compares with the bytes that remain instead of adding size to position_, so a large size
    // cannot wrap around. position_ never passes the end, because it moves only after this test.
    if (bytes_.size() - position_ < size) {
      Fail(std::string(what) + " runs past the end of the file");
      return false;
    }
    return true;
  }

  std::string_view bytes_;
  size_t position_ = 0;
  std::string error_;
};

// Writes the items in the order in which ReadSummary takes them; a change to one needs the same
// change in the other.
void WriteSummary(Writer& w, const ClientSummary& s) {
  w.Word(s.client_number);
  w.Text(s.client_name);
  w.Text(s.spouse_name);
  w.Text(s.client_sex);
  w.Text(s.spouse_sex);
  w.Word(s.client_age);
  w.Word(s.spouse_age);
  w.Text(s.combined_names);
  w.Texts(s.home_lines);
  w.Text(s.agent_name);
  w.Texts(s.agent_lines);
  w.Text(s.state_code);
  w.Text(s.state_name);
  w.Word(static_cast<int>(s.persons.size()));
  for (const ClientSummary::Person& person : s.persons) {
    w.Text(person.name);
    w.Word(person.age);
    w.Text(person.text);
  }
}

void ReadSummary(Reader& r, ClientSummary& s) {
  s.client_number = r.Word("client number");
  s.client_name = r.Text("client name");
  s.spouse_name = r.Text("spouse name");
  s.client_sex = r.Text("client sex");
  s.spouse_sex = r.Text("spouse sex");
  s.client_age = r.Word("client age");
  s.spouse_age = r.Word("spouse age");
  s.combined_names = r.Text("combined names");
  r.Texts(s.home_lines, "home lines");
  s.agent_name = r.Text("agent name");
  r.Texts(s.agent_lines, "agent lines");
  s.state_code = r.Text("state code");
  s.state_name = r.Text("state name");
  // The number of persons is fixed, so a different count is a fault and not a shorter list.
  if (!r.Count(kSummaryPersons, "further persons")) return;
  for (ClientSummary::Person& person : s.persons) {
    person.name = r.Text("person name");
    person.age = r.Word("person age");
    person.text = r.Text("person text");
  }
}

// The counterpart of DecodeBody, item for item. An item added, removed or moved here changes the
// format, so DecodeBody and kStateFileVersion have to follow.
std::string EncodeBody(const SharedState& shared, std::string_view home_directory) {
  Writer w;
  w.Text(home_directory);
  w.Texts(shared.key_table);
  w.Words(shared.color_table);
  w.Texts(shared.port_devices);
  // Both dimensions are written once in front, and the codes then follow without a count for each
  // port.
  w.Word(kPortCount);
  w.Word(kPrinterCodeCount);
  for (const auto& port : shared.printer_codes) {
    for (const std::string& code : port) w.Text(code);
  }
  w.Text(shared.storage_drive);
  w.Text(shared.home_drive);
  w.Word(shared.color_adapter);
  // The number goes in as bare bytes without a length; the reader knows its size as kMbfBytes.
  w.Raw(MbfBytes(shared.file_version));
  w.Word(shared.cga_logo_background);
  w.Word(shared.cga_logo_palette);
  w.Text(shared.logo_invert);
  w.Words(shared.monochrome_set);
  w.Words(shared.color_set);
  w.Word(shared.auto_help);
  w.Word(shared.upper_case_entry);
  w.Word(shared.age_nearest);
  w.Word(shared.show_insurer_name);
  w.Text(shared.today_text);
  w.Text(shared.screen_system_name);
  WriteSummary(w, shared.client_summary);
  // DecodeBody refuses more than kMaxModules records, so a longer table is cut here to keep the
  // file readable.
  const size_t modules = std::min<size_t>(shared.module_table.size(), kMaxModules);
  w.Word(static_cast<int>(modules));
  for (size_t i = 0; i < modules; ++i) {
    // The reader accepts only records of exactly kModuleRecordSize bytes: a longer one is cut, a
    // shorter one filled up with zero bytes.
    std::string record = shared.module_table[i].substr(0, kModuleRecordSize);
    record.resize(kModuleRecordSize, '\0');
    w.Text(record);
  }
  w.Word(shared.module_code);
  w.Word(shared.entered_from_companion);
  return std::move(w.bytes());
}

// Does not stop at a fault: the remaining reads yield empty strings and zeros, and the caller asks
// the reader once at the end. The state passed in must therefore be one that can be thrown away.
void DecodeBody(Reader& r, SharedState& s, std::string& home_directory) {
  home_directory = r.Text("home directory");
  r.Texts(s.key_table, "key table");
  r.Words(s.color_table, "colour table");
  r.Texts(s.port_devices, "port devices");
  if (r.Count(kPortCount, "printer code ports") &&
      r.Count(kPrinterCodeCount, "printer codes of a port")) {
    for (auto& port : s.printer_codes) {
      for (std::string& code : port) code = r.Text("printer code");
    }
  }
  s.storage_drive = r.Text("storage drive");
  s.home_drive = r.Text("home drive");
  s.color_adapter = r.Word("colour adapter");
  const std::string version = r.Raw(kMbfBytes, "file version");
  // After a fault version is empty, so it is converted only when its bytes were really read.
  if (r.ok()) s.file_version = static_cast<float>(MbfValue(version));
  s.cga_logo_background = r.Word("logo background");
  s.cga_logo_palette = r.Word("logo palette");
  s.logo_invert = r.Text("logo inversion");
  r.Words(s.monochrome_set, "monochrome set");
  r.Words(s.color_set, "colour set");
  s.auto_help = r.Word("auto help");
  s.upper_case_entry = r.Word("upper case entry");
  s.age_nearest = r.Word("age at nearest birthday");
  s.show_insurer_name = r.Word("insurer name");
  s.today_text = r.Text("today's date");
  s.screen_system_name = r.Text("screen system name");
  ReadSummary(r, s.client_summary);
  const int modules = r.UnsignedWord("module table");
  if (r.ok() && modules > static_cast<int>(kMaxModules)) {
    r.Fail("module table: " + std::to_string(modules) + " modules, more than " +
           std::to_string(kMaxModules));
  }
  s.module_table.clear();
  // Testing ok() on each turn ends the loop at the first bad record instead of filling the table
  // with empty ones.
  for (int i = 0; r.ok() && i < modules; ++i) {
    std::string record = r.Text("module record");
    if (r.ok() && record.size() != static_cast<size_t>(kModuleRecordSize)) {
      r.Fail("module record " + std::to_string(i) + ": " + std::to_string(record.size()) +
             " bytes where " + std::to_string(kModuleRecordSize) + " belong");
    }
    s.module_table.push_back(std::move(record));
  }
  s.module_code = r.Word("module code");
  s.entered_from_companion = r.Word("companion flag");
}

// Starts with the highest byte and shifts it up, so the bytes 01 02 00 00 give 0x0201 = 513. The
// caller must have made sure that four bytes stand at offset.
uint32_t ReadLong(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
  }
  return value;
}

}  // namespace

std::string EncodeStateFile(const SharedState& shared, std::string_view home_directory) {
  // The body comes first because the header needs its length and the trailer its checksum.
  const std::string body = EncodeBody(shared, home_directory);
  Writer w;
  // The explicit size keeps the terminating zero of the literal out of the file.
  w.Raw(std::string_view(kStateFileMagic, kMagicSize));
  w.Word(kStateFileVersion);
  w.Long(static_cast<uint32_t>(body.size()));
  w.Raw(body);
  w.Long(Crc32(body));
  return std::move(w.bytes());
}

bool DecodeStateFile(std::string_view bytes, SharedState& shared, std::string& home_directory,
                     std::string& error) {
  // The size is tested first; the fixed offsets 8 and 10 read below rely on it.
  if (bytes.size() < kHeaderSize || bytes.substr(0, kMagicSize) != kStateFileMagic) {
    error = "not a state file of the Client Database family";
    return false;
  }
  const int version = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9])
                                                                 << 8;
  if (version != kStateFileVersion) {
    error = "state file version " + std::to_string(version) +
            " is not known (this program reads version " + std::to_string(kStateFileVersion) + ")";
    return false;
  }
  const uint32_t body_length = ReadLong(bytes, 10);
  // The first half guards the subtraction in the second against going below zero. The shortest
  // file that passes has an empty body: 14 + 4 = 18 bytes.
  if (bytes.size() - kHeaderSize < kChecksumSize ||
      body_length > bytes.size() - kHeaderSize - kChecksumSize) {
    error = "the state file is cut short (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  if (bytes.size() != kHeaderSize + body_length + kChecksumSize) {
    error = "the state file has bytes after its end";
    return false;
  }
  const std::string_view body = bytes.substr(kHeaderSize, body_length);
  // The checksum covers the body alone; the header is guarded by the tests above.
  if (Crc32(body) != ReadLong(bytes, kHeaderSize + body_length)) {
    error = "the state file is damaged (checksum does not match)";
    return false;
  }
  // Everything is decoded into locals, so a fault halfway leaves the caller's state untouched.
  SharedState decoded;
  std::string home;
  Reader reader(body);
  DecodeBody(reader, decoded, home);
  // A body can match its checksum and still be longer than the items it should hold.
  if (reader.ok() && !reader.at_end()) reader.Fail("bytes left over after the last item");
  if (!reader.ok()) {
    error = "the state file is damaged: " + reader.error();
    return false;
  }
  shared = std::move(decoded);
  home_directory = std::move(home);
  return true;
}

bool ReadStateFile(const std::string& path, SharedState& shared, std::string& home_directory,
                   std::string& error) {
  std::string bytes;
  if (const int code = ReadWholeFile(path, bytes); code != 0) {
    error = path + ": " + DosErrorMessage(code);
    return false;
  }
  if (!DecodeStateFile(bytes, shared, home_directory, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WriteStateFile(const std::string& path, const SharedState& shared,
                    std::string_view home_directory, std::string& error) {
  const std::string bytes = EncodeStateFile(shared, home_directory);
  const std::string temporary = path + ".new";
  // A new file of its own: whatever stood under that name (a link planted
  // to lead elsewhere) goes first and is never written through.
  RemoveFile(temporary);
  HostFile file;
  int code = file.Open(temporary, HostFile::Mode::kCreateNew);
  if (code == 0) {
    const IoResult written = file.WriteAt(0, bytes);
    // Fewer bytes written than asked for, without an error, is reported as a full disk.
    code = written.error != 0 ? written.error : (written.count != bytes.size() ? kDosDiskFull : 0);
  }
  if (code == 0) code = file.Sync();
  // Close runs even after an earlier failure, but its error counts only when nothing failed before
  // it, so the first cause is the one reported.
  if (const int closed = file.Close(); code == 0) code = closed;
  // Renamed only once the data is synced and the file closed, so path does not come to name a
  // half-written file.
  if (code == 0) code = RenameFileDurably(temporary, path);
  if (code != 0) {
    RemoveFile(temporary);
    error = path + ": " + DosErrorMessage(code);
    return false;
  }
  return true;
}

}  // namespace clientdb
