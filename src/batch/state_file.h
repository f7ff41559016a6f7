// The state file of the program family: the shared state block that one
// program of the family hands to the next (clientdb --companion FILE).
//
// Version 1. Integers are little-endian; a string is a 2-byte length and
// that many code page 437 bytes; a list is a 2-byte count and its items.
// Offsets from 0:
//   OFFSET SIZE DESCRIPTION
//   0      8    magic "CDBSTATE"
//   8      2    format version, 1
//   10     4    body length B
//   14     B    body (below)
//   14 + B 4    CRC-32 (IEEE, as zlib) of the body
// Nothing may follow the checksum.
//
// Body, in this order (i16 = signed 16-bit; counts must be the ones named):
//   home directory   string: the host directory of drive C:, the base
//                    directory of every program of the family
//   KeyTable         list of 42 strings
//   ColorTable       list of 26 i16
//   port devices     list of 4 strings
//   printer codes    2-byte port count 4, 2-byte code count 14, then the
//                    56 strings port by port
//   StorageDrive, HomeDrive                    strings
//   ColorAdapter                               i16
//   FileVersion                                4 bytes, MBF single
//   CGA logo background, CGA logo palette      i16, i16
//   logo inversion                             string ("Yes"/"No")
//   monochrome set, colour set                 lists of 15 i16
//   AutoHelp, UpperCaseEntry, AgeNearest, ShowInsurerName   i16 each
//   TodayText, ScreenSystemName                strings
//   client summary   i16 client number; strings client name, spouse name,
//                    client sex, spouse sex; i16 client age, spouse age;
//                    string combined names; list of 3 home lines; string
//                    agent name; list of 6 agent lines; strings state code,
//                    state name; list of 4 persons, each a string name,
//                    i16 age and string text
//   module table     list of at most 250 records, each a string of exactly
//                    96 bytes (the module record of batch/module_table.h)
//   moduleCode, EnteredFromCompanion           i16, i16
//
// A reader refuses the whole file at the first fault: a wrong magic or
// version, a length or count that runs past the body or differs from the
// one named, a checksum that does not match, or bytes left over.
#ifndef CLIENTDB_BATCH_STATE_FILE_H_
#define CLIENTDB_BATCH_STATE_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/shared_state.h"

namespace clientdb {

inline constexpr char kStateFileMagic[] = "CDBSTATE";
inline constexpr int kStateFileVersion = 1;

// The bytes of a state file holding shared and the home directory.
std::string EncodeStateFile(const SharedState& shared, std::string_view home_directory);

// Decodes a whole state file. On success shared and home_directory are
// replaced and true is returned; on any fault neither is touched and error
// says what is wrong.
bool DecodeStateFile(std::string_view bytes, SharedState& shared, std::string& home_directory,
                     std::string& error);

// Reads and decodes the state file at a host path; error names the file.
bool ReadStateFile(const std::string& path, SharedState& shared, std::string& home_directory,
                   std::string& error);
// Writes the state file at a host path whole: a temporary file beside it,
// synced and renamed over it. False with error set when that fails.
bool WriteStateFile(const std::string& path, const SharedState& shared,
                    std::string_view home_directory, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_STATE_FILE_H_
