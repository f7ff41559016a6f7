// A storage drive in a temporary home with a headless screen, and helpers
// that fill data files with entries for the client list tests.
#ifndef CLIENTDB_TESTS_STORE_CLIENT_LIST_FIXTURE_H_
#define CLIENTDB_TESTS_STORE_CLIENT_LIST_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "screens/field_def.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/key_list.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {

// The master screens the store reads, built by hand with the field types of
// the shipped CLIENT system: screen 2 (agents), 4 and 5 (the client record).
// Toggle lists: 3 sex, 4 marital, 5 address, 6 AM/PM, 7 no/yes, 8 source.
inline ScreenTables ClientScreenTables() {
  ScreenTables tables;
  tables.screen_count = 5;
  const char* lists[] = {"",
                         "COM1:,COM2:",
                         "300,1200,2400,9600",
                         "Male,Female",
                         "Married,Single,Divorced,Widowed",
                         "Home,Office",
                         "AM,PM",
                         "No,Yes",
                         "Referral,Mailing,Seminar,Walk-in,Other"};
  for (int i = 1; i <= 8; ++i) tables.toggle_lists[i] = lists[i];
  tables.toggle_count = 8;
  // One letter per field: t text, n numeric, z zero-filled, d date, and a
  // digit for a toggle of that list; the length follows for t, n and z.
  const char* screens[] = {
      "",
      "",
      "t30 t30 t30 t20 t2 t10 z3 z3 z4 t20",
      "",
      "t30 t15 3 d n3 z3 z2 z4 t20 n7 t30 t15 3 d n3 z3 z2 z4 t20 n7 t30 t20 t2 t10 z3 z3 z4 4 5 "
      "d n2 z2 6 t9 t30 d n2 z2 6 t9 t30",
      "t30 t30 t20 t2 t10 z3 z3 z4 t5 t20 t30 d n3 t15 t30 d n3 t15 t30 d n3 t15 t30 d n3 t15 "
      "t30 d 7 t40 t14 n9 t20 8 t30"};
  for (int screen = 1; screen <= 5; ++screen) {
    std::string layout = screens[screen];
    int field = 0;
    size_t at = 0;
    while (at < layout.size()) {
      size_t end = layout.find(' ', at);
      if (end == std::string::npos) end = layout.size();
      const std::string item = layout.substr(at, end - at);
      at = end + 1;
      FieldDef def;
      def.row = 3;
      def.column = 1;
      switch (item[0]) {
        case 't':
          def.type_code = kAlphanumeric;
          def.length = std::stoi(item.substr(1));
          break;
        case 'n':
          def.type_code = 100 * 0 + kNumeric;
          def.length = std::stoi(item.substr(1));
          break;
        case 'z':
          def.type_code = kZeroFilledNumber;
          def.length = std::stoi(item.substr(1));
          break;
        case 'd':
          def.type_code = kDate;
          def.length = 6;
          break;
        default:
          def.type_code = kToggle;
          def.length = item[0] - '0';
          break;
      }
      def.maximum = 9999999;
      tables.field_defs[screen][++field] = EncodeFieldDef(def);
    }
    tables.screen_table[screen].field_count = field;
  }
  return tables;
}

class ClientListTest : public ::testing::Test {
 protected:
  // Creates base ("MASTER") on the home drive with one entry per key text,
  // inserted in key order; each record holds record_length bytes of its
  // name. batch flags, when given, are set entry by entry in the order given.
  void MakeDataFile(DataFile& file, std::string_view base, const std::vector<std::string>& keys,
                    const std::vector<int>& flags = {}, int record_length = 40) {
    ASSERT_EQ(file.Open(dos_, base, DataFile::Access::kReadWrite, 3.4, record_length), 0);
    for (size_t i = 0; i < keys.size(); ++i)
      AddEntry(file, keys[i], i < flags.size() ? flags[i] : 0);
  }

  void AddEntry(DataFile& file, std::string_view key, int flag = 0) {
    bool equal = false;
    const int position = file.FindKey(key, equal);
    ASSERT_FALSE(equal) << key;
    KeyEntry entry;
    entry.key_text = PaddedKeyText(key);
    entry.batch_flag = flag;
    ASSERT_TRUE(file.InsertEntry(position, entry));
    ASSERT_TRUE(file.WriteRecord(entry.record_number, std::string(key)));
  }

  // "Client 01" .. "Client nn".
  static std::vector<std::string> NumberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
      names.push_back("Client " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
    return names;
  }

  // The 38 cells of the box on a page row (columns 21-58), as UTF-8.
  std::string BoxRow(int row) const {
    return Cp437ToUtf8(h_.RowBytes(row).substr(kKeyListLeft - 1, 38));
  }
  // A box row with text (code page 437) padded to the inner width, as UTF-8.
  static std::string Line(std::string_view text) {
    std::string inner(text);
    inner.resize(kKeyListRowLength, ' ');
    return Cp437ToUtf8("\xB3 " + inner + " \xB3");
  }
  static std::string Frame(bool top) {
    return Cp437ToUtf8(std::string(1, top ? '\xDA' : '\xC0') + std::string(36, '\xC4') +
                       (top ? '\xBF' : '\xD9'));
  }

  void RunList(DataFile& file, int options, int mode, std::string_view keys,
               std::string_view header = "Clients Available:") {
    h_.Keys(keys);
    KeyList(h_.ui, file, header, h_.keys, h_.colors, options, mode, result_, state_);
  }

  TempDirectory home_;
  DriveMap drives_{home_.path(), HostSettings{}};
  HeadlessUi h_;
  Dos dos_{drives_, h_.clock};
  KeyListState state_;
  int result_ = -99;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_STORE_CLIENT_LIST_FIXTURE_H_
