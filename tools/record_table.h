// A file of fixed-length records printed as a table of hex bytes and text,
// for inspecting installed files.
#ifndef CLIENTDB_TOOLS_RECORD_TABLE_H_
#define CLIENTDB_TOOLS_RECORD_TABLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

// One block per record: "record N (offset O)" and lines of 16 bytes, each
// "  OFFSET  HEX...  |TEXT|" with the offset inside the record, the bytes in
// hex and the printable characters (code page 437 glyphs above 127, "." for
// control bytes). A last record cut short says how many bytes it has. With
// scrambled set every record is unscrambled first.
std::string FormatRecordTable(std::string_view data, int record_length, bool scrambled);

// The subcommand "records FILE LENGTH [--scrambled]": prints the table of
// the file on standard output. False with error set on bad arguments or an
// unreadable file.
bool PrintRecords(const std::vector<std::string>& arguments, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_RECORD_TABLE_H_
