// The "Files Available:" pick of one entry of a data file, shown as a pop-up
// list over the screen and removed before it returns.
#ifndef CLIENTDB_STORE_PICK_RECORD_H_
#define CLIENTDB_STORE_PICK_RECORD_H_

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr int kPickChosen = 0;
inline constexpr int kPickCancelled = 1;  // [PgUp]
inline constexpr int kPickNothing = -1;   // no key file or no entry (after a message)

// Lets the user pick an entry of the data file location + name ("B:" +
// "AGENT"). [Enter] or [PgDn] picks the highlighted entry: key_text becomes
// its key text with blanks removed at both ends. [PgUp] cancels and leaves
// key_text as it was. [F1] shows the help panel and the list goes on.
// empty_note, when given, is a second line of the box shown when there is
// nothing to pick (where such entries are made).
int PickRecord(Ui& ui, Dos& dos, std::string_view location, std::string_view name,
               const KeyTable& keys, const ColorTable& colors, std::string& key_text,
               std::string_view empty_note = {});

// The lines of the box shown when there is nothing to pick.
std::vector<std::string> NoDataFilesLines(std::string_view empty_note = {});

}  // namespace clientdb

#endif  // CLIENTDB_STORE_PICK_RECORD_H_
