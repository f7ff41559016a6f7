// A fuzzed screen system: its .SCN, .FLD, .TOG, .HLP, option files .SRC,
// .DFT and .SRT and one defaults file (under the name the first .DFT entry
// gives it). The first part's first byte says whether the system is the
// master system CLIENT or the first system of CLIENT.SUB (POLICY), and picks
// a tour. The system is loaded as the loader loads it, every screen drawn,
// every field's help read, a record packed and unpacked, the defaults read;
// then the whole program runs over it along the tour.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "program_run.h"
#include "screens/defaults_file.h"
#include "screens/option_files.h"
#include "screens/record_layout.h"
#include "screens/screen_loader.h"
#include "screens/screen_painter.h"

namespace clientdb {
namespace {

constexpr std::array<const char*, 7> kExtensions = {".SCN", ".FLD", ".TOG", ".HLP",
                                                    ".SRC", ".DFT", ".SRT"};

// Keys that create the client "John Doe" on the shipped client screens.
#define CLIENTDB_FUZZ_JOHN_DOE "{Esc}John Doe{PgDn}{Enter}45{PgDn}{Enter}CA{PgDn}{PgDn}"

// Master tours start on the first-client offer ([Esc]: a new client); sub-system tours create a
// client first, then open the system's list and create its first record.
constexpr std::array<clientdb::fuzz::Tour, 3> kMasterTours = {{
    {false, "{Esc}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{Enter}"},
    {false,
     "{Esc}{F1}{Down}{F1}{Tab}{F3}{Esc}{Tab}{F3}{Esc}{Tab}{F3}{Esc}{Tab}{F3}{Esc}"
     "{Tab}{F3}{Esc}{Tab}{F3}{Esc}{Tab}{F4}{Enter}{Tab}{F4}{Enter}"},
    {false,
     "{Esc}1{Tab}2{Tab}3{Tab}x{Tab}1-2-99{Tab}A{Tab}9{Tab}{Space}{Tab}12:30{Tab}"
     "{PgDn}7{Tab}8{Tab}{PgDn}{PgDn}"},
}};
constexpr std::array<clientdb::fuzz::Tour, 3> kSubTours = {{
    {false, CLIENTDB_FUZZ_JOHN_DOE "{Enter}{Enter}{PgDn}{PgDn}{PgDn}{PgDn}{Enter}"},
    {false, CLIENTDB_FUZZ_JOHN_DOE "{Enter}{Enter}{F1}{F1}{Tab}{F3}{Esc}{Tab}{F3}{Esc}"},
    {false, CLIENTDB_FUZZ_JOHN_DOE "{Enter}{Enter}1{Tab}2{Tab}x{Tab}{PgDn}{PgDn}{Enter}"},
}};

// What the program does with a loaded system, called directly.
void Exercise(clientdb::fuzz::Rig& rig, const std::string& base) {
  ScreenTables tables;
  HelpFile help;
  std::string error;
  if (LoadScreenSystem(rig.dos, rig.sb, kLoadFresh, base, tables, true, &help, &error) != kLoadOk) {
    return;
  }
  OptionTables options;
  LoadOptionFiles(rig.dos, base, options, 0, &error);
  InitFieldValues(tables);
  for (int screen = 1; screen <= tables.screen_count; ++screen) {
    DrawScreen(rig.ui, screen, screen, kDrawBlank, tables, rig.colors, 2026);
    for (int field = 1; field <= tables.screen_table[screen].field_count; ++field) {
      const FieldDef def = tables.Def(screen, field);
      help.ReadLines(def.help_first, def.help_last);
      int input_width = 0;
      int display_width = 0;
      FieldWidths(screen, field, tables, input_width, display_width);
      tables.field_values[screen][field] = std::string(static_cast<size_t>(field % 7), '9');
      DrawField(rig.ui, screen, field, tables, rig.colors, 2026);
    }
    std::string record(static_cast<size_t>(RecordSize(screen, screen, tables)), '\0');
    BuildRecord(screen, screen, tables, record);
    SplitRecord(screen, screen, record, tables);
  }
  for (const OptionEntry& entry : options.defaults.entries) {
    std::string name;
    if (FindDefaultFile(entry.screen, entry.field, options.defaults.entries, name) != 0) continue;
    const DefaultsFileName split = SplitLabelWidth(name);
    DefaultsFile file;
    if (file.Open(rig.dos, split.file_name, 20, split.label_width) != 0) continue;
    std::string value;
    std::string label;
    for (int i = 1; i <= file.count() && i <= 100; ++i) file.Read(i, value, label);
  }
}

}  // namespace
}  // namespace clientdb

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = clientdb::fuzz::SplitParts(data, size, clientdb::kExtensions.size() + 2);
  const std::string_view choice = parts[0].value_or("");
  const unsigned pick = choice.empty() ? 0 : static_cast<unsigned char>(choice[0]);
  const bool master = pick % 2 == 0;
  const std::string base = master ? "CLIENT" : "POLICY";

  clientdb::fuzz::TempHome home;
  home.PutInstallation();
  for (size_t i = 0; i < clientdb::kExtensions.size(); ++i)
    home.Put(base + clientdb::kExtensions[i], parts[i + 1]);
  if (parts[clientdb::kExtensions.size() + 1]) {
    // The defaults file goes under the name of the system's first defaults entry.
    clientdb::fuzz::Rig rig(home.path());
    clientdb::OptionTables options;
    clientdb::LoadOptionFiles(rig.dos, base, options, 0, nullptr);
    if (!options.defaults.entries.empty()) {
      std::string name;
      const clientdb::OptionEntry& first = options.defaults.entries.front();
      if (clientdb::FindDefaultFile(first.screen, first.field, options.defaults.entries, name) ==
          0) {
        const std::string file = clientdb::SplitLabelWidth(name).file_name;
        if (file.find_first_of("/\\:") == std::string::npos && !file.empty() && file[0] != '.') {
          home.Write(file, *parts[clientdb::kExtensions.size() + 1]);
        }
      }
    }
  }
  {
    clientdb::fuzz::Rig rig(home.path());
    clientdb::Exercise(rig, base);
  }
  clientdb::fuzz::Rig rig(home.path());
  const auto& tours = master ? clientdb::kMasterTours : clientdb::kSubTours;
  clientdb::fuzz::RunTour(rig, tours[(pick / 2) % tours.size()]);
  return 0;
}
