// Backups of the client files: a copy of the storage drive's data files
// (every .KEY and .DTA file there) and of CLIENT.DB, taken under the storage
// lock and checked with the data file checker, in a dated folder; and the
// restore of such a copy, which keeps what it replaces aside. A storage drive
// in a database is backed up as the DOS files its tables hold, so that the
// backup restores onto a files drive.
#ifndef CLIENTDB_SHELL_CLIENT_BACKUP_H_
#define CLIENTDB_SHELL_CLIENT_BACKUP_H_

#include <string>
#include <vector>

#include "dos/dos.h"

namespace clientdb {

// The client files of a program: dos has the home as drive C:, storage is
// the storage drive as the program names it ("C:", "B:"), version the data
// file version the files must have.
struct BackupSource {
  Dos& dos;
  std::string storage;
  double version = 0;
  // The connection string of the storage drive when it is a database
  // (empty for a files drive); never shown.
  std::string database;
};

struct BackupOutcome {
  bool ok = false;
  // The backup folder made, or (restore) the folder the replaced files were
  // put aside in.
  std::string folder;
  std::vector<std::string> files;     // the files copied, by name
  std::vector<std::string> problems;  // what the checker found
  std::vector<std::string> notices;   // said beside the outcome (a restore plan refused)
  std::string error;                  // why it failed, when not ok
};

// The name of a backup folder taken at now: "clientdb-2026-06-01-090000".
std::string BackupFolderName(const DateTime& now);

// Copies the client files into a new folder of directory (created when
// missing) named by BackupFolderName. Refused while another program holds
// the storage lock, and when the drive has no MASTER key file. The copy is
// written under a temporary name, synced and checked; only a copy that
// passes the check gets the folder's name (one that fails keeps the name
// with "-damaged" after it, and ok is false). From a database drive the files
// are written from one snapshot of its tables (no lock: agents go on
// working), byte for byte as copy-drive writes them.
BackupOutcome BackupClientFiles(const BackupSource& source, const std::string& directory,
                                const DateTime& now);

// Puts the backup in folder from back: refused unless it passes the check,
// when it holds a symbolic link in place of a file, while another program
// holds the storage lock, while a restore plan that is not carried out
// lies on the storage drive, and onto a database drive (whose agents share
// it: it is filled from files by copy-drive into an empty database). The client files there
// now are first copied into "replaced-<date>" in the storage directory (the
// folder of the outcome); each file of the backup is then written under a
// temporary name, synced and renamed over its place, MASTER.KEY last, and
// client files that the backup does not hold are removed. The restored
// files are checked again.
BackupOutcome RestoreClientFiles(const BackupSource& source, const std::string& from,
                                 const DateTime& now);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_CLIENT_BACKUP_H_
