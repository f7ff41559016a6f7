// Screen tables, a defaults directory and a temporary home on a headless
// terminal, for driving the defaults list, the saving of defaults and the
// proposals with scripted keys; plus a reader and a writer of the bytes of
// a defaults file that know nothing of the program's own code.
//
//   DefineText(1, 22, 20);                  // screen 1 field 22: text of 20
//   AddDirectory(1, 22, "CITY");
//   WriteDefaults("CITY.DEF", 20, 0, {{"Albany", ""}});
//   const auto out = Show(1, 22, false, "{Enter}");
//   EXPECT_EQ(out.status, kDefaultsChosen);
#ifndef CLIENTDB_TESTS_SCREENS_DEFAULTS_FIXTURE_H_
#define CLIENTDB_TESTS_SCREENS_DEFAULTS_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "screens/defaults_list.h"
#include "screens/field_editor.h"
#include "screens/option_entry.h"
#include "screens/screen_tables.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {

// One default as a file holds it.
struct StoredDefault {
  std::string value;
  std::string label;
  friend bool operator==(const StoredDefault&, const StoredDefault&) = default;
};

// What a defaults file holds: the count of record 1 and the records after it.
struct DefaultsBytes {
  int count = -1;                      // -1: the file is shorter than two bytes
  std::vector<StoredDefault> records;  // every whole record after the first
  size_t size = 0;
};

inline std::string NulPadded(std::string_view text, int width) {
  std::string padded(text.substr(0, static_cast<size_t>(width)));
  padded.resize(static_cast<size_t>(width), '\0');
  return padded;
}

// Reads defaults file bytes with records of value_width + label_width.
inline DefaultsBytes ReadDefaultsBytes(const std::string& bytes, int value_width, int label_width) {
  DefaultsBytes read;
  read.size = bytes.size();
  if (bytes.size() >= 2) {
    read.count = static_cast<int16_t>(static_cast<uint8_t>(bytes[0]) |
                                      (static_cast<uint8_t>(bytes[1]) << 8));
  }
  const size_t length = static_cast<size_t>(value_width + label_width);
  for (size_t at = length; at + length <= bytes.size(); at += length) {
    const std::string value = bytes.substr(at, static_cast<size_t>(value_width));
    const std::string label =
        bytes.substr(at + static_cast<size_t>(value_width), static_cast<size_t>(label_width));
    read.records.push_back({value.substr(0, value.find('\0')), label.substr(0, label.find('\0'))});
  }
  return read;
}

// The bytes of a defaults file holding defaults (count given or their number).
inline std::string DefaultsFileBytes(int value_width, int label_width,
                                     const std::vector<StoredDefault>& defaults, int count = -1) {
  if (count < 0) count = static_cast<int>(defaults.size());
  std::string bytes = NulPadded("", value_width + label_width);
  bytes[0] = static_cast<char>(count & 0xFF);
  bytes[1] = static_cast<char>((count >> 8) & 0xFF);
  for (const StoredDefault& d : defaults) {
    bytes += NulPadded(d.value, value_width) + NulPadded(d.label, label_width);
  }
  return bytes;
}

class DefaultsTest : public testing::Test {
 protected:
  struct Shown {
    bool returned = false;  // else the script ran out inside a key wait
    int status = -2;
    std::string value;
  };

  DefaultsTest() {
    tables_->screen_count = 5;
    for (int screen = 1; screen <= 5; ++screen) tables_->screen_table[screen].field_count = 41;
  }

  void Define(int screen, int field, const FieldDef& def) {
    tables_->field_defs[screen][field] = EncodeFieldDef(def);
  }
  void DefineText(int screen, int field, int length) {
    FieldDef def;
    def.row = 10;
    def.column = 10;
    def.type_code = 100 + kAlphanumeric;
    def.length = length;
    Define(screen, field, def);
  }
  void AddDirectory(int screen, int field, std::string name) {
    directory_.push_back({screen, field, std::move(name)});
  }

  void WriteDefaults(std::string_view name, int value_width, int label_width,
                     const std::vector<StoredDefault>& defaults, int count = -1) {
    home_.Write(name, DefaultsFileBytes(value_width, label_width, defaults, count));
  }
  DefaultsBytes ReadDefaults(std::string_view name, int value_width, int label_width) const {
    return ReadDefaultsBytes(home_.Read(name), value_width, label_width);
  }
  std::vector<StoredDefault> Held(std::string_view name, int value_width, int label_width) const {
    DefaultsBytes read = ReadDefaults(name, value_width, label_width);
    EXPECT_GE(read.count, 0);
    EXPECT_LE(static_cast<size_t>(read.count), read.records.size());
    read.records.resize(std::min(read.records.size(), static_cast<size_t>(read.count)));
    return read.records;
  }

  // Runs body with the scripted keys; false when the script ran out in a
  // key wait (the page then shows what waited).
  template <typename Body>
  bool RunKeys(std::string_view script, Body body) {
    h_.Keys(script);
    try {
      body();
      return true;
    } catch (const EmergencyExit&) {
      return false;
    }
  }

  Shown Show(int screen, int field, bool other, std::string_view script,
             const std::string& title = "Available Defaults:") {
    Shown out;
    out.returned = RunKeys(script, [&] {
      out.status = ShowDefaults(context_, screen, field, other, title, out.value);
    });
    return out;
  }

  bool ScreenHas(std::string_view text) const { return h_.ScreenHas(text); }
  std::string Screen() const { return h_.Screen(); }

  HeadlessUi h_;
  TempDirectory home_;
  DriveMap drives_{home_.path(), HostSettings{}};
  Dos dos_{drives_, h_.clock};
  std::unique_ptr<ScreenTables> tables_ = std::make_unique<ScreenTables>();
  std::vector<OptionEntry> directory_;
  FieldEditContext edit_{h_.ui, h_.keys, h_.colors, h_.clock.Now().year};
  DefaultsContext context_{edit_, dos_, h_.clock, *tables_, directory_};
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SCREENS_DEFAULTS_FIXTURE_H_
