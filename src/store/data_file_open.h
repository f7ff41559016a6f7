// Opening a data file on a drive, with the drive checks and the messages
// that go with them.
#ifndef CLIENTDB_STORE_DATA_FILE_OPEN_H_
#define CLIENTDB_STORE_DATA_FILE_OPEN_H_

#include <string>
#include <string_view>

#include "screens/screen_tables.h"
#include "store/data_file_health.h"
#include "store/key_file.h"
#include "store/store_env.h"

namespace clientdb {

// The marker in front of a name that asks for a silent open.
inline constexpr char kSilentOpen = '\0';

// Opens, and creates when needed, the data file name ("MASTER") on drive
// ("B:", or empty for the current drive). directory is used on fixed disks
// only ("." for the current directory). A name that begins with kSilentOpen
// shows no message and fails where a message would ask. A new key file gets
// expected_version and new_record_length (the record layout's length plus the
// caller's trailer); an existing one keeps its own record length.
// Returns true when both files are open; false when the user aborted or the
// drive cannot be used, with file closed.
//
// A removable drive that is not ready or lacks the key file shows the
// not-found window: [Enter] checks again, [Esc] aborts, [Space] waits for a
// ready drive (the no-diskette box after each failed check) and creates new
// files. A key file of another version shows the version box: [Enter]
// checks again (another disk), [Esc] aborts.
//
// A file that exists but cannot be used (a directory, no permission, a
// symbolic link that loops or leads outside the drive, a key file cut short,
// records without their key file) is named in a question ([Enter] checks
// again, [Esc] aborts) and nothing is created over it. A pair that fails
// the opening checks (CheckOpenedDataFile) is opened for reading only, with
// the entries its key file holds, after a box that names the first fault;
// a silent open fails instead. health, when given, receives the checks.
bool OpenDataFile(StoreEnv& env, std::string_view drive, std::string_view directory,
                  std::string_view name, double expected_version, int new_record_length,
                  DataFile& file, DataFileHealth* health = nullptr);
// The same with the record length of screens first to last plus a trailer
// (2 for MASTER's notes link).
bool OpenDataFile(StoreEnv& env, std::string_view drive, std::string_view directory,
                  std::string_view name, double expected_version, int first_screen, int last_screen,
                  const ScreenTables& tables, int trailer_length, DataFile& file,
                  DataFileHealth* health = nullptr);

// The base name a data file is opened by: drive + name on a removable drive,
// drive + directory + "\" + name on a fixed disk.
std::string DataFileBase(std::string_view drive, std::string_view directory, std::string_view name,
                         bool fixed_disk);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_DATA_FILE_OPEN_H_
