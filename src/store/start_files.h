// The two small files of the program's directory that the shell reads at
// start: CLIENT.DB (the screen-system mode) and CLIENT.SUB (the screen
// systems loaded with the master system).
#ifndef CLIENTDB_STORE_START_FILES_H_
#define CLIENTDB_STORE_START_FILES_H_

#include <string>
#include <vector>

#include "dos/dos.h"

namespace clientdb {

inline constexpr char kClientDbFile[] = "CLIENT.DB";
inline constexpr char kClientSubFile[] = "CLIENT.SUB";
inline constexpr int kMaxListedSystems = 4;

// CLIENT.DB: 2-byte records; record 1 holds the mode, 0 = the systems of
// CLIENT.SUB are loaded with the master system, 1 = the master system only.
// A missing file reads as 0.
int ReadDbMode(Dos& dos);
bool WriteDbMode(Dos& dos, int mode);

struct ListedSystem {
  std::string title;  // "POLICY"
  std::string name;   // the screen system's base name
};

// CLIENT.SUB: a text file of lines "title,name". Items have blanks removed
// at both ends and may be enclosed in double quotes; blank lines and lines
// without a comma are skipped. Only the first four systems are taken (the
// tables have four places); more_listed tells that further lines were left.
// A missing file gives none.
std::vector<ListedSystem> ReadSubSystemList(Dos& dos, bool* more_listed = nullptr);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_START_FILES_H_
