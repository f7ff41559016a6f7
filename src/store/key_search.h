// Finding entries of a key file by the texts the pick list shows, without
// reading the entries one by one: a binary search where the key order allows
// it, else a scan that reads the entries in large blocks.
#ifndef CLIENTDB_STORE_KEY_SEARCH_H_
#define CLIENTDB_STORE_KEY_SEARCH_H_

#include <string_view>

#include "store/key_file.h"

namespace clientdb {

// Characters of a row text that identify an entry between calls of the list.
inline constexpr int kPositionTextLength = 32;

// The first entry whose key text, blank-padded to 32 characters with a-z
// made A-Z, equals position_text; 0 when there is none.
int FindPositionEntry(const DataFile& file, std::string_view position_text);

// The first entry after current whose key text begins with letter (already
// in capitals; a-z in the key count as A-Z), searching to the last entry and
// then from the first up to current - 1; 0 when there is none.
int FindFirstLetterEntry(const DataFile& file, char letter, int current);

// The first entry of the file whose key text begins with prefix (already in
// capitals; a-z in the key count as A-Z); 0 when there is none.
int FindPrefixEntry(const DataFile& file, std::string_view prefix);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_KEY_SEARCH_H_
