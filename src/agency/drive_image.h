// A storage drive's client files whole, as the bytes of DOS files: read from
// a PostgreSQL drive's tables in one snapshot, and written as files into an
// empty directory. copy-drive (database to files) and `clientdb backup` of a
// database drive both write the files this way, so that what they write is
// byte for byte what a files drive holds.
#ifndef CLIENTDB_AGENCY_DRIVE_IMAGE_H_
#define CLIENTDB_AGENCY_DRIVE_IMAGE_H_

#include <map>
#include <string>

#include "agency/agency_image.h"
#include "dos/dos.h"
#include "platform/sql_connection.h"

namespace clientdb {

// Each data file by base name ("MASTER"), and NOTES.DTA when there is one.
struct DriveImage {
  std::map<std::string, DataFileImage> files;
  bool has_notes = false;
  std::string notes;
};

// Every data file and NOTES.DTA of the database, from one snapshot (a
// read-only transaction, so that agents go on working meanwhile). False with
// error set when the server fails.
bool ReadDatabaseImage(SqlConnection& sql, DriveImage& image, std::string& error);

// Writes the image as files into drive C: of dos, which holds none of them
// yet, as one operation of that place's journal: all files or none. False
// with error set.
bool WriteImageFiles(Dos& dos, const DriveImage& image, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_DRIVE_IMAGE_H_
