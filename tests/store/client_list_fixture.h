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
#include "store/key_file.h"
#include "store/key_list.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {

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
