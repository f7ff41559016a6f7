// Text files of the documents: lines of code page 437 text ended by CR LF.
#ifndef CLIENTDB_OUTPUT_DOCUMENT_TEXT_H_
#define CLIENTDB_OUTPUT_DOCUMENT_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace clientdb {

// The lines of a text: each ends at LF, a CR before it is dropped, a last
// line without a line end counts, and the text ends at a Ctrl-Z (26).
std::vector<std::string> SplitTextLines(std::string_view text);
// The lines, each followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);

// Reads the lines of the file of a DOS name. Returns 0 or the DOS error
// (2 for a missing file).
int ReadTextLines(Dos& dos, std::string_view name, std::vector<std::string>& lines);

// Writes text as the whole file of a DOS name: a new file beside it (its
// extension replaced by $$$) is written, synced and renamed over the old
// one, so the file is either the old one or the new one. A read-only file
// is refused (5). Returns 0 or the DOS error.
int WriteTextFileWhole(Dos& dos, std::string_view name, std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_DOCUMENT_TEXT_H_
