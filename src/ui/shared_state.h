// The shared state block: the system-wide settings and tables that the shell
// builds at start-up and passes by reference to every module.
#ifndef CLIENTDB_UI_SHARED_STATE_H_
#define CLIENTDB_UI_SHARED_STATE_H_

#include <array>
#include <string>
#include <vector>

#include "ui/tables.h"

namespace clientdb {

inline constexpr int kPortCount = 4;
inline constexpr int kPrinterCodeCount = 14;
inline constexpr int kColorSetSize = 15;  // slots 1-15 of a colour set

// The printer control strings of one port, in this order.
enum PrinterCode {
  kCodeInitialise = 0,
  kCodePitch10,
  kCodePitch17,
  kCodePageEject,
  kCodeExpandedOn,
  kCodeExpandedOff,
  kCodeLetterQualityOff,
  kCodeLetterQualityOn,
  kCodeBoldOn,
  kCodeBoldOff,
  kCodeUnderlineOn,
  kCodeUnderlineOff,
  kCodeItalicOn,
  kCodeItalicOff,
};

using PrinterCodes = std::array<std::array<std::string, kPrinterCodeCount>, kPortCount>;
using ColorSet = std::array<int, kColorSetSize>;

inline constexpr int kModuleRecordSize = 96;

inline constexpr int kSummaryHomeLines = 3;
inline constexpr int kSummaryAgentLines = 6;
inline constexpr int kSummaryPersons = 4;

// What companion programs learn of the current client, rebuilt whenever a
// client is made current. Texts have blanks removed at both ends where they
// come from a name field.
struct ClientSummary {
  struct Person {
    std::string name;
    int age = 0;
    std::string text;
  };
  int client_number = 0;  // record number in MASTER; 0 = none
  std::string client_name;
  std::string spouse_name;
  std::string client_sex;
  std::string spouse_sex;
  int client_age = 0;
  int spouse_age = 0;
  std::string combined_names;  // "John and Mary Smith"
  std::array<std::string, kSummaryHomeLines>
      home_lines{};  // street; city, ST  ZIP; (area) nnn-nnnn
  std::string agent_name;
  std::array<std::string, kSummaryAgentLines> agent_lines{};
  std::string state_code;
  std::string state_name;
  std::array<Person, kSummaryPersons> persons{};
};

struct SharedState {
  KeyTable key_table{};
  ColorTable color_table{};

  // Output ports 1-4: primary printer, secondary printer, screen, disk file.
  std::array<std::string, kPortCount> port_devices{};
  PrinterCodes printer_codes{};

  std::string storage_drive;  // the Client Storage drive, "B:"; empty = current drive
  std::string home_drive;     // the drive current at start-up, "C:"
  int color_adapter = 1;      // 0 = monochrome display

  float file_version = 3.4f;  // data file version expected in key files
  int cga_logo_background = -1;
  int cga_logo_palette = -1;
  std::string logo_invert = "No";
  ColorSet monochrome_set{};
  ColorSet color_set{};

  int auto_help = 0;          // field help opens by itself when 1
  int upper_case_entry = 0;   // client record fields entered in capitals when not 0
  int age_nearest = 0;        // 0 = age at last birthday, else at nearest birthday
  int show_insurer_name = 0;  // client record screen shows the insurer's name

  std::string today_text;          // "June 5, 1987"
  std::string screen_system_name;  // base name of the master system once loaded
  int entered_from_companion = 0;  // set only by a companion program

  ClientSummary client_summary{};  // the current client, for companion programs

  // The programs of the family (batch/module_table.h reads their fields):
  // 96-byte module records as stored in MODULES.FIL, element 0 being the
  // companion program's own. Empty when no companion started this program.
  std::vector<std::string> module_table;
  int module_code = 0;  // handed to the program started by the module launcher
};

}  // namespace clientdb

#endif  // CLIENTDB_UI_SHARED_STATE_H_
