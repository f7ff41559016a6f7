// clientdb-install copy-drive FROM TO: a storage drive's client files, whole,
// between a directory of files and a PostgreSQL database, either way.
//
// FROM and TO are each a directory or a database: a libpq URI
// ("postgresql:///agency") or connection string ("service=agency",
// "host=/run/postgresql dbname=agency"): anything with "://" or "=" that is
// not an existing directory.
// Every data file (*.KEY with its .DTA) and NOTES.DTA is copied byte for
// byte, in one transaction on the database side and one journal record on
// the files side, so that a copy cut short leaves nothing. The source of
// files must pass check-data first; files written are checked by check-data
// after, and so are the files the database gives back (check-data of a
// database, CheckDatabaseDrive); both sides are compared byte for byte. The target
// must hold no client files yet: a copy never replaces stored data.
#ifndef CLIENTDB_TOOLS_DRIVE_COPY_H_
#define CLIENTDB_TOOLS_DRIVE_COPY_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

// True when the argument names a database rather than a directory.
bool IsDatabaseTarget(std::string_view argument);

// Copies the drive; writes what it copied, one line per file, to out.
// False with error set when the copy is refused or fails (nothing copied).
bool CopyDrive(const std::string& from, const std::string& to, std::FILE* out, std::string& error);

// check-data of a database's drive: its files, as copy-drive would write
// them, checked in a scratch directory (version as check-data's). The number of problems, or -1
// with error set.
int CheckDatabaseDrive(const std::string& target, const std::string& version, std::FILE* out,
                       std::string& error);

bool CopyDriveCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_DRIVE_COPY_H_
