/*
 * Checks that the shared block survives the trip through the state file and that a faulty file
 * changes nothing in the caller's data. A file is a 14-byte header (eight letters, a two-byte
 * version and a four-byte body length), then the body, then a four-byte CRC-32 of the body.
 * FilledState supplies the data for the round trip and for the good file that the damage test
 * alters. BodyOf and Resealed take such a file apart and close it again, so that a fault inside
 * the body gets past the length and checksum tests and reaches the check meant for it.
 */
#include "batch/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "platform/checksum.h"
#include "support/temp_directory.h"
#include "ui/default_tables.h"

namespace clientdb {
namespace {

// A state block with something other than the defaults in every part.
SharedState FilledState() {
  SharedState s;
  s.key_table = DefaultKeyTable();
  s.color_table = DefaultColorSet(false);
  s.color_table[0] = 1;
  s.port_devices = {"LPT1:", "LPT2:", "CONS:", "PROPOSAL.TXT"};
  s.printer_codes[0][kCodePageEject] = "\x0c";
  // The length is given because the code holds a zero byte. Built from the literal alone, the
  // string would end after the first byte and the test would not show that zeros survive.
  s.printer_codes[3][kCodeItalicOff] = std::string("\x1b\x00\xff", 3);
  s.storage_drive = "B:";
  s.home_drive = "C:";
  s.color_adapter = 0;
  s.file_version = 3.4f;
  s.cga_logo_background = 1;
  // Negative values, here and in spouse_age and module_code, show that the sign survives the
  // encoding.
  s.cga_logo_palette = -1;
  s.logo_invert = "Yes";
  s.monochrome_set[14] = 112;
  s.color_set[0] = 11;
  s.auto_help = 1;
  s.upper_case_entry = 1;
  s.age_nearest = 1;
  s.show_insurer_name = 1;
  s.today_text = "December 22, 2026";
  s.screen_system_name = "CLIENT";
  s.client_summary.client_number = 17;
  s.client_summary.client_name = "John Smith";
  s.client_summary.spouse_name = "Mary Smith";
  s.client_summary.client_age = 45;
  s.client_summary.spouse_age = -1;
  s.client_summary.combined_names = "John and Mary Smith";
  s.client_summary.home_lines = {"12 Elm St", "Tarnwick, CA  90210", "(555) 123-4567"};
  s.client_summary.agent_lines[5] = "agent line 6";
  s.client_summary.state_code = "CA";
  s.client_summary.state_name = "California";
  s.client_summary.persons[3] = {"Ann Smith", 12, "Daughter"};
  // The three records are filled with "A", "B" and "C", so swapped records would show. Each has a
  // zero as its first byte and 0xFF as its last, index 95 of 96, which would expose handling that
  // stops at a zero or trims the end.
  for (int i = 0; i < 3; ++i) {
    std::string record(kModuleRecordSize, static_cast<char>(0x41 + i));
    record[0] = '\0';
    record[95] = '\xff';
    s.module_table.push_back(record);
  }
  s.module_code = -2;
  s.entered_from_companion = 1;
  return s;
}

// Replaces the body of an encoded file and seals it again (length and
// checksum made right), so that only the body's own fault remains.
std::string Resealed(std::string body) {
  std::string file = "CDBSTATE";
  file += '\x01';
  file += '\x00';
  // Writes the low byte first: 300, or 0x12C, becomes 2C 01 00 00.
  const auto put_long = [&file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put_long(static_cast<uint32_t>(body.size()));
  file += body;
  // The checksum covers the body alone, not the header. That is why the damage test can change the
  // version byte without sealing the file again.
  put_long(Crc32(body));
  return file;
}

// Drops the 14 header bytes and the 4 checksum bytes, 18 in all. The file must be at least that
// long.
std::string BodyOf(const std::string& file) { return file.substr(14, file.size() - 18); }

TEST(StateFileTest, Crc32IsTheZlibChecksum) {
  // The usual check value of this CRC. It pins the polynomial, the bit order and the final
  // inversion together.
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

// The state file is written under a temporary name first: a link planted
// under that name is replaced, never written through.
TEST(StateFileTest, ALinkPlantedAsTheTemporaryFileIsNotWrittenThrough) {
  TempDirectory dir;
  TempDirectory outside;
  outside.Write("victim", "keep me");
  std::filesystem::create_symlink(outside.Path("victim"), dir.Path("FAMILY.STA.new"));
  std::string error;
  ASSERT_TRUE(WriteStateFile(dir.Path("FAMILY.STA"), FilledState(), "/home/agent", error)) << error;
  EXPECT_EQ(outside.Read("victim"), "keep me");
  // If the link had been followed and then renamed into place, FAMILY.STA would now be a link
  // itself.
  EXPECT_FALSE(std::filesystem::is_symlink(dir.Path("FAMILY.STA")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("FAMILY.STA.new")));
}

TEST(StateFileTest, EveryPartComesBackAndIsWrittenBackUnchanged) {
  TempDirectory dir;
  const SharedState original = FilledState();
  std::string error;
  ASSERT_TRUE(WriteStateFile(dir.Path("FAMILY.STA"), original, "/home/agent/clientdb", error))
      << error;
  const std::string first = dir.Read("FAMILY.STA");

  SharedState read;
  std::string home;
  ASSERT_TRUE(ReadStateFile(dir.Path("FAMILY.STA"), read, home, error)) << error;
  EXPECT_EQ(home, "/home/agent/clientdb");
  EXPECT_EQ(read.key_table, original.key_table);
  EXPECT_EQ(read.color_table, original.color_table);
  EXPECT_EQ(read.port_devices, original.port_devices);
  EXPECT_EQ(read.printer_codes, original.printer_codes);
  EXPECT_EQ(read.storage_drive, "B:");
  EXPECT_EQ(read.home_drive, "C:");
  EXPECT_EQ(read.color_adapter, 0);
  // 3.4 has no exact binary form, so the comparison allows for rounding.
  EXPECT_FLOAT_EQ(read.file_version, 3.4f);
  EXPECT_EQ(read.cga_logo_background, 1);
  EXPECT_EQ(read.cga_logo_palette, -1);
  EXPECT_EQ(read.logo_invert, "Yes");
  EXPECT_EQ(read.monochrome_set, original.monochrome_set);
  EXPECT_EQ(read.color_set, original.color_set);
  // All four flags are set to 1 in FilledState, so the sum falls short of 4 if one of them is
  // lost.
  EXPECT_EQ(read.auto_help + read.upper_case_entry + read.age_nearest + read.show_insurer_name, 4);
  EXPECT_EQ(read.today_text, "December 22, 2026");
  EXPECT_EQ(read.screen_system_name, "CLIENT");
  EXPECT_EQ(read.client_summary.client_number, 17);
  EXPECT_EQ(read.client_summary.combined_names, "John and Mary Smith");
  EXPECT_EQ(read.client_summary.spouse_age, -1);
  EXPECT_EQ(read.client_summary.home_lines, original.client_summary.home_lines);
  EXPECT_EQ(read.client_summary.agent_lines[5], "agent line 6");
  EXPECT_EQ(read.client_summary.state_name, "California");
  EXPECT_EQ(read.client_summary.persons[3].name, "Ann Smith");
  EXPECT_EQ(read.client_summary.persons[3].age, 12);
  EXPECT_EQ(read.client_summary.persons[3].text, "Daughter");
  EXPECT_EQ(read.module_table, original.module_table);
  EXPECT_EQ(read.module_code, -2);
  EXPECT_EQ(read.entered_from_companion, 1);

  // Writing the copy that was read must give the same bytes. This also covers parts without a
  // check of their own above, such as client_name and state_code: one that is written but not read
  // back would change the second file.
  ASSERT_TRUE(WriteStateFile(dir.Path("FAMILY.STA"), read, home, error)) << error;
  EXPECT_EQ(dir.Read("FAMILY.STA"), first);
  EXPECT_FALSE(dir.Exists("FAMILY.STA.new"));
}

TEST(StateFileTest, DamagedAndForeignFilesAreRefusedWhole) {
  const std::string good = EncodeStateFile(FilledState(), "/home/agent");
  const std::string body = BodyOf(good);
  std::string flipped = good;
  // Byte 40 lies in the body, behind the 14 header bytes. The file is not sealed again, so the old
  // checksum no longer fits.
  flipped[40] = static_cast<char>(flipped[40] ^ 0x20);
  std::string newer = good;
  newer[8] = '\x02';
  // The home directory's length claims more bytes than the body holds.
  std::string long_string = body;
  // The body begins with the two-byte length of the home directory, low byte first. FF 7F makes it
  // 32767.
  long_string[0] = '\xff';
  long_string[1] = '\x7f';
  // A key table of 41 entries.
  std::string short_table = body;
  // The key table's count follows the home directory. "/home/agent" has 11 bytes, so the count
  // stands at 2 + 11 = 13. Only the low length byte is read, which is enough for a path under 256
  // bytes.
  const size_t table_count = 2 + (body[0] & 0xFF);
  short_table[table_count] = 41;
  // A module count of 200: the records run past the end.
  const size_t module_count = body.size() - 4 - 2 - 3 * (2 + kModuleRecordSize);
  std::string many_modules = body;
  many_modules[module_count] = static_cast<char>(200);
  // A module record of 95 bytes.
  std::string short_record = body;
  short_record[module_count + 2] = 95;
  // Removes the last byte of the first record, behind the count and the record's own length. The
  // record then really has the 95 bytes it claims, and its size is the only fault left.
  short_record.erase(module_count + 2 + 2 + 95, 1);

  struct Case {
    const char* what;
    std::string bytes;
    const char* error_part;
  };
  const Case cases[] = {
      {"empty", "", "not a state file"},
      {"foreign", "PK\x03\x04 a zip archive and more bytes", "not a state file"},
      {"header only", good.substr(0, 14), "cut short"},
      {"cut in the body", good.substr(0, good.size() / 2), "cut short"},
      {"without its checksum", good.substr(0, good.size() - 4), "cut short"},
      {"one byte more", good + "x", "after its end"},
      {"a newer version", newer, "version 2"},
      {"a changed byte", flipped, "checksum"},
      {"a string past the end", Resealed(long_string), "home directory runs past the end"},
      {"a wrong count", Resealed(short_table), "key table: count 41 where 42 belong"},
      {"modules past the end", Resealed(many_modules), "module record runs past the end"},
      {"a short module record", Resealed(short_record), "95 bytes where 96 belong"},
      {"bytes left over", Resealed(body + "xx"), "left over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedState target;
    // These marks show that decoding is all or nothing. Several cases fail only at the module
    // records or behind them, long after the home directory and the drives have been read, and
    // still nothing may reach the caller.
    target.storage_drive = "untouched";
    std::string home = "untouched";
    std::string error;
    EXPECT_FALSE(DecodeStateFile(c.bytes, target, home, error));
    // The expected text ties each case to its own check, so a file refused for some other reason
    // fails the test.
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    EXPECT_EQ(target.storage_drive, "untouched");
    EXPECT_EQ(home, "untouched");
    EXPECT_TRUE(target.module_table.empty());
  }
}

TEST(StateFileTest, AMissingFileIsNamed) {
  TempDirectory dir;
  SharedState target;
  std::string home;
  std::string error;
  EXPECT_FALSE(ReadStateFile(dir.Path("NONE.STA"), target, home, error));
  EXPECT_NE(error.find("NONE.STA"), std::string::npos);
}

}  // namespace
}  // namespace clientdb
