// A one-screen table on a headless terminal for driving the field editor
// with scripted keys:
//
//   Define(kNumeric, 3, 0, 0, 100);       // field 1 at row 5, ending at column 40
//   const Outcome out = Run("101{Enter}");
//   EXPECT_FALSE(out.left);               // the script ran out inside a wait
//   EXPECT_TRUE(ScreenHas("Please enter a number from 0 to 100 inclusive."));
#ifndef CLIENTDB_TESTS_SCREENS_FIELD_EDITOR_FIXTURE_H_
#define CLIENTDB_TESTS_SCREENS_FIELD_EDITOR_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "screens/field_editor.h"
#include "screens/screen_loader.h"
#include "screens/screen_tables.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {

class FieldEditorTest : public testing::Test {
 protected:
  static constexpr int kRow = 5;
  static constexpr int kColumn = 40;

  struct Outcome {
    bool left = false;  // EditField returned (else the script ran out in a key wait)
    int code = -1;
    std::string value;  // the stored value afterwards
  };

  FieldEditorTest() {
    tables_.screen_count = 1;
    tables_.screen_table[1].field_count = 3;
    tables_.toggle_lists[1] = "Single,Married,Divorced";
  }

  // Field `field` of screen 1 at kRow, ending at kColumn (alignment 0)
  // unless type_code carries alignment 1.
  void Define(int type_code, int length = 10, int decimals = 0, double minimum = 0,
              double maximum = 0, int field = 1) {
    field_ = field;
    info_ = FieldInfo{};
    info_.def.row = kRow;
    info_.def.column = kColumn;
    info_.def.type_code = type_code;
    info_.def.length = length;
    info_.def.decimals = decimals;
    info_.def.minimum = minimum;
    info_.def.maximum = maximum;
    tables_.field_defs[1][field] = EncodeFieldDef(info_.def);
  }
  void SetValue(std::string value) { tables_.field_values[1][field_] = std::move(value); }

  // Writes the help lines as HELP.HLP (scrambled 74-byte records, record 1
  // first) in a temporary home, opens it and hands it to the editor.
  void UseHelpFile(const std::vector<std::string>& lines) {
    std::string bytes;
    for (std::string line : lines) {
      line.resize(kHelpRecordBytes, ' ');
      Scramble(line);
      bytes += line;
    }
    home_.Write("HELP.HLP", bytes);
    drives_ = std::make_unique<DriveMap>(home_.path(), HostSettings{});
    dos_ = std::make_unique<Dos>(*drives_, h_.clock);
    ASSERT_EQ(help_.Open(*dos_, "HELP"), 0);
    context_.help = &help_;
  }

  Outcome Run(std::string_view script) {
    h_.Keys(script);
    Outcome out;
    try {
      out.code = EditField(context_, info_, tables_, 1, field_, options_, calc_code_, auto_help_);
      out.left = true;
    } catch (const EmergencyExit&) {
    }
    out.value = tables_.field_values[1][field_];
    return out;
  }

  // The page holds text somewhere on one row.
  bool ScreenHas(std::string_view text) const { return h_.ScreenHas(text); }
  std::string Screen() const { return h_.Screen(); }
  // Columns first..last of a row as UTF-8.
  std::string Columns(int row, int first, int last) const {
    std::string text = PageRowUtf8(h_.video.page(), row);
    // The row is UTF-8; the editor's rows in these tests hold ASCII only
    // unless a test says otherwise.
    return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
  }

  HeadlessUi h_;
  TempDirectory home_;
  std::unique_ptr<DriveMap> drives_;
  std::unique_ptr<Dos> dos_;
  HelpFile help_;
  ScreenTables tables_;
  FieldInfo info_;
  int field_ = 1;
  FieldEditOptions options_;
  int calc_code_ = 0;
  int auto_help_ = 0;
  FieldEditContext context_{h_.ui, h_.keys, h_.colors, h_.clock.Now().year};
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SCREENS_FIELD_EDITOR_FIXTURE_H_
