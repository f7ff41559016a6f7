// The module table of the program family and its file, MODULES.FIL.
//
// Module record, 96 bytes (offsets from 0; integers 2-byte little-endian,
// texts code page 437 padded with blanks):
//   OFFSET SIZE DESCRIPTION
//   0      3    not used here (kept as read)
//   3      2    moduleCode    handed to the started program
//   5      4    not used here
//   9      32   diskLabel     the diskette that holds the module (prompts)
//   41     32   moduleName    shown in the MODULE SELECTION MENU
//   73     8    moduleDir     subdirectory of the base directory; blank = none
//   81     8    programName   program file name without extension
//   89     1    launchMethod  0 = start directly, else through EXEC.BAT
//   90     4    not used here
//   94     2    markWord      non-zero = marked for the batch run
//
// MODULES.FIL, in the base directory: the records one after another, record
// i + 1 of the file holding module record i (record 0 is the companion
// program's own), each stored through Scramble. A file whose size is not a
// whole number of records is refused as damaged.
#ifndef CLIENTDB_BATCH_MODULE_TABLE_H_
#define CLIENTDB_BATCH_MODULE_TABLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "ui/shared_state.h"

namespace clientdb {

inline constexpr char kModulesFileName[] = "MODULES.FIL";
inline constexpr int kMaxModules = 250;

// The fields of one module record; Encode keeps the bytes it does not name.
struct ModuleRecord {
  int module_code = 0;
  std::string disk_label;    // blanks removed at both ends
  std::string module_name;   // as stored, 32 characters
  std::string module_dir;    // blanks removed at both ends
  std::string program_name;  // blanks removed at both ends
  int launch_method = 0;
  int mark_word = 0;

  bool marked() const { return mark_word != 0; }
};

// Decodes a 96-byte record (shorter input reads as blanks and zeros).
ModuleRecord DecodeModuleRecord(std::string_view bytes);
// The record's fields written over base (96 bytes; the unnamed bytes of
// base stay, a shorter base is padded with zero bytes).
std::string EncodeModuleRecord(const ModuleRecord& record, std::string_view base = {});

// The DOS name of MODULES.FIL in the base directory ("." or "SUB").
std::string ModulesFilePath(std::string_view base_directory);

// Reads every record of MODULES.FIL into table (unscrambled). Returns 0, a
// DOS error code of the open, or kDosGeneralFailure with error set for a
// damaged file (a size that is not whole records, more than kMaxModules).
int ReadModulesFile(Dos& dos, std::string_view base_directory, std::vector<std::string>& table,
                    std::string& error);
// Writes module record index (0 = the companion's) as record index + 1 of
// MODULES.FIL, scrambled. False when the file cannot be opened or written.
bool WriteModuleRecord(Dos& dos, std::string_view base_directory, int index,
                       std::string_view record);
// Writes the whole table as MODULES.FIL (replacing the file).
bool WriteModulesFile(Dos& dos, std::string_view base_directory,
                      const std::vector<std::string>& table);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_MODULE_TABLE_H_
